/*
 * Registers the capsule's scene fields and bounds the shape in world space as a segment along the
 * rotated Y axis, widened by the radius.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
const Registration<CapsuleCollider> registration("CapsuleCollider", [](auto& t) {
    Collider::bindColliderFields(t);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
});
}  // namespace

Bounds CapsuleCollider::worldBounds() const {
    const ShapePose pose = poseIn(nullptr);
    const float r = std::abs(radius) * std::max(pose.scale.x, pose.scale.z);
    // Distance from the centre to either cap's centre: height 2 and radius 0.5 at scale 1 give
    // 0.5.
    const float straightHalf = std::max(0.0f, std::abs(height) * pose.scale.y * 0.5f - r);
    const Vec3 axis = pose.rotation * kUp;
    const Vec3 reach = glm::abs(axis) * straightHalf + Vec3(r);
    return {pose.center - reach, pose.center + reach};
}

}  // namespace engine
