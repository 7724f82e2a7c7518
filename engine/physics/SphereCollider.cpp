/*
 * Registers the sphere's scene fields and computes the world-space box around it.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const Registration<SphereCollider> registration("SphereCollider", [](auto& t) {
    Collider::bindColliderFields(t);
    t.field("radius", &SphereCollider::radius);
});
}  // namespace

Bounds SphereCollider::worldBounds() const {
    const ShapePose pose = poseIn(nullptr);
    // Radius -0.5 at scale (1, 3, 2) gives 1.5, as the largest axis wins.
    const float r = std::abs(radius) * std::max({pose.scale.x, pose.scale.y, pose.scale.z});
    return {pose.center - Vec3(r), pose.center + Vec3(r)};
}

}  // namespace engine
