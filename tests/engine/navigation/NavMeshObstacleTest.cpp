/*
 * Checks that box obstacles cut holes into a built navigation mesh, that the holes close when an
 * obstacle moves, goes away or is disabled, and that agents plan again as the way shuts or opens.
 * The tests change an obstacle, run at least one frame and then ask the mesh or an agent what it
 * sees. The gap level builds its mesh in SetUp; the others lay a floor and call rebuild() before
 * they add obstacles. The last test compares the mesh's answers from before a cut with those after
 * it is freed.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/navigation/NavLevel.h"

namespace {

using engine::NavArea;
using engine::Vec3;

// Leaves out y, so a small difference in height between agent and goal does not count against
// arrival.
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Floor 20 x 20 split along z = 0 by a wall with a near gap at x in [-1, 1] and a far one at
/// x in [7, 9]. Agents cross from (0, 0, -5) to (0, 0, 5).
class NavGapLevel : public test::NavLevel {
  protected:
    void SetUp() override {
        floor();
        // The walls span x from -10 to -1, 1 to 7 and 9 to 10, which leaves the two gaps open.
        wall({-5.5f, 0.0f, 0.0f}, {9.0f, 2.0f, 0.5f});
        wall({4.0f, 0.0f, 0.0f}, {6.0f, 2.0f, 0.5f});
        wall({9.5f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.5f});
        nav().rebuild();
    }
    // At 2.4 wide the plug overlaps the wall on either side of the 2-wide gap by 0.2, so no strip
    // stays open beside it.
    engine::NavMeshObstacle& plugNearGap() {
        return obstacle({0.0f, 0.0f, 0.0f}, {2.4f, 2.0f, 1.0f});
    }
    static bool inNearGap(Vec3 p) { return std::fabs(p.x) < 1.0f && std::fabs(p.z) < 0.5f; }

    const Vec3 start{0.0f, 0.0f, -5.0f};
    const Vec3 goal{0.0f, 0.0f, 5.0f};
};

TEST_F(NavGapLevel, AgentTakesTheFarGapWhileTheNearOneIsPlugged) {
    plugNearGap();
    tw.frame();
    EXPECT_FALSE(onMesh({0.0f, 0.0f, 0.0f}));
    auto& a = agent(start);
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_FALSE(a.pathPartial());
    // The far gap begins at x = 7, so each half of the detour is longer than hypot(7, 5), about
    // 8.6. A path through the near gap would be only 10 long and fail the bound of 17.2.
    EXPECT_GT(a.remainingDistance(), 2.0f * std::hypot(7.0f, 5.0f));
    bool throughPlug = false;
    // The flag latches: one position inside the gap fails the test, even if the agent is out of it
    // again at the end.
    EXPECT_TRUE(walk(a, 20.0, [&](Vec3 p) { throughPlug = throughPlug || inNearGap(p); }));
    EXPECT_FALSE(throughPlug);
    EXPECT_LT(flatDistance(at(a), goal), 0.05f);
}

TEST_F(NavGapLevel, AgentHeadingForAGapThatGetsPluggedPlansAgain) {
    auto& a = agent(start);
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_NEAR(a.remainingDistance(), 10.0f, 0.05f);
    tw.frames(30);
    const std::uint32_t plans = a.planCount();
    plugNearGap();
    tw.frame();
    // Exactly one more plan: the cut has to make the agent plan again within one frame, and only
    // once.
    EXPECT_EQ(a.planCount(), plans + 1);
    // The agent has come closer to the wall by now, so the bound is looser than from the start:
    // about 15.2, still well above the 10 of the straight way.
    EXPECT_GT(a.remainingDistance(), 2.0f * std::hypot(7.0f, 3.0f));
    bool throughPlug = false;
    EXPECT_TRUE(walk(a, 20.0, [&](Vec3 p) { throughPlug = throughPlug || inNearGap(p); }));
    EXPECT_FALSE(throughPlug);
    EXPECT_LT(flatDistance(at(a), goal), 0.05f);
}

TEST_F(NavGapLevel, DisablingOrDestroyingTheObstacleOpensTheGapAgain) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        auto& plug = plugNearGap();
        tw.frame();
        ASSERT_FALSE(onMesh({0.0f, 0.0f, 0.0f}));
        if (destroy) {
            tw.world.destroy(plug.gameObject());
        } else {
            plug.setEnabled(false);
        }
        tw.frame();
        EXPECT_TRUE(onMesh({0.0f, 0.0f, 0.0f}));
        EXPECT_NEAR(nav().findPath(start, goal).length(), 10.0f, 0.05f);
        // Both passes share one level. The disabled plug is tried once more and then destroyed, as
        // it would otherwise still be in the level when the next pass adds its own.
        if (!destroy) {
            plug.setEnabled(true);
            tw.frame();
            EXPECT_FALSE(onMesh({0.0f, 0.0f, 0.0f})) << "enabled again, it cuts again";
            tw.world.destroy(plug.gameObject());
            tw.frame();
        }
    }
}

TEST_F(NavGapLevel, AgentOnTheLongWayRoundTakesTheGapAsSoonAsTheObstacleIsDestroyed) {
    auto& plug = plugNearGap();
    tw.frame();
    auto& a = agent(start);
    ASSERT_TRUE(a.setDestination(goal));
    tw.frames(20);
    // Makes sure the agent is still on the detour; were it nearly there, the short distance
    // checked below would prove nothing.
    ASSERT_GT(a.remainingDistance(), 12.0f);
    // Destroyed at the end of the frame: the path is mended before the next frame starts.
    tw.world.destroy(plug.gameObject());
    tw.frame();
    EXPECT_TRUE(a.hasPath());
    // Measured against a fresh path from where the agent stands, so a leftover of the detour in
    // its own path would show.
    EXPECT_NEAR(a.remainingDistance(), nav().findPath(at(a), goal).length(), 0.05f);
    EXPECT_LT(a.remainingDistance(), 11.0f);
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_LT(flatDistance(at(a), goal), 0.05f);
}

TEST_F(NavGapLevel, AgentWaitsAtAPluggedOnlyPassageUntilItOpens) {
    wall({8.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 0.5f});  // closes the far gap
    // SetUp has already built the mesh, so the extra wall needs another build; the plug needs only
    // a frame.
    nav().rebuild();
    auto& plug = plugNearGap();
    tw.frame();
    auto& a = agent(start);
    ASSERT_TRUE(a.setDestination(goal));
    // setDestination() accepts a goal that cannot be reached; only the partial flag tells that the
    // path ends short of it.
    EXPECT_TRUE(a.pathPartial());
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_LT(at(a).z, -0.5f) << "it stops on its own side";

    plug.setEnabled(false);
    tw.frame();
    // The walk along the partial path is over, so the goal is given again now that the gap is
    // open.
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_FALSE(a.pathPartial());
    EXPECT_TRUE(walk(a, 10.0));
    EXPECT_LT(flatDistance(at(a), goal), 0.05f);
}

TEST_F(NavGapLevel, NonCarvingObstacleLeavesTheMeshAlone) {
    auto& plug = plugNearGap();
    // Switched off before the first frame, so the test starts from an obstacle that does not
    // carve; switching it on later must show after one frame.
    plug.carving = false;
    tw.frame();
    EXPECT_TRUE(onMesh({0.0f, 0.0f, 0.0f}));
    plug.carving = true;
    tw.frame();
    EXPECT_FALSE(onMesh({0.0f, 0.0f, 0.0f}));
}

using NavMeshObstacle = test::NavLevel;

// The alias above gives this suite its name on the plain fixture, without the gap level's walls.
// It also means that the obstacle component has to be written as engine::NavMeshObstacle here.
TEST_F(NavMeshObstacle, MovedObstacleCutsItsNewPlaceAndFreesTheOld) {
    floor();
    nav().rebuild();
    auto& o = obstacle({-3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    tw.frame();
    EXPECT_FALSE(onMesh({-3.0f, 0.0f, 0.0f}));
    o.transform().setPosition({3.0f, 0.0f, 0.0f});
    tw.frame();
    EXPECT_TRUE(onMesh({-3.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(onMesh({3.0f, 0.0f, 0.0f}));

    // The cut reaches 0.5 + 0.3 (the agent radius) either side of the centre.
    o.moveThreshold = 1.0f;
    // This is 0.6 from the cut at x = 3, under the threshold of 1. The hole stays at 2.2 to 3.8,
    // so 2.5 is still off the mesh and 4.4 on it.
    o.transform().setPosition({3.6f, 0.0f, 0.0f});
    tw.frame();
    EXPECT_FALSE(onMesh({2.5f, 0.0f, 0.0f})) << "a move under the threshold keeps the old cut";
    EXPECT_TRUE(onMesh({4.4f, 0.0f, 0.0f}));
    // Only 0.6 from the last position but 1.2 from the last cut, so the threshold has to be
    // measured from the cut; otherwise small moves would never add up. The new hole spans 3.4 to
    // 5.0.
    o.transform().setPosition({4.2f, 0.0f, 0.0f});
    tw.frame();
    EXPECT_TRUE(onMesh({2.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(onMesh({4.4f, 0.0f, 0.0f}));
}

TEST_F(NavMeshObstacle, TurnedObstacleCutsAlongItsOwnAxes) {
    floor();
    nav().rebuild();
    auto& o = obstacle({0.0f, 0.0f, 0.0f}, {8.0f, 1.0f, 0.4f});
    o.transform().setRotation(engine::fromEulerDegrees({0.0f, 30.0f, 0.0f}));
    tw.frame();
    // Turned 30 degrees about +Y, the object's +X axis points along (cos 30, 0, -sin 30).
    const Vec3 along{std::cos(glm::radians(30.0f)), 0.0f, -std::sin(glm::radians(30.0f))};
    EXPECT_FALSE(onMesh(along * 3.0f));
    EXPECT_FALSE(onMesh(along * -3.0f));
    // The mirrored point would be cut if the turn went the wrong way, and the point on the X axis
    // if the turn were ignored. The latter lies 3 * sin 30 = 1.5 from the long axis, beyond the
    // cut's half width of 0.2 + 0.3.
    EXPECT_TRUE(onMesh({along.x * 3.0f, 0.0f, -along.z * 3.0f}));
    EXPECT_TRUE(onMesh({3.0f, 0.0f, 0.0f}));
}

TEST_F(NavMeshObstacle, ObstacleAcrossManyTilesCutsAllOfThem) {
    tw.object("settings").addComponent<engine::NavMeshSettings>().tileSize = 32;
    floor(40.0f, 40.0f);
    nav().rebuild();
    obstacle({0.0f, 0.0f, 0.0f}, {30.0f, 1.0f, 1.0f});
    tw.frame();
    // Takes 30 samples one unit apart along the obstacle's length, so a single tile left uncut
    // shows up with its x.
    for (float x = -14.5f; x <= 14.5f; x += 1.0f) {
        EXPECT_FALSE(onMesh({x, 0.0f, 0.0f})) << "x = " << x;
    }
    EXPECT_TRUE(onMesh({0.0f, 0.0f, 2.0f}));
}

TEST_F(NavMeshObstacle, ObstaclesOutliveARebuild) {
    floor();
    nav().rebuild();
    obstacle({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    tw.frame();
    nav().rebuild();
    // No frame runs after the second build: the new mesh must hold the cut when rebuild() returns.
    EXPECT_FALSE(onMesh({0.0f, 0.0f, 0.0f}));
}

TEST_F(NavMeshObstacle, ManyObstaclesAtOnceAllCut) {
    floor(40.0f, 40.0f);
    nav().rebuild();
    // More than the tile cache takes in one request batch.
    for (int i = 0; i < 100; ++i) {
        obstacle({-18.0f + static_cast<float>(i % 10) * 4.0f, 0.0f,
                  -18.0f + static_cast<float>(i / 10) * 4.0f},
                 {1.0f, 1.0f, 1.0f});
    }
    // Several frames, to leave time for the requests that do not fit into the first batch.
    tw.frames(5);
    int cut = 0;
    for (int i = 0; i < 100; ++i) {
        cut += onMesh({-18.0f + static_cast<float>(i % 10) * 4.0f, 0.0f,
                       -18.0f + static_cast<float>(i / 10) * 4.0f})
                   ? 0
                   : 1;
    }
    EXPECT_EQ(cut, 100);
}

TEST(NavMeshObstacleCuts, FreedCutLeavesTheMeshAsItWasBuilt) {
    // The tiles a cut touches are rebuilt from the layers the mesh stored when it was built.
    struct Case {
        const char* name;
        Vec3 position;
        Vec3 size;
    };
    const Case cases[] = {
        {"on bumps of two tiles", {-8.0f, 0.0f, -9.2f}, {3.0f, 1.0f, 1.0f}},
        {"across the ramp", {-6.0f, 0.0f, 4.0f}, {1.0f, 1.0f, 4.0f}},
        {"under the bridge", {5.0f, 0.0f, -2.0f}, {1.0f, 1.0f, 1.0f}},
        {"over the corners of four tiles", {0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 4.0f}},
        {"along the wall", {0.0f, 0.0f, 5.2f}, {6.0f, 1.0f, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own for each case, so that nothing from an earlier cut can reach the next
        // comparison.
        test::NavScene level;
        level.variedLevel();
        level.nav().rebuild();
        const test::NavScene::MeshAnswers before = level.answers();
        engine::NavMeshObstacle& o = level.obstacle(c.position, c.size);
        level.tw.frame();
        // Without this check an obstacle that cut nothing at all would pass the comparison at the
        // end.
        EXPECT_FALSE(level.answers() == before) << "the cut shows";
        level.tw.world.destroy(o.gameObject());
        level.tw.frames(2);
        test::NavScene::expectSameAnswers(level.answers(), before);
    }
}

}  // namespace
