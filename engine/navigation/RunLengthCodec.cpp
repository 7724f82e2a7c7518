/*
 * Packs bytes into literal and repeat chunks and unpacks them again. The encoder scans for runs
 * while the bytes between them wait as one pending literal stretch, which is flushed before each
 * run chunk and at the end. Both directions check the room left before each write, so a result
 * that does not fit gives no value, though part of the output may already be written.
 */
#include "engine/navigation/RunLengthCodec.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

constexpr std::size_t kMaxLiteral = 0x80;
constexpr unsigned char kRunFlag = 0x80;
// A run of two costs as much as two literal bytes and would break a literal chunk.
constexpr std::size_t kMinRun = 3;
// The longest run one control byte can name: 0xff stands for 0x7f + 3 = 130 copies.
constexpr std::size_t kMaxRun = 0x7f + kMinRun;

}  // namespace

std::size_t RunLengthCodec::maxEncodedSize(std::size_t size) {
    // Rounds the literal chunk count up: 300 bytes need 3 control bytes, so 303 in all.
    return size + (size + kMaxLiteral - 1) / kMaxLiteral;
}

std::optional<std::size_t> RunLengthCodec::encode(std::span<const unsigned char> input,
                                                  std::span<unsigned char> out) {
    std::size_t written = 0;
    const auto putLiterals = [&](std::size_t from, std::size_t to) {
        while (from < to) {
            const std::size_t count = std::min(kMaxLiteral, to - from);
            // The written count stays within the output size, so this subtraction cannot wrap.
            if (out.size() - written < count + 1) {
                return false;
            }
            out[written++] = static_cast<unsigned char>(count - 1);
            std::memcpy(out.data() + written, input.data() + from, count);
            written += count;
            from += count;
        }
        return true;
    };
    std::size_t literalsFrom = 0;
    std::size_t i = 0;
    while (i < input.size()) {
        std::size_t run = 1;
        while (i + run < input.size() && run < kMaxRun && input[i + run] == input[i]) {
            ++run;
        }
        if (run < kMinRun) {
            // Short runs leave literalsFrom where it is, so these bytes join the pending literals.
            i += run;
            continue;
        }
        if (!putLiterals(literalsFrom, i) || out.size() - written < 2) {
            return std::nullopt;
        }
        // Five equal bytes give 0x80 + 2 = 0x82.
        out[written++] = static_cast<unsigned char>(kRunFlag + (run - kMinRun));
        out[written++] = input[i];
        i += run;
        literalsFrom = i;
    }
    if (!putLiterals(literalsFrom, input.size())) {
        return std::nullopt;
    }
    return written;
}

std::optional<std::size_t> RunLengthCodec::decode(std::span<const unsigned char> coded,
                                                  std::span<unsigned char> out) {
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < coded.size()) {
        const unsigned char control = coded[i++];
        if (control >= kRunFlag) {
            const std::size_t run = control - kRunFlag + kMinRun;
            if (i == coded.size() || out.size() - written < run) {
                return std::nullopt;
            }
            std::memset(out.data() + written, coded[i++], run);
            written += run;
        } else {
            const std::size_t count = control + 1u;
            // Comparing against what remains avoids adding a count to an offset near the end.
            if (coded.size() - i < count || out.size() - written < count) {
                return std::nullopt;
            }
            std::memcpy(out.data() + written, coded.data() + i, count);
            written += count;
            i += count;
        }
    }
    return written;
}

}  // namespace engine
