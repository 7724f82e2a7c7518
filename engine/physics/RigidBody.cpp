/*
 * Registers the rigid body's scene fields and keeps it in the physics world while it is enabled.
 * The setters only store values and note the write; the physics scene picks them up at the next
 * step.
 */
#include "engine/physics/RigidBody.h"

#include <cassert>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
const Registration<RigidBody> registration("RigidBody", [](auto& t) {
    t.field("mass", &RigidBody::mass);
    t.field("isKinematic", &RigidBody::isKinematic);
    t.field("useGravity", &RigidBody::useGravity);
    t.field("freezeRotation", &RigidBody::freezeRotation);
    t.field("drag", &RigidBody::drag);
    t.field("angularDrag", &RigidBody::angularDrag);
    t.field("rollingFriction", &RigidBody::rollingFriction);
});
}  // namespace

RigidBody::~RigidBody() {
    assert(!proxy_ && "a rigid body was freed while in the physics world");
}

void RigidBody::setVelocity(Vec3 metresPerSecond) {
    velocity_ = metresPerSecond;
    // Marks the write itself, so setting a zero velocity counts too.
    velocitySet_ = true;
    notePhysicsFieldWrite();
}

void RigidBody::setAngularVelocity(Vec3 radiansPerSecond) {
    angularVelocity_ = radiansPerSecond;
    angularVelocitySet_ = true;
    notePhysicsFieldWrite();
}

void RigidBody::addForce(Vec3 newtons) {
    force_ += newtons;
    // force_ is a plain vector, so its write is noted by hand; otherwise the next sync could skip
    // this body.
    notePhysicsFieldWrite();
}

void RigidBody::onEnable() {
    world().service<PhysicsWorld>().addBody(*this);
}

void RigidBody::onDisable() {
    // The physics service may not exist here, and then there is nothing to leave.
    if (PhysicsWorld* physics = world().findService<PhysicsWorld>()) {
        physics->removeBody(*this);
    }
}

}  // namespace engine
