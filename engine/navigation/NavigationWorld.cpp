/*
 * Keeps a navigation mesh in step with the scene's colliders and obstacles, answers path and
 * nearest-point queries on it, and steps the agents. `rebuild` turns colliders into boxes, has
 * TiledNavMesh build from them, makes the Detour query over the result and then carves the
 * obstacles. Each `afterUpdate` carves changed obstacles, rebuilds a share of the waiting tiles
 * and only then steps agents, so they move on the updated mesh. After a build `mesh_` and `query_`
 * are both set or both null. Two revision counters show when polygon references and carved ids
 * have gone stale.
 */
#include "engine/navigation/NavigationWorld.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Prefetch.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

// Node pool of the Detour query. A search that uses it up still returns its best path so far,
// which `plan` marks as truncated.
constexpr int kMaxSearchNodes = 4096;
constexpr int kMaxQueryPathPolys = 1024;
constexpr int kMaxQueryCorners = 256;
// Bounds the array on the stack in `plan`; polygons beyond this number are not considered as
// nearer end points.
constexpr int kMaxNearbyPolys = 64;
// Tiles rebuilt per frame round changed obstacles; the rest wait for the next frames.
constexpr int kMaxTileBuildsPerFrame = 64;
// A goal further than the default search box from any mesh is looked for in a box this much
// larger before planning gives up.
constexpr float kWideSearchFactor = 4.0f;

// Limits scene values before they reach the build; null settings give the plain defaults.
NavBuildConfig configFrom(const NavMeshSettings* settings) {
    NavBuildConfig config;
    if (!settings) {
        return config;
    }
    config.cellSize = std::max(settings->cellSize, 0.01f);
    config.cellHeight = std::max(settings->cellHeight, 0.01f);
    config.agentRadius = std::max(settings->agentRadius, 0.0f);
    // Uses the cell height already limited above, so the agent is at least one voxel tall: height
    // 0.05 with cell height 0.2 becomes 0.2.
    config.agentHeight = std::max(settings->agentHeight, config.cellHeight);
    config.agentMaxClimb = std::max(settings->agentMaxClimb, 0.0f);
    config.agentMaxSlopeDegrees = std::clamp(settings->agentMaxSlope, 0.0f, 89.0f);
    config.tileSizeCells = settings->tileSize;
    return config;
}

// Gives the box's corners in world space. Bits 0, 1 and 2 of the index choose the positive side of
// X, Y and Z, so corner 5 (binary 101) is +X, -Y, +Z. `shapeOf` relies on this order: corners 1, 2
// and 4 each differ from corner 0 along one local axis.
std::array<Vec3, 8> boxCorners(const Transform& transform, Vec3 center, Vec3 size) {
    std::array<Vec3, 8> corners;
    const Vec3 half = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        corners[static_cast<std::size_t>(i)] = transform.transformPoint(center + sign * half);
    }
    return corners;
}

// Same corner order as `boxCorners`, for bounds that are already in world space and aligned to its
// axes.
std::array<Vec3, 8> boundsCorners(const Bounds& bounds) {
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        corners[static_cast<std::size_t>(i)] = {(i & 1) ? bounds.max.x : bounds.min.x,
                                                (i & 2) ? bounds.max.y : bounds.min.y,
                                                (i & 4) ? bounds.max.z : bounds.min.z};
    }
    return corners;
}

// A box in world space that can turn only about Y; `yaw` is in radians.
struct ObstacleShape {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.0f};
    float yaw = 0.0f;
};

// The box an obstacle cuts: grown by the agents' radius so they keep clear of it, and reaching
// down by a step height so a box resting on the floor cuts the floor it rests on.
ObstacleShape shapeOf(const NavMeshObstacle& obstacle, const NavBuildConfig& config) {
    const Transform& transform = obstacle.transform();
    const std::array<Vec3, 8> corners = boxCorners(transform, obstacle.center, obstacle.size);
    ObstacleShape shape;
    const Quat rotation = transform.rotation();
    const Vec3 up = rotation * kUp;
    // `up.y` is the cosine of the tilt, so up to about 2.6 degrees counts as upright and keeps its
    // yaw. Anything steeper, an upside-down object included, takes the bounding box with yaw 0.
    if (up.y > 0.999f) {
        shape.center = transform.transformPoint(obstacle.center);
        // Edges are measured between world-space corners, so the object's scale is included: a
        // size of 2 scaled by 3 gives an edge of 6 and a half extent of 3.
        shape.halfExtents = {glm::length(corners[1] - corners[0]) * 0.5f,
                             glm::length(corners[2] - corners[0]) * 0.5f,
                             glm::length(corners[4] - corners[0]) * 0.5f};
        const Vec3 forward = rotation * kForward;
        shape.yaw = std::atan2(forward.x, forward.z);
    } else {
        Vec3 lo = corners[0];
        Vec3 hi = corners[0];
        for (Vec3 c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        shape.center = (lo + hi) * 0.5f;
        shape.halfExtents = (hi - lo) * 0.5f;
    }
    shape.halfExtents.x += config.agentRadius;
    shape.halfExtents.z += config.agentRadius;
    // Adding half the climb to the half height and lowering the centre by as much keeps the top in
    // place and moves the bottom down by the full climb. With centre 1, half height 1 and climb
    // 0.4, the box spans -0.4 to 2 instead of 0 to 2.
    shape.halfExtents.y += config.agentMaxClimb * 0.5f;
    shape.center.y -= config.agentMaxClimb * 0.5f;
    return shape;
}

// Smallest turn between two yaws, from 0 to pi. For 3.1 and -3.1 the plain difference is 6.2, but
// the result is about 0.08; without the wrap, a box turning slightly past pi would seem to have
// turned almost fully round and be cut again.
float angleBetween(float a, float b) {
    float d = std::fmod(std::fabs(a - b), glm::two_pi<float>());
    return d > glm::pi<float>() ? glm::two_pi<float>() - d : d;
}

}  // namespace

// Sums the straight pieces between corners; a path with no corner or a single one has length 0.
float NavPath::length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        total += glm::distance(corners[i - 1], corners[i]);
    }
    return total;
}

NavigationWorld::NavigationWorld(World& world)
    : world_(world), filter_(std::make_unique<dtQueryFilter>()) {
    filter_->setIncludeFlags(TiledNavMesh::kWalkableFlag);
    filter_->setExcludeFlags(0);
}

NavigationWorld::~NavigationWorld() {
    // Detour accepts null here. The query is freed before the members are destroyed, so it goes
    // before the mesh it points to.
    dtFreeNavMeshQuery(query_);
}

void NavigationWorld::sceneLoaded(SceneId /*scene*/) {
    rebuild();
}

// `built_` is set even when a build yields no mesh, so queries in a world without walkable ground
// do not build again each time.
void NavigationWorld::ensureBuilt() {
    if (!built_) {
        rebuild();
    }
}

bool NavigationWorld::hasMesh() const {
    return query_ != nullptr;
}

std::vector<std::pair<Vec3, Vec3>> NavigationWorld::boundaryEdges() const {
    std::vector<std::pair<Vec3, Vec3>> edges;
    if (!mesh_ || !mesh_->navMesh()) {
        return edges;
    }
    const dtNavMesh& navMesh = *mesh_->navMesh();
    for (int t = 0; t < navMesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = navMesh.getTile(t);
        // The loop runs over tile slots, and a slot without a header holds no tile.
        if (!tile || !tile->header) {
            continue;
        }
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Off-mesh connections are links between two points, not surface, so they have no
            // outline.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
                continue;
            }
            auto vertex = [&](int i) {
                const float* v = &tile->verts[poly.verts[i] * 3];
                return Vec3{v[0], v[1], v[2]};
            };
            for (int i = 0; i < poly.vertCount; ++i) {
                // Edges shared with a polygon of this tile or a neighbouring tile are inside.
                if (poly.neis[i] != 0) {
                    continue;
                }
                // The modulo closes the outline: in a polygon of five vertices the last edge runs
                // from 4 back to 0.
                edges.emplace_back(vertex(i), vertex((i + 1) % poly.vertCount));
            }
        }
    }
    return edges;
}

void NavigationWorld::rebuild() {
    // Has to come first, while the polygons under the agents' paths still exist.
    settleAgents();
    built_ = true;
    const std::vector<NavMeshSettings*> settings = world_.findAll<NavMeshSettings>();
    if (settings.size() > 1) {
        world_.log().warning(
            "navigation: more than one NavMeshSettings is active; the first one is used");
    }
    config_ = configFrom(settings.empty() ? nullptr : settings.front());

    std::vector<NavBox> boxes;
    for (Collider* collider : world_.findAll<Collider>()) {
        if (collider->navArea == NavArea::None || !collider->isActiveAndEnabled()) {
            continue;
        }
        NavBox box;
        // Areas of `None` were skipped above, so whatever is not walkable blocks.
        box.walkable = collider->navArea == NavArea::Walkable;
        // A box collider keeps its rotation through its corners. Other shapes are stood in for by
        // their world bounds, so a sphere counts as the axis-aligned box round it.
        if (const auto* cube = dynamic_cast<const BoxCollider*>(collider)) {
            box.corners = boxCorners(cube->transform(), cube->center, cube->size);
        } else {
            box.corners = boundsCorners(collider->worldBounds());
        }
        boxes.push_back(box);
    }

    // The query refers to the old mesh, so it is freed before that mesh is replaced. Setting it to
    // null keeps a failed build from leaving a dangling pointer.
    dtFreeNavMeshQuery(query_);
    query_ = nullptr;
    mesh_ = std::make_unique<TiledNavMesh>(world_.log());
    if (mesh_->build(config_, boxes)) {
        query_ = dtAllocNavMeshQuery();
        if (!query_ || dtStatusFailed(query_->init(mesh_->navMesh(), kMaxSearchNodes))) {
            world_.log().error("navigation: the mesh query could not be made");
            dtFreeNavMeshQuery(query_);
            query_ = nullptr;
        }
    }
    // Drops a mesh that cannot be queried, so that a test of either pointer is enough elsewhere.
    if (!query_) {
        mesh_.reset();
    }
    // Both counters rise even when the build failed, since references into the old mesh are void
    // either way.
    ++buildRevision_;
    ++meshRevision_;
    for (NavMeshObstacle* obstacle : obstacles_) {
        // The ids belonged to the old mesh. With 0, `carve` adds the box to the new mesh and does
        // not try to remove or compare the old one.
        obstacle->carvedId_ = 0;
        carve(*obstacle);
    }
    if (mesh_) {
        // Obstacles present at build time are in the mesh before anyone plans on it.
        while (!mesh_->upToDate()) {
            mesh_->update(kMaxTileBuildsPerFrame);
        }
    }
}

// `ref` stays 0 when the search finds nothing or fails, so it alone decides the result; `point`
// may be used only after true. Passing `&position.x` relies on Vec3 being three floats in a row.
bool NavigationWorld::findNearest(Vec3 position, Vec3 extents, unsigned int& ref,
                                  Vec3& point) const {
    ref = 0;
    if (!query_) {
        return false;
    }
    query_->findNearestPoly(&position.x, &extents.x, filter_.get(), &ref, &point.x);
    return ref != 0;
}

// Changes only the height; where no surface height is found the point keeps the one it came with.
Vec3 NavigationWorld::onSurface(Vec3 meshPoint) const {
    float height = 0.0f;
    if (mesh_ && mesh_->surfaceHeight(meshPoint, meshPoint.y, config_.agentHeight * 0.5f, height)) {
        meshPoint.y = height;
    }
    return meshPoint;
}

// False also for a reference that is no longer valid. Vertices are stored as x, y, z in a row,
// hence the `+ 1` for the height, and differences under 0.001 count as level.
bool NavigationWorld::polyIsLevel(unsigned int ref) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!mesh_ || dtStatusFailed(mesh_->navMesh()->getTileAndPolyByRef(ref, &tile, &poly))) {
        return false;
    }
    float low = tile->verts[poly->verts[0] * 3 + 1];
    float high = low;
    for (int i = 1; i < poly->vertCount; ++i) {
        const float y = tile->verts[poly->verts[i] * 3 + 1];
        low = std::min(low, y);
        high = std::max(high, y);
    }
    return high - low < 1e-3f;
}

// The extra test rejects a point that is too far along any one axis: with extents of 2, 4, 2 a
// point 2.5 away in X gives nothing. It is made on the flat polygon point, before the height is
// corrected.
std::optional<Vec3> NavigationWorld::nearestPoint(Vec3 position, Vec3 searchExtents) {
    ensureBuilt();
    unsigned int ref = 0;
    Vec3 point{0.0f};
    // Detour picks among polygons whose bounds touch the box, so the point may lie outside it.
    if (!findNearest(position, searchExtents, ref, point) ||
        glm::any(glm::greaterThan(glm::abs(point - position), searchExtents))) {
        return std::nullopt;
    }
    return onSurface(point);
}

// The wide search, with half extents 8, 16, 8, runs only when the default box found no polygon.
bool NavigationWorld::findGoal(Vec3 position, unsigned int& ref, Vec3& point) const {
    return findNearest(position, kDefaultSearchExtents, ref, point) ||
           findNearest(position, kDefaultSearchExtents * kWideSearchFactor, ref, point);
}

// Searches for the goal's polygon first. If the search ends elsewhere although it had room, the
// polygons round its end are tried for a nearer point and a second search leads there. `path`
// always belongs to the returned `count`, and `end` lies on the last polygon in it.
NavigationWorld::PlannedPath NavigationWorld::plan(unsigned int startRef, Vec3 start, Vec3 goal,
                                                   unsigned int* path, int maxPath) const {
    PlannedPath result;
    unsigned int endRef = 0;
    Vec3 end{0.0f};
    if (!query_ || !findGoal(goal, endRef, end)) {
        return result;
    }
    dtStatus status = query_->findPath(startRef, endRef, &start.x, &end.x, filter_.get(), path,
                                       &result.count, maxPath);
    if (dtStatusFailed(status) || result.count == 0) {
        result.count = 0;
        return result;
    }
    // Detour reports these limits as detail bits on a search that otherwise succeeded, so they
    // need a test of their own beside `dtStatusFailed`.
    const auto shortOfGoal = [](dtStatus s) {
        return dtStatusDetail(s, DT_BUFFER_TOO_SMALL) || dtStatusDetail(s, DT_OUT_OF_NODES);
    };
    result.truncated = shortOfGoal(status);
    dtPolyRef last = path[result.count - 1];
    if (last == endRef) {
        result.end = end;
        return result;
    }
    // The point of the last polygon nearest to the goal. After a truncated search this is the end,
    // and `partial` stays false because the goal may still be reachable.
    Vec3 best = end;
    query_->closestPointOnPoly(last, &end.x, &best.x, nullptr);
    if (!result.truncated) {
        result.partial = true;
        // The search gives up at the polygon its estimate liked best, which is not always the
        // one that comes nearest to the goal: look round it for a nearer reachable point.
        float bestDistance = glm::distance(best, end);
        dtPolyRef around[kMaxNearbyPolys];
        int aroundCount = 0;
        // The circle lies round the goal and reaches slightly past the best point so far: a
        // distance of 5 gives a radius of 5.06. Detour spreads from `last` through polygon links,
        // so the candidates are connected to the path already found.
        query_->findPolysAroundCircle(last, &end.x, bestDistance * 1.01f + 0.01f, filter_.get(),
                                      around, nullptr, nullptr, &aroundCount, kMaxNearbyPolys);
        dtPolyRef bestRef = last;
        for (int i = 0; i < aroundCount; ++i) {
            Vec3 candidate = end;
            query_->closestPointOnPoly(around[i], &end.x, &candidate.x, nullptr);
            const float d = glm::distance(candidate, end);
            // Demands a real gain, so that points equally far away do not cause a second search.
            if (d < bestDistance - 1e-3f) {
                bestDistance = d;
                best = candidate;
                bestRef = around[i];
            }
        }
        if (bestRef != last) {
            int count = 0;
            status = query_->findPath(startRef, bestRef, &start.x, &best.x, filter_.get(), path,
                                      &count, maxPath);
            if (dtStatusSucceed(status) && count > 0) {
                result.count = count;
                result.truncated = shortOfGoal(status);
                // The second search can stop early as well; the end is then moved onto the polygon
                // it did reach.
                if (path[count - 1] != bestRef) {
                    const Vec3 wanted = best;
                    query_->closestPointOnPoly(path[count - 1], &wanted.x, &best.x, nullptr);
                }
            } else {
                // `best` already names the candidate, so it is set back to fit the first path,
                // whose count is kept.
                query_->closestPointOnPoly(last, &end.x, &best.x, nullptr);
            }
        }
    }
    result.end = best;
    return result;
}

// The start must have mesh near the default box, while the goal may be looked for in the wider
// one. Without a start, a goal or a path the result is empty with status None.
NavPath NavigationWorld::findPath(Vec3 from, Vec3 to) {
    ensureBuilt();
    NavPath result;
    unsigned int startRef = 0;
    Vec3 start{0.0f};
    if (!findNearest(from, kDefaultSearchExtents, startRef, start)) {
        return result;
    }
    std::vector<dtPolyRef> polys(kMaxQueryPathPolys);
    const PlannedPath planned = plan(startRef, start, to, polys.data(), kMaxQueryPathPolys);
    if (planned.count == 0) {
        return result;
    }
    std::vector<float> verts(kMaxQueryCorners * 3);
    int cornerCount = 0;
    // Turns the chain of polygons into the corners of the shortest line through it, start and end
    // included.
    query_->findStraightPath(&start.x, &planned.end.x, polys.data(), planned.count, verts.data(),
                             nullptr, nullptr, &cornerCount, kMaxQueryCorners);
    for (int i = 0; i < cornerCount; ++i) {
        result.corners.push_back(onSurface({verts[static_cast<std::size_t>(i) * 3],
                                            verts[static_cast<std::size_t>(i) * 3 + 1],
                                            verts[static_cast<std::size_t>(i) * 3 + 2]}));
    }
    // A search that hit a limit also counts as Partial, so that status alone does not prove the
    // goal unreachable.
    result.status =
        planned.partial || planned.truncated ? NavPathStatus::Partial : NavPathStatus::Complete;
    return result;
}

void NavigationWorld::afterUpdate(float deltaSeconds) {
    // Building waits until an agent or obstacle needs the mesh, unless a query or scene load came
    // first.
    if (!built_) {
        if (agents_.empty() && obstacles_.empty()) {
            return;
        }
        rebuild();
    }
    for (NavMeshObstacle* obstacle : obstacles_) {
        carve(*obstacle);
    }
    updateTiles();
    // Agents lie scattered over the heap: asking for an agent's memory a few places ahead, then
    // (once it has come) for its path and its object, lets the reads overlap.
    constexpr std::size_t kAhead = 4;
    // At agent 0 this fetches agent 8, then the path and object of agent 4, whose own memory was
    // asked for four turns earlier.
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        if (i + 2 * kAhead < agents_.size()) {
            const AgentRest& ahead = rests_[i + 2 * kAhead];
            // A resting agent is judged by its `AgentRest` and its object's transform alone, so
            // that is the memory to fetch.
            if (ahead.resting) {
                prefetchRange(ahead.object, &ahead.object->transform() + 1);
            } else {
                prefetchRange(agents_[i + 2 * kAhead], agents_[i + 2 * kAhead] + 1);
            }
        }
        if (i + kAhead < agents_.size() && !rests_[i + kAhead].resting) {
            agents_[i + kAhead]->prefetchPathAndObject();
        }
        if (const AgentRest& rest = rests_[i]; rest.resting && rest.meshRevision == meshRevision_ &&
                                               rest.object->transform().version() == rest.version) {
            continue;
        }
        NavMeshAgent* agent = agents_[i];
        // Stays false if the step does not get to its result, and the agent is then stepped again
        // next frame.
        bool resting = false;
        world_.guarded(*agent, "navigation step",
                       [&] { resting = agent->advance(*this, deltaSeconds); });
        // The version is read after the step, so the agent's own movement is not taken for a
        // change by other code.
        const Transform& transform = agent->transform();
        // Other code moving a parent moves the agent without touching its own transform.
        rests_[i] = {&agent->gameObject(), meshRevision_, transform.version(),
                     resting && transform.parent() == nullptr};
    }
}

void NavigationWorld::endOfFrame() {
    // Obstacles destroyed at the end of the frame free the mesh before the next one, and the
    // agents' paths are mended at once so that no step of the next frame reads a stale one.
    if (updateTiles()) {
        // Resting agents are included, since the tiles under them may have changed too.
        for (NavMeshAgent* agent : agents_) {
            world_.guarded(*agent, "navigation step", [&] { agent->refresh(*this); });
        }
    }
}

bool NavigationWorld::updateTiles() {
    if (!mesh_ || mesh_->upToDate()) {
        return false;
    }
    // The tiles under the agents' paths are about to change.
    settleAgents();
    if (!mesh_->update(kMaxTileBuildsPerFrame)) {
        return false;
    }
    // Also ends the rest of every resting agent, because the revision stored with it no longer
    // matches.
    ++meshRevision_;
    return true;
}

void NavigationWorld::settleAgents() const {
    for (const NavMeshAgent* agent : agents_) {
        agent->settleRemaining();
    }
}

void NavigationWorld::carve(NavMeshObstacle& obstacle) {
    // The id names a box in a mesh that is gone, so it is dropped without a removal.
    if (obstacle.carvedBuild_ != buildRevision_) {
        obstacle.carvedId_ = 0;
    }
    if (!mesh_) {
        return;
    }
    if (!obstacle.carving) {
        if (obstacle.carvedId_ != 0) {
            mesh_->removeObstacle(obstacle.carvedId_);
            obstacle.carvedId_ = 0;
        }
        return;
    }
    const ObstacleShape shape = shapeOf(obstacle, config_);
    if (obstacle.carvedId_ != 0) {
        // Compared with the last cut, not the last frame, so slow drift adds up: at a threshold of
        // 0.1, steps of 0.04 lead to a new cut on the third. A negative threshold counts as 0.
        const float threshold = std::max(obstacle.moveThreshold, 0.0f);
        const Vec3 grown = glm::abs(shape.halfExtents - obstacle.carvedHalfExtents_);
        if (glm::distance(shape.center, obstacle.carvedCenter_) <= threshold &&
            std::max({grown.x, grown.y, grown.z}) <= threshold &&
            angleBetween(shape.yaw, obstacle.carvedYaw_) <= threshold) {
            return;
        }
        // Without this the old place would stay cut along with the new one.
        mesh_->removeObstacle(obstacle.carvedId_);
    }
    // If this returns 0 the obstacle counts as not carved and is tried again next frame.
    obstacle.carvedId_ = mesh_->addObstacle(shape.center, shape.halfExtents, shape.yaw);
    obstacle.carvedBuild_ = buildRevision_;
    obstacle.carvedCenter_ = shape.center;
    obstacle.carvedHalfExtents_ = shape.halfExtents;
    obstacle.carvedYaw_ = shape.yaw;
}

// The stored index lets `removeAgent` and `wake` find the agent without a search. The new `rests_`
// entry is not resting, so the agent gets a first step.
void NavigationWorld::addAgent(NavMeshAgent& agent) {
    agent.agentIndex_ = static_cast<std::uint32_t>(agents_.size());
    agents_.push_back(&agent);
    rests_.push_back({&agent.gameObject()});
}

void NavigationWorld::removeAgent(NavMeshAgent& agent) {
    const std::size_t index = agent.agentIndex_;
    // Ignores an agent that is not registered, whose index may be out of range or belong to
    // another.
    if (index >= agents_.size() || agents_[index] != &agent) {
        return;
    }
    // The last agent fills the gap, so removing B from A, B, C, D leaves A, D, C. Its stored index
    // and its `rests_` entry must move with it, or later lookups would hit the wrong agent.
    agents_[index] = agents_.back();
    agents_[index]->agentIndex_ = static_cast<std::uint32_t>(index);
    agents_.pop_back();
    rests_[index] = rests_.back();
    rests_.pop_back();
}

void NavigationWorld::wake(const NavMeshAgent& agent) {
    const std::size_t index = agent.agentIndex_;
    if (index < agents_.size() && agents_[index] == &agent) {
        rests_[index].resting = false;
    }
}

// Only lists the obstacle; the next `afterUpdate` or `rebuild` cuts it.
void NavigationWorld::addObstacle(NavMeshObstacle& obstacle) {
    obstacles_.push_back(&obstacle);
}

void NavigationWorld::removeObstacle(NavMeshObstacle& obstacle) {
    // An id from an earlier build must not be used, as it could name another box in the present
    // mesh. The freed tiles are rebuilt later by `updateTiles`.
    if (mesh_ && obstacle.carvedId_ != 0 && obstacle.carvedBuild_ == buildRevision_) {
        mesh_->removeObstacle(obstacle.carvedId_);
    }
    obstacle.carvedId_ = 0;
    std::erase(obstacles_, &obstacle);
}

}  // namespace engine
