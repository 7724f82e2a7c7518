#pragma once

#include <chrono>

#include "engine/core/Component.h"

namespace bench {

/// Marks the start (first) or end (last) of the per-frame and late steps: components run in
/// creation order, so the time between the two is the step of everything created in between.
class StepClock : public engine::Component {
  public:
    using Clock = std::chrono::steady_clock;
    static inline Clock::time_point started;
    /// The last per-frame step.
    static inline double lastStepSeconds = 0.0;
    /// Every per-frame and late step since it was last set to 0.
    static inline double totalSeconds = 0.0;
    bool isEnd = false;
    void onUpdate() override {
        const double seconds = mark();
        if (isEnd) {
            lastStepSeconds = seconds;
        }
    }
    void onLateUpdate() override { mark(); }

  private:
    double mark() {
        const Clock::time_point now = Clock::now();
        if (!isEnd) {
            started = now;
            return 0.0;
        }
        const double seconds = std::chrono::duration<double>(now - started).count();
        totalSeconds += seconds;
        return seconds;
    }
};
inline const engine::Registration<StepClock> stepClockRegistration("BenchStepClock", nullptr);

}  // namespace bench
