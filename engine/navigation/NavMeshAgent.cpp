#include "engine/navigation/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationWorld.h"

namespace engine {

namespace {

constexpr int kMaxCorridorPolys = 256;
// A corridor starts with room for the short paths a character mostly walks, and takes the full
// room once a path comes near the end of it. No corridor operation lengthens a path by
// kCorridorSlack polygons or more (the surface moves visit at most 16, the shortcut search
// finds at most 32 with the start), so none is ever cut short for the smaller room: a path
// grows, and is walked, as it would be in the full room from the start.
constexpr int kShortCorridorPolys = 40;
constexpr int kCorridorSlack = 33;
constexpr int kMaxRemainingCorners = 256;
// The straight path of a corridor of n polygons has at most n + 1 points (its start, at most
// one corner per later polygon, its end), so a corridor this long never fills the buffer.
constexpr int kMaxBoundedPolys = kMaxRemainingCorners - 2;
// Covers every rounding of the straight path's sum (a few parts in 1e7 per leg, 256 legs at
// most) relative to the span, and, in world units, the end merged into a corner closer than the
// path library's 1/16384 point tolerance.
constexpr double kSpanMargin = 1e-4;
// The corridor drops corners this close to the agent (on the ground plane) from its steering
// corners.
constexpr float kMinCornerDistance = 0.01f;
// Corners passed within one frame before the rest of the motion waits for the next.
constexpr int kMaxLegsPerFrame = 3;
// How close, on the ground plane, a stretched corridor must end to the destination to count as
// reaching it.
constexpr float kTargetTolerance = 0.05f;
constexpr double kPartialReplanSeconds = 0.5;
constexpr float kOptimizeSeconds = 0.5f;
constexpr float kCornerRefreshSeconds = 0.25f;
// Agents spread their periodic work over this many phases.
constexpr int kStagger = 16;
// Moves of the object by other code shorter than this are rounding, not moves.
constexpr float kExternalMoveSquared = 1e-6f;
// Moved further than this by other code, the agent is placed anew instead of sliding there.
constexpr float kSlideDistance = 1.0f;

float distance2D(const float* a, const float* b) {
    const float dx = b[0] - a[0];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

Vec3 toVec(const float* p) {
    return {p[0], p[1], p[2]};
}

bool finite(const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

const Registration<NavMeshAgent> registration("NavMeshAgent", [](auto& t) {
    t.field("speed", &NavMeshAgent::speed);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.field("isStopped", &NavMeshAgent::isStopped);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
    t.op("ResetPath", &NavMeshAgent::resetPath);
});

}  // namespace

// Every walking character has one: a field that opens a gap takes the next block size.
static_assert(sizeof(NavMeshAgent) <= 400);

NavMeshAgent::NavMeshAgent() : corridorRoom_(kShortCorridorPolys) {
    corridor_.init(kShortCorridorPolys);
}

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::roomFor(int pathCount) {
    if (corridorRoom_ >= kMaxCorridorPolys || pathCount + kCorridorSlack <= corridorRoom_) {
        return;
    }
    // A corridor keeps the room it was made with: a larger one is a new corridor holding the
    // same path, position and target.
    const int count = corridor_.getPathCount();
    dtPolyRef path[kMaxCorridorPolys];
    Vec3 position{0.0f};
    Vec3 target{0.0f};
    if (count > 0) {
        std::copy_n(corridor_.getPath(), count, path);
        position = toVec(corridor_.getPos());
        target = toVec(corridor_.getTarget());
    }
    corridor_.~dtPathCorridor();
    ::new (&corridor_) dtPathCorridor();
    corridor_.init(kMaxCorridorPolys);
    corridorRoom_ = kMaxCorridorPolys;
    if (count > 0) {
        corridor_.reset(path[0], &position.x);
        corridor_.setCorridor(&target.x, path, count);
    }
}

void NavMeshAgent::onEnable() {
    NavigationWorld& nav = world().service<NavigationWorld>();
    nav.addAgent(*this);
    const float phase = static_cast<float>(agentIndex_ % kStagger) / static_cast<float>(kStagger);
    optimizeTimerSeconds_ = kOptimizeSeconds * phase;
    cornerRefreshSeconds_ = kCornerRefreshSeconds * phase;
    if (!destinationSet_) {
        destination_ = transform().position();
    }
}

void NavMeshAgent::onDisable() {
    velocity_ = Vec3{0.0f};
    resetPath();
    if (NavigationWorld* nav = world().findService<NavigationWorld>()) {
        nav->removeAgent(*this);
    }
}

double NavMeshAgent::now() const {
    return world().time().timeSinceStart;
}

bool NavMeshAgent::setDestination(Vec3 destination) {
    destination_ = destination;
    destinationSet_ = true;
    NavigationWorld& nav = world().service<NavigationWorld>();
    nav.wake(*this);
    if (!sync(nav)) {
        planPending_ = true;
        return false;
    }
    if (state_ == State::Idle || planPending_) {
        planPending_ = false;
        return plan(nav);
    }
    retarget(nav);
    return state_ == State::Following;
}

void NavMeshAgent::resetPath() {
    state_ = State::Idle;
    cornersValid_ = false;
    planPending_ = false;
    if (placed_) {
        corridor_.reset(corridor_.getFirstPoly(), corridor_.getPos());
    }
    forgetRemaining();
}

bool NavMeshAgent::warp(Vec3 position) {
    NavigationWorld& nav = world().service<NavigationWorld>();
    nav.wake(*this);
    nav.ensureBuilt();
    if (!place(nav, position)) {
        return false;
    }
    if (state_ != State::Idle) {
        plan(nav);
    }
    return true;
}

void NavMeshAgent::prefetch() const {
    // The path itself is read only when it has more than one polygon.
    prefetchRange(this, &flat_ + 1);
}

void NavMeshAgent::prefetchPathAndObject() const {
    engine::prefetch(corridor_.getPath());
    const GameObject& object = gameObject();
    prefetchRange(&object, &object.transform() + 1);
}

float NavMeshAgent::remainingDistance() const {
    if (state_ != State::Following) {
        return 0.0f;
    }
    if (remainingDirty_ && corridor_.getPathCount() == 1) {
        // Within one convex polygon the path is the straight line.
        remainingCache_ = distance2D(corridor_.getPos(), corridor_.getTarget());
        remainingDirty_ = false;
        remainingDeferred_ = false;
    } else if (remainingDirty_) {
        const NavigationWorld* nav = world().findService<NavigationWorld>();
        if (!nav || !nav->query_) {
            return 0.0f;
        }
        float verts[kMaxRemainingCorners * 3];
        int count = 0;
        nav->query_->findStraightPath(corridor_.getPos(), corridor_.getTarget(),
                                      corridor_.getPath(), corridor_.getPathCount(), verts, nullptr,
                                      nullptr, &count, kMaxRemainingCorners);
        float total = 0.0f;
        for (int i = 1; i < count; ++i) {
            total += distance2D(&verts[(i - 1) * 3], &verts[i * 3]);
        }
        remainingCache_ = total;
        remainingDirty_ = false;
        remainingDeferred_ = false;
    }
    return remainingCache_;
}

bool NavMeshAgent::remainingDistanceBelow(float bound) const {
    floorWanted_ = true;
    if (remainingDirty_ && state_ == State::Following) {
        if (remainingFloor_ >= bound) {
            remainingDeferred_ = true;
            return false;
        }
        // A floor that is known and short of the bound answers as the span would.
        if (std::isnan(remainingFloor_) && corridor_.getPathCount() > 1) {
            if (const NavigationWorld* nav = world().findService<NavigationWorld>();
                nav && remainingAtLeast(*nav, bound)) {
                ++nav->boundedRemainingCount_;
                remainingDeferred_ = true;
                return false;
            }
        }
    }
    return remainingDistance() < bound;
}

bool NavMeshAgent::remainingAtLeast(const NavigationWorld& nav, float bound) const {
    const double lower = spanLowerBound(nav);
    return std::isfinite(lower) && lower >= static_cast<double>(bound);
}

double NavMeshAgent::spanLowerBound(const NavigationWorld& nav) const {
    // The straight path runs from the corridor's position clamped onto the first polygon to the
    // target clamped onto the last, so its length is at least the span between those two points,
    // unless it stops short: for a polygon that is gone or does not link to the next (only after
    // the mesh changed under the path) or for a full corner buffer.
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    const int count = corridor_.getPathCount();
    if (count < 2 || count > kMaxBoundedPolys) {
        return kUnknown;
    }
    if (!nav.query_ || linkedRevision_ != nav.meshRevision_) {
        return kUnknown;
    }
    const dtPolyRef* path = corridor_.getPath();
    const float* position = corridor_.getPos();
    const float* target = corridor_.getTarget();
    const dtPolyRef last = path[count - 1];
    if (path[0] == 0 || last == 0) {
        return kUnknown;
    }
    float start[3];
    if (flat_.vertCount > 0 && flat_.ref == path[0] && flat_.meshRevision == nav.meshRevision_ &&
        insideFlatPolygon(position)) {
        // Inside, the clamp keeps the point, by the same crossing test.
        std::copy_n(position, 3, start);
    } else if (dtStatusFailed(nav.query_->closestPointOnPolyBoundary(path[0], position, start))) {
        return kUnknown;
    }
    ClampedEnd& end = clampedEnd_;
    if (end.ref != last || end.meshRevision != nav.meshRevision_ ||
        std::memcmp(end.target, target, sizeof end.target) != 0) {
        end.ref = 0;
        if (dtStatusFailed(nav.query_->closestPointOnPolyBoundary(last, target, end.point))) {
            return kUnknown;
        }
        end.ref = last;
        end.meshRevision = nav.meshRevision_;
        std::copy_n(target, 3, end.target);
    }
    const double span = distance2D(start, end.point);
    return span * (1.0 - kSpanMargin) - kSpanMargin;
}

void NavMeshAgent::findRemainingFloor(const NavigationWorld& nav) {
    floorWanted_ = false;
    remainingFloor_ = std::numeric_limits<float>::quiet_NaN();
    if (state_ != State::Following) {
        return;
    }
    if (corridor_.getPathCount() == 1) {
        // What remainingDistance measures for it.
        remainingFloor_ = distance2D(corridor_.getPos(), corridor_.getTarget());
        return;
    }
    if (const double lower = spanLowerBound(nav); std::isfinite(lower)) {
        // The largest float at most `lower`: for every float bound it compares as `lower` does.
        float floor = static_cast<float>(lower);
        if (static_cast<double>(floor) > lower) {
            floor = std::nextafter(floor, -std::numeric_limits<float>::infinity());
        }
        remainingFloor_ = floor;
        ++nav.boundedRemainingCount_;
    }
}

void NavMeshAgent::forgetRemaining() {
    remainingDirty_ = true;
    remainingDeferred_ = false;
    remainingFloor_ = std::numeric_limits<float>::quiet_NaN();
}

void NavMeshAgent::settleRemaining() const {
    if (remainingDeferred_) {
        remainingDistance();
    }
    remainingFloor_ = std::numeric_limits<float>::quiet_NaN();
}

bool NavMeshAgent::place(NavigationWorld& nav, Vec3 position) {
    unsigned int ref = 0;
    Vec3 point{0.0f};
    if (!nav.findNearest(position, NavigationWorld::kDefaultSearchExtents, ref, point)) {
        return false;
    }
    corridor_.reset(ref, &point.x);
    cornersValid_ = false;
    levelPolyRef_ = 0;
    placed_ = true;
    meshRevision_ = nav.meshRevision_;
    linkedRevision_ = nav.meshRevision_;
    buildRevision_ = nav.buildRevision_;
    forgetRemaining();
    writePosition(surfacePoint(nav));
    return true;
}

bool NavMeshAgent::sync(NavigationWorld& nav) {
    nav.ensureBuilt();
    if (!nav.query_) {
        placed_ = false;
        return false;
    }
    if (placed_ && buildRevision_ != nav.buildRevision_) {
        placed_ = false;
        if (state_ != State::Idle) {
            planPending_ = true;
        }
    }
    if (!placed_) {
        if (!place(nav, transform().position())) {
            return false;
        }
    } else if (meshRevision_ != nav.meshRevision_) {
        meshRevision_ = nav.meshRevision_;
        if (!corridor_.isValid(corridor_.getPathCount(), nav.query_, nav.filter_.get())) {
            if (!place(nav, toVec(corridor_.getPos()))) {
                placed_ = false;
                return false;
            }
            if (state_ == State::Following) {
                planPending_ = true;
            }
        }
    }
    const Vec3 position = transform().position();
    const Vec3 moved = position - lastPosition_;
    if (glm::dot(moved, moved) > kExternalMoveSquared) {
        if (glm::length(moved) <= kSlideDistance) {
            moveCorridor(nav, position);
            writePosition(surfacePoint(nav));
            forgetRemaining();
            cornersValid_ = false;
        } else {
            if (!place(nav, position)) {
                placed_ = false;
                return false;
            }
            if (state_ == State::Following) {
                planPending_ = true;
            }
        }
    }
    return true;
}

bool NavMeshAgent::plan(NavigationWorld& nav) {
    lastPlanSeconds_ = now();
    forgetRemaining();
    stretched_ = false;
    partial_ = false;
    truncated_ = false;
    dtPolyRef path[kMaxCorridorPolys];
    ++planCount_;
    // The path library takes a corridor only when it leaves room for one polygon more; a longer
    // path is planned a corridor at a time (it ends short of the goal, truncated).
    const NavigationWorld::PlannedPath planned =
        nav.plan(corridor_.getFirstPoly(), toVec(corridor_.getPos()), destination_, path,
                 kMaxCorridorPolys - 1);
    if (planned.count == 0) {
        state_ = State::Idle;
        return false;
    }
    partial_ = planned.partial;
    truncated_ = planned.truncated;
    roomFor(planned.count);
    corridor_.setCorridor(&planned.end.x, path, planned.count);
    linkedRevision_ = nav.meshRevision_;
    cornersValid_ = false;
    state_ = State::Following;
    return true;
}

void NavMeshAgent::retarget(NavigationWorld& nav) {
    const int countBefore = corridor_.getPathCount();
    roomFor(countBefore);
    corridor_.moveTargetPosition(&destination_.x, nav.query_, nav.filter_.get());
    forgetRemaining();
    const float* target = corridor_.getTarget();
    const int countAfter = corridor_.getPathCount();
    const bool endInCorners =
        cornerCount_ == 0 || (cornerFlags_[cornerCount_ - 1] & DT_STRAIGHTPATH_END);
    if (countAfter < countBefore || (endInCorners && countAfter != countBefore)) {
        cornersValid_ = false;
    } else if (endInCorners && cornersValid_) {
        if (cornerCount_ == 0) {
            cornersValid_ = false;
        } else {
            float* end = &corners_[(cornerCount_ - 1) * 3];
            end[0] = target[0];
            end[1] = target[1];
            end[2] = target[2];
        }
    }
    const float dx = target[0] - destination_.x;
    const float dz = target[2] - destination_.z;
    bool reached = dx * dx + dz * dz <= kTargetTolerance * kTargetTolerance;
    if (reached) {
        // Reaching the destination's spot on the ground plane on another floor is no reach.
        float height = 0.0f;
        const float limit = nav.config_.agentHeight + nav.config_.agentMaxClimb;
        if (dtStatusSucceed(nav.query_->getPolyHeight(corridor_.getLastPoly(), target, &height)) &&
            std::fabs(height - destination_.y) > limit) {
            reached = false;
        }
    }
    if (reached) {
        partial_ = false;
        truncated_ = false;
        stretched_ = true;
        state_ = State::Following;
        return;
    }
    if (partial_ && now() - lastPlanSeconds_ < kPartialReplanSeconds) {
        // Still unreachable, most likely: keep walking to the reachable point nearest to it.
        state_ = State::Following;
        return;
    }
    plan(nav);
}

void NavMeshAgent::moveCorridor(NavigationWorld& nav, Vec3 next) {
    roomFor(corridor_.getPathCount());
    if (nav.flatPolygonSteps_ && moveWithinFlatPolygon(nav, next)) {
        ++nav.flatPolygonStepCount_;
    } else {
        corridor_.movePosition(&next.x, nav.query_, nav.filter_.get());
    }
}

bool NavMeshAgent::standsOnFlatPolygon(NavigationWorld& nav) {
    const dtPolyRef ref = corridor_.getFirstPoly();
    if (flat_.ref != ref || flat_.meshRevision != nav.meshRevision_) {
        describeFlatPolygon(nav, ref);
    }
    return flat_.vertCount > 0 && finite(corridor_.getPos());
}

bool NavMeshAgent::insideFlatPolygon(const float* point) const {
    float verts[kMaxPolygonVerts * 3];
    for (int i = 0; i < flat_.vertCount; ++i) {
        verts[i * 3] = flat_.outline[i * 2];
        verts[i * 3 + 1] = flat_.height;
        verts[i * 3 + 2] = flat_.outline[i * 2 + 1];
    }
    return finite(point) && dtPointInPolygon(point, verts, flat_.vertCount);
}

bool NavMeshAgent::moveWithinFlatPolygon(NavigationWorld& nav, Vec3 next) {
    static_assert(kMaxPolygonVerts == DT_VERTS_PER_POLYGON);
    const int count = corridor_.getPathCount();
    // The corridor is set again below, which takes a path only with room for one polygon more.
    if (count == 0 || count >= corridorRoom_ || !standsOnFlatPolygon(nav)) {
        return false;
    }
    // The surface move keeps the start height where the height query fails; starting at the
    // polygon's height, bit for bit, both give the same. A height of -0 would come out +0.
    const float height = flat_.height;
    if (std::bit_cast<std::uint32_t>(corridor_.getPos()[1]) !=
            std::bit_cast<std::uint32_t>(height) ||
        (height == 0.0f && std::signbit(height)) || !insideFlatPolygon(&next.x)) {
        return false;
    }
    // The surface move would leave the path by a later visit of the same polygon.
    const dtPolyRef* path = corridor_.getPath();
    const dtPolyRef ref = path[0];
    if (std::find(path + 1, path + count, ref) != path + count) {
        return false;
    }
    dtPolyRef kept[kMaxCorridorPolys];
    std::copy_n(path, count, kept);
    const Vec3 target = toVec(corridor_.getTarget());
    const Vec3 moved{next.x, height, next.z};
    corridor_.reset(ref, &moved.x);
    corridor_.setCorridor(&target.x, kept, count);
    return true;
}

bool NavMeshAgent::cornersWithinFlatPolygon(NavigationWorld& nav) {
    const float* position = corridor_.getPos();
    const float* target = corridor_.getTarget();
    if (corridor_.getPathCount() != 1 || !standsOnFlatPolygon(nav) ||
        !insideFlatPolygon(position) || !insideFlatPolygon(target)) {
        return false;
    }
    // The path library finds the position, then the target (merged into the position when they
    // coincide), and the corridor drops corners within kMinCornerDistance of the position from
    // the front: the position always, the target when that close (as it is when they coincide).
    cornerCount_ = 0;
    if (dtVdist2DSqr(target, position) > dtSqr(kMinCornerDistance)) {
        std::copy_n(target, 3, corners_);
        cornerFlags_[0] = DT_STRAIGHTPATH_END;
        cornerCount_ = 1;
    }
    return true;
}

void NavMeshAgent::describeFlatPolygon(NavigationWorld& nav, unsigned int ref) {
    flat_.ref = ref;
    flat_.meshRevision = nav.meshRevision_;
    flat_.vertCount = 0;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!nav.mesh_ ||
        dtStatusFailed(nav.mesh_->navMesh()->getTileAndPolyByRef(ref, &tile, &poly)) ||
        poly->getType() != DT_POLYTYPE_GROUND || !tile->detailMeshes) {
        return;
    }
    const float height = tile->verts[poly->verts[0] * 3 + 1];
    for (int i = 0; i < poly->vertCount; ++i) {
        if (std::bit_cast<std::uint32_t>(tile->verts[poly->verts[i] * 3 + 1]) !=
            std::bit_cast<std::uint32_t>(height)) {
            return;
        }
    }
    const dtPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
    for (unsigned int i = 0; i < detail.vertCount; ++i) {
        if (std::bit_cast<std::uint32_t>(tile->detailVerts[(detail.vertBase + i) * 3 + 1]) !=
            std::bit_cast<std::uint32_t>(height)) {
            return;
        }
    }
    for (int i = 0; i < poly->vertCount; ++i) {
        flat_.outline[i * 2] = tile->verts[poly->verts[i] * 3];
        flat_.outline[i * 2 + 1] = tile->verts[poly->verts[i] * 3 + 2];
    }
    flat_.height = height;
    flat_.vertCount = poly->vertCount;
}

void NavMeshAgent::arrive() {
    state_ = State::Arrived;
    forgetRemaining();
}

void NavMeshAgent::writePosition(Vec3 position) {
    transform().setPosition(position);
    lastPosition_ = transform().position();
}

Vec3 NavMeshAgent::surfacePoint(NavigationWorld& nav) {
    const Vec3 point = toVec(corridor_.getPos());
    const dtPolyRef ref = corridor_.getFirstPoly();
    if (ref != levelPolyRef_) {
        levelPolyRef_ = ref;
        levelPoly_ = nav.polyIsLevel(ref);
    }
    return levelPoly_ ? point : nav.onSurface(point);
}

void NavMeshAgent::face(Vec3 displacement, float deltaSeconds) {
    const Vec3 flat{displacement.x, 0.0f, displacement.z};
    const float length = glm::length(flat);
    if (!updateRotation || length < 1e-5f || angularSpeed <= 0.0f) {
        return;
    }
    const Vec3 direction = flat / length;
    const Quat current = transform().rotation();
    if (glm::dot(direction, facedDirection_) > 0.99999f && current == facedRotation_) {
        return;
    }
    const Quat desired = lookRotation(direction);
    const float cosHalf = std::min(std::fabs(glm::dot(current, desired)), 1.0f);
    const float angle = 2.0f * std::acos(cosHalf);
    const float maxTurn = glm::radians(angularSpeed) * deltaSeconds;
    if (angle <= maxTurn) {
        transform().setRotation(desired);
        facedDirection_ = direction;
        facedRotation_ = transform().rotation();
    } else {
        transform().setRotation(slerpClamped(current, desired, maxTurn / angle));
        facedDirection_ = Vec3{0.0f};
    }
}

bool NavMeshAgent::refresh(NavigationWorld& nav) {
    if (!sync(nav)) {
        return false;
    }
    if (planPending_) {
        planPending_ = false;
        plan(nav);
    }
    return true;
}

bool NavMeshAgent::advance(NavigationWorld& nav, float deltaSeconds) {
    velocity_ = Vec3{0.0f};
    if (!refresh(nav)) {
        return false;
    }
    if (state_ != State::Following) {
        return true;
    }
    dtNavMeshQuery* query = nav.query_;
    const dtQueryFilter* filter = nav.filter_.get();
    if (stretched_) {
        // A stretched corridor trails behind a moving destination; shorten it now and then.
        optimizeTimerSeconds_ -= deltaSeconds;
        if (optimizeTimerSeconds_ <= 0.0f) {
            optimizeTimerSeconds_ += kOptimizeSeconds;
            stretched_ = false;
            roomFor(corridor_.getPathCount());
            settleRemaining();
            if (corridor_.optimizePathTopology(query, filter)) {
                cornersValid_ = false;
            }
        }
    }
    cornerRefreshSeconds_ -= deltaSeconds;
    if (cornerRefreshSeconds_ <= 0.0f) {
        // The string-pulled corners drift as the destination moves; find them afresh now and
        // then even when nothing says they changed.
        cornerRefreshSeconds_ += kCornerRefreshSeconds;
        cornersValid_ = false;
    }
    if (isStopped || deltaSeconds <= 0.0f || speed <= 0.0f) {
        return false;
    }

    const Vec3 start = lastPosition_;
    float budget = speed * deltaSeconds;
    bool atEnd = false;
    for (int leg = 0; leg < kMaxLegsPerFrame && budget > 0.0f; ++leg) {
        if (!cornersValid_) {
            if (!nav.flatPolygonSteps_ || !cornersWithinFlatPolygon(nav)) {
                dtPolyRef polys[kSteerCorners];
                cornerCount_ = static_cast<std::uint8_t>(corridor_.findCorners(
                    corners_, cornerFlags_, polys, kSteerCorners, query, filter));
            }
            cornersValid_ = true;
        }
        const float* corners = corners_;
        const unsigned char* flags = cornerFlags_;
        const int count = cornerCount_;
        const float* position = corridor_.getPos();
        if (count == 0) {
            atEnd = true;
            break;
        }
        const float first = distance2D(position, corners);
        float allowed = budget;
        bool finishing = false;
        if (flags[count - 1] & DT_STRAIGHTPATH_END) {
            float toEnd = first;
            for (int i = 1; i < count; ++i) {
                toEnd += distance2D(&corners[(i - 1) * 3], &corners[i * 3]);
            }
            const float walk = toEnd - stoppingDistance;
            if (walk <= 0.0f) {
                atEnd = true;
                break;
            }
            if (walk <= budget) {
                allowed = walk;
                finishing = true;
            }
        }
        const float step = std::min(allowed, first);
        const float t = first > 0.0f ? step / first : 1.0f;
        const Vec3 next{position[0] + (corners[0] - position[0]) * t,
                        position[1] + (corners[1] - position[1]) * t,
                        position[2] + (corners[2] - position[2]) * t};
        moveCorridor(nav, next);
        budget -= step;
        if (distance2D(corridor_.getPos(), &next.x) > 1e-3f) {
            // Held back by the edge of the mesh: the corners are stale.
            cornersValid_ = false;
            break;
        }
        if (finishing && step >= allowed) {
            atEnd = true;
            break;
        }
        if (step < first) {
            break;
        }
        cornersValid_ = false;
    }

    const Vec3 end = surfacePoint(nav);
    writePosition(end);
    forgetRemaining();
    const Vec3 displacement = end - start;
    velocity_ = displacement / deltaSeconds;
    face(displacement, deltaSeconds);
    if (atEnd) {
        // A plan that ran out of room before the destination carries on from here.
        if (!truncated_ || !plan(nav) ||
            distance2D(corridor_.getPos(), corridor_.getTarget()) < kTargetTolerance) {
            arrive();
        }
    }
    if (floorWanted_) {
        findRemainingFloor(nav);
    }
    return false;
}

}  // namespace engine
