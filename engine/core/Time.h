#pragma once

#include <cstdint>

namespace engine {

/// The clocks of a world, advanced once per frame. Game logic reads these, never the wall clock.
struct Time {
    /// Scaled seconds of this frame: the real frame time times the global time scale.
    float deltaTime = 0.0f;
    /// Real seconds of this frame.
    float unscaledDeltaTime = 0.0f;
    /// Scaled seconds since the world started; stands still at time scale 0.
    double timeSinceStart = 0.0;
    /// Real seconds since the world started.
    double realTimeSinceStart = 0.0;
    /// The global time scale: 1 is normal speed, 0 freezes every scaled wait.
    float timeScale = 1.0f;
    /// Length of one physics step in scaled seconds.
    float physicsStepSeconds = 0.02f;
    /// Frames begun since the world started.
    std::uint64_t frameCount = 0;
};

}  // namespace engine
