#pragma once

#include "engine/core/Component.h"
#include "engine/core/Value.h"

/// A constant orbit: every frame its object turns by `rotSpeed` degrees about the vertical axis
/// through `rotationPoint`'s position, position and facing alike. The step is per frame, so the
/// orbit runs faster at a higher frame rate. Without `rotationPoint` it stands still.
class rotate : public engine::Component {
  public:
    engine::ObjectRef rotationPoint;
    /// Degrees per frame.
    float rotSpeed = 0.0f;

    void onUpdate() override;
};
