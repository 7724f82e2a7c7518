#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/BlockPool.h"
#include "engine/core/Math.h"
#include "engine/physics/IndexedBroadphase.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerTracker.h"

namespace engine {
class Collider;
class Component;
struct ComponentType;
class RigidBody;
class Transform;
class World;
}  // namespace engine

namespace engine::detail {

/// What a Bullet object's user index says its user pointer points at.
inline constexpr int kColliderObject = 1;  // a ColliderProxy
inline constexpr int kBodyObject = 2;      // a BodyProxy

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule };

/// A collider's shape as it is in the physics world: scaled, in metres.
struct ShapeDims {
    ShapeKind kind = ShapeKind::Box;
    Vec3 halfExtents{0.0f};
    float radius = 0.0f;
    /// Capsule: half the length of the straight part.
    float halfHeight = 0.0f;
    friend bool operator==(const ShapeDims&, const ShapeDims&) = default;
};

/// Where a collider's shape is: not in the world yet, a collision object of its own (static
/// colliders and every trigger), or a child of its rigid body's compound shape.
enum class Placement : std::uint8_t { None, Standalone, Child };

struct BodyProxy;
struct CarrierProxy;

/// A collider in the physics world. A collider standing on its own has a Bullet collision object
/// of its own (made the first time it stands alone, kept after); one that is a child of its
/// body's compound needs none, so a body part costs what its shape needs. Its fields fill three
/// cache lines, with no padding line: a crowd has one proxy per hit part.
struct ColliderProxy {
    // From the block pool: a scene's proxies lie together, in the order they joined.
    static void* operator new(std::size_t size, std::align_val_t) {
        return block_pool::allocate(size);
    }
    static void operator delete(void* block, std::size_t size, std::align_val_t) noexcept {
        block_pool::release(block, size);
    }

    // The first line: what every sync and query of the collider reads.
    alignas(64) ShapeDims dims;
    LayerMask layerBit = 1;
    int childIndex = -1;
    bool trigger = false;
    Placement placement = Placement::None;
    bool pending = false;
    Collider* collider = nullptr;
    /// The body it belongs to: the compound it is part of, or the body a trigger rides with.
    BodyProxy* attached = nullptr;
    /// The collider's transform, kept so the per-step sync reads it directly.
    const Transform* transform = nullptr;
    /// The second line. Child: pose in the body's frame. Standalone: the world pose given to
    /// Bullet.
    alignas(64) btTransform pose = btTransform::getIdentity();
    /// What the last sync saw: the transforms' chain versions (the collider's and its body's),
    /// the collider's center and the shape's scale. While they hold, the pose is as it was.
    std::uint64_t seenVersion = ~std::uint64_t{0};
    Vec3 seenCenter{0.0f};
    Vec3 seenScale{1.0f};
    std::uint32_t index = 0;
    /// Its entry in the scene's sync order, while that order is not stale.
    std::uint32_t syncIndex = 0;
    /// What Bullet has of the shape: the scene's one of these dimensions, shared by every
    /// collider that has them.
    btConvexInternalShape* shape = nullptr;
    /// Standalone: the collision object in the world (its user pointer is this proxy).
    std::unique_ptr<btCollisionObject> object;
    /// The next collider attached to the same body.
    ColliderProxy* nextRider = nullptr;
};
static_assert(sizeof(ColliderProxy) == 192, "a collider's proxy fills three cache lines");

/// A rigid body in the physics world. A kinematic body's pose and velocity reach its Bullet
/// object only when something reads them there: a broadphase pair (with a dynamic body or a
/// trigger), a query, or bounds that no longer hold the shape. A crowd of kinematic bodies
/// walking about costs its own bookkeeping and little of Bullet's. The fields the per-step sync
/// reads come first.
struct alignas(64) BodyProxy {
    static void* operator new(std::size_t size, std::align_val_t) {
        return block_pool::allocate(size);
    }
    static void operator delete(void* block, std::size_t size, std::align_val_t) noexcept {
        block_pool::release(block, size);
    }

    RigidBody* rigidBody = nullptr;
    /// The transform of the rigid body's object.
    const Transform* transform = nullptr;
    /// The transform's chain version at the last sync: while it holds, the pose is as written.
    std::uint64_t seenVersion = ~std::uint64_t{0};
    float mass = 1.0f;
    std::uint32_t index = 0;
    bool kinematic : 1 = false;
    bool freezeRotation : 1 = false;
    bool useGravity : 1 = true;
    bool shapeDirty : 1 = false;
    /// Kinematic: moved between the last two steps (its velocity is derived at the next step
    /// when it did or when it moved since).
    bool movingLastStep : 1 = false;
    /// Kinematic: the Bullet object lags the written pose or the velocity.
    bool behind : 1 = false;
    /// In the scene's list of bodies that may join a carrier.
    bool candidate : 1 = false;
    /// Joined or left a carrier since the last flush: its bounds carry on as they were (its
    /// colliders only changed compounds).
    bool boundsKept : 1 = false;
    /// Its entry in the scene's sync order, while that order is not stale (a carrier's too). In
    /// what the flags leave of their word: an order of more entries than this holds is never
    /// walked in part.
    std::uint32_t syncIndex : 24 = 0;
    /// The pose last written (for a kinematic body, perhaps not yet to Bullet).
    Vec3 writtenPosition{0.0f};
    Quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Kinematic: the pose at the last step.
    Vec3 stepPosition{0.0f};
    Quat stepRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Kinematic: the shape's bounds in the body's frame, and the bounds the broadphase has.
    Vec3 localMin{0.0f};
    Vec3 localMax{0.0f};
    Vec3 givenMin{0.0f};
    Vec3 givenMax{0.0f};
    /// The drags and rolling friction the Bullet body has (Bullet's defaults at first).
    float drag = 0.0f;
    float angularDrag = 0.0f;
    float rollingFriction = 0.0f;
    /// The first of the colliders whose `attached` is this body (its compound's children and
    /// riding triggers), linked through their `nextRider` in the order they came: a hit part's
    /// body has one, which a list of its own would cost an allocation for.
    ColliderProxy* firstRider = nullptr;
    /// Both null while the body rides a carrier (whose compound holds its solid colliders).
    std::unique_ptr<btCompoundShape> compound;
    /// A rigid body's btRigidBody (see rigidOf); a carrier's plain collision object.
    std::unique_ptr<btCollisionObject> body;
    /// The carrier it rides, or nullptr.
    CarrierProxy* carrier = nullptr;
    /// The transform's own version (its local pose) when it joined its carrier, or when it was
    /// last looked at as one that may join.
    std::uint32_t carriedVersion = 0;
    /// The unique id of its broadphase proxy, kept while it has none (carried), or 0.
    int uid = 0;
};
static_assert(sizeof(BodyProxy) == 192, "a body's proxy fills three cache lines");

/// One Bullet body for kinematic rigid bodies that ride together: those whose objects are
/// children of one parent (the carrier's frame) and keep their local poses, with the same
/// rolling friction (the one setting of a kinematic body a contact reads). Its compound holds the
/// solid colliders of all its members, posed in the frame's space; each member keeps its own proxy,
/// pose, velocity and colliders (whose `attached` stays the rider), and only lacks a Bullet body
/// of its own. A crowd's hit parts so cost one Bullet body, compound and broadphase entry per
/// member of the crowd.
///
/// Bullet never meets a carrier and a dynamic body: against a carrier, contacts would differ from
/// those with the members' own bodies (the carrier's velocity at the contact point, the child's
/// pose composed in the frame, one pair where there were several), so a carrier breaks up before
/// a dynamic body comes near. Its members then get bodies of their own with the broadphase
/// bounds and the proxy ids they would have had all along (each keeps them while carried), so
/// their pairs with the dynamic body come at the same steps, with their sides in the same order.
/// Triggers meet carriers; their steps are as with the members' own bodies, except that with
/// fewer entries in Bullet's tree its stale pairs are dropped at another pace, which can move an
/// exit at a bare separation by a step. Queries do not use Bullet's poses: a carried part is
/// tested at its own frame, as with a body of its own.
///
/// A carrier's Bullet object is a kinematic collision object, not a rigid body: it meets only
/// triggers, whose steps read nothing of it but its pose and shape (no velocity, mass or
/// solver state), and the queries test the members' colliders from their own frames.
struct CarrierProxy final : BodyProxy {
    /// The frame's world scale (signed, per axis) the children's poses were computed with.
    Vec3 frameScale{1.0f};
    /// Position in the scene's list of carriers.
    std::uint32_t carrierIndex = 0;
    /// The bodies it carries, in the order they joined.
    std::vector<BodyProxy*> members;
};

/// What the per-step sync compares to tell a body or a collider that is as the last sync left
/// it, without reading its proxy or its Bullet object. The entries lie in the order the sync
/// visits them (each body followed by the colliders riding it, then the colliders on their own),
/// so a step where nothing moved walks one packed array and reads only the transforms and the
/// components' own fields, which code may change at any time without a setter.
struct SyncEntry {
    const Transform* transform = nullptr;
    /// The RigidBody of a body entry, the Collider of a collider entry.
    const Component* component = nullptr;
    /// The BodyProxy of a body entry (with `body`), else the ColliderProxy.
    void* proxy = nullptr;
    /// The chain version the last sync saw (a collider's: its own plus its body's); all ones
    /// until a sync has seen the entry, so that it matches nothing.
    std::uint64_t seenVersion = ~std::uint64_t{0};
    /// Body: mass, drag, angular drag, rolling friction. Collider: the center, then the shape's
    /// own fields (a box's size; a sphere's radius; a capsule's radius and height).
    float values[6] = {};
    LayerMask layerBit = 0;
    ShapeKind kind = ShapeKind::Box;
    bool body : 1 = false;
    /// Collider: rides the body of the nearest body entry before it.
    bool rides : 1 = false;
    /// The last walk found it changed: the next one asks early for the data its sync reads.
    bool changed : 1 = false;
    /// Collider: placed in the world. Body: kinematic and standing still as it did at the step
    /// before (a step has nothing to derive for it while the rest holds).
    bool placed : 1 = false;
    bool standing : 1 = false;
    /// Collider: a trigger.
    bool trigger : 1 = false;
    /// Body: kinematic, with gravity, with its rotation frozen.
    bool kinematic : 1 = false;
    bool useGravity : 1 = false;
    bool freezeRotation : 1 = false;
    /// Body: a carrier (no component; its transform is the carrier's frame).
    bool carrier : 1 = false;
    /// Collider: the values were noted by the walk from what the collider and its proxy had
    /// then, so that while no physics field is written they stand for the collider's fields.
    bool valuesCurrent : 1 = false;
    /// Collider on its body's own object: the scales from its object up to the root multiplied
    /// to exactly 1 when its proxy was last posed.
    bool unitScale : 1 = false;
};
static_assert(sizeof(SyncEntry) <= 64, "an entry fills at most one cache line");

/// A shape's dimensions bit for bit: the key of the shapes a scene shares out (bits, so that a
/// key always finds itself).
using ShapeKey = std::array<std::uint32_t, 6>;
struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& key) const noexcept;
};
/// A Bullet shape and how many colliders use it. Bullet only reads shapes, so colliders of the
/// same dimensions (a crowd's hit parts) share one.
struct SharedShape {
    std::unique_ptr<btConvexInternalShape> shape;
    std::size_t users = 0;
};

/// The Bullet body of a body that is not a carrier.
inline btRigidBody& rigidOf(const BodyProxy& body) {
    return static_cast<btRigidBody&>(*body.body);
}
/// Brings a kinematic body's Bullet object up to its written pose (and a rigid body's to its
/// velocity).
void catchUp(BodyProxy& body);
/// The body's frame as it is now (its Bullet object's, or the written pose it has not caught
/// up with).
btTransform frameOf(const BodyProxy& body);

/// The Bullet side of a PhysicsWorld: the collision and dynamics world, the proxies that map
/// colliders and rigid bodies onto Bullet objects, the sync in both directions and the queries.
class PhysicsScene {
  public:
    explicit PhysicsScene(World& world);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);

    /// One physics step: sync, simulate, write back, trigger steps.
    void step(float stepSeconds);
    /// Reads every body's settings and transform and every collider's fields and transform.
    /// Within a step, `stepSeconds` is its length, and kinematic bodies get the velocities of
    /// their moves since the last step.
    void sync(float stepSeconds = 0.0f);
    /// Puts colliders and bodies that joined or changed places into Bullet (before any query).
    void flush();
    /// Rebuilds the broadphase trees for fast queries (after a scene is built).
    void optimize();

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 gravity) { gravity_ = gravity; }
    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t carrierCount() const { return carriers_.size(); }
    std::size_t carriedBodyCount() const {
        std::size_t count = 0;
        for (const auto& carrier : carriers_) {
            count += carrier->members.size();
        }
        return count;
    }
    std::size_t lastSyncLooks() const { return lastSyncLooks_; }
    std::size_t syncEntries() const { return syncOrder_.size(); }
    bool syncShortcuts() const { return shortcuts_; }
    void setSyncShortcuts(bool on) { shortcuts_ = on; }
    bool carrying() const { return carrying_; }
    /// Off: every carried body gets a Bullet body of its own at once, and none joins a carrier.
    void setCarrying(bool on);

    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                      LayerMask mask, QueryTriggers triggers) {
        flush();
        closestHit_.clear();
        castRay(origin, direction, maxDistance, mask, triggers, true, closestHit_);
        return closestHit_.empty() ? std::nullopt : std::optional(closestHit_.front());
    }
    /// Appends the closest hit only when `closest`; else every hit, unsorted. It places no
    /// collider that joined since the last flush() (callers flush first when they should).
    void castRay(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                 QueryTriggers triggers, bool closest, std::vector<RaycastHit>& hits);
    int overlapSphere(Vec3 center, float radius, std::span<Collider*> results, LayerMask mask,
                      QueryTriggers triggers);

    bool isBody(const btCollisionObject* object) const {
        return std::binary_search(bodyObjects_.begin(), bodyObjects_.end(), object);
    }
    /// The collider behind a Bullet object (for a compound, its child `childIndex`), or nullptr.
    static ColliderProxy* colliderAt(const btCollisionObject* object, int childIndex);

    /// Calls `visit(collider, worldPose)` for each solid collider a body's Bullet object holds,
    /// until it returns false: a body's compound children in their order, or a carrier's members'
    /// children member by member, each posed from its member's own frame.
    template <class Visit>
    static void forEachChild(const BodyProxy& body, Visit&& visit) {
        if (body.rigidBody) {
            const btTransform frame = frameOf(body);
            for (int i = 0; i < body.compound->getNumChildShapes(); ++i) {
                ColliderProxy& child = *childAt(body, i);
                if (!visit(child, frame * child.pose)) {
                    return;
                }
            }
            return;
        }
        for (const BodyProxy* member : static_cast<const CarrierProxy&>(body).members) {
            const btTransform frame = frameOf(*member);
            for (ColliderProxy* c = member->firstRider; c; c = c->nextRider) {
                if (c->placement == Placement::Child && !visit(*c, frame * c->pose)) {
                    return;
                }
            }
        }
    }

  private:
    /// `version`: the chain version of the body's transform now.
    void syncBody(BodyProxy& body, float stepSeconds, std::uint64_t version);
    /// The sync of a step whose objects kept their parents: it walks `syncOrder_`, and syncs
    /// only the bodies and colliders whose entries no longer hold.
    void syncChanged(float stepSeconds);
    void walkAll(float stepSeconds);
    /// The entries a walk in part sees, in order: the unsettled ones and those under the
    /// transforms that changed (a rider's as its body's). False when there are too many.
    bool gatherVisits();
    void walkVisits(float stepSeconds);
    template <bool kTrack>
    bool visitEntry(SyncEntry& entry, float stepSeconds, const Transform*& bodyTransform,
                    std::uint64_t& bodyVersion);
    void noteUnsettled(std::uint32_t index);
    void rebuildSyncOrder();
    static bool bodyHolds(const SyncEntry& entry, std::uint64_t version, float stepSeconds);
    static bool colliderHolds(const SyncEntry& entry, std::uint64_t version);
    /// Whether a collider whose entry no longer holds only because its transforms moved keeps
    /// the pose it has in its body's compound.
    static bool childPoseHolds(const SyncEntry& entry, const ColliderProxy& proxy);
    static bool chainScaleIsOne(const Transform& transform);
    /// Whether the collider's fields and layer are as its last sync left them (its transforms
    /// aside).
    static bool fieldsAsSynced(const ColliderProxy& proxy);
    static void noteBodySynced(SyncEntry& entry, const BodyProxy& body);
    static void noteColliderSynced(SyncEntry& entry, const ColliderProxy& proxy);
    /// With `findBody`, looks again for the body the collider moves with (it joined, or
    /// objects changed parents since the last sync).
    /// `knownVersion`: the chain versions (its own and its body's) if the caller has them.
    static constexpr std::uint64_t kUnknownVersion = ~std::uint64_t{0};
    void syncCollider(ColliderProxy& proxy, bool findBody,
                      std::uint64_t knownVersion = kUnknownVersion);
    /// Puts the collider into the world as a child of `attached` (a solid collider on a body)
    /// or standing on its own, unless it is already placed so.
    void place(ColliderProxy& proxy, BodyProxy* attached);
    void setAttached(ColliderProxy& proxy, BodyProxy* attached);
    /// New broadphase bounds for an object moved by its transform (kept wider than the shape).
    void moveBounds(btCollisionObject& object);
    /// The same for a kinematic body at its written pose; `force`: even if the old ones hold it.
    void moveBodyBounds(BodyProxy& body, bool force);
    /// The bounds a kinematic body gives the broadphase, moved as moveBodyBounds moves them;
    /// true when they moved. A carried body keeps them so: it gets them back if it leaves.
    static bool moveGivenBounds(BodyProxy& body, bool force);
    /// A carried body's shape bounds in its own frame, as a compound of its own would give them.
    static void carriedLocalBounds(BodyProxy& body);
    /// Catches up the kinematic bodies of the broadphase pairs before the narrow phase reads them.
    void catchUpPairs();
    void detach(ColliderProxy& proxy);
    void attachStandalone(ColliderProxy& proxy);
    void attachChild(ColliderProxy& proxy);
    void markPending(ColliderProxy& proxy);
    btConvexInternalShape* acquireShape(const ShapeDims& dims);
    void releaseShape(const ShapeDims& dims);
    /// The collider that is child `childIndex` of the body's compound, or nullptr.
    static ColliderProxy* childAt(const BodyProxy& body, int childIndex);
    static LayerMask childLayers(const BodyProxy& body);
    /// The body whose Bullet object holds the body's solid colliders: its carrier or itself.
    static BodyProxy& holderOf(BodyProxy& body) { return body.carrier ? *body.carrier : body; }
    /// A carried collider's pose in its carrier's frame.
    static btTransform carrierPose(const ColliderProxy& proxy);

    void markShapeDirty(BodyProxy& body);
    void refreshBodyShape(BodyProxy& body);
    void applyBodySettings(BodyProxy& body);
    void addBodyToWorld(BodyProxy& body);
    /// A Bullet body entering or leaving the world for good, kept in bodyObjects_ with it.
    void enterWorld(BodyProxy& body);
    void leaveWorld(btCollisionObject& body);
    void writeBack();
    void collectTriggerOverlaps();
    btTransform bodyFrame(const BodyProxy& body) const;

    // --- carriers (PhysicsSceneCarriers.cpp; see CarrierProxy) ---
    /// Takes the body's solid colliders out of the compound that holds them; the next flush
    /// places them again, in the compound that holds them then.
    void releaseChildren(BodyProxy& body);
    /// A rigid body's own Bullet body and compound.
    void makeBulletBody(BodyProxy& body, const btTransform& frame);
    void dropBulletBody(BodyProxy& body);
    /// `founder`: the body that joins first.
    CarrierProxy& makeCarrier(const Transform& frame, BodyProxy& founder);
    /// Whether a body may ride a carrier of its parent now (kinematic, with a parent, carrying on).
    bool mayRide(const BodyProxy& body) const;
    /// Whether a carried body still rides as it joined (in PhysicsScene.cpp, beside syncBody).
    static bool staysCarried(const BodyProxy& body);
    /// Another body that could found a carrier with `body` under the same parent.
    BodyProxy* carrierPartner(const BodyProxy& body) const;
    /// Joins a carrier of the body's parent if one exists or can be founded; false if not.
    bool tryRide(BodyProxy& body);
    void joinCarrier(BodyProxy& body, CarrierProxy& carrier);
    /// `keepInWorld`: the body stays in the physics world, with a Bullet body of its own again.
    void leaveCarrier(BodyProxy& body, bool keepInWorld);
    void dropCarrier(CarrierProxy& carrier);
    void dropEmptyCarriers();
    void noteCandidate(BodyProxy& body);
    /// Bodies that held still on their parents since the last step join carriers.
    void formCarriers();
    /// Carriers near a dynamic body break up into bodies of their own before Bullet could pair
    /// them (contacts are then as with bodies of their own); none forms near one.
    void splitNearDynamicBodies(float stepSeconds);
    bool nearDynamicBody(const BodyProxy& body) const;
    void syncCarrier(CarrierProxy& carrier, float stepSeconds, std::uint64_t version);
    /// A carrier's sync entry (these two are in PhysicsScene.cpp, with the other entries' tests).
    static bool carrierHolds(const SyncEntry& entry, std::uint64_t version, float stepSeconds);
    static void noteCarrierSynced(SyncEntry& entry, const CarrierProxy& carrier);

    World& world_;
    TriggerTracker triggers_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<IndexedBroadphase> broadphase_;
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

    // Declared before the proxies, which point at them.
    std::unordered_map<ShapeKey, SharedShape, ShapeKeyHash> shapes_;
    std::vector<std::unique_ptr<ColliderProxy>> colliders_;
    // By collider index: 1 where the collider moves with no body. The sync visits the others
    // with their bodies, and finds these without reading every proxy.
    std::vector<std::uint8_t> standsAlone_;
    std::vector<std::unique_ptr<BodyProxy>> bodies_;
    // The Bullet objects of the bodies, sorted: tells a body from a collider without reading it.
    std::vector<const btCollisionObject*> bodyObjects_;
    std::vector<ColliderProxy*> pending_;
    std::vector<BodyProxy*> dirtyBodies_;
    std::vector<std::unique_ptr<CarrierProxy>> carriers_;
    // Carriers by the frame they ride with (looked up only, never walked).
    std::unordered_map<const Transform*, CarrierProxy*> carrierOf_;
    // Kinematic bodies with a parent that ride no carrier yet, in the order they came.
    std::vector<BodyProxy*> carryCandidates_;
    bool carrying_ = true;
    // A carrier its last rider left while the sync walked the entries is dropped after it.
    bool carriersEmptied_ = false;
    bool walking_ = false;
    std::uint64_t seenHierarchy_ = 0;
    // The sync's walk, rebuilt after bodies or colliders join, leave or change bodies.
    std::vector<SyncEntry> syncOrder_;
    bool syncOrderStale_ = true;
    // The walk in part (syncChanged). It pays while it sees few entries: the world keeps room
    // for one changed transform per kChangeShare entries, and a walk in part sees at most one
    // entry in kVisitShare, or kLeastRoom of each in a small scene; past either, the walk sees
    // them all.
    static constexpr std::size_t kChangeShare = 64;
    static constexpr std::size_t kVisitShare = 8;
    static constexpr std::size_t kLeastRoom = 128;
    std::size_t changeRoom() const {
        return std::max(kLeastRoom, syncOrder_.size() / kChangeShare);
    }
    std::size_t visitRoom() const { return std::max(kLeastRoom, syncOrder_.size() / kVisitShare); }
    static constexpr std::uint32_t kNoEntry = ~std::uint32_t{0};
    static constexpr std::size_t kMostEntriesWalkedInPart = (std::size_t{1} << 24) - 1;
    bool orderWalkableInPart_ = false;
    std::vector<const Transform*> transformChanges_;
    std::vector<const Transform*> gatherStack_;
    // The entries the last walk left unsettled, in order; not whole when there were too many.
    std::vector<std::uint32_t> unsettled_;
    bool unsettledWhole_ = false;
    std::vector<std::uint32_t> visits_;
    std::size_t lastSyncLooks_ = 0;
    std::uint64_t seenFieldWrites_ = 0;
    // No physics field was written since the last walk (this walk's and the last one's counts).
    bool fieldsHeld_ = false;
    bool shortcuts_ = true;
    // The registered types of the scene's bodies and colliders, to know them among an object's
    // components.
    const ComponentType* bodyType_ = nullptr;
    std::vector<const ComponentType*> colliderTypes_;

    // Query scratch space, kept to spare an allocation per query.
    std::vector<IndexedBroadphase::Candidate> candidates_;
    std::vector<IndexedBroadphase::Candidate> colliderCandidates_;
    std::vector<const BodyProxy*> bodyCandidates_;
    struct RayNode {
        const btDbvtNode* node;
        btScalar fraction;
    };
    std::vector<RayNode> rayStack_;
    std::vector<RaycastHit> closestHit_;
};

}  // namespace engine::detail
