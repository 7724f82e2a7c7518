/*
 * Keeps the list of quality names and a valid index into it, refusing bad requests with a warning.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"

namespace engine {

QualitySettings::QualitySettings(World& world) : world_(world) {}

bool QualitySettings::setQualityLevel(int index) {
    if (index < 0 || index >= levelCount()) {
        world_.log().warning(
            fmt::format("quality level {} does not exist (0 to {})", index, levelCount() - 1));
        return false;
    }
    level_ = index;
    return true;
}

bool QualitySettings::setQualityLevel(std::string_view name) {
    // With duplicate names the first one wins.
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it == names_.end()) {
        world_.log().warning(fmt::format("there is no quality level \"{}\"", name));
        return false;
    }
    level_ = static_cast<int>(it - names_.begin());
    return true;
}

void QualitySettings::setLevels(std::vector<std::string> names, int index) {
    if (!names.empty()) {
        names_ = std::move(names);
    }
    // Clamping follows the replacement because levelCount() must describe the new list: index 5
    // with two names gives 1. The list is never empty, so the upper bound is at least 0.
    level_ = std::clamp(index, 0, levelCount() - 1);
}

}  // namespace engine
