#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Service.h"
#include "engine/navigation/TiledNavMesh.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavMeshAgent;
class NavMeshObstacle;
class GameObject;
class World;

/// How far a planned path gets towards its goal.
enum class NavPathStatus {
    /// No path: no mesh, or no polygon near the start or the goal.
    None,
    /// The path ends at the goal.
    Complete,
    /// The goal cannot be reached; the path ends at the reachable point nearest to it.
    Partial,
};

/// A path on the navigation mesh as the corners an agent walks through, start and end included.
struct NavPath {
    NavPathStatus status = NavPathStatus::None;
    std::vector<Vec3> corners;
    /// Length along the corners, in world units.
    float length() const;
};

/// The world's navigation service: a tiled navigation mesh built from the colliders marked
/// NavArea::Walkable (their upward faces) and NavArea::Blocking (unwalkable, with the agent's
/// radius kept clear round them), cut at run time by NavMeshObstacle boxes, and the agents that
/// walk it.
///
/// The mesh is built when a scene has loaded, with the first active NavMeshSettings (defaults
/// without one), or on first use when no scene load came first; call `rebuild` after making
/// colliders in code. Each frame, after the per-frame steps, the service applies obstacle
/// changes to the mesh and then moves every enabled NavMeshAgent by its speed times the scaled
/// frame time; obstacles destroyed at the end of a frame are taken out of the mesh there.
///
/// An agent at rest (no path or arrived, on the mesh, its object at the top of the hierarchy)
/// is not stepped again until something could give it work: a destination, a warp, its object
/// moved or turned by other code, or a change of the mesh. Its step would change nothing, so
/// skipping it shows in nothing but the time a crowd of idle characters costs.
///
/// Heights of points and paths are those of the walkable surface, sampled from the voxels the
/// mesh was built from (cells of cellSize by cellHeight), not the flat polygon heights.
class NavigationWorld : public Service {
  public:
    /// Half extents of the box, in world units, searched round a point for the nearest mesh.
    static constexpr Vec3 kDefaultSearchExtents{2.0f, 4.0f, 2.0f};

    explicit NavigationWorld(World& world);
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    /// Builds the mesh anew from the active, enabled colliders now in the world and carves in
    /// the enabled obstacles. Agents are placed on the new mesh and plan their paths again.
    void rebuild();
    /// True when a mesh with at least one walkable polygon exists.
    bool hasMesh() const;
    /// The outer edges of the current mesh's walkable polygons (edges no other polygon shares),
    /// as pairs of end points; none before the mesh is first built. For drawing the mesh.
    std::vector<std::pair<Vec3, Vec3>> boundaryEdges() const;
    /// The settings the current mesh was built with.
    const NavBuildConfig& buildConfig() const { return config_; }

    /// The point of the mesh nearest to `position` within `searchExtents` (half extents of a box
    /// round it), or nothing.
    std::optional<Vec3> nearestPoint(Vec3 position, Vec3 searchExtents = kDefaultSearchExtents);
    /// The shortest path from the mesh point nearest `from` towards the one nearest `to`. An
    /// unreachable goal yields a Partial path to the reachable point nearest to it.
    NavPath findPath(Vec3 from, Vec3 to);

    /// Grows whenever polygons are replaced (a build, or tiles rebuilt round an obstacle), so a
    /// holder of polygon references knows to check them.
    std::uint64_t meshRevision() const { return meshRevision_; }
    /// Grows with every build; references from an older build are meaningless.
    std::uint64_t buildRevision() const { return buildRevision_; }

    /// Whether an agent's step that ends inside the flat polygon it stands on skips the search
    /// of the mesh (on unless switched off). Both ways give the same motion bit for bit; the
    /// switch is there to check that.
    void setFlatPolygonSteps(bool on) { flatPolygonSteps_ = on; }
    /// Agent steps taken without a search of the mesh so far.
    std::uint64_t flatPolygonStepCount() const { return flatPolygonStepCount_; }
    /// Remaining distances bounded from the path's ends alone so far, for
    /// NavMeshAgent::remainingDistanceBelow: at a question, or by an agent's step for the
    /// questions after it (a diagnostic, for tests that compare those answers with the measured
    /// distance).
    std::uint64_t boundedRemainingCount() const { return boundedRemainingCount_; }

    void sceneLoaded(SceneId scene) override;
    void afterUpdate(float deltaSeconds) override;
    void endOfFrame() override;

  private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;

    struct PlannedPath {
        /// Polygons written to the path; 0 when no path was found.
        int count = 0;
        /// The goal cannot be reached: the path ends at the reachable point nearest to it.
        bool partial = false;
        /// The search ran out of room or nodes before the goal: the path ends short of it.
        bool truncated = false;
        Vec3 end{0.0f};
    };

    void ensureBuilt();
    /// Lets every agent measure what it still owes a brain before the mesh changes.
    void settleAgents() const;
    /// Rebuilds a frame's share of the tiles waiting (the agents settled first);
    /// true when the mesh changed.
    bool updateTiles();
    /// `meshPoint` lifted or lowered onto the surface the mesh was built from.
    Vec3 onSurface(Vec3 meshPoint) const;
    /// True when every corner of the polygon is at one height (its own height is then exact).
    bool polyIsLevel(unsigned int ref) const;
    /// Plans from `start` on polygon `startRef` towards `goal` into `path` (room for `maxPath`
    /// polygon references).
    PlannedPath plan(unsigned int startRef, Vec3 start, Vec3 goal, unsigned int* path,
                     int maxPath) const;
    bool findNearest(Vec3 position, Vec3 extents, unsigned int& ref, Vec3& point) const;
    /// Like findNearest, searching a wider box when the default one holds no mesh.
    bool findGoal(Vec3 position, unsigned int& ref, Vec3& point) const;
    void carve(NavMeshObstacle& obstacle);

    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    /// The agent has (or may have) work again: it is stepped next frame.
    void wake(const NavMeshAgent& agent);
    void addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(NavMeshObstacle& obstacle);

    World& world_;
    NavBuildConfig config_;
    std::unique_ptr<TiledNavMesh> mesh_;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    bool built_ = false;
    std::uint64_t meshRevision_ = 0;
    std::uint64_t buildRevision_ = 0;
    bool flatPolygonSteps_ = true;
    std::uint64_t flatPolygonStepCount_ = 0;
    mutable std::uint64_t boundedRemainingCount_ = 0;
    // What tells, without reading the agent, that its next step would change nothing: it rested
    // after its last step, and neither its object's transform nor the mesh has changed since.
    struct AgentRest {
        const GameObject* object = nullptr;
        std::uint64_t meshRevision = 0;
        std::uint32_t version = 0;
        bool resting = false;
    };

    // Enabled agents and obstacles; each unregisters in its disable step, so none dangles.
    // Agents are stepped in this order, rests_ beside them.
    std::vector<NavMeshAgent*> agents_;
    std::vector<AgentRest> rests_;
    std::vector<NavMeshObstacle*> obstacles_;
};

}  // namespace engine
