#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsSceneInternal.h"
#include "engine/physics/RigidBody.h"

// The kinematic carriers of PhysicsScene: one Bullet body for the kinematic bodies that ride
// together on one parent (see CarrierProxy).

namespace engine::detail {

namespace {

// The world scale of a transform, signed per axis (as the poses of the shapes in its frame use it).
Vec3 worldScaleOf(const Transform& transform) {
    Vec3 scale{1.0f};
    for (const Transform* t = &transform; t; t = t->parent()) {
        scale *= t->localScale();
    }
    return scale;
}

// How many of the frame's children have a rigid body: the room a carrier's members and compound
// start with (a character's hit parts have one collider each), where growing one by one would
// leave them room for four.
int bodiesUnder(const Transform& frame) {
    const ComponentType& bodyType = componentType<RigidBody>();
    int count = 0;
    for (const Transform* child : frame.children()) {
        count += child->gameObject().getComponent(bodyType) ? 1 : 0;
    }
    return count;
}

}  // namespace

void PhysicsScene::makeBulletBody(BodyProxy& body, const btTransform& frame) {
    body.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, body.compound.get());
    auto owned = std::make_unique<btRigidBody>(info);
    btRigidBody& b = *owned;
    body.body = std::move(owned);
    b.setUserPointer(&body);
    b.setUserIndex(kBodyObject);
    b.setWorldTransform(frame);
    b.setInterpolationWorldTransform(frame);
    b.setLinearVelocity(toBt(body.rigidBody->velocity_));
    b.setAngularVelocity(toBt(body.rigidBody->angularVelocity_));
    applyBodySettings(body);
    // A body that had a proxy (or reserved an id while carried) gets its id back: Bullet orders
    // the two sides of a pair by it.
    if (body.uid != 0) {
        broadphase_->giveNextProxyUid(body.uid);
    }
    enterWorld(body);
    body.uid = b.getBroadphaseHandle()->getUid();
}

void PhysicsScene::dropBulletBody(BodyProxy& body) {
    // A body left in the list of dirty ones is passed over there (its flag keeps the list's
    // count): finding it would cost a walk of the list per body.
    leaveWorld(*body.body);
    body.body.reset();
    body.compound.reset();
    body.behind = false;
}

CarrierProxy& PhysicsScene::makeCarrier(const Transform& frame, BodyProxy& founder) {
    auto owned = std::make_unique<CarrierProxy>();
    CarrierProxy& carrier = *owned;
    carrier.transform = &frame;
    carrier.carrierIndex = static_cast<std::uint32_t>(carriers_.size());
    carrier.kinematic = true;
    carrier.useGravity = false;
    carrier.rollingFriction = founder.rigidBody->rollingFriction;
    carrier.frameScale = worldScaleOf(frame);
    const auto [position, rotation] = frame.worldPose();
    carrier.movingLastStep = true;
    carrier.writtenPosition = carrier.stepPosition = position;
    carrier.writtenRotation = carrier.stepRotation = rotation;
    const btTransform pose = toTransform(position, rotation);
    // The founder's Bullet body goes first: the carrier's compound is then made where the
    // founder's was, and the next member of a crowd makes its first body where the founder's
    // was, so that building a crowd leaves no holes its objects scatter into.
    if (founder.body) {
        releaseChildren(founder);
        dropBulletBody(founder);
    }
    // A carrier's compound keeps no tree of its children: Bullet then meets them in their own
    // order (the members', as they joined) rather than in one set by the tree's shape, which is
    // nearer to how it met the members' own bodies (a dynamic body touching two parts of one
    // character has its contacts solved in that order). It spares the tree's memory too.
    const int room = bodiesUnder(frame);
    carrier.members.reserve(static_cast<std::size_t>(room));
    carrier.compound = std::make_unique<btCompoundShape>(false, room);
    carrier.body = std::make_unique<btCollisionObject>();
    btCollisionObject& object = *carrier.body;
    object.setUserPointer(&carrier);
    object.setUserIndex(kBodyObject);
    object.setCollisionShape(carrier.compound.get());
    object.setWorldTransform(pose);
    object.setInterpolationWorldTransform(pose);
    applyBodySettings(carrier);
    enterWorld(carrier);
    markShapeDirty(carrier);
    carrierOf_[&frame] = &carrier;
    carriers_.push_back(std::move(owned));
    syncOrderStale_ = true;
    return carrier;
}

void PhysicsScene::dropCarrier(CarrierProxy& carrier) {
    assert(carrier.members.empty());
    if (carrier.shapeDirty) {
        std::erase(dirtyBodies_, &carrier);
    }
    dropBulletBody(carrier);
    carrierOf_.erase(carrier.transform);
    const std::size_t index = carrier.carrierIndex;
    if (index + 1 != carriers_.size()) {
        carriers_[index] = std::move(carriers_.back());
        carriers_[index]->carrierIndex = static_cast<std::uint32_t>(index);
    }
    carriers_.pop_back();
    syncOrderStale_ = true;
}

void PhysicsScene::dropEmptyCarriers() {
    carriersEmptied_ = false;
    for (std::size_t i = carriers_.size(); i-- > 0;) {
        if (carriers_[i]->members.empty()) {
            dropCarrier(*carriers_[i]);
        }
    }
}

bool PhysicsScene::mayRide(const BodyProxy& body) const {
    return carrying_ && !body.carrier && body.kinematic && body.rigidBody->isKinematic &&
           body.transform->parent();
}

BodyProxy* PhysicsScene::carrierPartner(const BodyProxy& body) const {
    const ComponentType* bodyType = &componentType<RigidBody>();
    const float rollingFriction = body.rigidBody->rollingFriction;
    for (const Transform* sibling : body.transform->parent()->children()) {
        if (sibling == body.transform) {
            continue;
        }
        for (const auto& component : sibling->gameObject().components()) {
            if (&component->type() != bodyType) {
                continue;
            }
            BodyProxy* other = static_cast<const RigidBody&>(*component).proxy_;
            // One that has held its local pose since it was last looked at.
            if (other && mayRide(*other) && other->transform->version() == other->carriedVersion &&
                other->rigidBody->rollingFriction == rollingFriction) {
                return other;
            }
        }
    }
    return nullptr;
}

bool PhysicsScene::tryRide(BodyProxy& body) {
    if (!mayRide(body) || nearDynamicBody(body)) {
        return false;
    }
    const Transform& frame = *body.transform->parent();
    CarrierProxy* carrier = nullptr;
    if (const auto found = carrierOf_.find(&frame); found != carrierOf_.end()) {
        carrier = found->second;
        if (carrier->members.empty()) {
            dropCarrier(*carrier);  // left by its last rider during a walk: made anew below
            carrier = nullptr;
        }
    }
    if (carrier && carrier->rollingFriction != body.rigidBody->rollingFriction) {
        return false;
    }
    if (!carrier) {
        BodyProxy* partner = carrierPartner(body);
        if (!partner) {
            return false;
        }
        carrier = &makeCarrier(frame, *partner);
        joinCarrier(*partner, *carrier);
    }
    joinCarrier(body, *carrier);
    return true;
}

void PhysicsScene::releaseChildren(BodyProxy& body) {
    for (ColliderProxy* rider = body.firstRider; rider; rider = rider->nextRider) {
        if (rider->placement == Placement::Child) {
            detach(*rider);
            markPending(*rider);
        }
    }
}

void PhysicsScene::joinCarrier(BodyProxy& body, CarrierProxy& carrier) {
    // Bounds it has from its own body carry on (a change made since, which marked it, does not).
    body.boundsKept = body.body && !body.shapeDirty;
    releaseChildren(body);
    if (body.body) {
        dropBulletBody(body);
    }
    body.carrier = &carrier;
    body.carriedVersion = body.transform->version();
    carrier.members.push_back(&body);
    syncOrderStale_ = true;
}

void PhysicsScene::leaveCarrier(BodyProxy& body, bool keepInWorld) {
    CarrierProxy& carrier = *body.carrier;
    body.boundsKept = !body.shapeDirty;
    releaseChildren(body);
    std::erase(carrier.members, &body);
    body.carrier = nullptr;
    syncOrderStale_ = true;
    if (carrier.members.empty()) {
        if (walking_) {
            carriersEmptied_ = true;
        } else {
            dropCarrier(carrier);
        }
    }
    if (keepInWorld) {
        // As a body of its own would be now: at the pose and velocity of the last sync.
        makeBulletBody(body, toTransform(body.writtenPosition, body.writtenRotation));
        applyDrag(body);
        markShapeDirty(body);
        noteCandidate(body);
    }
}

// The local pose it has now: it joins at a later step's start if it still has it then.
void PhysicsScene::noteCandidate(BodyProxy& body) {
    if (carrying_ && !body.candidate && body.transform->parent()) {
        body.candidate = true;
        body.carriedVersion = body.transform->version();
        carryCandidates_.push_back(&body);
    }
}

void PhysicsScene::formCarriers() {
    // A body that keeps moving on its parent stays listed until it holds still for a step; one
    // that holds still and finds no carrier is dropped (a body that joins later finds it).
    std::size_t kept = 0;
    for (BodyProxy* body : carryCandidates_) {
        bool keep = false;
        if (mayRide(*body)) {
            const std::uint32_t version = body->transform->version();
            if (version != body->carriedVersion) {
                body->carriedVersion = version;
                keep = true;
            } else if (nearDynamicBody(*body)) {
                keep = true;  // joins once the dynamic body is gone
            } else {
                tryRide(*body);
            }
        }
        if (keep) {
            carryCandidates_[kept++] = body;
        } else {
            body->candidate = false;
        }
    }
    carryCandidates_.resize(kept);
    releaseRoomOfBurst(carryCandidates_);
}

void PhysicsScene::setCarrying(bool on) {
    if (on == carrying_) {
        return;
    }
    carrying_ = on;
    if (!on) {
        while (!carriers_.empty()) {
            const std::vector<BodyProxy*> members = carriers_.back()->members;
            for (BodyProxy* member : members) {
                leaveCarrier(*member, true);
            }
        }
        for (BodyProxy* body : carryCandidates_) {
            body->candidate = false;
        }
        carryCandidates_.clear();
        return;
    }
    for (const auto& body : bodies_) {
        if (body->kinematic && !body->carrier) {
            noteCandidate(*body);
        }
    }
}

namespace {

// A dynamic body's bounds in the broadphase, widened by `reach` and by twice its move in a step.
btDbvtAabbMm reachOf(const btRigidBody& body, float reach, float stepSeconds) {
    const btBroadphaseProxy& handle = *body.getBroadphaseHandle();
    const float move = 2.0f * body.getLinearVelocity().length() * stepSeconds;
    btDbvtAabbMm box = btDbvtAabbMm::FromMM(handle.m_aabbMin, handle.m_aabbMax);
    box.Expand(btVector3(1.0f, 1.0f, 1.0f) * (reach + move));
    return box;
}

struct CarrierLeaves final : btDbvt::ICollide {
    std::vector<CarrierProxy*>* found = nullptr;
    void Process(const btDbvtNode* leaf) override {
        const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        BodyProxy* body = bodyProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (body && !body->rigidBody) {
            found->push_back(static_cast<CarrierProxy*>(body));
        }
    }
};

}  // namespace

void PhysicsScene::splitNearDynamicBodies(float stepSeconds) {
    const auto& dynamicBodies = dynamics_->getNonStaticRigidBodies();
    if (carriers_.empty() || dynamicBodies.size() == 0) {
        return;
    }
    std::vector<CarrierProxy*> found;
    CarrierLeaves leaves;
    leaves.found = &found;
    for (int i = 0; i < dynamicBodies.size(); ++i) {
        const btRigidBody& body = *dynamicBodies[i];
        if (!body.getBroadphaseHandle()) {
            continue;
        }
        const btDbvtAabbMm reach = reachOf(body, kDynamicReach, stepSeconds);
        for (const btDbvt& tree : broadphase_->m_sets) {
            tree.collideTV(tree.m_root, reach, leaves);
        }
    }
    // In the order they were made, each once.
    std::sort(found.begin(), found.end(), [](const CarrierProxy* a, const CarrierProxy* b) {
        return a->carrierIndex < b->carrierIndex;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (CarrierProxy* carrier : found) {
        const std::vector<BodyProxy*> members = carrier->members;
        for (BodyProxy* member : members) {
            leaveCarrier(*member, true);
        }
    }
}

bool PhysicsScene::nearDynamicBody(const BodyProxy& body) const {
    const auto& dynamicBodies = dynamics_->getNonStaticRigidBodies();
    const btVector3 at = toBt(body.writtenPosition);
    const btDbvtAabbMm around = btDbvtAabbMm::FromCR(at, 2.0f * kKinematicBoundsSlack);
    for (int i = 0; i < dynamicBodies.size(); ++i) {
        const btRigidBody& other = *dynamicBodies[i];
        if (other.getBroadphaseHandle() &&
            Intersect(reachOf(other, kDynamicReachToJoin, 1.0f / 30.0f), around)) {
            return true;
        }
    }
    return false;
}

void PhysicsScene::syncCarrier(CarrierProxy& carrier, float stepSeconds, std::uint64_t version) {
    if (carrier.members.empty() ||
        (version == carrier.seenVersion &&
         (stepSeconds <= 0.0f ||
          (!carrier.movingLastStep && carrier.writtenPosition == carrier.stepPosition &&
           carrier.writtenRotation == carrier.stepRotation)))) {
        return;
    }
    carrier.seenVersion = version;
    const auto [position, rotation] = carrier.transform->worldPose();
    // The children's poses in the frame hold its scale.
    if (const Vec3 scale = worldScaleOf(*carrier.transform); scale != carrier.frameScale) {
        carrier.frameScale = scale;
        for (const BodyProxy* member : carrier.members) {
            for (ColliderProxy* c = member->firstRider; c; c = c->nextRider) {
                if (c->placement == Placement::Child) {
                    carrier.compound->updateChildTransform(c->childIndex, carrierPose(*c), false);
                }
            }
        }
        markShapeDirty(carrier);
    }
    if (followPose(carrier, position, rotation, stepSeconds, false, nullptr, nullptr)) {
        moveBodyBounds(carrier, false);
    }
}

}  // namespace engine::detail
