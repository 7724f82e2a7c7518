#pragma once

#include "engine/core/Component.h"
#include "engine/input/Input.h"

/// A swipe turntable: each time it is enabled its object snaps to 45 degrees about the vertical
/// (the turn made before is lost); every frame the swipe axis "Mouse X2" turns it about the world
/// vertical by -(frame time × axis × `speed`) degrees, so a positive swipe with a positive speed
/// turns it counter-clockwise seen from above.
class RotateWithSwipe : public engine::Component {
  public:
    /// Degrees per second per unit of the swipe axis.
    float speed = 0.0f;

    void onEnable() override;
    void onUpdate() override;
};
