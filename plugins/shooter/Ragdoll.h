#pragma once

#include "engine/core/Component.h"

namespace shooter {

/// The character framework's ragdoll: switches every rigid body of a character (on its object
/// and all descendants, inactive ones included) between following the animation (kinematic) and
/// being driven by physics (falling, pushed by contacts). It changes nothing until asked.
/// Operation: "setPhysicsDriven" (bool).
class Ragdoll : public engine::Component {
  public:
    /// true: every body becomes dynamic (isKinematic false); false: every body kinematic.
    void setPhysicsDriven(bool value);
    /// What the last setPhysicsDriven asked for (false before any).
    bool physicsDriven() const { return physicsDriven_; }

  private:
    bool physicsDriven_ = false;
};

}  // namespace shooter
