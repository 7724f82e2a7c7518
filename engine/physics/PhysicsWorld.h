#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Service.h"

namespace engine {

class Collider;
class RigidBody;
class Transform;

namespace detail {
class PhysicsScene;
}

/// A set of layers: bit i stands for layer i (0..31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
/// The mask holding just `layer` (layers outside 0..31 count as layer 0).
constexpr LayerMask layerMask(int layer) {
    return LayerMask{1} << ((layer >= 0 && layer < 32) ? layer : 0);
}

/// Whether a query reports trigger volumes. Queries ignore them unless asked.
enum class QueryTriggers { Ignore, Collide };

/// Where a ray met a collider.
struct RaycastHit {
    Collider* collider = nullptr;
    /// The transform of the collider's rigid body when it has one, else the collider's own.
    Transform* transform = nullptr;
    /// World-space point and unit surface normal at the hit.
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    /// Metres from the ray's origin.
    float distance = 0.0f;
};

/// The physics world of one World (Bullet underneath): the colliders and rigid bodies in play,
/// stepped at each physics step, and the queries game code asks of it. Get it with
/// `world.service<PhysicsWorld>()`.
///
/// One physics step: read the rigid bodies' settings, forces and moved transforms, and every
/// collider's fields, layer and transform; advance the simulation by the step; write the dynamic
/// bodies' transforms and velocities; then deliver the trigger steps. Queries see the colliders
/// as the last physics step placed them (a collider that joined since then: as it was at the
/// first query after); syncTransforms() brings them all up to date between steps.
///
/// Trigger steps: an overlap of a trigger collider with any other collider in the world (solid or
/// trigger, static or on a body, on any layer; not two colliders of one object or of one rigid
/// body) found during the step gives onTriggerEnter on its first step, onTriggerStay on every
/// later step and onTriggerExit on the step it ends. When a collider leaves the world (disabled,
/// its object deactivated or destroyed) its overlaps end at once with onTriggerExit, which its own
/// side hears only while its object stays active (a collider switched off). Two triggers
/// that touch report to each other like any other pair. Each step is called on both sides: on
/// every active and enabled component that defines it, of the collider's object and, when
/// different, of its rigid body's object, with the other collider as argument. They run after
/// the simulation, so no component changes the world while it is stepped.
class PhysicsWorld final : public Service {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Acceleration of gravity in metres per second squared; (0, -9.81, 0) by default.
    Vec3 gravity() const;
    void setGravity(Vec3 metresPerSecondSquared);

    /// The closest collider on the ray from `origin` along `direction` (need not be unit length)
    /// within `maxDistance` metres (infinity: no limit) on the layers of `layerMask`. A ray that
    /// starts inside a collider does not hit that collider. A zero direction hits nothing.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      LayerMask layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every collider on the ray, nearest first.
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       LayerMask layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// raycastAll for an onlooker that must leave the simulation exactly as it found it (a driver
    /// of the game from outside, a debug view). A game query places the colliders that joined
    /// since the last step, and when Bullet meets them changes how the next steps come out in
    /// the last bits; this one places nothing, so it does not see those colliders until the
    /// next step, and a run comes out the same whether or not it looked.
    std::vector<RaycastHit> peekRaycastAll(Vec3 origin, Vec3 direction, float maxDistance) const;
    /// Writes the colliders touching the sphere (`radius` metres) into `results` and returns how
    /// many it wrote, never more than `results` holds (the rest are left out, in no set order).
    int overlapSphere(Vec3 center, float radius, std::span<Collider*> results,
                      LayerMask layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore) const;

    /// Reads every collider's fields and transform and every kinematic body's transform now, so
    /// queries see changes made since the last physics step. Physics steps do this themselves.
    void syncTransforms();

    /// Number of colliders in the world.
    std::size_t colliderCount() const;
    /// Number of rigid bodies in the world (carried or not, each counts).
    std::size_t bodyCount() const;

    /// Kinematic rigid bodies that ride together share one body in the simulation (a carrier),
    /// which costs a crowd of animated characters one body per character instead of one per hit
    /// part. Bodies ride together when their objects are children of one parent, they are
    /// kinematic and keep their local poses, and have the same rollingFriction; they are carried
    /// from the moment two such bodies exist under one parent (at once when they join the world,
    /// else once they have held their local poses for a step). A body leaves its carrier as soon
    /// as it turns dynamic, leaves the world, changes parents, moves on its parent or changes its
    /// rollingFriction, and may join again later; a carrier breaks up while a dynamic body is
    /// near (within about 1.5 m and two steps of its motion), so that every contact with a
    /// dynamic body is computed against the parts' own bodies, as without carriers. Each carried
    /// body keeps its own transform, velocity and colliders; queries, trigger steps and hits
    /// report the colliders and bodies as without carriers. On by default.
    bool kinematicCarriers() const;
    /// Off: every carried body gets a simulation body of its own at once, and none joins one.
    void setKinematicCarriers(bool on);
    /// Number of carriers in use (each holds at least one body), and of the bodies they carry.
    std::size_t carrierCount() const;
    std::size_t carriedBodyCount() const;
    /// How many of the bodies, colliders and carriers the last sync of transforms and fields
    /// looked at, and how many there are. Between steps the sync looks again only at those under
    /// transforms that changed and at bodies still moving, unless a physics field (a rigid
    /// body's or a collider's scene field, a velocity, a force) changed anywhere: a crowd that
    /// stands still costs next to nothing.
    std::size_t lastSyncLooks() const;
    std::size_t syncEntries() const;
    /// Off: every step's sync looks at every body and collider and reads all of each, as if a
    /// physics field had just been written (the answers are the same; it is slower). On by
    /// default.
    bool syncShortcuts() const;
    void setSyncShortcuts(bool on);

    void physicsStep(float stepSeconds) override;
    void sceneLoaded(SceneId scene) override;

  private:
    friend class Collider;
    friend class RigidBody;
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);

    std::unique_ptr<detail::PhysicsScene> scene_;
};

}  // namespace engine
