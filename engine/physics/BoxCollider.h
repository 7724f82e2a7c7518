#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A box of `size` (full extents in the object's local space, metres), centred on `center`.
/// Scene fields: those of Collider and "size".
class BoxCollider : public Collider {
  public:
    PhysicsField<Vec3> size{Vec3(1.0f)};
    Bounds worldBounds() const override;
};

}  // namespace engine
