#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A box that cuts the navigation mesh while the component is enabled and its object active:
/// agents plan round it, and agents whose path ran through it plan again. Disabling or
/// destroying it frees the mesh. The cut is applied after the frame's per-frame steps and keeps
/// the agents' radius clear of the box.
///
/// The box follows its object: it is cut again when it has moved or turned (about Y) by more
/// than `moveThreshold`, or when `size`, `center` or `carving` change. Tilted objects cut their
/// world-space bounding box.
///
/// Scene fields: "size", "center", "carving", "moveThreshold".
class NavMeshObstacle : public Component {
  public:
    /// Full extents of the box in the object's local space.
    Vec3 size{1.0f};
    /// Centre of the box in the object's local space.
    Vec3 center{0.0f};
    /// Without carving the obstacle leaves the mesh alone (agents then walk through it).
    bool carving = true;
    /// Distance in world units (or, for turning, radians) the box moves before it is cut again.
    float moveThreshold = 0.1f;

    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavigationWorld;

    /// The id of the carved box in the service's mesh, or 0.
    std::uint32_t carvedId_ = 0;
    std::uint64_t carvedBuild_ = 0;
    Vec3 carvedCenter_{0.0f};
    Vec3 carvedHalfExtents_{0.0f};
    float carvedYaw_ = 0.0f;
};

}  // namespace engine
