/*
 * Keeps a collider in the PhysicsWorld from enable to disable, and walks up the parent chain both
 * to find the body it moves with and to fold local transforms into the pose its bounds use.
 */
#include "engine/physics/Collider.h"

#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

Collider::~Collider() {
    assert(!proxy_ && "a collider was freed while in the physics world");
}

RigidBody* Collider::attachedRigidBody() const {
    // RigidBody is final, so its registered type identifies it (physics steps ask this of every
    // collider).
    const ComponentType* bodyType = &componentType<RigidBody>();
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (const auto& component : t->gameObject().components()) {
            if (&component->type() == bodyType && component->isActiveAndEnabled()) {
                return static_cast<RigidBody*>(component.get());
            }
        }
    }
    return nullptr;
}

void Collider::onEnable() {
    world().service<PhysicsWorld>().addCollider(*this);
}

void Collider::onDisable() {
    // Without a physics service there is nothing to leave, so this does nothing.
    if (PhysicsWorld* physics = world().findService<PhysicsWorld>()) {
        physics->removeCollider(*this);
    }
}

Collider::ShapePose Collider::poseOf(const Transform& own, Vec3 center, const Transform* frame) {
    Vec3 point = center;
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    const Transform* t = &own;
    for (; t && t != frame; t = t->parent()) {
        // Scale, then rotation, then translation takes the point one level up, into the parent's
        // space.
        point = t->localPosition() + t->localRotation() * (t->localScale() * point);
        rotation = t->localRotation() * rotation;
        scale *= glm::abs(t->localScale());
    }
    Vec3 frameScale{1.0f};
    // From `frame` upwards only scale counts, its sign kept for the point: x = 1 under a frame
    // scaled by -2 gives x = -2 but scale 2. With a null frame this loop never runs.
    for (; t; t = t->parent()) {
        frameScale *= t->localScale();
    }
    return {point * frameScale, rotation, scale * glm::abs(frameScale)};
}

}  // namespace engine
