/*
 * Checks how navigation agents plan, walk, stop and come back to work. Tests lay out boxes,
 * rebuild the mesh from them, give agents destinations and step the world, by default at 60 frames
 * a second; a path is gone once its agent arrives, which ends the walking loops. The last two
 * tests run pairs of worlds built alike and compare them bit for bit: one pair with and without
 * the flat-polygon shortcut, the other asking for a bound on the remaining distance against
 * measuring it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/navigation/NavLevel.h"

namespace {

using engine::NavArea;
using engine::Vec3;

// Height is left out, since the mesh under an agent may lie a little above or below the y that a
// test names for the goal.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Floor 20 x 20 with a wall across the middle: x in [-6, 6], z in [-0.25, 0.25].
class NavWallLevel : public test::NavLevel {
  protected:
    // The mesh is made from the boxes that stand when rebuild() runs, so the floor and the wall
    // come first and the tests find a finished mesh.
    void SetUp() override {
        floor();
        wall({0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 0.5f});
        nav().rebuild();
    }
    // The limits are strict: a point exactly on a face of the wall does not count as inside it.
    static bool insideWall(Vec3 p) { return std::fabs(p.x) < 6.0f && std::fabs(p.z) < 0.25f; }
};

using NavMeshAgent = test::NavLevel;

TEST_F(NavWallLevel, AgentRoutesRoundTheWallWithoutCrossingIt) {
    auto& a = agent({0.0f, 0.0f, -5.0f});
    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 5.0f}));
    // The straight line is 10 long but blocked. Round an end of the wall at x = 6 each half is at
    // least hypot(6, 4.75), about 7.65, and passing the end adds 0.5, so a path that keeps clear
    // is at least 15.8 long.
    const float planned = a.remainingDistance();
    EXPECT_GT(planned, 10.0f + 5.0f);

    Vec3 previous = at(a);
    float travelled = 0.0f;
    bool crossed = false;
    ASSERT_TRUE(walk(a, 20.0, [&](Vec3 p) {
        crossed = crossed || insideWall(p);
        // A step that jumps from one side to the other must do so past an end of the wall.
        if ((previous.z < -0.25f) != (p.z < -0.25f) || (previous.z > 0.25f) != (p.z > 0.25f)) {
            // `t` is where the line of the step meets z = 0: going from z = -0.3 to z = 0.3 it is
            // 0.5, and the x at that point must lie past an end of the wall. The condition above
            // found the two z values on different sides of a face, so they differ and the division
            // is not by zero.
            const float t = (0.0f - previous.z) / (p.z - previous.z);
            crossed = crossed || std::fabs(previous.x + (p.x - previous.x) * t) < 6.0f;
        }
        travelled += flatDistance(previous, p);
        previous = p;
    }));
    EXPECT_FALSE(crossed);
    EXPECT_LT(flatDistance(at(a), {0.0f, 0.0f, 5.0f}), 0.05f);
    EXPECT_NEAR(travelled, planned, 0.1f) << "it walks the path it planned";
}

TEST_F(NavWallLevel, RemainingDistanceIsMeasuredAlongThePath) {
    auto& a = agent({0.0f, 0.0f, -5.0f});
    EXPECT_EQ(a.remainingDistance(), 0.0f) << "no destination yet";
    EXPECT_FALSE(a.hasPath());

    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 5.0f}));
    // Planned by the navigation world from the same two points, as a measure that does not come
    // from the agent.
    const engine::NavPath path = nav().findPath(at(a), {0.0f, 0.0f, 5.0f});
    EXPECT_NEAR(a.remainingDistance(), path.length(), 0.05f);
    EXPECT_GT(a.remainingDistance(), flatDistance(at(a), {0.0f, 0.0f, 5.0f}) + 5.0f);

    // At the default speed of 3.5 this is about 0.058 units a frame. The distance must shrink by
    // that much each frame, round the corners too, which a straight-line distance would not do.
    const float step = a.speed / 60.0f;
    float last = a.remainingDistance();
    int frames = 0;
    while (a.hasPath() && frames < 600) {
        tw.frame();
        ++frames;
        // The frame of arrival is left out: the path is gone by then and the last step may be
        // shorter than a full one.
        if (a.hasPath()) {
            EXPECT_NEAR(last - a.remainingDistance(), step, 0.01f) << "frame " << frames;
            last = a.remainingDistance();
        }
    }
    EXPECT_FALSE(a.hasPath());
    EXPECT_EQ(a.remainingDistance(), 0.0f) << "arrived";
    EXPECT_NEAR(frames, path.length() / step, 2.0f);
}

TEST_F(NavMeshAgent, UnreachableDestinationLeadsToTheNearestReachablePoint) {
    floor();
    // The island spans x from 14 to 20 and the floor ends at x = 10, so a gap of 4 units separates
    // the two pieces of mesh.
    box("island", {17.0f, -0.5f, 0.0f}, {6.0f, 1.0f, 6.0f}, NavArea::Walkable);
    nav().rebuild();
    auto& a = agent({0.0f, 0.0f, 0.0f});
    // A destination that cannot be reached is still accepted; pathPartial() is what tells such a
    // path from a complete one.
    ASSERT_TRUE(a.setDestination({17.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(a.pathPartial());
    EXPECT_NEAR(a.remainingDistance(), 9.7f, 0.3f);
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_NEAR(at(a).x, 9.7f, 0.3f);
    EXPECT_NEAR(at(a).z, 0.0f, 0.3f);
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    const Vec3 stopped = at(a);
    tw.frames(30);
    EXPECT_EQ(at(a), stopped) << "it stays at the edge";
}

TEST_F(NavMeshAgent, MovesSpeedTimesScaledFrameTime) {
    struct Case {
        float timeScale;
        float frameSeconds;
        int frames;
        float speed;
    };
    // The distance is speed times time scale times real seconds. The second case gives 3.5 * 0.5 *
    // 0.5 s = 0.875 units and the fourth 2.0 * 1 * 0.5 s = 1.0, so halving the frame rate along
    // with the frame count keeps the time the same.
    const Case cases[] = {
        {1.0f, 1.0f / 60.0f, 30, 3.5f}, {0.5f, 1.0f / 60.0f, 30, 3.5f},
        {2.0f, 1.0f / 60.0f, 30, 3.5f}, {1.0f, 1.0f / 30.0f, 15, 2.0f},
        {0.0f, 1.0f / 60.0f, 30, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << ", speed " << c.speed);
        test::NavScene level;
        // The way is 30 units long and the fastest case covers 3.5 of them, so no agent arrives
        // and hasPath() must still hold at the end.
        level.floor(40.0f, 10.0f);
        auto& a = level.agent({-15.0f, 0.0f, 0.0f}, c.speed);
        const engine::GameObject& walker = a.gameObject();
        level.nav().rebuild();
        ASSERT_TRUE(a.setDestination({15.0f, 0.0f, 0.0f}));
        const Vec3 start = walker.transform().position();
        level.tw.world.setTimeScale(c.timeScale);
        level.tw.frames(c.frames, c.frameSeconds);
        const float expected =
            c.speed * c.timeScale * c.frameSeconds * static_cast<float>(c.frames);
        EXPECT_NEAR(walker.transform().position().x - start.x, expected, 1e-3f);
        // Velocity is measured in scaled time, so it equals the speed at scale 0.5 and 2 alike,
        // and drops to 0 only where the clock stands still.
        EXPECT_NEAR(a.velocity().x, c.timeScale > 0.0f ? c.speed : 0.0f, 1e-2f)
            << "units per second of scaled time";
        EXPECT_TRUE(a.hasPath());
    }
}

TEST_F(NavMeshAgent, StoppedAgentStaysPutAndResumesItsPath) {
    floor();
    auto& a = agent({-5.0f, 0.0f, 0.0f});
    nav().rebuild();
    ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 0.0f}));
    const Vec3 start = at(a);
    // Stopping only pauses the agent: the path stays, so clearing the flag is enough to carry on
    // without a new destination.
    a.isStopped = true;
    tw.frames(60);
    EXPECT_EQ(at(a), start);
    EXPECT_EQ(a.velocity(), Vec3(0.0f));
    EXPECT_TRUE(a.hasPath());
    a.isStopped = false;
    tw.frames(60);
    // Sixty frames are one second, so the agent must cover its full speed from the first frame on,
    // with no time lost in getting going.
    EXPECT_NEAR(at(a).x - start.x, a.speed, 1e-3f);
}

// Switched off, an agent forgets where it was going: brought back (a revived enemy, a character
// put back in play) it stands where it is until it is given a destination.
TEST_F(NavMeshAgent, SwitchedOffAgentDropsItsPathAndStandsUntilGivenADestination) {
    struct Case {
        const char* name;
        // Plain function pointers are enough, as the lambdas capture nothing and get the agent
        // passed in.
        void (*off)(engine::NavMeshAgent&);
        void (*on)(engine::NavMeshAgent&);
    };
    const Case cases[] = {
        {"agent disabled", [](engine::NavMeshAgent& a) { a.setEnabled(false); },
         [](engine::NavMeshAgent& a) { a.setEnabled(true); }},
        {"object deactivated", [](engine::NavMeshAgent& a) { a.gameObject().setActive(false); },
         [](engine::NavMeshAgent& a) { a.gameObject().setActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NavScene level;
        level.floor();
        auto& a = level.agent({-5.0f, 0.0f, 0.0f});
        const engine::GameObject& walker = a.gameObject();
        level.nav().rebuild();
        ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 0.0f}));
        // Half a second takes the agent 1.75 units along a way of 10, so it is switched off in
        // mid-path, where a path that was kept would show as movement later.
        level.tw.frames(30);
        c.off(a);
        const Vec3 stoppedAt = walker.transform().position();
        // Asked before another frame runs: switching off must drop the path at once and not at the
        // next step.
        EXPECT_FALSE(a.hasPath());
        EXPECT_EQ(a.remainingDistance(), 0.0f);
        level.tw.frames(30);
        c.on(a);
        level.tw.frames(60);
        EXPECT_EQ(walker.transform().position(), stoppedAt);
        EXPECT_EQ(a.velocity(), Vec3(0.0f));
        EXPECT_FALSE(a.hasPath());

        // The same destination as before is planned afresh, and a second later the agent is its
        // full speed farther along from where it stood.
        ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 0.0f}));
        level.tw.frames(60);
        EXPECT_NEAR(walker.transform().position().x - stoppedAt.x, a.speed, 1e-3f);
    }
}

TEST_F(NavMeshAgent, TurnsToFaceItsMotionAtItsAngularSpeed) {
    floor();
    nav().rebuild();
    auto& a = agent({-5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 0.0f}));
    const auto degreesFrom = [&a](Vec3 axis) {
        const Vec3 forward = a.transform().forward();
        // Rounding can push the dot product of two unit vectors a hair past 1, where acos gives
        // NaN; the clamp keeps it in range.
        return glm::degrees(std::acos(std::clamp(glm::dot(forward, axis), -1.0f, 1.0f)));
    };
    // The agent starts facing +Z and heads for +X, a quarter turn. At 120 degrees a second that is
    // 2 degrees in the first frame and 45 frames in all, so the 60 frames run here leave some to
    // spare.
    tw.frame();
    EXPECT_NEAR(degreesFrom({0.0f, 0.0f, 1.0f}), a.angularSpeed / 60.0f, 0.05f)
        << "one frame turns angularSpeed / 60 degrees away from +Z";
    tw.frames(59);
    EXPECT_LT(degreesFrom({1.0f, 0.0f, 0.0f}), 0.5f) << "a quarter turn takes 0.75 s";

    // One second of walking has taken the agent from x = -5 to x = -1.5. Sent back, it covers 1.75
    // of those 3.5 units in 30 frames, so it is still moving when its velocity is read, backwards
    // as it were, facing +X.
    a.updateRotation = false;
    a.setDestination({-5.0f, 0.0f, 0.0f});
    tw.frames(30);
    EXPECT_LT(degreesFrom({1.0f, 0.0f, 0.0f}), 0.5f) << "left alone without updateRotation";
    EXPECT_LT(a.velocity().x, 0.0f);
}

TEST_F(NavMeshAgent, StopsAtItsStoppingDistanceAlongThePath) {
    for (float stopping : {0.0f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "stopping distance " << stopping);
        test::NavScene level;
        level.floor();
        auto& a = level.agent({-5.0f, 0.0f, 0.0f});
        const engine::GameObject& walker = a.gameObject();
        a.stoppingDistance = stopping;
        level.nav().rebuild();
        ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 0.0f}));
        // Ten units at 3.5 a second take under 3 seconds, so 5 seconds are enough to arrive. The
        // agent must end at x = 5 without a stopping distance and at x = 3.5 with one of 1.5.
        level.tw.frames(300);
        EXPECT_FALSE(a.hasPath());
        EXPECT_NEAR(walker.transform().position().x, 5.0f - stopping, 1e-3f);
    }
}

TEST_F(NavMeshAgent, KeepsToTheGroundUpARamp) {
    // A slab 0.2 thick tilted 10 degrees: its top rises from y = 0 at x = 0.
    floor();
    box("ramp", {4.0f, 0.6f, 0.0f}, {8.0f, 0.2f, 4.0f}, NavArea::Walkable,
        engine::fromEulerDegrees({0.0f, 0.0f, 10.0f}));
    nav().rebuild();
    const float slope = std::tan(glm::radians(10.0f));
    const auto rampTop = [slope](float x) {
        // Height of the slab's upper face: its centre is at (4, 0.6), half its thickness measured
        // straight up is 0.1 / cos(10°), and from there it rises with the slope. At x = 6 this
        // gives 0.6 + 0.102 + 0.353, about 1.05, and at x = 0 almost 0.
        return 0.6f + 0.1f / std::cos(glm::radians(10.0f)) + (x - 4.0f) * slope;
    };
    auto& a = agent({-5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a.setDestination({6.0f, rampTop(6.0f), 0.0f}));
    int onRamp = 0;
    EXPECT_TRUE(walk(a, 10.0, [&](Vec3 p) {
        // Heights between x = -1 and x = 1 are not checked, as the floor passes into the ramp
        // there.
        if (p.x > 1.0f) {
            ++onRamp;
            EXPECT_NEAR(p.y, rampTop(p.x), 0.15f) << "at x = " << p.x;
        } else if (p.x < -1.0f) {
            EXPECT_NEAR(p.y, 0.0f, 0.15f) << "at x = " << p.x;
        }
    }));
    // Guards against a walk that never tested the ramp. From x = 1 to x = 6 at 3.5 units a second
    // takes about 85 frames, well over 30.
    EXPECT_GT(onRamp, 30);
    EXPECT_NEAR(at(a).x, 6.0f, 0.05f);
}

TEST_F(NavWallLevel, ChasingAMovingTargetStretchesThePathInsteadOfReplanning) {
    // The target walks round the east end of the wall while the agent keeps after it.
    auto& a = agent({-3.0f, 0.0f, -4.0f});
    // One point for each frame. Steps of 0.03 make 1.8 units a second, slower than the agent's
    // 3.5, so the agent can keep up. The route passes the wall at x = 8, beyond its end at x = 6,
    // and comes back to x = 0 on the far side.
    std::vector<Vec3> route;
    for (float x = -4.0f; x < 8.0f; x += 0.03f) {
        route.push_back({x, 0.0f, -2.0f});
    }
    for (float z = -2.0f; z < 3.0f; z += 0.03f) {
        route.push_back({8.0f, 0.0f, z});
    }
    for (float x = 8.0f; x > 0.0f; x -= 0.03f) {
        route.push_back({x, 0.0f, 3.0f});
    }
    bool crossed = false;
    for (Vec3 target : route) {
        a.setDestination(target);
        tw.frame();
        crossed = crossed || insideWall(at(a));
    }
    // The target rests at the last point of the route; one more second lets the agent close what
    // gap is left.
    tw.frames(60);
    EXPECT_FALSE(crossed);
    EXPECT_LT(flatDistance(at(a), route.back()), 0.05f) << "it caught up";
    // The one plan is that of the first destination. The hundreds that followed, each near the one
    // before, were met by stretching the path the agent already had.
    EXPECT_EQ(a.planCount(), 1u);
}

TEST_F(NavWallLevel, DestinationJumpingAcrossTheWallIsPlannedAgain) {
    auto& a = agent({0.0f, 0.0f, -5.0f});
    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, -2.0f}));
    tw.frames(10);
    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 5.0f}));
    // Read before another frame runs, so the new plan must be made within setDestination() itself.
    EXPECT_EQ(a.planCount(), 2u);
    // Ten frames moved the agent by only 0.58 units, to about z = -4.4, so the way round the end
    // of the wall is still more than 15 long.
    EXPECT_GT(a.remainingDistance(), 15.0f);
    bool crossed = false;
    EXPECT_TRUE(walk(a, 20.0, [&](Vec3 p) { crossed = crossed || insideWall(p); }));
    EXPECT_FALSE(crossed);
    EXPECT_LT(flatDistance(at(a), {0.0f, 0.0f, 5.0f}), 0.05f);
}

TEST_F(NavMeshAgent, DestinationSetBeforeThereIsAMeshIsPlannedOnceThereIsOne) {
    auto& a = agent({-5.0f, 0.0f, 0.0f});
    // The result says that no path could be planned, yet the destination is remembered: the agent
    // sets off below without being given it again.
    EXPECT_FALSE(a.setDestination({5.0f, 0.0f, 0.0f}));
    tw.frame();
    EXPECT_FALSE(a.hasPath());
    floor();
    nav().rebuild();
    // A single frame after the rebuild must be enough for the agent to notice the mesh and plan.
    tw.frame();
    EXPECT_TRUE(a.hasPath());
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_LT(flatDistance(at(a), {5.0f, 0.0f, 0.0f}), 0.05f);
}

TEST_F(NavMeshAgent, ObjectMovedByOtherCodeIsPlacedBackOnTheMeshAndCarriesOn) {
    floor();
    nav().rebuild();
    auto& a = agent({-5.0f, 0.0f, -5.0f});
    ASSERT_TRUE(a.setDestination({5.0f, 0.0f, 5.0f}));
    tw.frames(10);
    // Three units above the floor and far off the diagonal it was walking, so neither its place on
    // the mesh nor its path fits any more.
    a.transform().setPosition({5.0f, 3.0f, -5.0f});
    tw.frame();
    EXPECT_NEAR(at(a).y, 0.0f, 0.15f) << "back on the mesh";
    // From (5, -5) to (5, 5) is 10 units, less one step. The old diagonal would still have had
    // about 13.6 to go, so the value shows which plan is in use.
    EXPECT_NEAR(a.remainingDistance(), 10.0f, 0.2f) << "planned from where it was put";
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_LT(flatDistance(at(a), {5.0f, 0.0f, 5.0f}), 0.05f);
}

// An agent at rest, as an agent with nothing to do (no path, or arrived) is stepped, and what
// happens to it next.
struct RestingAgent {
    // The references stay valid only while the level of the running case lives. `rest` is a copy,
    // so it still tells where the agent rested after it has moved.
    test::NavScene& level;
    engine::NavMeshAgent& agent;
    engine::GameObject& floor;
    Vec3 rest;

    Vec3 at() const { return test::NavScene::at(agent); }
    /// Put back on the floor where it was moved to, `dx` along X from where it rested.
    void isBackOnTheMesh(float dx) const {
        EXPECT_NEAR(at().y, 0.0f, 1e-3f) << "back on the mesh";
        EXPECT_NEAR(at().x, rest.x + dx, 1e-3f);
    }
    void walksTo(Vec3 goal) const {
        // A failed ASSERT returns from this function only; the test goes on to the next case.
        ASSERT_TRUE(agent.setDestination(goal));
        EXPECT_TRUE(level.walk(agent, 10.0));
        EXPECT_LT(flatDistance(at(), goal), 0.05f);
    }
};

// An agent with nothing to do is left out of the navigation step until something could give it
// work; each way of giving it work must reach it as when every agent was stepped every frame.
TEST_F(NavMeshAgent, AgentAtRestTakesUpWhateverGivesItWorkAgain) {
    struct Case {
        const char* name;
        // `poke` disturbs an agent that has come to rest and `check` looks at what it did about
        // it. What they need comes in through the RestingAgent, since function pointers cannot
        // carry captures.
        void (*poke)(const RestingAgent&);
        void (*check)(const RestingAgent&);
    };
    const Case cases[] = {
        {"given a destination", [](const RestingAgent&) {},
         [](const RestingAgent& r) {
             r.walksTo({4.0f, 0.0f, 4.0f});
         }},
        {"lifted a little by other code",
         [](const RestingAgent& r) {
             // The shift along X must be kept while the lift of 0.5 is undone, so the agent is
             // placed on the mesh below it and not returned to where it rested.
             r.agent.transform().setPosition(r.rest + Vec3{0.3f, 0.5f, 0.0f});
             r.level.tw.frame();
         },
         [](const RestingAgent& r) { r.isBackOnTheMesh(0.3f); }},
        {"turned by other code, then given a destination",
         [](const RestingAgent& r) {
             // A turn changes the transform without changing the position, so the agent must stay
             // put and still be ready for a destination.
             r.agent.transform().setRotation(engine::fromEulerDegrees({0.0f, 90.0f, 0.0f}));
             r.level.tw.frames(3);
         },
         [](const RestingAgent& r) {
             EXPECT_EQ(r.at(), r.rest);
             r.walksTo({-4.0f, 0.0f, -4.0f});
         }},
        {"put down far away by other code",
         [](const RestingAgent& r) {
             r.agent.transform().setPosition({4.0f, 2.0f, 4.0f});
             r.level.tw.frame();
         },
         [](const RestingAgent& r) {
             EXPECT_LT(glm::distance(r.at(), Vec3(4.0f, 0.0f, 4.0f)), 1e-3f);
             r.walksTo({-4.0f, 0.0f, 4.0f});
         }},
        {"moved with its parent",
         [](const RestingAgent& r) {
             engine::GameObject& holder = r.level.tw.object("holder");
             r.agent.transform().setParent(&holder.transform());
             // Lets the agent come to rest again under its new parent, so that the parent's move
             // below is what wakes it.
             r.level.tw.frames(10);
             // Only the parent's transform is written here. The agent's world position changes all
             // the same, and that has to be noticed.
             holder.transform().setPosition({0.2f, 0.5f, 0.0f});
             r.level.tw.frame();
         },
         [](const RestingAgent& r) { r.isBackOnTheMesh(0.2f); }},
        {"disabled and enabled",
         [](const RestingAgent& r) {
             r.agent.setEnabled(false);
             r.level.tw.frames(5);
             r.agent.setEnabled(true);
             r.level.tw.frames(5);
         },
         [](const RestingAgent& r) {
             EXPECT_EQ(r.at(), r.rest);
             r.walksTo({4.0f, 0.0f, -4.0f});
         }},
        {"deactivated with its object and back",
         [](const RestingAgent& r) {
             r.agent.gameObject().setActive(false);
             r.level.tw.frames(5);
             r.agent.gameObject().setActive(true);
             r.level.tw.frames(5);
         },
         [](const RestingAgent& r) {
             EXPECT_EQ(r.at(), r.rest);
             r.walksTo({4.0f, 0.0f, -4.0f});
         }},
        {"given a destination while disabled",
         [](const RestingAgent& r) {
             r.agent.setEnabled(false);
             r.agent.setDestination({-4.0f, 0.0f, -4.0f});
             r.level.tw.frames(5);
             r.agent.setEnabled(true);
         },
         [](const RestingAgent& r) {
             // No frame has run since the agent was enabled, and walk() steps only while there is
             // a path. The path must therefore be there already, or walk() would return at once
             // and the distance below would fail.
             EXPECT_TRUE(r.level.walk(r.agent, 10.0));
             EXPECT_LT(flatDistance(r.at(), {-4.0f, 0.0f, -4.0f}), 0.05f);
         }},
        {"warped",
         [](const RestingAgent& r) {
             ASSERT_TRUE(r.agent.warp({3.0f, 0.0f, -3.0f}));
         },
         [](const RestingAgent& r) {
             // No frame has run since the warp, so the agent must have been moved by the call
             // itself.
             EXPECT_LT(glm::distance(r.at(), Vec3(3.0f, 0.0f, -3.0f)), 1e-3f);
             r.walksTo({-4.0f, 0.0f, -4.0f});
         }},
        {"the floor rebuilt higher under it",
         [](const RestingAgent& r) {
             // The floor box is 1 unit thick, so moving its centre from -0.5 to -0.1 lifts its top
             // from 0 to 0.4.
             r.floor.transform().setPosition({0.0f, -0.1f, 0.0f});
             r.level.nav().rebuild();
             r.level.tw.frame();
         },
         [](const RestingAgent& r) {
             EXPECT_NEAR(r.at().y, 0.4f, 0.05f) << "on the new floor";
             r.walksTo({4.0f, 0.4f, 4.0f});
         }},
        {"an obstacle cut where it stands",
         [](const RestingAgent& r) {
             // The box is 1 unit wide and centred on the agent, so its faces are 0.5 away; an
             // agent found farther off than that has been moved out of the cut.
             r.level.obstacle(r.rest, {1.0f, 1.0f, 1.0f});
             r.level.tw.frames(30);
         },
         [](const RestingAgent& r) {
             EXPECT_GT(flatDistance(r.at(), r.rest), 0.5f) << "put off the cut";
             EXPECT_TRUE(r.level.onMesh(r.at()));
         }},
    };
    // Both kinds of rest go through the whole list: an agent that never had a path, and one that
    // walked a path to its end.
    for (const bool arrive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (arrive ? "arrived, " : "idle, ") << c.name);
            test::NavScene level;
            engine::GameObject& floor = level.floor();
            auto& a = level.agent({-2.0f, 0.0f, 0.0f});
            level.nav().rebuild();
            if (arrive) {
                ASSERT_TRUE(a.setDestination({-1.0f, 0.0f, 0.5f}));
                ASSERT_TRUE(level.walk(a, 5.0));
                // On the frame of arrival the velocity still describes the step just taken. It
                // reads 0 one frame later, so an arrived agent needs that further step before it
                // can be left alone.
                EXPECT_NE(a.velocity(), Vec3(0.0f)) << "the frame it arrives";
                level.tw.frame();
                EXPECT_EQ(a.velocity(), Vec3(0.0f)) << "the frame after";
            }
            // Half a second with nothing to do, so that the agent is at rest when its place is
            // recorded and `poke` runs.
            level.tw.frames(30);
            const RestingAgent resting{level, a, floor, test::NavScene::at(a)};
            c.poke(resting);
            c.check(resting);
        }
    }
}

// A corridor 100 units long, with posts standing in turn near one side and the other: the mesh
// round them is cut into many polygons, so a path from end to end runs through well over a
// hundred of them.
void layOutSlalom(test::NavScene& level, int posts) {
    // Posts stand 2 units apart with some room at both ends: 48 posts make a floor 100 long, 160
    // posts one of 324.
    const float length = 2.0f * static_cast<float>(posts) + 4.0f;
    level.floor(length, 8.0f);
    for (int i = 0; i < posts; ++i) {
        // A post is 5 deep and centred on z = 1.5 or z = -1.5, so it covers -1 to 4 or -4 to 1. It
        // closes one side of the 8-deep floor and leaves a gap of 3 on the other, which makes the
        // way wind from side to side.
        const float side = i % 2 == 0 ? 1.5f : -1.5f;
        level.wall({-0.5f * length + 3.0f + 2.0f * static_cast<float>(i), 0.0f, side},
                   {0.4f, 2.0f, 5.0f});
    }
    level.nav().rebuild();
}

class NavSlalomLevel : public test::NavLevel {
  protected:
    void SetUp() override { layOutSlalom(*this, 48); }
};

// A path through more polygons than a corridor holds once stopped the program in the path
// library's check of the corridor's room; it is planned a corridor at a time instead.
TEST_F(NavMeshAgent, PathThroughMorePolygonsThanACorridorHoldsIsWalkedToItsEnd) {
    layOutSlalom(*this, 160);
    auto& a = agent({-160.0f, 0.0f, 0.0f}, 20.0f);
    const Vec3 goal{160.0f, 0.0f, 0.0f};
    ASSERT_TRUE(a.setDestination(goal));
    // findPath() gives the length of the whole way, while the agent holds only the part that fits
    // its corridor, so its own distance must come out clearly shorter.
    EXPECT_LT(a.remainingDistance(), nav().findPath(at(a), goal).length() - 10.0f)
        << "the first plan ends short of the far end";
    EXPECT_TRUE(walk(a, 120.0));
    EXPECT_LT(flatDistance(at(a), goal), 0.05f);
    // The first plan cannot reach the goal, so arriving takes at least one more, made on the way
    // without a new destination.
    EXPECT_GE(a.planCount(), 2u);
}

TEST_F(NavSlalomLevel, PathThroughManyPolygonsIsWalkedToItsEnd) {
    struct Case {
        const char* name;
        // The destination runs ahead to the far end, faster than the agent, before it stands.
        bool chase;
    };
    for (const Case c : {Case{"planned at once", false}, Case{"stretched by a chase", true}}) {
        SCOPED_TRACE(c.name);
        // Each case adds its own agent to the level that SetUp built, so the second starts from
        // the same place as the first.
        auto& a = agent({-49.0f, 0.0f, 0.0f}, 2.0f);
        const Vec3 goal{49.0f, 0.0f, 0.0f};
        if (c.chase) {
            // Through the gaps beside the posts, on the mesh, three times as fast as the agent.
            std::vector<Vec3> gaps{{-48.0f, 0.0f, 0.0f}};
            for (int i = 0; i < 48; ++i) {
                // Even posts close the side of positive z, so the way past them is at z = -2.6,
                // and odd posts leave theirs at 2.6. The x values are those of the posts, from -47
                // to 47.
                gaps.push_back(
                    {-47.0f + 2.0f * static_cast<float>(i), 0.0f, i % 2 == 0 ? -2.6f : 2.6f});
            }
            gaps.push_back(goal);
            for (std::size_t i = 1; i < gaps.size(); ++i) {
                const float length = glm::distance(gaps[i - 1], gaps[i]);
                for (float d = 0.0f; d < length; d += 0.1f) {
                    const Vec3 p = gaps[i - 1] + (gaps[i] - gaps[i - 1]) * (d / length);
                    // Moves the point onto the mesh, so that the destination is one the agent can
                    // reach; where the mesh has no point near, the raw one is used.
                    a.setDestination(nav().nearestPoint(p).value_or(p));
                    tw.frame();
                }
            }
        }
        ASSERT_TRUE(a.setDestination(goal));
        // Planned from where the agent stands now. After the chase this compares a path that was
        // stretched many times with a fresh one, and the two must be equally long.
        const engine::NavPath path = nav().findPath(at(a), goal);
        ASSERT_EQ(path.status, engine::NavPathStatus::Complete);
        EXPECT_NEAR(a.remainingDistance(), path.length(), 0.05f);
        EXPECT_TRUE(walk(a, 120.0));
        EXPECT_LT(flatDistance(at(a), goal), 0.05f);
    }
}

TEST_F(NavMeshAgent, DestroyingOneAgentLeavesTheOthersWalking) {
    floor();
    nav().rebuild();
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < 3; ++i) {
        agents.push_back(&agent({-5.0f, 0.0f, static_cast<float>(i * 2)}));
        ASSERT_TRUE(agents.back()->setDestination({5.0f, 0.0f, static_cast<float>(i * 2)}));
    }
    // agents[0] must not be used after this, which is why the loop below starts at 1. The agents
    // walk in lanes 2 units apart, so the survivors have nothing to steer round.
    tw.world.destroy(agents[0]->gameObject());
    tw.frame();
    for (int i = 1; i < 3; ++i) {
        const Vec3 before = at(*agents[static_cast<std::size_t>(i)]);
        tw.frame();
        EXPECT_NEAR(at(*agents[static_cast<std::size_t>(i)]).x - before.x, 3.5f / 60.0f, 1e-3f);
    }
}

// A step that ends inside the flat polygon the agent stands on skips Detour's search of the mesh.
// Every case runs twice, with and without that shortcut, in worlds built alike: each frame's
// positions, turns, speeds and paths must agree bit for bit. Levels give flat floors at several
// heights (0 included, where the sign of a zero height could slip), sloped polygons the shortcut
// must leave to the search, and paths through many polygons; the ways of driving the agents
// give walks across polygons, corridors stretched by a chase and short moves by other code.
struct FlatStepLevel {
    const char* name;
    // Must also rebuild the mesh: destinations are set right after it, with no rebuild in between.
    std::function<void(test::NavScene&)> build;
    std::vector<Vec3> starts;
    Vec3 goal;
};

struct FlatStepDrive {
    const char* name;
    // Runs before each of the case's frames: `frame` counts from 0.
    std::function<void(std::vector<engine::NavMeshAgent*>&, Vec3 goal, int frame)> beforeFrame;
};

// Returns 12 values for each agent and frame: three of position, four of rotation, three of
// velocity, the remaining distance and whether there is a path. With three agents that makes 36 a
// frame. `shortcutSteps` receives how many steps the world counted as taken by the shortcut.
std::vector<std::uint32_t> traceFlatSteps(const FlatStepLevel& level, const FlatStepDrive& drive,
                                          bool shortcut, std::uint64_t& shortcutSteps) {
    test::NavScene scene;
    level.build(scene);
    // Set before the agents exist, so that a run uses one way of stepping from its first frame to
    // its last.
    scene.nav().setFlatPolygonSteps(shortcut);
    std::vector<engine::NavMeshAgent*> agents;
    for (Vec3 start : level.starts) {
        agents.push_back(&scene.agent(start, 2.5f));
        agents.back()->setDestination(level.goal);
    }
    std::vector<std::uint32_t> trace;
    // Bits are compared and not floats, because 0.0 and -0.0 are equal as floats and a changed
    // sign would go unseen.
    const auto put = [&trace](float f) { trace.push_back(std::bit_cast<std::uint32_t>(f)); };
    for (int frame = 0; frame < 600; ++frame) {
        drive.beforeFrame(agents, level.goal, frame);
        scene.tw.frame();
        for (const engine::NavMeshAgent* a : agents) {
            const engine::Transform& t = a->transform();
            for (float f : {t.position().x, t.position().y, t.position().z, t.rotation().w,
                            t.rotation().x, t.rotation().y, t.rotation().z, a->velocity().x,
                            a->velocity().y, a->velocity().z, a->remainingDistance()}) {
                put(f);
            }
            trace.push_back(a->hasPath() ? 1u : 0u);
        }
    }
    shortcutSteps = scene.nav().flatPolygonStepCount();
    return trace;
}

TEST(NavMeshAgentSteps, StepsInsideAFlatPolygonMoveAsTheMeshSearchWould) {
    const auto floorAt = [](test::NavScene& s, float top) {
        // The box is 1 unit thick and the blocking boxes 2 high, so centres at top - 0.5 and top +
        // 1 put the floor's surface and their feet at `top`.
        s.box("floor", {0.0f, top - 0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}, NavArea::Walkable);
        s.box("wall", {0.0f, top + 1.0f, 0.0f}, {12.0f, 2.0f, 0.5f}, NavArea::Blocking);
        s.box("post", {4.0f, top + 1.0f, 4.0f}, {1.0f, 2.0f, 1.0f}, NavArea::Blocking,
              engine::fromEulerDegrees({0.0f, 30.0f, 0.0f}));
        s.nav().rebuild();
    };
    // The starts keep y = 0 on each of the three floors, so on the raised one the agents begin
    // 1.37 below the surface and on the lowest one 2.25 above it.
    const std::vector<Vec3> aroundWall{
        {-3.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -7.0f}, {-8.0f, 0.0f, -1.0f}};
    const std::vector<FlatStepLevel> levels{
        {"floor at 0 with a wall",
         [&](test::NavScene& s) { floorAt(s, 0.0f); },
         aroundWall,
         {1.0f, 0.0f, 6.0f}},
        {"raised floor",
         [&](test::NavScene& s) { floorAt(s, 1.37f); },
         aroundWall,
         {1.0f, 1.37f, 6.0f}},
        {"floor below 0",
         [&](test::NavScene& s) { floorAt(s, -2.25f); },
         aroundWall,
         {1.0f, -2.25f, 6.0f}},
        {"up a ramp",
         [](test::NavScene& s) {
             // The way begins on the level floor and ends on the slope, so a single walk has steps
             // that may take the shortcut and steps that must not.
             s.floor();
             s.box("ramp", {4.0f, 0.6f, 0.0f}, {8.0f, 0.2f, 4.0f}, NavArea::Walkable,
                   engine::fromEulerDegrees({0.0f, 0.0f, 10.0f}));
             s.nav().rebuild();
         },
         {{-6.0f, 0.0f, 0.5f}, {-5.0f, 0.0f, -1.0f}, {-8.0f, 0.0f, 6.0f}},
         {7.0f, 1.4f, 0.0f}},
        {"slalom",
         [](test::NavScene& s) { layOutSlalom(s, 24); },
         {{-24.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, 3.0f}, {-10.0f, 0.0f, -3.0f}},
         {24.0f, 0.0f, 0.0f}},
    };
    const std::vector<FlatStepDrive> drives{
        {"walked to a goal", [](auto&, Vec3, int) {}},
        {"chasing a goal that circles",
         [](std::vector<engine::NavMeshAgent*>& agents, Vec3 goal, int frame) {
             // At 0.02 radians a frame on a circle of radius 3 the goal moves 3.6 units a second,
             // faster than the agents' 2.5, and goes round nearly twice in 600 frames.
             const float angle = static_cast<float>(frame) * 0.02f;
             for (engine::NavMeshAgent* a : agents) {
                 a->setDestination(goal +
                                   Vec3{3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)});
             }
         }},
        {"chasing a goal that runs off and back to it",
         [](std::vector<engine::NavMeshAgent*>& agents, Vec3, int frame) {
             // Out and back faster than the agent walks, so that the stretched path turns back
             // over polygons it holds already.
             const float reach = 4.0f * std::fabs(std::sin(static_cast<float>(frame) * 0.05f));
             for (engine::NavMeshAgent* a : agents) {
                 // Measured from where the agent is now, so the goal lies on the agent itself each
                 // time the sine passes 0, about every 63 frames, and up to 4 units ahead in X
                 // between.
                 a->setDestination(a->transform().position() + Vec3{reach, 0.0f, 0.6f * reach});
             }
         }},
        {"given goals a few millimetres or a stride away",
         [](std::vector<engine::NavMeshAgent*>& agents, Vec3, int frame) {
             // Corners closer than the corridor's pruning distance are dropped, farther ones
             // walked.
             if (frame % 20 != 0) {
                 return;
             }
             // Frame 0 gives 6 mm, frame 20 gives 0.3 units, and so on in turn. At 2.5 units a
             // second 0.3 takes about 8 frames, so the agent has time to arrive before the next
             // goal.
             const float reach = (frame / 20) % 2 == 0 ? 0.006f : 0.3f;
             const float angle = static_cast<float>(frame) * 0.1f;
             for (engine::NavMeshAgent* a : agents) {
                 a->setDestination(a->transform().position() +
                                   Vec3{reach * std::cos(angle), 0.0f, reach * std::sin(angle)});
             }
         }},
        {"nudged by other code",
         [](std::vector<engine::NavMeshAgent*>& agents, Vec3, int frame) {
             // Nudges fall on frames 3, 10, 17 and so on, so there are undisturbed steps between
             // them.
             if (frame % 7 != 3) {
                 return;
             }
             for (engine::NavMeshAgent* a : agents) {
                 engine::Transform& t = a->transform();
                 t.setPosition(t.position() + Vec3{0.13f, 0.02f, -0.07f});
             }
         }},
    };
    for (const FlatStepLevel& level : levels) {
        for (const FlatStepDrive& drive : drives) {
            SCOPED_TRACE(std::string(level.name) + ", " + drive.name);
            std::uint64_t searched = 0;
            std::uint64_t shortcut = 0;
            const std::vector<std::uint32_t> expected =
                traceFlatSteps(level, drive, false, searched);
            const std::vector<std::uint32_t> actual = traceFlatSteps(level, drive, true, shortcut);
            // With the shortcut off the count must stay 0, or both runs would have used it and
            // agreed for the wrong reason.
            EXPECT_EQ(searched, 0u);
            EXPECT_GT(shortcut, 100u) << "the shortcut was taken";
            // Checked first, as the loop reads both traces by the same index.
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < actual.size(); ++i) {
                // The 36 is three agents times 12 values, so it holds only while each level has
                // three starts. Index 50 is value 14 of frame 1: the third value of the second
                // agent, its z position.
                ASSERT_EQ(actual[i], expected[i]) << "value " << i % 36 << " of frame " << i / 36;
            }
        }
    }
}

// A brain asking whether its agent has come within some distance gets the answer
// remainingDistance() would give, bit for bit, however the agent got there. Each case runs two
// worlds built alike in step: in one the question goes to remainingDistanceBelow, in the other
// to remainingDistance(); answers and distances must agree every frame. Bounds sit on the
// measured distance, one float either side of it, a hair and a stride away, and at the patrol's
// 1 m; the levels give straight runs, corners, a partial path to an unreachable goal and paths
// of some 250 polygons (the most the straight path can be counted for); the drives give walks,
// chases, agents held still while their path is shortened in place, and the mesh cut under the
// path.
struct DistanceLevel {
    const char* name;
    std::function<void(test::NavScene&)> build;
    std::vector<Vec3> starts;
    Vec3 goal;
    // Where an obstacle cuts across the way.
    Vec3 cut;
};

struct DistanceWorld {
    // `scene` is already constructed when the body runs, so the level can be built into it. The
    // build must rebuild the mesh as well, because the destinations are set right after.
    explicit DistanceWorld(const DistanceLevel& level) {
        level.build(scene);
        for (Vec3 start : level.starts) {
            agents.push_back(&scene.agent(start, 2.5f));
            agents.back()->setDestination(level.goal);
        }
    }
    test::NavScene scene;
    // Plain pointers to components that live in `scene`; they are in the order of the level's
    // starts, so the same index means the same agent in both worlds.
    std::vector<engine::NavMeshAgent*> agents;
    // The obstacle that currently cuts the way, null until a drive places one.
    engine::GameObject* obstacle = nullptr;
};

// A drive is called twice a frame, once for each world, so what it does must depend on its
// arguments alone. Anything it counted or remembered itself would set the two worlds apart.
struct DistanceDrive {
    const char* name;
    // Runs before each of the case's frames, in each world: `frame` counts from 0.
    std::function<void(DistanceWorld&, const DistanceLevel&, int frame)> beforeFrame;
};

std::vector<float> boundsAround(float measured) {
    const float inf = std::numeric_limits<float>::infinity();
    return {1.0f,
            measured * 0.999f,
            measured * (1.0f - 1e-5f),
            std::nextafter(measured, -inf),
            measured,
            std::nextafter(measured, inf),
            measured * (1.0f + 1e-5f),
            measured * 1.001f,
            measured - 0.5f,
            measured + 0.5f,
            0.0f};
}

TEST(NavMeshAgentDistance, BelowABoundAnswersAsTheMeasuredDistance) {
    const std::vector<DistanceLevel> levels{
        {"straight run",
         [](test::NavScene& s) {
             s.floor(40.0f, 6.0f);
             s.nav().rebuild();
         },
         {{-18.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 1.0f}, {-15.0f, 0.0f, -2.0f}},
         {18.0f, 0.0f, 0.0f},
         {3.0f, 0.0f, 0.0f}},
        {"round a wall and a post",
         [](test::NavScene& s) {
             s.floor();
             s.wall({0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 0.5f});
             s.box("post", {4.0f, 1.0f, 4.0f}, {1.0f, 2.0f, 1.0f}, NavArea::Blocking,
                   engine::fromEulerDegrees({0.0f, 30.0f, 0.0f}));
             s.nav().rebuild();
         },
         {{-3.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -7.0f}, {-8.0f, 0.0f, -1.0f}},
         {1.0f, 0.0f, 6.0f},
         {-7.0f, 0.0f, 0.0f}},
        {"goal out of reach",
         [](test::NavScene& s) {
             s.floor();
             // Besides the island that cannot be reached, this wall makes the agent starting at z
             // = 6 go round a corner on its way to the edge of the floor.
             s.wall({0.0f, 0.0f, 3.0f}, {12.0f, 2.0f, 0.5f});
             s.box("island", {17.0f, -0.5f, 0.0f}, {6.0f, 1.0f, 6.0f}, NavArea::Walkable);
             s.nav().rebuild();
         },
         {{-5.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -6.0f}, {-8.0f, 0.0f, 0.0f}},
         {17.0f, 0.0f, 0.0f},
         {4.0f, 0.0f, 0.0f}},
        {"slalom",
         [](test::NavScene& s) { layOutSlalom(s, 24); },
         {{-24.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, 3.0f}, {-10.0f, 0.0f, -3.0f}},
         {24.0f, 0.0f, 0.0f},
         {-15.0f, 0.0f, 0.0f}},
        {"path as long as a corridor holds",
         [](test::NavScene& s) { layOutSlalom(s, 160); },
         {{-160.0f, 0.0f, 0.0f}, {-150.0f, 0.0f, 2.0f}},
         {160.0f, 0.0f, 0.0f},
         {-140.0f, 0.0f, 0.0f}},
    };
    // Takes the agents and not the world, so both drives that use it move the goal in the same
    // way.
    const auto circle = [](std::vector<engine::NavMeshAgent*>& agents, Vec3 goal, int frame) {
        const float angle = static_cast<float>(frame) * 0.02f;
        for (engine::NavMeshAgent* a : agents) {
            a->setDestination(goal + Vec3{3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)});
        }
    };
    const std::vector<DistanceDrive> drives{
        {"walked to a goal", [](DistanceWorld&, const DistanceLevel&, int) {}},
        {"chasing a goal that circles", [&](DistanceWorld& w, const DistanceLevel& level,
                                            int frame) { circle(w.agents, level.goal, frame); }},
        {"chased, then held still while the path is shortened in place",
         [&](DistanceWorld& w, const DistanceLevel& level, int frame) {
             if (frame < 120) {
                 circle(w.agents, level.goal, frame);
             }
             for (engine::NavMeshAgent* a : w.agents) {
                 // Held on frames 120 to 239, after the chase has stretched the path; the last 60
                 // frames let the agents walk on with what is left of it.
                 a->isStopped = frame >= 120 && frame < 240;
             }
         }},
        {"dragged off and back, then held still while the path is shortened in place",
         [](DistanceWorld& w, const DistanceLevel&, int frame) {
             // Out and back faster than the agent walks, so that the stretched path turns back
             // over polygons it holds already; held still, the agent's path loses the loop.
             if (frame < 120) {
                 const float reach = 4.0f * std::fabs(std::sin(static_cast<float>(frame) * 0.05f));
                 for (engine::NavMeshAgent* a : w.agents) {
                     a->setDestination(a->transform().position() + Vec3{reach, 0.0f, 0.6f * reach});
                 }
             }
             for (engine::NavMeshAgent* a : w.agents) {
                 // The hold begins at frame 100 but the dragging goes on to 119, so for 20 frames
                 // the path is stretched while the agent stands still.
                 a->isStopped = frame >= 100 && frame < 240;
             }
         }},
        {"held still while its goal circles it, the goal now and then resting",
         [](DistanceWorld& w, const DistanceLevel&, int frame) {
             // The corridor trails the goal round the agent, and is shortened in place from
             // time to time; a frame that leaves the goal be reads what was last measured.
             for (engine::NavMeshAgent* a : w.agents) {
                 a->isStopped = frame < 240;
                 // New goals come on three frames out of four, and the fourth leaves the last one
                 // in place.
                 if (frame % 4 != 3) {
                     const float angle = static_cast<float>(frame) * 0.03f;
                     a->setDestination(a->transform().position() +
                                       Vec3{3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)});
                 }
             }
         }},
        {"the mesh cut under the path and freed, some agents held still",
         [](DistanceWorld& w, const DistanceLevel& level, int frame) {
             // Cuts come at frames 60 and 180 and are taken away at 120 and 240. The pointer is
             // set anew with each cut, so the destroy below gets the one that stands.
             if (frame == 60 || frame == 180) {
                 engine::NavMeshObstacle& cut = w.scene.obstacle(level.cut, {2.0f, 2.0f, 12.0f});
                 cut.carving = true;
                 w.obstacle = &cut.gameObject();
             }
             if (frame == 120 || frame == 240) {
                 w.scene.tw.world.destroy(*w.obstacle);
             }
             // Frames 40 to 199 take in the first cut, its removal and the second cut, so the
             // first agent stands still through changes that the others meet while walking.
             w.agents.front()->isStopped = frame >= 40 && frame < 200;
         }},
        // What a step found of the path stands only while nothing else changes it: each of
        // these changes it between two steps, right before the questions.
        {"warped a hair now and then, once far back",
         [](DistanceWorld& w, const DistanceLevel& level, int frame) {
             for (engine::NavMeshAgent* a : w.agents) {
                 // The small warps fall on frames 24, 49, 74 and so on, so the last one before
                 // this jump comes just one frame earlier.
                 if (frame == 150) {
                     a->warp(level.starts.front());
                 } else if (frame % 25 == 24) {
                     a->warp(a->transform().position() + Vec3{0.05f, 0.0f, -0.05f});
                 }
             }
         }},
        {"its path dropped and given again",
         [](DistanceWorld& w, const DistanceLevel& level, int frame) {
             for (engine::NavMeshAgent* a : w.agents) {
                 // Dropped at frames 15, 55, 95 and so on and given again ten frames later, so
                 // questions are also put to agents without a path.
                 if (frame % 40 == 15) {
                     a->resetPath();
                 } else if (frame % 40 == 25) {
                     a->setDestination(level.goal);
                 }
             }
         }},
        {"switched off and on again",
         [](DistanceWorld& w, const DistanceLevel& level, int frame) {
             engine::NavMeshAgent& a = *w.agents.front();
             if (frame % 60 == 30) {
                 a.setEnabled(false);
             } else if (frame % 60 == 40) {
                 a.setEnabled(true);
                 // Switching off drops the path, so the destination has to be given again for the
                 // agent to walk on.
                 a.setDestination(level.goal);
             }
         }},
        {"moved by other code, a nudge at a time and once a jump",
         [](DistanceWorld& w, const DistanceLevel&, int frame) {
             for (engine::NavMeshAgent* a : w.agents) {
                 engine::Transform& t = a->transform();
                 // Frame 200 is not one of the nudge frames, which are 10, 30, 50 and so on, so
                 // the jump is seen by itself.
                 if (frame == 200) {
                     t.setPosition(t.position() + Vec3{-3.0f, 0.0f, 0.5f});
                 } else if (frame % 20 == 10) {
                     t.setPosition(t.position() + Vec3{0.3f, 0.0f, 0.2f});
                 }
             }
         }},
        {"slowed to a standstill, then its clock stopped",
         [](DistanceWorld& w, const DistanceLevel&, int frame) {
             for (engine::NavMeshAgent* a : w.agents) {
                 // Two ways for a step to move nobody: a speed of 0 on frames 60 to 119 and a time
                 // scale of 0 on frames 160 to 219. Between them the agents walk as usual.
                 a->speed = frame >= 60 && frame < 120 ? 0.0f : 2.5f;
             }
             w.scene.tw.world.setTimeScale(frame >= 160 && frame < 220 ? 0.0f : 1.0f);
         }},
    };
    for (const DistanceLevel& level : levels) {
        // A chase of the far end keeps the longest path full, where the distance cannot be
        // bounded; the other drives shorten it.
        std::uint64_t bounded = 0;
        for (const DistanceDrive& drive : drives) {
            SCOPED_TRACE(std::string(level.name) + ", " + drive.name);
            // Both worlds are new for each drive, so nothing carries over from the one before.
            DistanceWorld asked(level);
            DistanceWorld measured(level);
            for (int frame = 0; frame < 300; ++frame) {
                // The drive runs before the questions and the step after them, so a question meets
                // the path as the drive has just left it, with no step in between to tidy it up.
                drive.beforeFrame(asked, level, frame);
                drive.beforeFrame(measured, level, frame);
                for (std::size_t i = 0; i < asked.agents.size(); ++i) {
                    // Taken from the other world, so that measuring cannot refresh anything the
                    // asked world remembers and hide a stale answer.
                    const float distance = measured.agents[i]->remainingDistance();
                    // Most frames ask at the patrol's distance only, as a brain does; the
                    // answer then stands unmeasured into the step.
                    const std::vector<float> bounds =
                        frame % 3 == 0 ? boundsAround(distance) : std::vector<float>{1.0f};
                    for (float bound : bounds) {
                        // The comparison is strict: a bound equal to the distance must be answered
                        // with no, the next float above it with yes.
                        ASSERT_EQ(asked.agents[i]->remainingDistanceBelow(bound), distance < bound)
                            << "agent " << i << ", frame " << frame << ", bound " << bound
                            << ", distance " << distance;
                    }
                    // Only on frames 9, 19, 29 and so on is the asked world measured itself; in
                    // between it gets nothing but questions about bounds, and must not have
                    // drifted by the time it is.
                    if (frame % 10 == 9) {
                        ASSERT_EQ(
                            std::bit_cast<std::uint32_t>(asked.agents[i]->remainingDistance()),
                            std::bit_cast<std::uint32_t>(distance))
                            << "agent " << i << ", frame " << frame;
                    }
                }
                // Both worlds take one step a frame, or the next distance would belong to a
                // different moment.
                asked.scene.tw.frame();
                measured.scene.tw.frame();
            }
            // Read before the worlds of this drive go away, and added up over the drives of the
            // level.
            bounded += asked.scene.nav().boundedRemainingCount();
        }
        // Equal answers alone would also come from measuring each time; the count shows that the
        // quicker way was really used.
        EXPECT_GT(bounded, 100u) << level.name << ": bounded from the path's ends";
    }
}

}  // namespace
