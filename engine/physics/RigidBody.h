#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsField.h"

namespace engine {

namespace detail {
struct BodyProxy;
class PhysicsScene;
}  // namespace detail

/// Makes its object move under the physics world: gravity, forces and contacts with solid
/// colliders. Its shape is made of the colliders on its object and on descendants that have no
/// rigid body of their own; it has no shape of its own, and one with no solid collider still
/// falls. The body's frame is its object's world position and rotation (the centre of mass is the
/// object's origin).
///
/// Each physics step a dynamic body picks up its transform when something else moved it (a
/// teleport, keeping the velocity) and writes its transform after the step; a kinematic body
/// follows its transform, pushing dynamic bodies but pushed by nothing. Scene fields: "mass",
/// "isKinematic", "useGravity", "freezeRotation", "drag", "angularDrag", "rollingFriction"; a
/// change takes effect at the next physics step.
///
/// With the defaults a body keeps moving until something stops it. Drag slows it in proportion
/// to its speed (air, water: a loose part that keeps sliding or spinning); rolling friction
/// brakes a body rolling on a surface by a steady amount, so that a ball rolling on a flat floor
/// stops instead of rolling on for ever.
class RigidBody final : public Component {
  public:
    /// Mass in kilograms; values below 0.0001 count as 0.0001.
    PhysicsField<float> mass = 1.0f;
    /// Moved only by its transform, never by forces, gravity or contacts.
    PhysicsField<bool> isKinematic = false;
    PhysicsField<bool> useGravity = true;
    /// Keeps the rotation: contacts and forces never turn the body.
    PhysicsField<bool> freezeRotation = false;
    /// Linear drag per second: with nothing else acting, the velocity falls to e^(-drag × t)
    /// of itself in t seconds. Values below 0 count as 0.
    PhysicsField<float> drag = 0.0f;
    /// The same for the angular velocity.
    PhysicsField<float> angularDrag = 0.0f;
    /// Resistance to rolling on what the body touches, against that surface's friction: the
    /// braking torque is about rollingFriction × surface friction (0.5) × the contact's normal
    /// force. Values below 0 count as 0.
    PhysicsField<float> rollingFriction = 0.0f;

    ~RigidBody() override;

    /// Linear velocity in metres per second, as of the last physics step or the last setVelocity.
    Vec3 velocity() const { return velocity_; }
    /// Replaces the linear velocity from the next physics step on (ignored by kinematic bodies).
    void setVelocity(Vec3 metresPerSecond);
    /// Angular velocity in radians per second about the world axes, as of the last physics step.
    Vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(Vec3 radiansPerSecond);
    /// Adds a force in newtons, applied over the next physics step (Δv = force / mass × step) and
    /// then cleared; forces added before one step add up. Not an impulse.
    void addForce(Vec3 newtons);

    void onEnable() override;
    void onDisable() override;

  private:
    friend class detail::PhysicsScene;
    detail::BodyProxy* proxy_ = nullptr;
    Vec3 velocity_{0.0f};
    Vec3 angularVelocity_{0.0f};
    Vec3 force_{0.0f};
    bool velocitySet_ = false;
    bool angularVelocitySet_ = false;
};

}  // namespace engine
