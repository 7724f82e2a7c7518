/*
 * Turns the text of two command-line options into fields of the advert simulator's overrides. Both
 * functions return an empty string on success, and otherwise a message that quotes the text and
 * leaves the overrides as they were.
 */
#include "apps/zsim/AdOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zsim {

std::string applyAdsOption(const std::string& text, ads::AdSimulationOverrides& overrides) {
    if (text == "ready") {
        overrides.availability = ads::Availability::Ready;
        return {};
    }
    if (text == "never") {
        overrides.availability = ads::Availability::Never;
        return {};
    }
    constexpr std::string_view kAfter = "after:";
    if (text.starts_with(kAfter)) {
        const char* begin = text.data() + kAfter.size();
        const char* end = text.data() + text.size();
        double seconds = 0.0;
        const auto [stop, error] = std::from_chars(begin, end, seconds);
        // The whole rest must be one number: "after:2.5" gives 2.5, while "after:5s" fails because
        // parsing stops before the end. The finite check is needed since from_chars also accepts
        // "inf" and "nan".
        if (begin != end && error == std::errc{} && stop == end && std::isfinite(seconds) &&
            seconds >= 0.0) {
            overrides.availability = ads::Availability::After;
            overrides.availableAfterSeconds = seconds;
            return {};
        }
        return "after:N needs N, a number of seconds from 0, not \"" + text + "\"";
    }
    return "takes ready, never or after:N, not \"" + text + "\"";
}

std::string applyAdResultOption(const std::string& text, ads::AdSimulationOverrides& overrides) {
    for (const auto& [name, value] : engine::EnumNames<ads::AdResult>::values) {
        if (text == name) {
            overrides.result = value;
            return {};
        }
    }
    return "takes finished, skipped or failed, not \"" + text + "\"";
}

}  // namespace zsim
