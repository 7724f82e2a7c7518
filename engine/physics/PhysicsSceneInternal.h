#pragma once

// Helpers shared by the translation units of PhysicsScene (PhysicsScene.cpp, its carriers and
// its queries); not for use outside engine/physics.

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsScene.h"

namespace engine::detail {

// Bounds of objects moved by their transforms are given to the broadphase this much larger than
// the shape, so that a body walking through a crowd moves its broadphase entry every few steps
// instead of every step. Queries and pairs test the shapes themselves after the broadphase.
inline constexpr float kMovedBoundsSlack = 0.25f;
// A kinematic body's (a crowd's hit parts walk with their owners) twice that: each move of its
// entry costs Bullet a tree update, which at 0.25 m was about an eighth of a walking crowd's
// frame; at 0.5 m a walking crowd's step costs about a fifth less, and queries into it about a
// tenth more (bench/physics_bench walkingCrowdStepAndQueries). Pairs with dynamic bodies and
// triggers may form a little sooner and outlast their touch a little longer; the narrow phase
// finds no contact in them.
inline constexpr float kKinematicBoundsSlack = 0.5f;
// A carrier breaks up when a dynamic body's bounds come this near its own (plus twice the
// body's move in a step): a member's bounds, lagging its moves as a body of its own would have
// them, reach at most twice the slack beyond the carrier's. None forms within this and a metre
// more of one.
inline constexpr float kDynamicReach = 2.0f * kKinematicBoundsSlack + 0.5f;
inline constexpr float kDynamicReachToJoin = kDynamicReach + 1.0f;

// A list that a burst (a level's crowd joining at once) left long gives its room back once it is
// empty: a crowd of 10,000 would keep hundreds of kilobytes of it resident for a burst that
// seldom comes again. A list that stays short keeps its room.
template <class T>
void releaseRoomOfBurst(std::vector<T>& list) {
    constexpr std::size_t kRoomKept = 1024;
    if (list.empty() && list.capacity() > kRoomKept) {
        std::vector<T>().swap(list);
    }
}

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 toVec3(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

inline btTransform toTransform(Vec3 position, Quat rotation) {
    return btTransform(toBt(rotation), toBt(position));
}

inline ColliderProxy* colliderProxyOf(const btCollisionObject* object) {
    return object->getUserIndex() == kColliderObject
               ? static_cast<ColliderProxy*>(object->getUserPointer())
               : nullptr;
}

inline BodyProxy* bodyProxyOf(const btCollisionObject* object) {
    return object->getUserIndex() == kBodyObject ? static_cast<BodyProxy*>(object->getUserPointer())
                                                 : nullptr;
}

inline bool isCarrierObject(const btCollisionObject* object) {
    const BodyProxy* body = bodyProxyOf(object);
    return body && !body->rigidBody;
}

// The angular velocity that turns `from` into `to` in `seconds`, about the world axes.
inline Vec3 angularVelocity(Quat from, Quat to, float seconds) {
    Quat turn = to * glm::conjugate(from);
    if (turn.w < 0.0f) {
        turn = -turn;  // the short way round
    }
    const float sinHalf = glm::length(Vec3(turn.x, turn.y, turn.z));
    if (sinHalf < 1e-7f) {
        return Vec3(0.0f);
    }
    const float angle = 2.0f * std::atan2(sinHalf, turn.w);
    return Vec3(turn.x, turn.y, turn.z) / sinHalf * (angle / seconds);
}

// A kinematic body follows its transform's pose: true when it moved. Within a step, the velocity
// (which contacts with dynamic bodies use) comes from the pose of the last step and this one;
// the step after the body stops sets it to zero, and from then on there is nothing to derive.
// Contacts never change it. A carrier, which no contact reads a velocity of, passes none.
inline bool followPose(BodyProxy& body, Vec3 position, Quat rotation, float stepSeconds,
                       bool velocitySet, Vec3* velocity, Vec3* spin) {
    // An unmoved body keeps its pose and its broadphase entry.
    const bool moved = position != body.writtenPosition || rotation != body.writtenRotation;
    if (moved) {
        body.writtenPosition = position;
        body.writtenRotation = rotation;
        body.behind = true;
    }
    if (stepSeconds > 0.0f) {
        const bool moving =
            body.writtenPosition != body.stepPosition || body.writtenRotation != body.stepRotation;
        if (moving || body.movingLastStep || velocitySet) {
            if (velocity) {
                *velocity = (body.writtenPosition - body.stepPosition) / stepSeconds;
                *spin = angularVelocity(body.stepRotation, body.writtenRotation, stepSeconds);
            }
            body.stepPosition = body.writtenPosition;
            body.stepRotation = body.writtenRotation;
            body.behind = true;
        }
        if (body.movingLastStep != moving) {
            body.movingLastStep = moving;
        }
    }
    return moved;
}

// A capsule lying on its side brakes rolling about its own axis only: tipping over is free, so
// a standing one still falls. Other shapes brake rolling about any axis.
inline void applyRollingFriction(BodyProxy& body) {
    btCollisionObject& b = *body.body;
    b.setRollingFriction(body.rollingFriction > 0.0f ? body.rollingFriction : 0.0f);
    const btCompoundShape& shape = *body.compound;
    if (shape.getNumChildShapes() == 1 &&
        shape.getChildShape(0)->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const btVector3 axis = shape.getChildTransform(0).getBasis().getColumn(1).absolute();
        b.setAnisotropicFriction(axis, btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
    } else {
        b.setAnisotropicFriction(btVector3(1.0f, 1.0f, 1.0f),
                                 btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
    }
}

inline void applyDrag(BodyProxy& body) {
    // Bullet keeps (1 - damping)^t of a velocity after t seconds.
    auto damping = [](float perSecond) {
        return perSecond > 0.0f ? 1.0f - std::exp(-perSecond) : 0.0f;
    };
    rigidOf(body).setDamping(damping(body.drag), damping(body.angularDrag));
    applyRollingFriction(body);
}

}  // namespace engine::detail
