#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// Sits on a non-player character and reacts each time the player's body enters its trigger
/// volume (a trigger collider on this object, or on a descendant that moves with this object's
/// rigid body). An unarmed player (no right-hand weapon in the WeaponManager on the entering
/// collider's object) sets off `trigger1`, `trigger2`, `trigger3` on the first three such
/// visits, one per visit; an armed visit, and every unarmed one after the third, narrows the
/// character's AIController to a maximum detection distance of 5 and a minimum of 2 and sets the
/// radius of the SphereCollider on this object's first child to 5. Armed visits are not counted.
/// Only bodies whose own object is tagged "Player" count.
///
/// The player's WeaponManager, this object's AIController and the first child's sphere are not
/// checked before use: a visit that needs a missing one stops there with an error in the log.
class CheckForPlayerGun : public engine::Component {
  public:
    engine::SceneEvent trigger1;
    engine::SceneEvent trigger2;
    engine::SceneEvent trigger3;
    /// Unarmed visits counted so far.
    int count = 0;

    void onTriggerEnter(engine::Collider& other) override;

    /// Removes this component from its object; the object and its other components stay.
    void offthis();

  private:
    void narrowDetection();
};
