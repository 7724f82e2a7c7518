#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <LinearMath/btAabbUtil2.h>

#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/PhysicsSceneInternal.h"
#include "engine/physics/RigidBody.h"

namespace engine::detail {

namespace {

// Margin around the world's bounds when an unlimited ray is cut to them, in metres.
constexpr float kBoundsMargin = 1.0f;

// The distance at which a ray leaves the box, or a negative value when it misses it.
float exitDistance(Vec3 origin, Vec3 direction, const btVector3& lo, const btVector3& hi) {
    float near = 0.0f;
    float far = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        if (d == 0.0f) {
            if (o < lo[axis] || o > hi[axis]) {
                return -1.0f;
            }
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (far < near) {
            return -1.0f;
        }
    }
    return far;
}

bool queryable(const ColliderProxy& proxy, LayerMask mask, QueryTriggers triggers) {
    return (proxy.layerBit & mask) != 0 && (!proxy.trigger || triggers == QueryTriggers::Collide);
}

// Exact sphere tests against the shapes in their own frames.
bool sphereTouches(const ShapeDims& dims, const btTransform& pose, const btVector3& center,
                   float radius) {
    const btVector3 local = pose.invXform(center);
    switch (dims.kind) {
        case ShapeKind::Box: {
            const Vec3& h = dims.halfExtents;
            const btVector3 nearest(std::clamp(local.x(), -h.x, h.x),
                                    std::clamp(local.y(), -h.y, h.y),
                                    std::clamp(local.z(), -h.z, h.z));
            return (local - nearest).length2() <= radius * radius;
        }
        case ShapeKind::Sphere: {
            const float reach = dims.radius + radius;
            return local.length2() <= reach * reach;
        }
        case ShapeKind::Capsule: {
            const btVector3 nearest(0.0f, std::clamp(local.y(), -dims.halfHeight, dims.halfHeight),
                                    0.0f);
            const float reach = dims.radius + radius;
            return (local - nearest).length2() <= reach * reach;
        }
    }
    return false;
}

// Exact ray tests against the shapes in their own frames: the distance along the unit
// direction to the entry point, with the outward normal there. A ray that starts inside a shape
// does not hit it. Bullet's convex casts give the same answers (to a millimetre) at about a
// microsecond a shape, which is a whole ray's budget.
struct LocalHit {
    float distance;
    btVector3 normal;
};

std::optional<LocalHit> raySphere(const btVector3& o, const btVector3& d, float radius,
                                  float maxDistance) {
    const float b = o.dot(d);
    if (o.length2() <= radius * radius || b > 0.0f) {
        return std::nullopt;
    }
    // From the point of closest approach, which keeps far-away origins precise.
    const float disc = radius * radius - (o - d * b).length2();
    if (disc < 0.0f) {
        return std::nullopt;
    }
    const float t = -b - std::sqrt(disc);
    if (t > maxDistance) {
        return std::nullopt;
    }
    return LocalHit{t, (o + d * t) / radius};
}

std::optional<LocalHit> rayBox(const btVector3& o, const btVector3& d, const Vec3& h,
                               float maxDistance) {
    float near = -std::numeric_limits<float>::infinity();
    float far = std::numeric_limits<float>::infinity();
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            if (o[i] < -h[i] || o[i] > h[i]) {
                return std::nullopt;
            }
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i];
        float t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > near) {
            near = t0;
            axis = i;
        }
        far = std::min(far, t1);
        if (near > far) {
            return std::nullopt;
        }
    }
    if (axis < 0 || near < 0.0f || near > maxDistance) {
        return std::nullopt;
    }
    btVector3 normal(0.0f, 0.0f, 0.0f);
    normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return LocalHit{near, normal};
}

std::optional<LocalHit> rayCapsule(const btVector3& o, const btVector3& d, float radius,
                                   float halfHeight, float maxDistance) {
    // Inside: the origin is within the radius of the axis segment.
    const float along = std::clamp(o.y(), -halfHeight, halfHeight);
    if ((o - btVector3(0.0f, along, 0.0f)).length2() <= radius * radius) {
        return std::nullopt;
    }
    std::optional<LocalHit> best;
    // The side: the infinite cylinder about Y, kept where it lies between the caps.
    const float a = d.x() * d.x() + d.z() * d.z();
    if (a > 0.0f) {
        const float b = o.x() * d.x() + o.z() * d.z();
        const float c = o.x() * o.x() + o.z() * o.z() - radius * radius;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            const float t = (-b - std::sqrt(disc)) / a;
            const float y = o.y() + t * d.y();
            if (t >= 0.0f && t <= maxDistance && y >= -halfHeight && y <= halfHeight) {
                const btVector3 p = o + d * t;
                best = LocalHit{t, btVector3(p.x(), 0.0f, p.z()) / radius};
            }
        }
    }
    for (float cap : {-halfHeight, halfHeight}) {
        const btVector3 centre(0.0f, cap, 0.0f);
        if (auto hit = raySphere(o - centre, d, radius, maxDistance);
            hit && (!best || hit->distance < best->distance)) {
            best = hit;
        }
    }
    return best;
}

std::optional<LocalHit> rayShape(const ShapeDims& dims, const btTransform& pose,
                                 const btVector3& origin, const btVector3& direction,
                                 float maxDistance) {
    const btVector3 o = pose.invXform(origin);
    const btVector3 d = pose.getBasis().transpose() * direction;
    std::optional<LocalHit> hit;
    switch (dims.kind) {
        case ShapeKind::Box:
            hit = rayBox(o, d, dims.halfExtents, maxDistance);
            break;
        case ShapeKind::Sphere:
            hit = raySphere(o, d, dims.radius, maxDistance);
            break;
        case ShapeKind::Capsule:
            hit = rayCapsule(o, d, dims.radius, dims.halfHeight, maxDistance);
            break;
    }
    if (hit) {
        hit->normal = pose.getBasis() * hit->normal;
    }
    return hit;
}

}  // namespace

void PhysicsScene::castRay(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                           QueryTriggers triggers, bool closest, std::vector<RaycastHit>& hits) {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(length)) {
        return;
    }
    const Vec3 unit = direction / length;
    btDbvt* trees[] = {&broadphase_->m_sets[0], &broadphase_->m_sets[1]};
    if (!trees[0]->m_root && !trees[1]->m_root) {
        return;
    }
    // An unlimited ray stops just past everything in the world.
    btVector3 lo, hi;
    broadphase_->getBroadphaseAabb(lo, hi);
    const btVector3 margin(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    const float exit = exitDistance(origin, unit, lo - margin, hi + margin);
    if (exit < 0.0f) {
        return;
    }
    const float reach = std::min(maxDistance, exit);
    const btVector3 from = toBt(origin);
    const btVector3 dir = toBt(unit);
    const btVector3 delta = dir * reach;
    const btVector3 inverse(delta.x() == 0.0f ? BT_LARGE_FLOAT : 1.0f / delta.x(),
                            delta.y() == 0.0f ? BT_LARGE_FLOAT : 1.0f / delta.y(),
                            delta.z() == 0.0f ? BT_LARGE_FLOAT : 1.0f / delta.z());
    const unsigned signs[3] = {inverse.x() < 0.0f, inverse.y() < 0.0f, inverse.z() < 0.0f};

    // Nodes are tested in fractions of the ray, shapes in metres; a closest-hit ray shrinks its
    // reach to the best hit so far.
    float best = reach;
    const std::size_t first = hits.size();
    auto entry = [&](const btDbvtNode* node, btScalar& fraction) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        btScalar tmin = 0.0f;
        if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, best / reach)) {
            return false;
        }
        fraction = std::max(tmin, btScalar(0.0f));
        // The tree is walked from memory more than from cache: fetch what comes next early.
        if (node->isinternal()) {
            prefetch(node->childs[0]);
            prefetch(node->childs[1]);
        } else {
            prefetch(node->data);
        }
        return true;
    };
    auto consider = [&](ColliderProxy& proxy, const btTransform& pose) {
        if (!queryable(proxy, mask, triggers)) {
            return;
        }
        const auto hit = rayShape(proxy.dims, pose, from, dir, best);
        if (!hit) {
            return;
        }
        RaycastHit out;
        out.collider = proxy.collider;
        out.transform =
            proxy.attached ? &proxy.attached->rigidBody->transform() : &proxy.collider->transform();
        out.distance = hit->distance;
        out.point = origin + unit * hit->distance;
        out.normal = glm::normalize(toVec3(hit->normal));
        if (closest) {
            best = hit->distance;
            if (hits.size() == first) {
                hits.push_back(out);
            } else {
                hits.back() = out;
            }
        } else {
            hits.push_back(out);
        }
    };

    // Nearest node first, so a closest-hit ray stops at the first hit nearer than any node left.
    for (btDbvt* tree : trees) {
        btScalar rootFraction = 0.0f;
        if (!tree->m_root || !entry(tree->m_root, rootFraction)) {
            continue;
        }
        rayStack_.clear();
        rayStack_.push_back({tree->m_root, rootFraction});
        while (!rayStack_.empty()) {
            const RayNode top = rayStack_.back();
            rayStack_.pop_back();
            if (top.fraction * reach > best) {
                continue;
            }
            const btDbvtNode* node = top.node;
            if (node->isleaf()) {
                const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
                if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) {
                    continue;
                }
                const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                void* owner = object->getUserPointer();
                if (!isBody(object)) {
                    auto& collider = *static_cast<ColliderProxy*>(owner);
                    prefetch(&collider.pose);
                    consider(collider, collider.pose);
                } else {
                    forEachChild(*static_cast<const BodyProxy*>(owner),
                                 [&](ColliderProxy& child, const btTransform& pose) {
                                     consider(child, pose);
                                     return true;
                                 });
                }
                continue;
            }
            btScalar f0 = 0.0f;
            btScalar f1 = 0.0f;
            const bool hit0 = entry(node->childs[0], f0);
            const bool hit1 = entry(node->childs[1], f1);
            if (hit0 && hit1) {
                const bool firstNearer = f0 <= f1;
                rayStack_.push_back(firstNearer ? RayNode{node->childs[1], f1}
                                                : RayNode{node->childs[0], f0});
                rayStack_.push_back(firstNearer ? RayNode{node->childs[0], f0}
                                                : RayNode{node->childs[1], f1});
            } else if (hit0) {
                rayStack_.push_back({node->childs[0], f0});
            } else if (hit1) {
                rayStack_.push_back({node->childs[1], f1});
            }
        }
    }
}

int PhysicsScene::overlapSphere(Vec3 center, float radius, std::span<Collider*> results,
                                LayerMask mask, QueryTriggers triggers) {
    flush();
    if (results.empty() || !(radius >= 0.0f)) {
        return 0;
    }
    // Passes over short lists rather than one walk, so that the memory reads of many candidates
    // are in flight at once: the broadphase's grid gives the objects whose bounds touch the
    // sphere, the next pass sorts them into colliders and bodies, the last ones test the shapes.
    // A collider whose bounds lie inside the sphere is reported from what the grid keeps of it,
    // unless its layer matters.
    candidates_.clear();
    broadphase_->touchingSphere(center, radius, candidates_);
    colliderCandidates_.clear();
    bodyCandidates_.clear();
    const bool anyLayer = mask == kAllLayers;
    for (const IndexedBroadphase::Candidate& candidate : candidates_) {
        const IndexedBroadphase::Payload& payload = *candidate.payload;
        if (payload.body) {
            bodyCandidates_.push_back(static_cast<const BodyProxy*>(payload.owner));
        } else if (!payload.trigger || triggers == QueryTriggers::Collide) {
            if (!candidate.inside || !anyLayer) {
                const auto* collider = static_cast<const ColliderProxy*>(payload.owner);
                prefetch(&collider->dims);
                if (!candidate.inside) {
                    prefetch(&collider->pose);
                }
            }
            colliderCandidates_.push_back(candidate);
        }
    }

    const btVector3 c = toBt(center);
    const std::size_t capacity = results.size();
    std::size_t count = 0;
    for (const auto& [payload, inside] : colliderCandidates_) {
        if (count == capacity) {
            return static_cast<int>(count);
        }
        if (!inside || !anyLayer) {
            const auto& collider = *static_cast<const ColliderProxy*>(payload->owner);
            if ((collider.layerBit & mask) == 0 ||
                !(inside || sphereTouches(collider.dims, collider.pose, c, radius))) {
                continue;
            }
        }
        results[count++] = payload->collider;
    }
    for (const BodyProxy* body : bodyCandidates_) {
        forEachChild(*body, [&](ColliderProxy& child, const btTransform& pose) {
            if (count == capacity) {
                return false;
            }
            if (queryable(child, mask, triggers) && sphereTouches(child.dims, pose, c, radius)) {
                results[count++] = child.collider;
            }
            return true;
        });
    }
    return static_cast<int>(count);
}

}  // namespace engine::detail
