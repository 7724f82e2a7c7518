#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace engine {

/// The one seeded random generator of a world. The same seed and the same calls give the same
/// numbers on every machine (the distributions are our own, not the library's).
class Random {
  public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}

    void reseed(std::uint64_t seed) { engine_.seed(seed); }
    /// A uniform integer in [0, n); 0 when n is 0 or less.
    int range(int n);
    /// A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// A uniform float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    /// A uniform float in [0, 1].
    float value() { return range(0.0f, 1.0f); }
    /// The generator's whole state as text: two generators with the same text draw the same
    /// numbers from here on (a world's digest covers it).
    std::string state() const;

  private:
    std::mt19937_64 engine_;
};

}  // namespace engine
