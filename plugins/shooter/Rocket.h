#pragma once

#include "engine/core/Component.h"
#include "engine/core/Value.h"

namespace shooter {

/// A rocket in flight. Each physics step it moves along its forward by `speed` × the step; a ray
/// over that step's travel finds the first solid collider ahead (not its own, nor the launcher's
/// or its descendants'), and on such a hit the rocket stops at the hit point, runs the Explosive
/// on its object and is destroyed. After `maxLifetimeSeconds` of flight it does the same where
/// it is. Trigger volumes do not stop it. A rocket explodes once.
///
/// Scene fields: "speed", "maxLifetimeSeconds", "launcher".
class Rocket : public engine::Component {
  public:
    /// Metres per second of scaled time.
    float speed = 30.0f;
    /// Scaled seconds of flight before it explodes in the air.
    float maxLifetimeSeconds = 5.0f;
    /// Who fired it; its colliders do not stop the rocket. Set by the launching weapon.
    engine::ObjectRef launcher;

    void onPhysicsStep() override;

    bool exploded() const { return exploded_; }

  private:
    void explode();

    float ageSeconds_ = 0.0f;
    bool exploded_ = false;
};

}  // namespace shooter
