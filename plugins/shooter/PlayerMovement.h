#pragma once

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace shooter {

/// Walks the player character from the movement axes: "Horizontal" along world X, "Vertical" along
/// world Z (the level cameras look north), at `walkSpeed` units per scaled second, turning the
/// character to face where it walks at `turnDegreesPerSecond`. Solid colliders stop it: it never
/// walks closer than `radius` to one. It stands while the controls are taken away (ShooterInput).
/// Scene fields: "walkSpeed", "turnDegreesPerSecond", "radius".
class PlayerMovement : public engine::Component {
  public:
    float walkSpeed = 4.0f;
    float turnDegreesPerSecond = 540.0f;
    float radius = 0.4f;

    void onCreate() override;
    void onUpdate() override;

  private:
    engine::InputId horizontal_;
    engine::InputId vertical_;
};

}  // namespace shooter
