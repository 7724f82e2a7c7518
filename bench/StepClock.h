#pragma once

#include <chrono>

#include "engine/core/Component.h"

namespace bench {

/// Marks the start (first) or end (last) of the per-frame step: components run in creation
/// order, so the time between the two is the step of everything created in between.
class StepClock : public engine::Component {
  public:
    using Clock = std::chrono::steady_clock;
    static inline Clock::time_point started;
    static inline double lastStepSeconds = 0.0;
    bool isEnd = false;
    void onUpdate() override {
        const Clock::time_point now = Clock::now();
        if (isEnd) {
            lastStepSeconds = std::chrono::duration<double>(now - started).count();
        } else {
            started = now;
        }
    }
};
inline const engine::Registration<StepClock> stepClockRegistration("BenchStepClock", nullptr);

}  // namespace bench
