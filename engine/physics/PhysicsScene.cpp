#include "engine/physics/PhysicsScene.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine::detail {

namespace {

// Bullet's default collision margin, kept smaller on thin boxes so it never exceeds them.
constexpr float kBoxMargin = 0.04f;
constexpr float kMinimumExtent = 1e-4f;
constexpr float kMinimumMass = 1e-4f;
constexpr int kOptimizePassesPerLeaf = 10;

btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 toVec3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

ColliderProxy* colliderProxyOf(const btCollisionObject* object) {
    return object->getUserIndex() == kColliderObject
               ? static_cast<ColliderProxy*>(object->getUserPointer())
               : nullptr;
}

BodyProxy* bodyProxyOf(const btCollisionObject* object) {
    return object->getUserIndex() == kBodyObject ? static_cast<BodyProxy*>(object->getUserPointer())
                                                 : nullptr;
}

// The body an object is, or the body its collider belongs to.
BodyProxy* owningBody(const btCollisionObject* object) {
    if (BodyProxy* body = bodyProxyOf(object)) {
        return body;
    }
    ColliderProxy* collider = colliderProxyOf(object);
    return collider ? collider->attached : nullptr;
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
        if (isTriggerObject(a) || isTriggerObject(b)) {
            return true;
        }
        return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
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
            dims.halfExtents = glm::max(glm::abs(box.size) * 0.5f * scale, Vec3(kMinimumExtent));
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

btTransform toTransform(Vec3 position, Quat rotation) {
    return btTransform(toBt(rotation), toBt(position));
}

}  // namespace

PhysicsScene::PhysicsScene(World& world)
    : world_(world),
      triggers_(world),
      configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<TriggerDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      pairFilter_(std::make_unique<PairFilter>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      dynamics_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                          solver_.get(), configuration_.get())) {
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
    // Static colliders are moved by hand (with their bounds) when their transforms change.
    dynamics_->setForceUpdateAllAabbs(false);
    dynamics_->setGravity(toBt(gravity_));
}

PhysicsScene::~PhysicsScene() {
    for (auto& proxy : colliders_) {
        detach(*proxy);
        proxy->collider->proxy_ = nullptr;
    }
    for (auto& body : bodies_) {
        dynamics_->removeRigidBody(body->body.get());
        body->rigidBody->proxy_ = nullptr;
    }
}

ColliderProxy* PhysicsScene::colliderAt(const btCollisionObject* object, int childIndex) {
    if (ColliderProxy* proxy = colliderProxyOf(object)) {
        return proxy;
    }
    if (BodyProxy* body = bodyProxyOf(object)) {
        if (childIndex >= 0 && childIndex < body->compound->getNumChildShapes()) {
            return static_cast<ColliderProxy*>(
                body->compound->getChildShape(childIndex)->getUserPointer());
        }
    }
    return nullptr;
}

// --- joining and leaving -----------------------------------------------------------------------

void PhysicsScene::addCollider(Collider& collider) {
    assert(!collider.proxy_);
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& proxy = *owned;
    proxy.setUserPointer(&proxy);
    proxy.setUserIndex(kColliderObject);
    proxy.collider = &collider;
    proxy.index = colliders_.size();
    proxy.trigger = collider.isTrigger;
    proxy.layerBit = layerMask(collider.gameObject().layer());
    proxy.dims = dimsOf(kindOf(collider), collider, collider.poseIn(nullptr).scale);
    proxy.shape = makeShape(proxy.dims);
    proxy.shape->setUserPointer(&proxy);
    collider.proxy_ = &proxy;
    colliders_.push_back(std::move(owned));
    markPending(proxy);
}

void PhysicsScene::removeCollider(Collider& collider) {
    ColliderProxy* proxy = collider.proxy_;
    if (!proxy) {
        return;
    }
    detach(*proxy);
    if (proxy->pending) {
        std::erase(pending_, proxy);
    }
    collider.proxy_ = nullptr;
    const std::size_t index = proxy->index;
    if (index + 1 != colliders_.size()) {
        colliders_[index] = std::move(colliders_.back());
        colliders_[index]->index = index;
    }
    colliders_.pop_back();
    // Last: the exit steps run game code, which may change the world.
    triggers_.colliderLeft(collider);
}

void PhysicsScene::addBody(RigidBody& rigidBody) {
    assert(!rigidBody.proxy_);
    auto owned = std::make_unique<BodyProxy>();
    BodyProxy& body = *owned;
    body.rigidBody = &rigidBody;
    body.index = bodies_.size();
    body.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(rigidBody.mass, nullptr, body.compound.get());
    body.body = std::make_unique<btRigidBody>(info);
    body.body->setUserPointer(&body);
    body.body->setUserIndex(kBodyObject);
    const btTransform frame = bodyFrame(body);
    body.body->setWorldTransform(frame);
    body.body->setInterpolationWorldTransform(frame);
    body.body->setLinearVelocity(toBt(rigidBody.velocity_));
    body.body->setAngularVelocity(toBt(rigidBody.angularVelocity_));
    rigidBody.velocitySet_ = false;
    rigidBody.angularVelocitySet_ = false;
    body.mass = rigidBody.mass;
    body.kinematic = rigidBody.isKinematic;
    body.freezeRotation = rigidBody.freezeRotation;
    body.useGravity = rigidBody.useGravity;
    applyBodySettings(body);
    addBodyToWorld(body);
    rigidBody.proxy_ = &body;
    bodyObjects_.insert(std::upper_bound(bodyObjects_.begin(), bodyObjects_.end(), body.body.get()),
                        body.body.get());
    bodies_.push_back(std::move(owned));
    markShapeDirty(body);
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
    for (auto& proxy : colliders_) {
        if (proxy->attached == body) {
            detach(*proxy);
            proxy->attached = nullptr;
            markPending(*proxy);
        }
    }
    if (body->shapeDirty) {
        std::erase(dirtyBodies_, body);
    }
    dynamics_->removeRigidBody(body->body.get());
    bodyObjects_.erase(
        std::lower_bound(bodyObjects_.begin(), bodyObjects_.end(), body->body.get()));
    rigidBody.proxy_ = nullptr;
    const std::size_t index = body->index;
    if (index + 1 != bodies_.size()) {
        bodies_[index] = std::move(bodies_.back());
        bodies_[index]->index = index;
    }
    bodies_.pop_back();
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
        syncCollider(*proxy);
    }
    pending_.clear();
    for (BodyProxy* body : dirtyBodies_) {
        refreshBodyShape(*body);
    }
    dirtyBodies_.clear();
}

void PhysicsScene::place(ColliderProxy& proxy) {
    RigidBody* rigidBody = proxy.collider->attachedRigidBody();
    BodyProxy* attached = rigidBody ? rigidBody->proxy_ : nullptr;
    const Placement wanted = attached && !proxy.trigger ? Placement::Child : Placement::Standalone;
    if (proxy.placement == wanted && proxy.attached == attached) {
        return;
    }
    detach(proxy);
    proxy.attached = attached;
    if (wanted == Placement::Child) {
        attachChild(proxy);
    } else {
        attachStandalone(proxy);
    }
}

void PhysicsScene::detach(ColliderProxy& proxy) {
    if (proxy.placement == Placement::Standalone) {
        dynamics_->removeCollisionObject(&proxy);
    } else if (proxy.placement == Placement::Child) {
        BodyProxy& body = *proxy.attached;
        const int index = proxy.childIndex;
        body.compound->removeChildShapeByIndex(index);
        // Bullet moves the last child into the freed slot.
        if (index < body.compound->getNumChildShapes()) {
            static_cast<ColliderProxy*>(body.compound->getChildShape(index)->getUserPointer())
                ->childIndex = index;
        }
        markShapeDirty(body);
    }
    proxy.placement = Placement::None;
    proxy.childIndex = -1;
}

void PhysicsScene::attachStandalone(ColliderProxy& proxy) {
    btCollisionObject& object = proxy;
    object.setCollisionShape(proxy.shape.get());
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
    body.compound->addChildShape(proxy.pose, proxy.shape.get());
    proxy.childIndex = body.compound->getNumChildShapes() - 1;
    proxy.placement = Placement::Child;
    markShapeDirty(body);
}

// --- bodies ------------------------------------------------------------------------------------

btTransform PhysicsScene::bodyFrame(const BodyProxy& body) const {
    const Transform& t = body.rigidBody->transform();
    return toTransform(t.position(), t.rotation());
}

void PhysicsScene::applyBodySettings(BodyProxy& body) {
    btRigidBody& b = *body.body;
    const int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                btCollisionObject::CF_KINEMATIC_OBJECT);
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

void PhysicsScene::addBodyToWorld(BodyProxy& body) {
    int group = 0;
    for (int i = 0; i < body.compound->getNumChildShapes(); ++i) {
        group |= static_cast<int>(
            static_cast<ColliderProxy*>(body.compound->getChildShape(i)->getUserPointer())
                ->layerBit);
    }
    dynamics_->addRigidBody(body.body.get(), group, -1);
}

void PhysicsScene::refreshBodyShape(BodyProxy& body) {
    body.shapeDirty = false;
    body.compound->recalculateLocalAabb();
    LayerMask group = 0;
    for (int i = 0; i < body.compound->getNumChildShapes(); ++i) {
        group |= static_cast<ColliderProxy*>(body.compound->getChildShape(i)->getUserPointer())
                     ->layerBit;
    }
    body.body->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(group);
    applyBodySettings(body);
    dynamics_->updateSingleAabb(body.body.get());
}

void PhysicsScene::syncBody(BodyProxy& body) {
    RigidBody& rigidBody = *body.rigidBody;
    btRigidBody& b = *body.body;
    if (rigidBody.isKinematic != body.kinematic) {
        // Bullet sorts bodies by kind when they join, and pairs were filtered by kind.
        dynamics_->removeRigidBody(&b);
        body.kinematic = rigidBody.isKinematic;
        body.mass = rigidBody.mass;
        body.freezeRotation = rigidBody.freezeRotation;
        body.useGravity = rigidBody.useGravity;
        applyBodySettings(body);
        addBodyToWorld(body);
        markShapeDirty(body);
    } else if (rigidBody.mass != body.mass || rigidBody.freezeRotation != body.freezeRotation ||
               rigidBody.useGravity != body.useGravity) {
        body.mass = rigidBody.mass;
        body.freezeRotation = rigidBody.freezeRotation;
        body.useGravity = rigidBody.useGravity;
        applyBodySettings(body);
    } else if (body.useGravity && !body.kinematic) {
        b.setGravity(toBt(gravity_));
    }

    const Transform& t = rigidBody.transform();
    const Vec3 position = t.position();
    const Quat rotation = t.rotation();
    if (body.kinematic) {
        // Bullet derives the kinematic velocity from the last pose and this one; an unmoved body
        // keeps its pose (velocity 0) and its broadphase entry.
        if (!body.written || position != body.writtenPosition || rotation != body.writtenRotation) {
            b.setWorldTransform(toTransform(position, rotation));
            dynamics_->updateSingleAabb(&b);
            body.writtenPosition = position;
            body.writtenRotation = rotation;
            body.written = true;
        }
    } else if (!body.written || position != body.writtenPosition ||
               rotation != body.writtenRotation) {
        const btTransform moved = toTransform(position, rotation);
        b.setWorldTransform(moved);
        b.setInterpolationWorldTransform(moved);
        dynamics_->updateSingleAabb(&b);
    }
    if (!body.kinematic) {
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
    rigidBody.velocitySet_ = false;
    rigidBody.angularVelocitySet_ = false;
}

void PhysicsScene::writeBack() {
    for (auto& owned : bodies_) {
        BodyProxy& body = *owned;
        RigidBody& rigidBody = *body.rigidBody;
        btRigidBody& b = *body.body;
        if (!body.kinematic) {
            const btTransform& pose = b.getWorldTransform();
            Transform& t = rigidBody.transform();
            t.setPositionAndRotation(toVec3(pose.getOrigin()),
                                     glm::normalize(toQuat(pose.getRotation())));
            // Read back, so that only a move by someone else counts as a teleport.
            body.writtenPosition = t.position();
            body.writtenRotation = t.rotation();
            body.written = true;
        }
        rigidBody.velocity_ = toVec3(b.getLinearVelocity());
        rigidBody.angularVelocity_ = toVec3(b.getAngularVelocity());
        rigidBody.force_ = Vec3(0.0f);
    }
}

// --- sync and step -----------------------------------------------------------------------------

void PhysicsScene::syncCollider(ColliderProxy& proxy) {
    Collider& collider = *proxy.collider;
    const Collider::ShapePose world = collider.poseIn(nullptr);
    const ShapeDims dims = dimsOf(proxy.dims.kind, collider, world.scale);
    if (dims != proxy.dims) {
        detach(proxy);
        proxy.dims = dims;
        proxy.shape = makeShape(dims);
        proxy.shape->setUserPointer(&proxy);
    }
    if (collider.isTrigger != proxy.trigger) {
        detach(proxy);
        proxy.trigger = collider.isTrigger;
    }
    const LayerMask layerBit = layerMask(collider.gameObject().layer());
    const bool layerChanged = layerBit != proxy.layerBit;
    proxy.layerBit = layerBit;

    const Placement before = proxy.placement;
    place(proxy);
    if (proxy.placement != before) {
        return;  // just placed with the current pose and layer
    }
    if (proxy.placement == Placement::Standalone) {
        const btTransform pose = toTransform(world.center, world.rotation);
        if (!(pose == proxy.pose)) {
            proxy.pose = pose;
            proxy.setWorldTransform(pose);
            proxy.setInterpolationWorldTransform(pose);
            dynamics_->updateSingleAabb(&proxy);
        }
        if (layerChanged) {
            proxy.getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(layerBit);
        }
    } else if (proxy.placement == Placement::Child) {
        BodyProxy& body = *proxy.attached;
        const Collider::ShapePose local = collider.poseIn(&body.rigidBody->transform());
        const btTransform pose = toTransform(local.center, local.rotation);
        if (!(pose == proxy.pose)) {
            proxy.pose = pose;
            body.compound->updateChildTransform(proxy.childIndex, pose, false);
            markShapeDirty(body);
        } else if (layerChanged) {
            markShapeDirty(body);
        }
    }
}

void PhysicsScene::sync() {
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        syncBody(*bodies_[i]);
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        syncCollider(*colliders_[i]);
    }
    flush();
}

void PhysicsScene::step(float stepSeconds) {
    sync();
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
            if (colliderA && colliderB) {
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
