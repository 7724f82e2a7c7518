/*
 * Carries its object round a pivot by one fixed turn per update.
 */
#include "game/scripting/rotate.h"

#include "engine/core/GameObject.h"

namespace {
const engine::Registration<rotate> registration("rotate", [](auto& t) {
    t.field("rotationPoint", &rotate::rotationPoint);
    t.field("rotSpeed", &rotate::rotSpeed);
});
}  // namespace

void rotate::onUpdate() {
    const engine::GameObject* centre = rotationPoint.get();
    if (!centre) {
        return;
    }
    const engine::Vec3 pivot = centre->transform().position();
    // With rotSpeed 2 a full circle takes 180 updates.
    const engine::Quat turn = glm::angleAxis(glm::radians(rotSpeed), engine::kUp);
    const engine::Transform::Pose pose = transform().worldPose();
    // Turning the offset from the pivot keeps the distance; multiplying turn on the left applies
    // it about the world's vertical axis.
    transform().setPositionAndRotation(pivot + turn * (pose.position - pivot),
                                       turn * pose.rotation);
}
