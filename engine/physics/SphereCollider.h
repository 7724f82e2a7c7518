#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A sphere of `radius` (metres, scaled by the largest axis of the object's world scale).
/// Scene fields: those of Collider and "radius".
class SphereCollider : public Collider {
  public:
    PhysicsField<float> radius = 0.5f;
    Bounds worldBounds() const override;
};

}  // namespace engine
