#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsField.h"

namespace engine {

class RigidBody;

namespace detail {
struct ColliderProxy;
class PhysicsScene;
}  // namespace detail

/// How the navigation mesh builder treats a collider.
enum class NavArea { None = 0, Walkable = 1, Blocking = 2 };

template <>
struct EnumNames<NavArea> {
    static constexpr std::pair<const char*, NavArea> values[] = {
        {"None", NavArea::None}, {"Walkable", NavArea::Walkable}, {"Blocking", NavArea::Blocking}};
};

/// Axis-aligned bounds in world space.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
};

/// Base of the box, sphere and capsule colliders: a shape in the physics world, solid or a
/// trigger volume, on its object's layer (GameObject::layer(), 0..31; other values count as 0).
/// Scene fields: "isTrigger", "center", "navArea".
///
/// A collider is in the physics world while it is active and enabled: it joins on its enable step
/// and leaves on its disable step (disabled, object deactivated or destroyed), and the trigger
/// overlaps it took part in end with onTriggerExit at once. Shape fields, isTrigger, the layer and
/// the transform of a collider in the world are read at each physics step (and by
/// PhysicsWorld::syncTransforms), so a change takes effect at the next one. The shape is scaled by
/// the object's world scale (per axis, ignoring rotations between the levels).
class Collider : public Component {
  public:
    /// Trigger volumes report bodies entering, staying and leaving instead of blocking them.
    PhysicsField<bool> isTrigger = false;
    /// Offset of the shape from the object's position, in the object's local space.
    PhysicsField<Vec3> center{Vec3(0.0f)};
    /// Whether the navigation mesh walks on this collider, is cut by it, or ignores it.
    NavArea navArea = NavArea::None;

    ~Collider() override;

    /// World-space bounds of the shape, computed from the current transform and fields (not from
    /// the physics world, so it is right for colliders that are not in it).
    virtual Bounds worldBounds() const = 0;
    /// The rigid body this collider moves with: the nearest active and enabled RigidBody on its
    /// object or an ancestor, or nullptr.
    RigidBody* attachedRigidBody() const;

    /// Registers the fields every collider shares; each shape's registration calls it first.
    template <class T>
    static void bindColliderFields(TypeBuilder<T>& t) {
        t.field("isTrigger", &Collider::isTrigger);
        t.field("center", &Collider::center);
        t.field("navArea", &Collider::navArea);
    }

    void onEnable() override;
    void onDisable() override;

  protected:
    /// Centre of the shape and rotation of the object in the frame of `frame` (the transform of
    /// this object or an ancestor, whose own position and rotation are left out but whose scale
    /// is applied; nullptr: the world), and the object's world scale (per axis, positive).
    struct ShapePose {
        Vec3 center;
        Quat rotation;
        Vec3 scale;
    };
    ShapePose poseIn(const Transform* frame) const { return poseOf(transform(), center, frame); }
    /// The same for a shape at `center` on the object of `own`.
    static ShapePose poseOf(const Transform& own, Vec3 center, const Transform* frame);

  private:
    friend class detail::PhysicsScene;
    detail::ColliderProxy* proxy_ = nullptr;
};

}  // namespace engine

// The shape classes have their own headers; they are included here so that code reading any
// collider (the navigation mesh builder, game code) needs one include.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
