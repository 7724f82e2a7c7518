#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// A two-way lift button: each press fires `LiftUp` while `IsUp` and `LiftDown` otherwise, then
/// flips `IsUp`. The events do the moving.
class Lift : public engine::Component {
  public:
    bool IsUp = false;
    engine::SceneEvent LiftUp;
    engine::SceneEvent LiftDown;

    void LiftButton();
};
