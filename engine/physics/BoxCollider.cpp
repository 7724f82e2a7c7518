#include "engine/physics/BoxCollider.h"

namespace engine {

namespace {
const Registration<BoxCollider> registration("BoxCollider", [](auto& t) {
    Collider::bindColliderFields(t);
    t.field("size", &BoxCollider::size);
});
}  // namespace

Bounds BoxCollider::worldBounds() const {
    const ShapePose pose = poseIn(nullptr);
    const Vec3 half = glm::abs(size.get()) * 0.5f * pose.scale;
    const glm::mat3 axes = glm::mat3_cast(pose.rotation);
    // Each world axis gathers the box's half extents along it.
    Vec3 reach{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        reach += glm::abs(axes[axis]) * half[axis];
    }
    return {pose.center - reach, pose.center + reach};
}

}  // namespace engine
