/*
 * Answers world-space questions by composing local position, rotation and scale up the parent
 * chain, and turns world values back into local ones for the setters. No world value is cached, so
 * the cost of a query grows with the depth of the object. Local writes go through assign and
 * parent changes through setParent; both report to noteChanged, which keeps the version count and
 * the world's change list in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

glm::mat4 Transform::localToWorld() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * local : local;
}

void Transform::noteChanged() {
    ++version_;
    gameObject().world().noteTransformChanged(*this);
}

std::uint64_t Transform::chainVersion() const {
    // A count that wraps after 2^32 changes lowers the sum: never back to one seen before in
    // practice, as the readers compare for equality only.
    std::uint64_t sum = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        sum += t->version_;
    }
    return sum;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

Transform::Pose Transform::worldPose() const {
    Pose pose{localPosition_, localRotation_};
    // Carries the pose outwards one parent at a time. Unrotated, a local x of 1 under a parent at
    // x 10 with scale 2 becomes 10 + 2 * 1 = 12.
    for (const Transform* t = parent_; t; t = t->parent_) {
        pose.position = t->localPosition_ + t->localRotation_ * (t->localScale_ * pose.position);
        pose.rotation = t->localRotation_ * pose.rotation;
    }
    return pose;
}

void Transform::setPosition(Vec3 worldPosition) {
    assign(localPosition_, parent_ ? parent_->inverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::setRotation(Quat worldRotation) {
    assign(localRotation_, parent_
                               ? glm::normalize(glm::inverse(parent_->rotation()) * worldRotation)
                               : worldRotation);
}

void Transform::setPositionAndRotation(Vec3 worldPosition, Quat worldRotation) {
    setPosition(worldPosition);
    setRotation(worldRotation);
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint in reverse: the outermost ancestor first, then this transform's position,
// rotation and scale. Unrotated at x 10 with scale 2, a world x of 14 gives (14 - 10) / 2 = 2.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    return (glm::inverse(localRotation_) * (inParent - localPosition_)) / localScale_;
}

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) {
        return;
    }
    assert(!newParent || !newParent->isSelfOrDescendantOf(*this));
    // Read before the link changes, because both walk the old parents.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    parent_ = newParent;
    noteChanged();
    if (parent_) {
        parent_->children_.push_back(this);
    }
    gameObject().world().noteHierarchyChanged();
    // Only position and rotation are restored. The local scale is kept, so the world scale changes
    // when the new parent is scaled differently.
    if (keepWorld) {
        setPositionAndRotation(worldPosition, worldRotation);
    }
}

void Transform::reserveChildren(std::size_t count) {
    children_.reserve(count);
}

bool Transform::isSelfOrDescendantOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) {
        t = t->parent_;
    }
    return *t;
}

}  // namespace engine
