/*
 * Turns raw 64-bit engine draws into integers and floats, and writes out the engine's state; empty
 * integer ranges return without drawing.
 */
#include "engine/core/Random.h"

#include <sstream>

namespace engine {

int Random::range(int n) {
    if (n <= 0) {
        return 0;
    }
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t bound = static_cast<std::uint64_t>(n);
    // A multiple of bound: were max 15 and bound 4, limit would be 12, and draws 12 to 15 would be
    // redrawn.
    const std::uint64_t limit = std::mt19937_64::max() - std::mt19937_64::max() % bound;
    std::uint64_t draw;
    do {
        draw = engine_();
    } while (draw >= limit);
    return static_cast<int>(draw % bound);
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    return minInclusive + range(maxExclusive - minInclusive);
}

float Random::range(float minInclusive, float maxInclusive) {
    // The top 53 bits over 2^53 - 1, so the largest draw gives exactly 1.
    const double unit = static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * unit);
}

std::string Random::state() const {
    std::ostringstream text;
    text << engine_;
    return text.str();
}

}  // namespace engine
