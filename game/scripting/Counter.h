#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// Counts calls of `decrement`: the first two count down from 3 to 1; the third, and every one
/// after it, fires `OnCounterReachesZero` 3 seconds after that call. It never resets.
class Counter : public engine::Component {
  public:
    engine::SceneEvent OnCounterReachesZero;

    void decrement();
    /// Fires `OnCounterReachesZero`; scheduled by `decrement`.
    void Delay();

  private:
    int counter = 3;
};
