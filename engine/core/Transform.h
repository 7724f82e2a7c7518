#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"
#include "engine/core/TightList.h"

namespace engine {

class GameObject;

/// Position, rotation and scale of an object, local to its parent, with the parent and the
/// ordered children. World values are computed on demand by walking up the parents, so a moved
/// parent needs no update pass over its descendants. Each transform counts its own changes, so that
/// a reader who keeps what it saw can tell an unmoved object without recomputing its pose, and
/// the world lists the transforms that changed (World::takeTransformChanges), so that such a
/// reader need not look at the others.
/// Each object is its own transform (a base of GameObject), so a transform needs no pointer to
/// its object.
class Transform {
  public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    /// The object this transform is part of (defined with GameObject).
    GameObject& gameObject() const;

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) { assign(localPosition_, p); }
    void setLocalRotation(Quat r) { assign(localRotation_, r); }
    void setLocalScale(Vec3 s) { assign(localScale_, s); }

    /// Goes up each time this transform's local values or parent change to something else
    /// (writing equal values leaves it).
    std::uint32_t version() const { return version_; }
    /// The sum of the versions of this transform and its ancestors: while the parents stay the
    /// same, it goes up exactly when the world pose or scale may have changed.
    std::uint64_t chainVersion() const;

    Vec3 position() const;
    Quat rotation() const;
    /// World position and rotation together, in one walk up the parents.
    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    Pose worldPose() const;
    void setPosition(Vec3 worldPosition);
    void setRotation(Quat worldRotation);
    void setPositionAndRotation(Vec3 worldPosition, Quat worldRotation);

    /// Unit vectors of the object's own axes in world space.
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    glm::mat4 localToWorld() const;
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    Transform* parent() const { return parent_; }
    /// In the order they were put under this transform.
    const TightList<Transform*>& children() const { return children_; }
    /// Moves this transform under `newParent` (nullptr: to the root). With `keepWorld` the
    /// world position and rotation stay as they were, otherwise the local values do.
    void setParent(Transform* newParent, bool keepWorld = true);
    /// True when `other` is this transform or one of its ancestors.
    bool isSelfOrDescendantOf(const Transform& other) const;
    Transform& root();

  private:
    friend class GameObject;
    // Only an object makes its transform.
    Transform() = default;

    template <class V>
    void assign(V& field, V value) {
        // Always written, so that values equal but not identical (0 and -0) stay as given.
        if (!(field == value)) {
            noteChanged();
        }
        field = value;
    }
    void noteChanged();
    void reserveChildren(std::size_t count);

    // The physics sync reads, for every part of a crowd each step, the link and the count of
    // each transform up to the root and the layer of the part's object: the three share the
    // first 16 bytes, so that on a 16-byte step (as an object's transform is) they never
    // straddle two cache lines. The pose follows, with the children's block where it leaves no
    // hole.
    Transform* parent_ = nullptr;
    std::uint32_t version_ = 0;
    // The object's (GameObject::layer()), kept here for the reason above.
    int layer_ = 0;
    Vec3 localPosition_{0.0f};
    Vec3 localScale_{1.0f};
    // A block is made with the first child: most of a crowd's objects never have one.
    TightList<Transform*> children_;
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
