#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A capsule along the object's local Y axis: `height` end to end, `radius` round (metres). A
/// height below twice the radius makes a sphere. The radius scales with the larger of the X and Z
/// world scales, the height with Y. Scene fields: those of Collider, "radius" and "height".
class CapsuleCollider : public Collider {
  public:
    PhysicsField<float> radius = 0.5f;
    PhysicsField<float> height = 2.0f;
    Bounds worldBounds() const override;
};

}  // namespace engine
