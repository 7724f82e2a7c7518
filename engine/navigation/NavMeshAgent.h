#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include <DetourPathCorridor.h>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class NavigationWorld;

/// Moves its object over the navigation mesh towards a destination, at `speed` units per second
/// of scaled time (so not at all at time scale 0), turning it to face where it goes (+Z forward)
/// and keeping it on the mesh: its height follows the walkable surface. The object is placed on
/// the mesh point nearest to it the first time it moves or plans, and again whenever other code
/// moves it (a short move slides it over the mesh, a longer one drops it onto the mesh where it
/// was put).
/// Distances and speeds are measured on the ground plane.
///
/// The path is planned once per destination and then kept in a corridor of polygons: moving the
/// destination a little (a chase, every frame) stretches the corridor instead of planning again;
/// a new plan is made only when the destination leaves the corridor's reach or the corridor runs
/// through a part of the mesh that has changed (an obstacle cut or freed). An unreachable
/// destination leads to the reachable point nearest to it (replanned at most twice a second
/// while it moves).
///
/// The agent arrives when its remaining path is no longer than `stoppingDistance`: it stops,
/// hasPath() turns false and remainingDistance() reads 0 until a new destination is set.
///
/// Disabling the agent (or deactivating its object) drops its path, as resetPath does: enabled
/// again, it stands where it is, with no path, until it is given a destination. A revived or
/// respawned character thus never walks on to where it was heading before it was switched off.
/// A destination set while it is disabled is planned and walked once it is enabled. To hold an
/// agent in place and let it carry on later, set `isStopped` instead.
///
/// Scene fields: "speed", "angularSpeed", "stoppingDistance", "isStopped", "updateRotation".
/// Operation: "ResetPath".
class NavMeshAgent : public Component {
  public:
    /// Top speed along the path, in world units per second.
    float speed = 3.5f;
    /// Fastest turn towards the motion direction, in degrees per second.
    float angularSpeed = 120.0f;
    /// The agent stops once its remaining path is this short, in world units.
    float stoppingDistance = 0.0f;
    /// Holds the agent in place without forgetting its path (unlike disabling it).
    bool isStopped = false;
    /// When false the agent moves but leaves its object's rotation alone.
    bool updateRotation = true;

    NavMeshAgent();
    ~NavMeshAgent() override;

    /// Sets the point to walk to and plans (or stretches) the path at once. Returns false when no
    /// mesh point lies near the destination or the agent is not near the mesh; a destination
    /// given before the mesh exists is planned as soon as it does.
    bool setDestination(Vec3 destination);
    /// The destination last set (the object's position before any).
    Vec3 destination() const { return destination_; }
    /// True from a successful plan until the agent arrives or the path is reset.
    bool hasPath() const { return state_ == State::Following; }
    /// True while the last plan could not reach the destination (the path ends short of it).
    bool pathPartial() const { return hasPath() && partial_; }
    /// Distance left along the path (not the straight line), in world units; 0 with no path
    /// and once arrived. A path too long for one plan counts to the end of its planned part.
    float remainingDistance() const;
    /// Exactly `remainingDistance() < bound`, cheaper for a brain that asks every frame whether
    /// it has come close: a path whose straight-line span between its clamped ends already
    /// reaches `bound` answers "no" without walking its corners. For an agent asked since its
    /// last step, that step has found the span (or a one-polygon path's distance) while it
    /// moved the agent, so the answer reads only the agent's first 64 bytes.
    bool remainingDistanceBelow(float bound) const;
    /// Asks for the memory that remainingDistance and the movement fields read (for brains
    /// that ask their agent every frame; see Component::prefetchStepData).
    void prefetch() const;
    /// Drops the path; the agent stays where it is.
    void resetPath();
    /// Moves the object to the mesh point nearest to `position`, replanning any path from
    /// there. Returns false (and moves nothing) when no mesh lies near it.
    bool warp(Vec3 position);
    /// The motion of the last frame, in world units per second.
    Vec3 velocity() const { return velocity_; }
    /// True once the agent stands on the mesh.
    bool isOnNavMesh() const { return placed_; }
    /// Full path searches made so far (a diagnostic: a chase stretches its path instead).
    std::uint32_t planCount() const { return planCount_; }

    void onEnable() override;
    void onDisable() override;

  private:
    friend class NavigationWorld;

    enum class State : std::uint8_t { Idle, Following, Arrived };
    static constexpr int kSteerCorners = 4;
    static constexpr int kMaxPolygonVerts = 6;

    /// One frame of motion (the service calls this for every enabled agent that may have work).
    /// Returns true when the agent is at rest: on the mesh, with no path or arrived, and its
    /// next step would change nothing while its object, the mesh and its destination stay as
    /// they are.
    bool advance(NavigationWorld& nav, float deltaSeconds);
    /// Brings the corridor up to date with the mesh and the object's position; false when the
    /// agent cannot be on the mesh.
    bool sync(NavigationWorld& nav);
    /// Asks for the memory of the path and of the object that the next step reads.
    void prefetchPathAndObject() const;
    /// Marks the remaining distance for measuring afresh at its next read.
    void forgetRemaining();
    /// Measures the remaining distance now if a remainingDistanceBelow call answered without
    /// it, so that the next read gives what that call would have measured, and drops the floor.
    /// Called before the path or the mesh changes without forgetRemaining (the path shortened
    /// in place, tiles rebuilt).
    void settleRemaining() const;
    /// True when the remaining distance is certainly at least `bound`, shown from the path's
    /// ends alone (false when that cannot be shown, whatever the distance).
    bool remainingAtLeast(const NavigationWorld& nav, float bound) const;
    /// A lower bound of the remaining distance of a path of two polygons or more, shown from
    /// its ends alone (see remainingAtLeast); NaN when it cannot be shown.
    double spanLowerBound(const NavigationWorld& nav) const;
    /// Finds remainingFloor_ for the path as it stands.
    void findRemainingFloor(const NavigationWorld& nav);
    /// Gives the corridor room for operations on a path of `pathCount` polygons.
    void roomFor(int pathCount);
    /// sync, then any plan it asked for.
    bool refresh(NavigationWorld& nav);
    bool place(NavigationWorld& nav, Vec3 position);
    bool plan(NavigationWorld& nav);
    void retarget(NavigationWorld& nav);
    /// Moves the corridor's position towards `next` over the mesh, as dtPathCorridor::movePosition
    /// does.
    void moveCorridor(NavigationWorld& nav, Vec3 next);
    /// The step of moveCorridor when `next` lies inside the flat polygon the agent stands on:
    /// the surface move then ends at `next` at the polygon's height and the path keeps its
    /// polygons, so no search of the mesh is needed. False (nothing moved) otherwise.
    bool moveWithinFlatPolygon(NavigationWorld& nav, Vec3 next);
    /// The corners of dtPathCorridor::findCorners, found without the path library when the path
    /// is the flat polygon the agent stands on and its target lies in it. False (nothing
    /// found) otherwise.
    bool cornersWithinFlatPolygon(NavigationWorld& nav);
    /// True when the path starts on a flat polygon (flat_ then describes it) and the corridor's
    /// position is a point.
    bool standsOnFlatPolygon(NavigationWorld& nav);
    /// Whether `point` (finite) lies inside flat_'s outline, by the path library's test.
    bool insideFlatPolygon(const float* point) const;
    /// Fills flat_ for polygon `ref` of the current mesh.
    void describeFlatPolygon(NavigationWorld& nav, unsigned int ref);
    void arrive();
    void writePosition(Vec3 position);
    /// The corridor's position, on the surface the mesh was built from.
    Vec3 surfacePoint(NavigationWorld& nav);
    void face(Vec3 displacement, float deltaSeconds);
    double now() const;

    // What a brain reads every frame (the public fields, the state and what answers its distance
    // question) lies in the first 64 bytes. The rest is grouped by size, widest first, so that
    // no field leaves a gap: the agent fills a 400-byte block (one per walking character).
    mutable bool remainingDirty_ = true;
    // A remainingDistanceBelow call answered while the cache was dirty: the value of that moment
    // is owed to the next read, and the path and mesh stay as they were until it is measured.
    mutable bool remainingDeferred_ = false;
    // At most the remaining distance of the path as it stands (the float comparison `floor >=
    // bound` never claims more than the measured distance would), found by the step that last
    // moved the agent while its data was at hand, so that a brain's question reads nothing past
    // the first 64 bytes; NaN when not known. Any change of the path, the state or the mesh drops
    // it (forgetRemaining, settleRemaining).
    mutable float remainingFloor_ = std::numeric_limits<float>::quiet_NaN();
    State state_ = State::Idle;
    // A brain asked remainingDistanceBelow since the floor was last found: the next step finds it.
    mutable bool floorWanted_ = false;
    bool placed_ = false;
    bool cornersValid_ = false;
    dtPathCorridor corridor_;
    // The mesh revision under which the whole path was last planned (or the agent placed): every
    // corridor operation since has followed the mesh's links, so neighbours in the path link.
    std::uint64_t linkedRevision_ = 0;
    // The target clamped onto the path's last polygon, as the straight path clamps it, for the
    // target, polygon and mesh revision it was found for.
    struct ClampedEnd {
        std::uint64_t meshRevision = 0;
        unsigned int ref = 0;
        float target[3] = {};
        float point[3] = {};
    };
    mutable ClampedEnd clampedEnd_;
    // The polygon at the start of the path when it and its detail triangles all lie at one
    // height (vertCount 0 when not), with its outline on the ground plane.
    struct FlatPolygon {
        std::uint64_t meshRevision = 0;
        unsigned int ref = 0;
        float height = 0.0f;
        int vertCount = 0;
        float outline[kMaxPolygonVerts * 2] = {};
    };
    FlatPolygon flat_;
    double lastPlanSeconds_ = -1.0e9;
    std::uint64_t meshRevision_ = 0;
    std::uint64_t buildRevision_ = 0;
    Vec3 destination_{0.0f};
    Vec3 velocity_{0.0f};
    Vec3 lastPosition_{0.0f};
    // The heading last turned to completely, to skip turning while it holds.
    Vec3 facedDirection_{0.0f};
    Quat facedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // The next corners of the path, kept between frames: the agent walks towards the first
    // until it gets there, the path changes near it, or the periodic refresh comes round.
    float corners_[kSteerCorners * 3] = {};
    float cornerRefreshSeconds_ = 0.0f;
    float optimizeTimerSeconds_ = 0.0f;
    // The place in the service's agent list (agents are counted in 32 bits, as slots are).
    std::uint32_t agentIndex_ = 0;
    std::uint32_t planCount_ = 0;
    mutable float remainingCache_ = 0.0f;
    // Polygons the corridor has room for.
    int corridorRoom_ = 0;
    // Whether the polygon under the agent is level (its height then needs no voxel sample).
    unsigned int levelPolyRef_ = 0;
    unsigned char cornerFlags_[kSteerCorners] = {};
    std::uint8_t cornerCount_ = 0;
    bool levelPoly_ = false;
    bool destinationSet_ = false;
    bool planPending_ = false;
    bool partial_ = false;
    // The plan stopped short for lack of room or search nodes, not for an unreachable goal.
    bool truncated_ = false;
    bool stretched_ = false;
};

}  // namespace engine
