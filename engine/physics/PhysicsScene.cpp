#include "engine/physics/PhysicsScene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSceneInternal.h"
#include "engine/physics/RigidBody.h"

namespace engine::detail {

namespace {

// Bullet's default collision margin, kept smaller on thin boxes so it never exceeds them.
constexpr float kBoxMargin = 0.04f;
constexpr float kMinimumExtent = 1e-4f;
constexpr float kMinimumMass = 1e-4f;
constexpr int kOptimizePassesPerLeaf = 10;
// Bullet keeps contact manifolds and collision algorithms in pools it fills at start (the whole
// pool is touched then), and takes more from the heap once a pool is full. Its defaults (4,096
// each, 4.4 MB) cost a large crowd half a kilobyte per member of resident memory for pairs it
// never has: a crowd's parts pair only with triggers and the few dynamic bodies near them (the
// levels' busiest scenes hold under 20 manifolds). Each pool still lies in a block of its own,
// over the C library's mapping threshold (128 KB), as the defaults do.
constexpr int kManifoldPoolSize = 256;
constexpr int kAlgorithmPoolSize = 1024;

btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPoolSize;
    return info;
}

// The body an object is, or the body its collider belongs to.
BodyProxy* owningBody(const btCollisionObject* object) {
    if (BodyProxy* body = bodyProxyOf(object)) {
        return body;
    }
    ColliderProxy* collider = colliderProxyOf(object);
    return collider ? collider->attached : nullptr;
}

// A kinematic body whose Bullet object lags its pose, brought up to date before Bullet reads it.
void catchUpIfBehind(const btCollisionObject* object) {
    if (BodyProxy* body = bodyProxyOf(object); body && body->behind) {
        catchUp(*body);
    }
}

// Whether the box [outerMin, outerMax] holds the box [min, max].
bool boxHolds(Vec3 outerMin, Vec3 outerMax, Vec3 min, Vec3 max) {
    return glm::all(glm::lessThanEqual(outerMin, min)) &&
           glm::all(glm::lessThanEqual(max, outerMax));
}

bool isTriggerObject(const btCollisionObject* object) {
    return !object->hasContactResponse();
}

// Static colliders and triggers sleep, so Bullet would skip their pairs; a trigger's overlaps
// are wanted whatever the other side does.
class TriggerDispatcher final : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (isTriggerObject(a) || isTriggerObject(b)) {
            return true;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

// Which broadphase pairs get a narrow phase. Layers do not filter pairs: the proxies' filter
// groups hold layer bits for the queries only.
class PairFilter final : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override {
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        // Tested first: a crowd's broadphase finds many such pairs, and this needs only the
        // objects' own flags.
        if (!isTriggerObject(a) && !isTriggerObject(b) && a->isStaticOrKinematicObject() &&
            b->isStaticOrKinematicObject()) {
            return false;
        }
        // A carrier breaks up before a dynamic body comes near; this keeps it so when one
        // moves faster than that allows for.
        if (isCarrierObject(a) ? !b->isStaticOrKinematicObject()
                               : isCarrierObject(b) && !a->isStaticOrKinematicObject()) {
            return false;
        }
        const BodyProxy* bodyA = owningBody(a);
        if (bodyA && bodyA == owningBody(b)) {
            return false;
        }
        const ColliderProxy* colliderA = colliderProxyOf(a);
        const ColliderProxy* colliderB = colliderProxyOf(b);
        if (colliderA && colliderB &&
            &colliderA->collider->gameObject() == &colliderB->collider->gameObject()) {
            return false;
        }
        // The narrow phase of a new pair reads both poses.
        catchUpIfBehind(a);
        catchUpIfBehind(b);
        return true;
    }
};

ShapeKind kindOf(const Collider& collider) {
    if (dynamic_cast<const SphereCollider*>(&collider)) {
        return ShapeKind::Sphere;
    }
    if (dynamic_cast<const CapsuleCollider*>(&collider)) {
        return ShapeKind::Capsule;
    }
    assert(dynamic_cast<const BoxCollider*>(&collider) && "an unknown collider shape");
    return ShapeKind::Box;
}

ShapeDims dimsOf(ShapeKind kind, const Collider& collider, Vec3 scale) {
    ShapeDims dims;
    dims.kind = kind;
    switch (kind) {
        case ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(collider);
            dims.halfExtents =
                glm::max(glm::abs(box.size.get()) * 0.5f * scale, Vec3(kMinimumExtent));
            break;
        }
        case ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(collider);
            dims.radius = std::max(std::abs(sphere.radius) * std::max({scale.x, scale.y, scale.z}),
                                   kMinimumExtent);
            break;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            dims.radius =
                std::max(std::abs(capsule.radius) * std::max(scale.x, scale.z), kMinimumExtent);
            dims.halfHeight =
                std::max(0.0f, std::abs(capsule.height) * scale.y * 0.5f - dims.radius);
            break;
        }
    }
    return dims;
}

// The shape's own fields of a collider, as its sync entry keeps them.
std::array<float, 3> shapeFieldsOf(ShapeKind kind, const Collider& collider) {
    switch (kind) {
        case ShapeKind::Box: {
            const Vec3 size = static_cast<const BoxCollider&>(collider).size;
            return {size.x, size.y, size.z};
        }
        case ShapeKind::Sphere:
            return {static_cast<const SphereCollider&>(collider).radius, 0.0f, 0.0f};
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            return {capsule.radius, capsule.height, 0.0f};
        }
    }
    return {};
}

std::unique_ptr<btConvexInternalShape> makeShape(const ShapeDims& dims) {
    switch (dims.kind) {
        case ShapeKind::Box: {
            auto box = std::make_unique<btBoxShape>(toBt(dims.halfExtents));
            const Vec3& h = dims.halfExtents;
            box->setMargin(std::min(kBoxMargin, 0.2f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(dims.radius);
        case ShapeKind::Capsule:
            return std::make_unique<btCapsuleShape>(dims.radius, 2.0f * dims.halfHeight);
    }
    return nullptr;
}

// Bullet's world with its passes over every collision object narrowed to the objects that need
// them. Kinematic bodies join as collision objects (not in Bullet's list of moving bodies, which
// every pass of a step walks); PhysicsScene updates their bounds and those of static colliders
// when it moves them and derives the velocities of the kinematic bodies that moved. After the
// broadphase only the bodies Bullet itself moves need new bounds, and no motion states are used.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void updateAabbs() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isActive()) {
                updateSingleAabb(body);
            }
        }
    }
    void synchronizeMotionStates() override {}

  protected:
    void saveKinematicState(btScalar /*timeStep*/) override {}

    // Bodies here never sleep and there are no joints, so Bullet's simulation islands (two
    // passes over every collision object per step) would only split the solver's work. All
    // dynamic bodies are solved as one group, with the contacts that have a response.
    void calculateSimulationIslands() override {}
    void solveConstraints(btContactSolverInfo& solverInfo) override {
        groupBodies_.clear();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            groupBodies_.push_back(m_nonStaticRigidBodies[i]);
        }
        groupManifolds_.clear();
        btDispatcher& dispatcher = *getDispatcher();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
            if (manifold->getNumContacts() > 0 &&
                dispatcher.needsResponse(manifold->getBody0(), manifold->getBody1())) {
                groupManifolds_.push_back(manifold);
            }
        }
        if (groupBodies_.empty()) {
            return;
        }
        m_constraintSolver->prepareSolve(static_cast<int>(groupBodies_.size()),
                                         static_cast<int>(groupManifolds_.size()));
        m_constraintSolver->solveGroup(groupBodies_.data(), static_cast<int>(groupBodies_.size()),
                                       groupManifolds_.data(),
                                       static_cast<int>(groupManifolds_.size()), nullptr, 0,
                                       solverInfo, m_debugDrawer, &dispatcher);
        m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
    }

  private:
    std::vector<btCollisionObject*> groupBodies_;
    std::vector<btPersistentManifold*> groupManifolds_;
};

}  // namespace

void catchUp(BodyProxy& body) {
    body.body->setWorldTransform(toTransform(body.writtenPosition, body.writtenRotation));
    // A carrier meets triggers only, which read no velocity.
    if (const RigidBody* rigidBody = body.rigidBody) {
        btRigidBody& b = rigidOf(body);
        b.setLinearVelocity(toBt(rigidBody->velocity()));
        b.setAngularVelocity(toBt(rigidBody->angularVelocity()));
    }
    body.behind = false;
}

btTransform frameOf(const BodyProxy& body) {
    // A carried body has no Bullet object: its written pose is the one a body of its own would
    // have been brought up to.
    return body.behind || !body.body ? toTransform(body.writtenPosition, body.writtenRotation)
                                     : body.body->getWorldTransform();
}

PhysicsScene::PhysicsScene(World& world)
    : world_(world),
      triggers_(world),
      configuration_(std::make_unique<btDefaultCollisionConfiguration>(poolSizes())),
      dispatcher_(std::make_unique<TriggerDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<IndexedBroadphase>()),
      pairFilter_(std::make_unique<PairFilter>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                configuration_.get())) {
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
    // Static colliders are moved by hand (with their bounds) when their transforms change.
    dynamics_->setForceUpdateAllAabbs(false);
    // Kinematic bodies move between the broadphase's trees of moving and of resting proxies as
    // they walk; by default each such move has the resting tree re-optimised by a hundredth of
    // its leaves per step. One pass per step keeps it in shape at a fraction of the cost (a
    // loaded scene gets a full optimisation, see optimize).
    broadphase_->m_fupdates = 0;
    dynamics_->setGravity(toBt(gravity_));
}

PhysicsScene::~PhysicsScene() {
    for (auto& proxy : colliders_) {
        detach(*proxy);
        proxy->collider->proxy_ = nullptr;
    }
    for (auto& body : bodies_) {
        if (body->body) {
            dynamics_->removeCollisionObject(body->body.get());
        }
        body->rigidBody->proxy_ = nullptr;
    }
    for (auto& carrier : carriers_) {
        dynamics_->removeCollisionObject(carrier->body.get());
    }
}

ColliderProxy* PhysicsScene::colliderAt(const btCollisionObject* object, int childIndex) {
    if (ColliderProxy* proxy = colliderProxyOf(object)) {
        return proxy;
    }
    if (BodyProxy* body = bodyProxyOf(object)) {
        return childAt(*body, childIndex);
    }
    return nullptr;
}

ColliderProxy* PhysicsScene::childAt(const BodyProxy& body, int childIndex) {
    auto find = [childIndex](const BodyProxy& rides) -> ColliderProxy* {
        for (ColliderProxy* rider = rides.firstRider; rider; rider = rider->nextRider) {
            if (rider->placement == Placement::Child && rider->childIndex == childIndex) {
                return rider;
            }
        }
        return nullptr;
    };
    if (body.rigidBody) {
        return find(body);
    }
    for (const BodyProxy* member : static_cast<const CarrierProxy&>(body).members) {
        if (ColliderProxy* found = find(*member)) {
            return found;
        }
    }
    return nullptr;
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const noexcept {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint32_t word : key) {
        hash = (hash ^ word) * 0x100000001b3u;
    }
    return static_cast<std::size_t>(hash);
}

namespace {

ShapeKey keyOf(const ShapeDims& dims) {
    ShapeKey key{static_cast<std::uint32_t>(dims.kind)};
    const std::array<float, 5> values{dims.halfExtents.x, dims.halfExtents.y, dims.halfExtents.z,
                                      dims.radius, dims.halfHeight};
    for (std::size_t i = 0; i < values.size(); ++i) {
        key[i + 1] = std::bit_cast<std::uint32_t>(values[i]);
    }
    return key;
}

}  // namespace

btConvexInternalShape* PhysicsScene::acquireShape(const ShapeDims& dims) {
    SharedShape& shared = shapes_[keyOf(dims)];
    if (!shared.shape) {
        shared.shape = makeShape(dims);
    }
    ++shared.users;
    return shared.shape.get();
}

void PhysicsScene::releaseShape(const ShapeDims& dims) {
    const auto found = shapes_.find(keyOf(dims));
    assert(found != shapes_.end() && found->second.users > 0);
    if (--found->second.users == 0) {
        shapes_.erase(found);
    }
}

// --- joining and leaving -----------------------------------------------------------------------

void PhysicsScene::addCollider(Collider& collider) {
    assert(!collider.proxy_);
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& proxy = *owned;
    proxy.collider = &collider;
    proxy.transform = &collider.transform();
    proxy.index = static_cast<std::uint32_t>(colliders_.size());
    if (std::find(colliderTypes_.begin(), colliderTypes_.end(), &collider.type()) ==
        colliderTypes_.end()) {
        colliderTypes_.push_back(&collider.type());
    }
    proxy.trigger = collider.isTrigger;
    proxy.layerBit = layerMask(collider.gameObject().layer());
    proxy.dims = dimsOf(kindOf(collider), collider, collider.poseIn(nullptr).scale);
    proxy.shape = acquireShape(proxy.dims);
    collider.proxy_ = &proxy;
    colliders_.push_back(std::move(owned));
    standsAlone_.push_back(1);
    syncOrderStale_ = true;
    markPending(proxy);
}

void PhysicsScene::removeCollider(Collider& collider) {
    ColliderProxy* proxy = collider.proxy_;
    if (!proxy) {
        return;
    }
    detach(*proxy);
    releaseShape(proxy->dims);
    setAttached(*proxy, nullptr);
    if (proxy->pending) {
        std::erase(pending_, proxy);
    }
    collider.proxy_ = nullptr;
    const std::size_t index = proxy->index;
    if (index + 1 != colliders_.size()) {
        colliders_[index] = std::move(colliders_.back());
        colliders_[index]->index = static_cast<std::uint32_t>(index);
        standsAlone_[index] = standsAlone_.back();
    }
    colliders_.pop_back();
    standsAlone_.pop_back();
    syncOrderStale_ = true;
    // Last: the exit steps run game code, which may change the world.
    triggers_.colliderLeft(collider);
}

void PhysicsScene::addBody(RigidBody& rigidBody) {
    assert(!rigidBody.proxy_);
    auto owned = std::make_unique<BodyProxy>();
    BodyProxy& body = *owned;
    body.rigidBody = &rigidBody;
    body.transform = &rigidBody.transform();
    body.index = static_cast<std::uint32_t>(bodies_.size());
    bodyType_ = &rigidBody.type();
    const btTransform frame = bodyFrame(body);
    body.mass = rigidBody.mass;
    body.kinematic = rigidBody.isKinematic;
    body.freezeRotation = rigidBody.freezeRotation;
    body.useGravity = rigidBody.useGravity;
    // Its first step writes the velocity a kinematic body really has.
    body.movingLastStep = body.kinematic;
    body.writtenPosition = body.stepPosition = toVec3(frame.getOrigin());
    body.writtenRotation = body.stepRotation = toQuat(frame.getRotation());
    body.carriedVersion = body.transform->version();
    rigidBody.proxy_ = &body;
    bodies_.push_back(std::move(owned));
    syncOrderStale_ = true;
    // A crowd's parts join their carrier before they would cost a Bullet body each; each takes
    // the id its proxy would have had, and gets its bounds at the next flush as a body would.
    if (tryRide(body)) {
        body.uid = broadphase_->reserveUid();
        markShapeDirty(body);
    } else {
        makeBulletBody(body, frame);
        markShapeDirty(body);
        noteCandidate(body);
    }
    rigidBody.velocitySet_ = false;
    rigidBody.angularVelocitySet_ = false;
    // Colliders below that are in the world now belong to this body (unless nearer to another).
    for (Collider* collider : rigidBody.gameObject().getComponentsInChildren<Collider>()) {
        if (collider->proxy_) {
            markPending(*collider->proxy_);
        }
    }
}

void PhysicsScene::removeBody(RigidBody& rigidBody) {
    BodyProxy* body = rigidBody.proxy_;
    if (!body) {
        return;
    }
    if (body->carrier) {
        leaveCarrier(*body, false);
    }
    if (body->candidate) {
        std::erase(carryCandidates_, body);
    }
    // Each is detached while still listed: detaching a child looks up the one Bullet moves.
    while (ColliderProxy* proxy = body->firstRider) {
        detach(*proxy);
        body->firstRider = std::exchange(proxy->nextRider, nullptr);
        proxy->attached = nullptr;
        standsAlone_[proxy->index] = 1;
        markPending(*proxy);
    }
    if (body->shapeDirty) {
        std::erase(dirtyBodies_, body);
    }
    if (body->body) {
        dropBulletBody(*body);
    }
    rigidBody.proxy_ = nullptr;
    const std::size_t index = body->index;
    if (index + 1 != bodies_.size()) {
        bodies_[index] = std::move(bodies_.back());
        bodies_[index]->index = static_cast<std::uint32_t>(index);
    }
    bodies_.pop_back();
    syncOrderStale_ = true;
}

// --- placing colliders -------------------------------------------------------------------------

void PhysicsScene::markPending(ColliderProxy& proxy) {
    if (!proxy.pending) {
        proxy.pending = true;
        pending_.push_back(&proxy);
    }
}

void PhysicsScene::markShapeDirty(BodyProxy& body) {
    if (!body.shapeDirty) {
        body.shapeDirty = true;
        dirtyBodies_.push_back(&body);
    }
}

void PhysicsScene::flush() {
    for (ColliderProxy* proxy : pending_) {
        proxy->pending = false;
        syncCollider(*proxy, true);
    }
    pending_.clear();
    releaseRoomOfBurst(pending_);
    if (carriersEmptied_) {
        dropEmptyCarriers();
    }
    for (BodyProxy* body : dirtyBodies_) {
        if (body->body) {
            refreshBodyShape(*body);
        } else {
            // Carried: its bounds as a refresh of its own body would leave them.
            body->shapeDirty = false;
            carriedLocalBounds(*body);
            if (!body->boundsKept) {
                moveGivenBounds(*body, true);
            }
            body->boundsKept = false;
        }
    }
    dirtyBodies_.clear();
    releaseRoomOfBurst(dirtyBodies_);
}

void PhysicsScene::place(ColliderProxy& proxy, BodyProxy* attached) {
    const Placement wanted = attached && !proxy.trigger ? Placement::Child : Placement::Standalone;
    if (proxy.placement == wanted && proxy.attached == attached) {
        return;
    }
    detach(proxy);
    setAttached(proxy, attached);
    if (wanted == Placement::Child) {
        attachChild(proxy);
    } else {
        attachStandalone(proxy);
    }
}

void PhysicsScene::setAttached(ColliderProxy& proxy, BodyProxy* attached) {
    if (proxy.attached == attached) {
        return;
    }
    if (proxy.attached) {
        ColliderProxy** link = &proxy.attached->firstRider;
        while (*link != &proxy) {
            link = &(*link)->nextRider;
        }
        *link = std::exchange(proxy.nextRider, nullptr);
    }
    proxy.attached = attached;
    if (attached) {
        ColliderProxy** link = &attached->firstRider;
        while (*link) {
            link = &(*link)->nextRider;
        }
        *link = &proxy;
    }
    standsAlone_[proxy.index] = attached ? 0 : 1;
    syncOrderStale_ = true;
}

void PhysicsScene::detach(ColliderProxy& proxy) {
    if (proxy.placement == Placement::Standalone) {
        dynamics_->removeCollisionObject(proxy.object.get());
    } else if (proxy.placement == Placement::Child) {
        BodyProxy& body = holderOf(*proxy.attached);
        const int index = proxy.childIndex;
        body.compound->removeChildShapeByIndex(index);
        // Bullet moves the last child into the freed slot.
        const int last = body.compound->getNumChildShapes();
        if (index < last) {
            childAt(body, last)->childIndex = index;
        }
        markShapeDirty(body);
        if (proxy.attached->carrier) {
            markShapeDirty(*proxy.attached);  // its own bounds
        }
    }
    proxy.placement = Placement::None;
    proxy.childIndex = -1;
}

void PhysicsScene::attachStandalone(ColliderProxy& proxy) {
    if (!proxy.object) {
        proxy.object = std::make_unique<btCollisionObject>();
        proxy.object->setUserPointer(&proxy);
        proxy.object->setUserIndex(kColliderObject);
    }
    btCollisionObject& object = *proxy.object;
    object.setCollisionShape(proxy.shape);
    object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (proxy.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    const Collider::ShapePose pose = proxy.collider->poseIn(nullptr);
    proxy.pose = toTransform(pose.center, pose.rotation);
    object.setWorldTransform(proxy.pose);
    object.setInterpolationWorldTransform(proxy.pose);
    object.forceActivationState(ISLAND_SLEEPING);
    dynamics_->addCollisionObject(&object, static_cast<int>(proxy.layerBit), -1);
    proxy.placement = Placement::Standalone;
}

void PhysicsScene::attachChild(ColliderProxy& proxy) {
    BodyProxy& body = *proxy.attached;
    const Collider::ShapePose pose = proxy.collider->poseIn(&body.rigidBody->transform());
    proxy.pose = toTransform(pose.center, pose.rotation);
    BodyProxy& holder = holderOf(body);
    holder.compound->addChildShape(body.carrier ? carrierPose(proxy) : proxy.pose, proxy.shape);
    proxy.childIndex = holder.compound->getNumChildShapes() - 1;
    proxy.placement = Placement::Child;
    markShapeDirty(holder);
    if (body.carrier) {
        markShapeDirty(body);  // its own bounds
    }
}

btTransform PhysicsScene::carrierPose(const ColliderProxy& proxy) {
    const Collider::ShapePose pose = Collider::poseOf(*proxy.transform, proxy.collider->center,
                                                      proxy.attached->carrier->transform);
    return toTransform(pose.center, pose.rotation);
}

// --- bodies ------------------------------------------------------------------------------------

btTransform PhysicsScene::bodyFrame(const BodyProxy& body) const {
    const auto [position, rotation] = body.transform->worldPose();
    return toTransform(position, rotation);
}

void PhysicsScene::applyBodySettings(BodyProxy& body) {
    const int flags = body.body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                         btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!body.rigidBody) {
        // A carrier: kinematic, with nothing of a rigid body's to set.
        btCollisionObject& carrier = *body.body;
        carrier.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (carrier.getBroadphaseHandle()) {
            broadphase_->pairingChanged(carrier.getBroadphaseHandle());
        }
        carrier.forceActivationState(DISABLE_DEACTIVATION);
        return;
    }
    btRigidBody& b = rigidOf(body);
    if (body.kinematic) {
        b.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        b.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        b.setCollisionFlags(flags);
        const float mass = std::max(body.mass, kMinimumMass);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        body.compound->calculateLocalInertia(mass, inertia);
        b.setMassProps(mass, inertia);
    }
    if (b.getBroadphaseHandle()) {
        broadphase_->pairingChanged(b.getBroadphaseHandle());
    }
    b.updateInertiaTensor();
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(body.useGravity && !body.kinematic ? toBt(gravity_) : btVector3(0.0f, 0.0f, 0.0f));
    b.setAngularFactor(body.freezeRotation ? 0.0f : 1.0f);
    if (body.freezeRotation) {
        b.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    }
    // Sleeping bodies would miss static colliders and triggers moved by their transforms.
    b.forceActivationState(DISABLE_DEACTIVATION);
}

// A body's broadphase entry holds the layers of its compound's children, for the queries.
LayerMask PhysicsScene::childLayers(const BodyProxy& body) {
    auto layersOf = [](const BodyProxy& rides) {
        LayerMask layers = 0;
        for (const ColliderProxy* rider = rides.firstRider; rider; rider = rider->nextRider) {
            if (rider->placement == Placement::Child) {
                layers |= rider->layerBit;
            }
        }
        return layers;
    };
    if (body.rigidBody) {
        return layersOf(body);
    }
    LayerMask layers = 0;
    for (const BodyProxy* member : static_cast<const CarrierProxy&>(body).members) {
        layers |= layersOf(*member);
    }
    return layers;
}

void PhysicsScene::addBodyToWorld(BodyProxy& body) {
    const int group = static_cast<int>(childLayers(body));
    if (body.kinematic) {
        dynamics_->addCollisionObject(body.body.get(), group, -1);
    } else {
        dynamics_->addRigidBody(&rigidOf(body), group, -1);
    }
}

void PhysicsScene::enterWorld(BodyProxy& body) {
    addBodyToWorld(body);
    const btCollisionObject* b = body.body.get();
    bodyObjects_.insert(std::upper_bound(bodyObjects_.begin(), bodyObjects_.end(), b), b);
}

void PhysicsScene::leaveWorld(btCollisionObject& body) {
    // A rigid body leaves as removeRigidBody takes it out.
    dynamics_->removeCollisionObject(&body);
    bodyObjects_.erase(std::lower_bound(bodyObjects_.begin(), bodyObjects_.end(), &body));
}

namespace {

// Drag and rolling friction live on the Bullet body whatever its kind, so they are kept apart
// from the settings that make it rejoin the world. True when they changed.
bool syncDrag(BodyProxy& body) {
    const RigidBody& rigidBody = *body.rigidBody;
    if (rigidBody.drag == body.drag && rigidBody.angularDrag == body.angularDrag &&
        rigidBody.rollingFriction == body.rollingFriction) {
        return false;
    }
    body.drag = rigidBody.drag;
    body.angularDrag = rigidBody.angularDrag;
    body.rollingFriction = rigidBody.rollingFriction;
    // A carried body gets them with its Bullet body, if it leaves.
    if (body.body) {
        applyDrag(body);
    }
    return true;
}

}  // namespace

void PhysicsScene::refreshBodyShape(BodyProxy& body) {
    body.shapeDirty = false;
    body.compound->recalculateLocalAabb();
    applyRollingFriction(body);
    body.body->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(childLayers(body));
    applyBodySettings(body);
    if (body.kinematic) {
        btVector3 lo;
        btVector3 hi;
        body.compound->getAabb(btTransform::getIdentity(), lo, hi);
        body.localMin = toVec3(lo);
        body.localMax = toVec3(hi);
        if (body.boundsKept) {
            // Just left a carrier: the broadphase gets the bounds it kept meanwhile.
            body.boundsKept = false;
            catchUp(body);
            broadphase_->setAabb(body.body->getBroadphaseHandle(), toBt(body.givenMin),
                                 toBt(body.givenMax), dispatcher_.get());
        } else {
            moveBodyBounds(body, true);
        }
    } else {
        dynamics_->updateSingleAabb(body.body.get());
    }
}

void PhysicsScene::moveBodyBounds(BodyProxy& body, bool force) {
    if (!moveGivenBounds(body, force)) {
        return;
    }
    catchUp(body);
    broadphase_->setAabb(body.body->getBroadphaseHandle(), toBt(body.givenMin), toBt(body.givenMax),
                         dispatcher_.get());
}

bool PhysicsScene::moveGivenBounds(BodyProxy& body, bool force) {
    // The local box turned and moved to the written pose, widened as Bullet widens bounds.
    const Vec3 center = 0.5f * (body.localMin + body.localMax);
    const Vec3 half = 0.5f * (body.localMax - body.localMin);
    const glm::mat3 turn = glm::mat3_cast(body.writtenRotation);
    const Vec3 worldCenter = body.writtenPosition + turn * center;
    const Vec3 worldHalf =
        glm::mat3(glm::abs(turn[0]), glm::abs(turn[1]), glm::abs(turn[2])) * half +
        Vec3(gContactBreakingThreshold);
    const Vec3 lo = worldCenter - worldHalf;
    const Vec3 hi = worldCenter + worldHalf;
    if (!force && boxHolds(body.givenMin, body.givenMax, lo, hi)) {
        return false;
    }
    body.givenMin = lo - Vec3(kKinematicBoundsSlack);
    body.givenMax = hi + Vec3(kKinematicBoundsSlack);
    return true;
}

void PhysicsScene::carriedLocalBounds(BodyProxy& body) {
    // The same compound arithmetic as the body's own compound: its children's boxes in its frame.
    btCompoundShape own(false);
    for (const ColliderProxy* rider = body.firstRider; rider; rider = rider->nextRider) {
        if (rider->placement == Placement::Child) {
            own.addChildShape(rider->pose, rider->shape);
        }
    }
    own.recalculateLocalAabb();
    btVector3 lo;
    btVector3 hi;
    own.getAabb(btTransform::getIdentity(), lo, hi);
    body.localMin = toVec3(lo);
    body.localMax = toVec3(hi);
}

void PhysicsScene::catchUpPairs() {
    btBroadphasePairArray& pairs =
        broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        catchUpIfBehind(static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject));
        catchUpIfBehind(static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject));
    }
}

void PhysicsScene::moveBounds(btCollisionObject& object) {
    btVector3 shapeMin;
    btVector3 shapeMax;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), shapeMin, shapeMax);
    // Bullet widens every object's bounds by its contact threshold.
    const Vec3 lo = toVec3(shapeMin) - Vec3(gContactBreakingThreshold);
    const Vec3 hi = toVec3(shapeMax) + Vec3(gContactBreakingThreshold);
    btBroadphaseProxy* handle = object.getBroadphaseHandle();
    if (boxHolds(toVec3(handle->m_aabbMin), toVec3(handle->m_aabbMax), lo, hi)) {
        return;
    }
    broadphase_->setAabb(handle, toBt(lo - Vec3(kMovedBoundsSlack)),
                         toBt(hi + Vec3(kMovedBoundsSlack)), dispatcher_.get());
}

// Beside syncBody, which inlines it: a walking crowd's sync asks it of every carried part.
bool PhysicsScene::staysCarried(const BodyProxy& body) {
    const RigidBody& rigidBody = *body.rigidBody;
    const CarrierProxy& carrier = *body.carrier;
    return rigidBody.isKinematic && body.transform->version() == body.carriedVersion &&
           body.transform->parent() == carrier.transform &&
           rigidBody.rollingFriction == carrier.rollingFriction;
}

void PhysicsScene::syncBody(BodyProxy& body, float stepSeconds, std::uint64_t version) {
    RigidBody& rigidBody = *body.rigidBody;
    if (body.carrier && !staysCarried(body)) {
        leaveCarrier(body, true);
    }
    // Its rolling friction may match its parent's carrier now.
    if (syncDrag(body) && body.kinematic && !body.carrier) {
        noteCandidate(body);
    }
    if (version == body.seenVersion && body.kinematic && rigidBody.isKinematic &&
        rigidBody.mass == body.mass && rigidBody.freezeRotation == body.freezeRotation &&
        rigidBody.useGravity == body.useGravity && !rigidBody.velocitySet_ &&
        !rigidBody.angularVelocitySet_ && rigidBody.force_ == Vec3(0.0f) &&
        (stepSeconds <= 0.0f ||
         (!body.movingLastStep && body.writtenPosition == body.stepPosition &&
          body.writtenRotation == body.stepRotation))) {
        // A kinematic body that stands still as it did at the last step: nothing to write.
        return;
    }
    if (rigidBody.isKinematic != body.kinematic) {
        // Never carried here: a carried body that turns dynamic has just left its carrier.
        btRigidBody& b = rigidOf(body);
        // Bullet sorts bodies by kind when they join, and pairs were filtered by kind.
        if (body.behind) {
            catchUp(body);
        }
        dynamics_->removeRigidBody(&b);
        body.kinematic = rigidBody.isKinematic;
        body.movingLastStep = body.kinematic;
        const btTransform& pose = b.getWorldTransform();
        // Kinematic bodies never use it; a dynamic body starts its motion from here.
        b.setInterpolationWorldTransform(pose);
        body.stepPosition = toVec3(pose.getOrigin());
        body.stepRotation = toQuat(pose.getRotation());
        body.mass = rigidBody.mass;
        body.freezeRotation = rigidBody.freezeRotation;
        body.useGravity = rigidBody.useGravity;
        applyBodySettings(body);
        addBodyToWorld(body);
        body.uid = b.getBroadphaseHandle()->getUid();
        markShapeDirty(body);
        if (body.kinematic) {
            noteCandidate(body);
        }
    } else if (rigidBody.mass != body.mass || rigidBody.freezeRotation != body.freezeRotation ||
               rigidBody.useGravity != body.useGravity) {
        body.mass = rigidBody.mass;
        body.freezeRotation = rigidBody.freezeRotation;
        body.useGravity = rigidBody.useGravity;
        // A carried body gets them with its Bullet body, if it leaves.
        if (body.body) {
            applyBodySettings(body);
        }
    } else if (body.useGravity && !body.kinematic) {
        rigidOf(body).setGravity(toBt(gravity_));
    }

    const auto [position, rotation] = body.transform->worldPose();
    body.seenVersion = version;
    if (body.kinematic) {
        const bool moved = followPose(body, position, rotation, stepSeconds,
                                      rigidBody.velocitySet_ || rigidBody.angularVelocitySet_,
                                      &rigidBody.velocity_, &rigidBody.angularVelocity_);
        // A carried body's bounds go to the broadphase as its carrier's; it keeps its own.
        if (moved) {
            if (body.body) {
                moveBodyBounds(body, false);
            } else {
                moveGivenBounds(body, false);
            }
        }
        if (rigidBody.force_ != Vec3(0.0f)) {
            rigidBody.force_ = Vec3(0.0f);  // forces do not move kinematic bodies
        }
    } else if (position != body.writtenPosition || rotation != body.writtenRotation) {
        btRigidBody& b = rigidOf(body);
        const btTransform moved = toTransform(position, rotation);
        b.setWorldTransform(moved);
        b.setInterpolationWorldTransform(moved);
        dynamics_->updateSingleAabb(&b);
    }
    if (!body.kinematic) {
        btRigidBody& b = rigidOf(body);
        if (rigidBody.velocitySet_) {
            b.setLinearVelocity(toBt(rigidBody.velocity_));
        }
        if (rigidBody.angularVelocitySet_ && !body.freezeRotation) {
            b.setAngularVelocity(toBt(rigidBody.angularVelocity_));
        }
        if (rigidBody.force_ != Vec3(0.0f)) {
            b.applyCentralForce(toBt(rigidBody.force_));
        }
    }
    // Written only when set: a crowd's sync that writes nothing it reads leaves its memory clean,
    // so the cache never has to write it back.
    if (rigidBody.velocitySet_ || rigidBody.angularVelocitySet_) {
        rigidBody.velocitySet_ = false;
        rigidBody.angularVelocitySet_ = false;
    }
}

void PhysicsScene::writeBack() {
    // Bullet's list of moving bodies holds the dynamic ones only (kinematic ones join as
    // collision objects).
    const auto& dynamicBodies = dynamics_->getNonStaticRigidBodies();
    for (int i = 0; i < dynamicBodies.size(); ++i) {
        BodyProxy& body = *static_cast<BodyProxy*>(dynamicBodies[i]->getUserPointer());
        RigidBody& rigidBody = *body.rigidBody;
        const btRigidBody& b = rigidOf(body);
        const btTransform& pose = b.getWorldTransform();
        Transform& t = rigidBody.transform();
        t.setPositionAndRotation(toVec3(pose.getOrigin()),
                                 glm::normalize(toQuat(pose.getRotation())));
        // Read back, so that only a move by someone else counts as a teleport.
        const auto [position, rotation] = t.worldPose();
        body.writtenPosition = position;
        body.writtenRotation = rotation;
        rigidBody.velocity_ = toVec3(b.getLinearVelocity());
        rigidBody.angularVelocity_ = toVec3(b.getAngularVelocity());
        rigidBody.force_ = Vec3(0.0f);
    }
}

// --- sync and step -----------------------------------------------------------------------------

void PhysicsScene::syncCollider(ColliderProxy& proxy, bool findBody, std::uint64_t knownVersion) {
    Collider& collider = *proxy.collider;
    BodyProxy* attached = proxy.attached;
    if (findBody) {
        RigidBody* rigidBody = collider.attachedRigidBody();
        attached = rigidBody ? rigidBody->proxy_ : nullptr;
    }
    // A solid collider on a body is posed in the body's frame, anything else in the world's.
    const std::uint64_t version =
        findBody || knownVersion == kUnknownVersion
            ? proxy.transform->chainVersion() + (attached ? attached->transform->chainVersion() : 0)
            : knownVersion;
    if (!findBody && version == proxy.seenVersion && fieldsAsSynced(proxy)) {
        return;  // pose, shape and layer as the last sync left them
    }
    if (collider.isTrigger != proxy.trigger) {
        detach(proxy);
        proxy.trigger = collider.isTrigger;
    }
    const bool child = attached && !proxy.trigger;
    const Collider::ShapePose shapePose =
        Collider::poseOf(*proxy.transform, collider.center, child ? attached->transform : nullptr);
    proxy.seenVersion = version;
    proxy.seenCenter = collider.center;
    proxy.seenScale = shapePose.scale;
    const ShapeDims dims = dimsOf(proxy.dims.kind, collider, shapePose.scale);
    if (dims != proxy.dims) {
        detach(proxy);
        releaseShape(proxy.dims);
        proxy.dims = dims;
        proxy.shape = acquireShape(dims);
    }
    const LayerMask layerBit = layerMask(proxy.transform->gameObject().layer());
    const bool layerChanged = layerBit != proxy.layerBit;
    if (layerChanged) {
        proxy.layerBit = layerBit;
    }

    const Placement before = proxy.placement;
    const BodyProxy* attachedBefore = proxy.attached;
    place(proxy, attached);
    if (proxy.placement != before || proxy.attached != attachedBefore) {
        return;  // just placed with the current pose and layer
    }
    if (proxy.placement == Placement::Standalone) {
        const btTransform pose = toTransform(shapePose.center, shapePose.rotation);
        if (!(pose == proxy.pose)) {
            proxy.pose = pose;
            proxy.object->setWorldTransform(pose);
            proxy.object->setInterpolationWorldTransform(pose);
            moveBounds(*proxy.object);
        }
        if (layerChanged) {
            proxy.object->getBroadphaseHandle()->m_collisionFilterGroup =
                static_cast<int>(layerBit);
        }
    } else if (proxy.placement == Placement::Child) {
        BodyProxy& body = *proxy.attached;
        const btTransform pose = toTransform(shapePose.center, shapePose.rotation);
        if (body.carrier) {
            // The carrier holds it in its own frame; the pose in the body's frame is for queries.
            const btTransform inCarrier = carrierPose(proxy);
            btCompoundShape& compound = *body.carrier->compound;
            const bool moved = !(pose == proxy.pose) ||
                               !(inCarrier == compound.getChildTransform(proxy.childIndex));
            proxy.pose = pose;
            if (moved) {
                compound.updateChildTransform(proxy.childIndex, inCarrier, false);
            }
            if (moved || layerChanged) {
                markShapeDirty(*body.carrier);
                markShapeDirty(body);
            }
        } else if (!(pose == proxy.pose)) {
            proxy.pose = pose;
            body.compound->updateChildTransform(proxy.childIndex, pose, false);
            markShapeDirty(body);
        } else if (layerChanged) {
            markShapeDirty(body);
        }
    }
}

bool PhysicsScene::fieldsAsSynced(const ColliderProxy& proxy) {
    const Collider& collider = *proxy.collider;
    return proxy.placement != Placement::None && collider.isTrigger == proxy.trigger &&
           collider.center.get() == proxy.seenCenter &&
           dimsOf(proxy.dims.kind, collider, proxy.seenScale) == proxy.dims &&
           layerMask(proxy.transform->gameObject().layer()) == proxy.layerBit;
}

void PhysicsScene::noteBodySynced(SyncEntry& entry, const BodyProxy& body) {
    entry.seenVersion = body.seenVersion;
    entry.values[0] = body.mass;
    entry.values[1] = body.drag;
    entry.values[2] = body.angularDrag;
    entry.values[3] = body.rollingFriction;
    entry.kinematic = body.kinematic;
    entry.useGravity = body.useGravity;
    entry.freezeRotation = body.freezeRotation;
    entry.standing = body.kinematic && !body.movingLastStep &&
                     body.writtenPosition == body.stepPosition &&
                     body.writtenRotation == body.stepRotation;
}

void PhysicsScene::noteColliderSynced(SyncEntry& entry, const ColliderProxy& proxy) {
    entry.seenVersion = proxy.seenVersion;
    entry.placed = proxy.placement != Placement::None;
    entry.trigger = proxy.trigger;
    entry.layerBit = proxy.layerBit;
    entry.values[0] = proxy.seenCenter.x;
    entry.values[1] = proxy.seenCenter.y;
    entry.values[2] = proxy.seenCenter.z;
    const std::array<float, 3> fields = shapeFieldsOf(proxy.dims.kind, *proxy.collider);
    std::copy(fields.begin(), fields.end(), entry.values + 3);
}

// Whether the scales from `transform` up to the root multiply to exactly 1, in the order
// Collider::poseOf multiplies them.
bool PhysicsScene::chainScaleIsOne(const Transform& transform) {
    Vec3 scale(1.0f);
    for (const Transform* t = &transform; t; t = t->parent()) {
        scale *= t->localScale();
    }
    return scale == Vec3(1.0f);
}

// A carrier's entry, beside the bodies' and colliders' ones: the walk in syncChanged meets one per
// carrier, and inlines these.
bool PhysicsScene::carrierHolds(const SyncEntry& entry, std::uint64_t version, float stepSeconds) {
    return version == entry.seenVersion && (stepSeconds <= 0.0f || entry.standing);
}

void PhysicsScene::noteCarrierSynced(SyncEntry& entry, const CarrierProxy& carrier) {
    entry.seenVersion = carrier.seenVersion;
    entry.standing = !carrier.movingLastStep && carrier.writtenPosition == carrier.stepPosition &&
                     carrier.writtenRotation == carrier.stepRotation;
}

// The same test as syncBody's for a kinematic body standing still, against the entry.
bool PhysicsScene::bodyHolds(const SyncEntry& entry, std::uint64_t version, float stepSeconds) {
    const auto& rigidBody = *static_cast<const RigidBody*>(entry.component);
    return version == entry.seenVersion && entry.kinematic && rigidBody.isKinematic &&
           rigidBody.mass == entry.values[0] && rigidBody.drag == entry.values[1] &&
           rigidBody.angularDrag == entry.values[2] &&
           rigidBody.rollingFriction == entry.values[3] &&
           rigidBody.freezeRotation == entry.freezeRotation &&
           rigidBody.useGravity == entry.useGravity && !rigidBody.velocitySet_ &&
           !rigidBody.angularVelocitySet_ && rigidBody.force_ == Vec3(0.0f) &&
           (stepSeconds <= 0.0f || entry.standing);
}

// The same test as syncCollider's, against the entry: the shape's own fields stand for the
// dimensions they gave (while the transforms hold, so does the scale).
bool PhysicsScene::colliderHolds(const SyncEntry& entry, std::uint64_t version) {
    const auto& collider = *static_cast<const Collider*>(entry.component);
    return version == entry.seenVersion && entry.placed && collider.isTrigger == entry.trigger &&
           collider.center.get().x == entry.values[0] &&
           collider.center.get().y == entry.values[1] &&
           collider.center.get().z == entry.values[2] &&
           shapeFieldsOf(entry.kind, collider) ==
               std::array<float, 3>{entry.values[3], entry.values[4], entry.values[5]} &&
           layerMask(entry.transform->gameObject().layer()) == entry.layerBit;
}

// The pose of a child collider on its body's own object comes from its center and the scales
// of the chain alone (syncCollider's poseOf walks no transform between the two): a body that
// walks or turns leaves it as it is, and the collider's sync would find nothing to write.
bool PhysicsScene::childPoseHolds(const SyncEntry& entry, const ColliderProxy& proxy) {
    // Against its own version, the entry's test is one of the collider's fields alone.
    if (proxy.placement != Placement::Child || proxy.attached->transform != proxy.transform ||
        !colliderHolds(entry, entry.seenVersion)) {
        return false;
    }
    const Collider::ShapePose shapePose =
        Collider::poseOf(*proxy.transform, proxy.collider->center, proxy.transform);
    return shapePose.scale == proxy.seenScale &&
           toTransform(shapePose.center, shapePose.rotation) == proxy.pose;
}

void PhysicsScene::rebuildSyncOrder() {
    syncOrderStale_ = false;
    syncOrder_.clear();
    // One entry per body and per collider, without the slack of growing one by one.
    syncOrder_.reserve(carriers_.size() + bodies_.size() + colliders_.size());
    // Each proxy learns its entry, for the walk in part; a collider in no entry is never synced
    // by the walk, and one in two could not say which.
    orderWalkableInPart_ = syncOrder_.capacity() <= kMostEntriesWalkedInPart;
    for (const auto& proxy : colliders_) {
        proxy->syncIndex = kNoEntry;
    }
    auto addCollider = [this](ColliderProxy& proxy, bool rides) {
        if (proxy.syncIndex != kNoEntry) {
            orderWalkableInPart_ = false;
        }
        proxy.syncIndex = static_cast<std::uint32_t>(syncOrder_.size());
        SyncEntry& entry = syncOrder_.emplace_back();
        entry.transform = proxy.transform;
        entry.component = proxy.collider;
        entry.proxy = &proxy;
        entry.kind = proxy.dims.kind;
        entry.rides = rides;
        // Kept only where the proxy holds what the collider has now: the entry keeps the
        // fields, not the dimensions they gave.
        if (fieldsAsSynced(proxy)) {
            noteColliderSynced(entry, proxy);
        }
    };
    for (const auto& owned : bodies_) {
        BodyProxy& body = *owned;
        body.syncIndex = static_cast<std::uint32_t>(syncOrder_.size());
        SyncEntry& entry = syncOrder_.emplace_back();
        entry.transform = body.transform;
        entry.component = body.rigidBody;
        entry.proxy = &body;
        entry.body = true;
        noteBodySynced(entry, body);
        for (ColliderProxy* rider = body.firstRider; rider; rider = rider->nextRider) {
            addCollider(*rider, true);
        }
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        if (standsAlone_[i]) {
            addCollider(*colliders_[i], false);
        }
    }
    // The carriers last, on their own: a standing crowd's walk reads each member's transforms in
    // one run (with a carrier's entry before its members, the walk of a standing crowd of
    // 10,000 took half as long again). The order is free: a rider's collider poses itself in
    // its carrier from the transforms as they are, and so does a carrier whose frame's scale
    // changed.
    for (const auto& owned : carriers_) {
        owned->syncIndex = static_cast<std::uint32_t>(syncOrder_.size());
        SyncEntry& entry = syncOrder_.emplace_back();
        entry.transform = owned->transform;
        entry.proxy = owned.get();
        entry.body = true;
        entry.carrier = true;
        noteCarrierSynced(entry, *owned);
    }
}

template <bool kTrack>
bool PhysicsScene::visitEntry(SyncEntry& entry, float stepSeconds, const Transform*& bodyTransform,
                              std::uint64_t& bodyVersion) {
    // With kTrack, tells whether the entry is settled: it holds at every later step until one of
    // its transforms or a physics field changes. An entry that holds at a step (stepSeconds > 0)
    // is settled by the tests' definitions.
    if (entry.body) {
        bodyTransform = entry.transform;
        bodyVersion = entry.transform->chainVersion();
        if (entry.carrier) {
            entry.changed = !carrierHolds(entry, bodyVersion, stepSeconds);
            if (entry.changed) {
                auto& carrier = *static_cast<CarrierProxy*>(entry.proxy);
                syncCarrier(carrier, stepSeconds, bodyVersion);
                noteCarrierSynced(entry, carrier);
            } else if (stepSeconds > 0.0f) {
                return true;
            }
            return !kTrack || carrierHolds(entry, bodyVersion, 1.0f);
        }
        entry.changed = !bodyHolds(entry, bodyVersion, stepSeconds);
        if (entry.changed) {
            BodyProxy& body = *static_cast<BodyProxy*>(entry.proxy);
            syncBody(body, stepSeconds, bodyVersion);
            noteBodySynced(entry, body);
        } else if (stepSeconds > 0.0f) {
            return true;
        }
        return !kTrack || bodyHolds(entry, bodyVersion, 1.0f);
    }
    // A hit part's collider sits on its body's object: one walk up the parents serves both.
    const std::uint64_t own =
        entry.transform == bodyTransform ? bodyVersion : entry.transform->chainVersion();
    const std::uint64_t version = own + (entry.rides ? bodyVersion : 0);
    const bool onBodyObject = entry.transform == bodyTransform && entry.rides;
    if (onBodyObject && fieldsHeld_ && entry.valuesCurrent && entry.placed && !entry.trigger &&
        entry.unitScale && layerMask(entry.transform->gameObject().layer()) == entry.layerBit &&
        chainScaleIsOne(*entry.transform)) {
        // A hit part's collider, posed in its body's frame by its center times the chain's scale:
        // with no field written and that scale as it was, the pose holds (as childPoseHolds
        // would find), and neither the collider nor its proxy need be read. The proxy's own
        // seen version lags the entry's; only a sync that poses the collider again reads it,
        // and it then poses it as it is.
        entry.changed = version != entry.seenVersion;
        entry.seenVersion = version;
        return true;
    }
    entry.changed = !colliderHolds(entry, version);
    if (!entry.changed) {
        return true;
    }
    ColliderProxy& proxy = *static_cast<ColliderProxy*>(entry.proxy);
    if (proxy.pending) {
        entry.valuesCurrent = false;
        return false;
    }
    if (onBodyObject && childPoseHolds(entry, proxy)) {
        proxy.seenVersion = version;
    } else {
        syncCollider(proxy, false, version);
    }
    noteColliderSynced(entry, proxy);
    entry.valuesCurrent = true;
    entry.unitScale = onBodyObject && chainScaleIsOne(*entry.transform);
    return !kTrack || colliderHolds(entry, version);
}

void PhysicsScene::noteUnsettled(std::uint32_t index) {
    if (unsettled_.size() < visitRoom()) {
        unsettled_.push_back(index);
    } else {
        unsettledWhole_ = false;
    }
}

void PhysicsScene::syncChanged(float stepSeconds) {
    const bool rebuilt = syncOrderStale_;
    if (syncOrderStale_) {
        rebuildSyncOrder();
    }
    // An entry holds until one of its transforms or a physics field changes, or while it is
    // unsettled (a body still moving, a dynamic one, a collider not placed yet). When the world
    // can name the transforms that changed, no field did, and few entries are unsettled, the
    // walk sees those entries alone: a crowd that stands still costs next to nothing. The
    // entries it leaves out would hold, and an entry that holds is left as it is, so both walks
    // sync the same entries in the same order.
    const bool changesWhole = world_.takeTransformChanges(transformChanges_, changeRoom());
    const std::uint64_t fieldWrites = physicsFieldWriteCount();
    fieldsHeld_ = shortcuts_ && fieldWrites == seenFieldWrites_;
    seenFieldWrites_ = fieldWrites;
    const bool inPart = !rebuilt && orderWalkableInPart_ && unsettledWhole_ && changesWhole &&
                        fieldsHeld_ && gatherVisits();
    walking_ = true;
    if (inPart) {
        walkVisits(stepSeconds);
    } else {
        walkAll(stepSeconds);
        lastSyncLooks_ = syncOrder_.size();
    }
    walking_ = false;
}

bool PhysicsScene::gatherVisits() {
    const std::size_t most = visitRoom();
    visits_.assign(unsettled_.begin(), unsettled_.end());
    const auto isColliderType = [this](const ComponentType* type) {
        return std::find(colliderTypes_.begin(), colliderTypes_.end(), type) !=
               colliderTypes_.end();
    };
    for (const Transform* changed : transformChanges_) {
        // The changed transform and everything under it: every entry whose chain it is on.
        gatherStack_.push_back(changed);
        while (!gatherStack_.empty()) {
            const Transform& t = *gatherStack_.back();
            gatherStack_.pop_back();
            for (const auto& component : t.gameObject().components()) {
                const ComponentType* type = &component->type();
                if (type == bodyType_) {
                    if (const BodyProxy* body = static_cast<const RigidBody&>(*component).proxy_) {
                        visits_.push_back(body->syncIndex);
                        if (body->carrier) {
                            visits_.push_back(body->carrier->syncIndex);
                        }
                    }
                } else if (isColliderType(type)) {
                    const ColliderProxy* proxy = static_cast<const Collider&>(*component).proxy_;
                    if (proxy && proxy->syncIndex != kNoEntry) {
                        visits_.push_back(proxy->syncIndex);
                    }
                }
            }
            gatherStack_.insert(gatherStack_.end(), t.children().begin(), t.children().end());
            if (visits_.size() > most) {
                gatherStack_.clear();
                return false;
            }
        }
    }
    // A rider is seen with its body, whose entry comes just before its riders': the body's
    // version is part of the rider's.
    for (std::uint32_t& index : visits_) {
        while (syncOrder_[index].rides) {
            --index;
        }
    }
    std::sort(visits_.begin(), visits_.end());
    visits_.erase(std::unique(visits_.begin(), visits_.end()), visits_.end());
    return true;
}

void PhysicsScene::walkVisits(float stepSeconds) {
    unsettled_.clear();
    unsettledWhole_ = true;
    lastSyncLooks_ = 0;
    const std::size_t count = syncOrder_.size();
    for (const std::uint32_t first : visits_) {
        const Transform* bodyTransform = nullptr;
        std::uint64_t bodyVersion = 0;
        const bool withRiders = syncOrder_[first].body && !syncOrder_[first].carrier;
        std::uint32_t i = first;
        do {
            if (!visitEntry<true>(syncOrder_[i], stepSeconds, bodyTransform, bodyVersion)) {
                noteUnsettled(i);
            }
            ++i;
            ++lastSyncLooks_;
        } while (withRiders && i < count && syncOrder_[i].rides);
    }
}

void PhysicsScene::walkAll(float stepSeconds) {
    // The entries are read in order; what they point at lies scattered over the heap, so the
    // loop asks for it a few entries ahead (and for the proxies of the entries that changed at
    // the last walk, which are likely to change again) and the reads overlap. The walk up a
    // part's parents reaches its character's root last: for the entries that changed, its
    // grandparent is asked for once the parent asked for earlier has come in, or every moving
    // character in a large crowd costs a miss.
    constexpr std::size_t kAhead = 4;
    const std::size_t count = syncOrder_.size();
    unsettled_.clear();
    unsettledWhole_ = true;
    const Transform* bodyTransform = nullptr;
    std::uint64_t bodyVersion = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 3 * kAhead < count) {
            const SyncEntry& ahead = syncOrder_[i + 3 * kAhead];
            prefetchRange(ahead.transform, ahead.transform + 1);
            // A hit part's collider that its entry alone answers for needs nothing more.
            const bool entryAnswers =
                fieldsHeld_ && ahead.rides && ahead.valuesCurrent && ahead.unitScale;
            if (!entryAnswers) {
                prefetch(ahead.component);
            }
            if (ahead.changed && ahead.body) {
                prefetch(ahead.proxy);
                prefetch(static_cast<const char*>(ahead.proxy) + 64);
            } else if (ahead.changed && !entryAnswers) {
                const auto* proxy = static_cast<const ColliderProxy*>(ahead.proxy);
                prefetch(&proxy->dims);
                prefetch(&proxy->pose);
            }
        }
        if (i + 2 * kAhead < count) {
            const SyncEntry& ahead = syncOrder_[i + 2 * kAhead];
            if (const Transform* parent = ahead.transform->parent()) {
                prefetchRange(parent, parent + 1);
            }
            if (ahead.changed && ahead.body) {
                prefetch(static_cast<const BodyProxy*>(ahead.proxy)->body.get());
            }
        }
        if (i + kAhead < count && syncOrder_[i + kAhead].changed) {
            if (const Transform* parent = syncOrder_[i + kAhead].transform->parent()) {
                if (const Transform* grandparent = parent->parent()) {
                    prefetchRange(grandparent, grandparent + 1);
                }
            }
        }
        SyncEntry& entry = syncOrder_[i];
        // Once too many are unsettled for a walk in part, the rest of this walk need not tell.
        if (!unsettledWhole_) {
            visitEntry<false>(entry, stepSeconds, bodyTransform, bodyVersion);
        } else if (!visitEntry<true>(entry, stepSeconds, bodyTransform, bodyVersion)) {
            noteUnsettled(static_cast<std::uint32_t>(i));
        }
    }
}

void PhysicsScene::sync(float stepSeconds) {
    // A carrier's frame may be gone with its members.
    if (carriersEmptied_) {
        dropEmptyCarriers();
    }
    if (stepSeconds > 0.0f) {
        splitNearDynamicBodies(stepSeconds);
    }
    // Before the bodies' syncs, so that a body noted in this one has held still for a step when
    // it next comes up.
    if (stepSeconds > 0.0f && !carryCandidates_.empty()) {
        formCarriers();
    }
    // The body a collider moves with changes only when bodies join or leave (they mark the
    // colliders concerned pending) or when objects change parents.
    const bool hierarchyChanged = world_.hierarchyVersion() != seenHierarchy_;
    seenHierarchy_ = world_.hierarchyVersion();
    if (!hierarchyChanged) {
        syncChanged(stepSeconds);
    } else {
        // Parents changed: a chain version may repeat one seen under other parents, colliders
        // may belong to other bodies, and bodies to other carriers. Everything is synced, and
        // the walk is made anew.
        for (const auto& carrier : carriers_) {
            syncCarrier(*carrier, stepSeconds, carrier->transform->chainVersion());
        }
        for (const auto& body : bodies_) {
            syncBody(*body, stepSeconds, body->transform->chainVersion());
            if (body->kinematic && !body->carrier) {
                noteCandidate(*body);
            }
        }
        for (const auto& proxy : colliders_) {
            if (!proxy->pending) {
                syncCollider(*proxy, true);
            }
        }
        lastSyncLooks_ = carriers_.size() + bodies_.size() + colliders_.size();
        syncOrderStale_ = true;
    }
    flush();
}

void PhysicsScene::step(float stepSeconds) {
    sync(stepSeconds);
    catchUpPairs();
    dynamics_->stepSimulation(stepSeconds, 0);
    writeBack();
    collectTriggerOverlaps();
}

void PhysicsScene::collectTriggerOverlaps() {
    triggers_.beginStep();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        if (!isTriggerObject(a) && !isTriggerObject(b)) {
            continue;
        }
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            if (point.getDistance() > 0.0f) {
                continue;
            }
            ColliderProxy* colliderA = colliderAt(a, point.m_index0);
            ColliderProxy* colliderB = colliderAt(b, point.m_index1);
            // The pair filter's rules, for the children of a carrier: the colliders of one body
            // or of one object do not meet.
            if (colliderA && colliderB &&
                (!colliderA->attached || colliderA->attached != colliderB->attached) &&
                &colliderA->collider->gameObject() != &colliderB->collider->gameObject()) {
                triggers_.addOverlap(*colliderA->collider, *colliderB->collider);
            }
        }
    }
    triggers_.endStep();
}

void PhysicsScene::optimize() {
    flush();
    // The broadphase moves proxies that stay still into its tree of static ones over its next
    // passes; let it finish, then re-insert every leaf a few times. That gives trees that rays
    // and overlaps walk in half the steps of Bullet's top-down rebuild (about 5 ms per thousand
    // colliders).
    for (int pass = 0; pass < 3; ++pass) {
        broadphase_->calculateOverlappingPairs(dispatcher_.get());
    }
    for (btDbvt& tree : broadphase_->m_sets) {
        tree.optimizeIncremental(kOptimizePassesPerLeaf * tree.m_leaves);
    }
}

}  // namespace engine::detail
