#pragma once

#include "engine/core/Component.h"
#include "engine/input/Input.h"

namespace shooter {

/// Aims and fires the player character's right-hand weapon from the input surface, through the
/// WeaponManager on the same object. The axes "AimX" and "AimZ" give a world-space aim direction
/// on the ground plane; while it is not zero the character faces it at once and shots follow
/// it, and at zero the character keeps its facing and shots go along it. Holding the button
/// "Fire" fires as fast as the weapon's rate allows; pressing "Reload" reloads.
///
/// It works in the late step, after every per-frame step, so its facing wins over the walking
/// turn of PlayerMovement in the same frame. Nothing is aimed or fired while the game is frozen
/// (time scale 0), while the controls are taken away (ShooterInput) or once the character's
/// PlayerController is dead.
class PlayerAim : public engine::Component {
  public:
    void onCreate() override;
    void onLateUpdate() override;

    /// True while the aim axes are pushed: the character is aiming (and shots follow the aim).
    bool isAiming() const;

  private:
    engine::Vec3 aimAxes() const;

    engine::InputId aimX_;
    engine::InputId aimZ_;
    engine::InputId fire_;
    engine::InputId reload_;
};

}  // namespace shooter
