/*
 * Checks how the navigation mesh is built from colliders and how path and nearest-point queries
 * answer on it. The tests lay out walkable and blocking boxes, have the mesh built by rebuild(),
 * by a scene load or by first use, and compare the answers with distances worked out from the box
 * sizes. Tests that alter the level afterwards build again before they look. Those that run a
 * table of cases make a fresh world for each, so that no collider is left over from the case
 * before.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/navigation/NavLevel.h"

namespace {

using engine::NavArea;
using engine::NavPathStatus;
using engine::Vec3;

using NavigationWorld = test::NavLevel;

TEST_F(NavigationWorld, NearestPointLiesOnTheTopOfTheWalkableBox) {
    floor();
    nav().rebuild();
    ASSERT_TRUE(nav().hasMesh());
    // Asked from 1.5 above the floor: the answer keeps x and z and drops to the surface at y = 0.
    const auto point = nav().nearestPoint({3.0f, 1.5f, -2.0f});
    ASSERT_TRUE(point.has_value());
    EXPECT_NEAR(point->x, 3.0f, 0.01f);
    EXPECT_NEAR(point->y, 0.0f, 0.01f);
    EXPECT_NEAR(point->z, -2.0f, 0.01f);
    // The floor ends at x = 10, so the search has to give up here rather than return the far edge.
    EXPECT_FALSE(nav().nearestPoint({40.0f, 0.0f, 0.0f}).has_value());
}

TEST_F(NavigationWorld, OnlyActiveEnabledCollidersMarkedForNavigationCount) {
    struct Case {
        const char* name;
        NavArea area;
        bool objectActive;
        bool colliderEnabled;
        bool meshExpected;
    };
    const Case cases[] = {
        {"walkable", NavArea::Walkable, true, true, true},
        {"not marked", NavArea::None, true, true, false},
        {"blocking only", NavArea::Blocking, true, true, false},
        {"inactive object", NavArea::Walkable, false, true, false},
        {"disabled collider", NavArea::Walkable, true, false, false},
    };
    for (const Case& c : cases) {
        // Used in place of the fixture's world, as the walkable floor of the first case would give
        // the later ones a mesh too.
        test::TestWorld w;
        auto& object = w.object("floor");
        // The box is 1 thick, so a centre at -0.5 puts its top at y = 0, the height the path is
        // asked for.
        object.transform().setPosition({0.0f, -0.5f, 0.0f});
        auto& collider = object.addComponent<engine::BoxCollider>();
        collider.size = {10.0f, 1.0f, 10.0f};
        collider.navArea = c.area;
        collider.setEnabled(c.colliderEnabled);
        object.setActive(c.objectActive);
        auto& navigation = w.world.service<engine::NavigationWorld>();
        navigation.rebuild();
        EXPECT_EQ(navigation.hasMesh(), c.meshExpected) << c.name;
        // Also asked where there is no mesh: findPath() then has to return a status other than
        // Complete.
        EXPECT_EQ(navigation.findPath({0, 0, 0}, {2, 0, 2}).status == NavPathStatus::Complete,
                  c.meshExpected)
            << c.name;
    }
}

TEST_F(NavigationWorld, RotatedFloorIsWalkableWhereItReallyIs) {
    // A 10 x 10 square turned 45 degrees reaches 7.07 along X but not the corners of its bounds.
    box("diamond", {0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f}, NavArea::Walkable,
        engine::fromEulerDegrees({0.0f, 45.0f, 0.0f}));
    nav().rebuild();
    // The turned square holds the points with |x| + |z| up to 7.07. The first two have a sum of 6
    // and are inside even with the agent radius taken off; the other two have a sum of 9, yet lie
    // within the square's axis-aligned bounds.
    EXPECT_TRUE(onMesh({6.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(onMesh({0.0f, 0.0f, -6.0f}));
    EXPECT_FALSE(onMesh({4.5f, 0.0f, 4.5f}));
    EXPECT_FALSE(onMesh({-4.5f, 0.0f, 4.5f}));
}

TEST_F(NavigationWorld, BlockingCollidersKeepTheAgentRadiusClear) {
    struct Case {
        bool withSettings;
        float radius;
    };
    // The first case adds no settings component, so its 0.3 is the default radius.
    for (const Case c : {Case{false, 0.3f}, Case{true, 1.0f}, Case{true, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        test::NavScene level;
        level.floor();
        level.wall({0.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 10.0f});
        if (c.withSettings) {
            level.tw.object("settings").addComponent<engine::NavMeshSettings>().agentRadius =
                c.radius;
        }
        auto& navigation = level.nav();
        navigation.rebuild();
        // The query lies within the strip kept clear beside the wall, so the nearest point is the
        // edge of the mesh, and its distance from the wall's face at x = 0.25 is the clearance.
        const auto point = navigation.nearestPoint({0.3f, 0.0f, 0.0f});
        ASSERT_TRUE(point.has_value());
        const float clearance = point->x - 0.25f;
        // The mesh may begin somewhat late but hardly early: for a radius of 1 the clearance has
        // to be between 0.95 and 1.45.
        EXPECT_GE(clearance, c.radius - 0.05f);
        EXPECT_LE(clearance, c.radius + 0.45f);
        // The search box reaches only 0.5 up and down from y = 2, so the floor cannot answer for
        // the wall's top.
        EXPECT_FALSE(navigation.nearestPoint({0.0f, 2.0f, 0.0f}, {0.2f, 0.5f, 0.2f}))
            << "the top of a blocking collider is not walkable";
    }
}

TEST_F(NavigationWorld, PathRoundAWallIsLongerThanTheStraightLineAndAvoidsIt) {
    floor();
    wall({0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 0.5f});
    nav().rebuild();
    const engine::NavPath path = nav().findPath({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 5.0f});
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // Start, goal and at least one bend between them.
    ASSERT_GE(path.corners.size(), 3u);
    // The wall ends at x = -6 and x = 6, so a way round either end is longer than 2 * hypot(6, 5),
    // about 15.6, against 10 straight through.
    EXPECT_GT(path.length(), 2.0f * std::hypot(6.0f, 5.0f));
    EXPECT_NEAR(path.corners.back().z, 5.0f, 0.01f);
    for (Vec3 corner : path.corners) {
        EXPECT_FALSE(std::fabs(corner.x) < 6.0f && std::fabs(corner.z) < 0.25f);
    }
}

TEST_F(NavigationWorld, StepsUpToTheClimbHeightAreReachable) {
    struct Case {
        float height;
        NavPathStatus expected;
    };
    // One height on each side of the default climb height, as no settings are added: 0.3 can be
    // climbed, 1.0 cannot.
    for (const Case c : {Case{0.3f, NavPathStatus::Complete}, Case{1.0f, NavPathStatus::Partial}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.height);
        test::NavScene level;
        level.floor();
        // Centred at half its height, so it stands on the floor and its top is at the height of
        // the goal below.
        level.box("step", {5.0f, c.height * 0.5f, 0.0f}, {4.0f, c.height, 4.0f}, NavArea::Walkable);
        auto& navigation = level.nav();
        navigation.rebuild();
        const engine::NavPath path =
            navigation.findPath({-5.0f, 0.0f, 0.0f}, {5.0f, c.height, 0.0f});
        EXPECT_EQ(path.status, c.expected);
        ASSERT_FALSE(path.corners.empty());
        if (c.expected == NavPathStatus::Complete) {
            EXPECT_NEAR(path.corners.back().x, 5.0f, 0.01f);
        } else {
            // The floor round the 4 x 4 step starts 2 + 0.3 (the radius) from its centre.
            const Vec3 end = path.corners.back();
            EXPECT_NEAR(end.y, 0.0f, 0.05f) << "stays at the foot of the step";
            // The bound is that 2.3 plus 0.5 of slack, so a path that gave up far from the step
            // would fail.
            EXPECT_LT(std::hypot(end.x - 5.0f, end.z), 2.8f) << "as near as the floor goes";
        }
    }
}

TEST_F(NavigationWorld, UnreachableGoalGivesAPartialPathToTheNearestReachablePoint) {
    floor();
    box("island", {17.0f, -0.5f, 0.0f}, {6.0f, 1.0f, 6.0f}, NavArea::Walkable);
    // The island spans x = 14 to 20 and the floor ends at 10, which leaves 4 units with no mesh
    // between them.
    nav().rebuild();
    const engine::NavPath path = nav().findPath({0.0f, 0.0f, 0.0f}, {17.0f, 0.0f, 0.0f});
    ASSERT_EQ(path.status, NavPathStatus::Partial);
    // The mesh stops one agent radius short of the floor's edge, so the path should end near x =
    // 9.7.
    EXPECT_NEAR(path.corners.back().x, 10.0f - 0.3f, 0.3f);
    EXPECT_NEAR(path.corners.back().z, 0.0f, 0.3f);
}

TEST_F(NavigationWorld, SceneLoadBuildsTheMesh) {
    floor();
    auto& a = agent({0.0f, 0.0f, 0.0f});
    // The revision tells whether a build has happened; adding colliders and an agent must not
    // start one.
    EXPECT_EQ(nav().buildRevision(), 0u) << "nothing is built before the scene has loaded";
    tw.world.notifySceneLoaded(tw.world.currentScene());
    EXPECT_TRUE(nav().hasMesh());
    EXPECT_TRUE(a.setDestination({5.0f, 0.0f, 5.0f}));
}

TEST_F(NavigationWorld, MeshIsBuiltOnFirstUseWithoutASceneLoad) {
    floor();
    // Starts 0.5 above the floor with no build asked for, so the frame has to build the mesh and
    // then bring the agent down onto it.
    auto& a = agent({0.0f, 0.5f, 0.0f});
    tw.frame();
    EXPECT_TRUE(nav().hasMesh());
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_NEAR(at(a).y, 0.0f, 0.01f) << "the agent is put on the mesh";
}

TEST_F(NavigationWorld, RebuildPicksUpNewWallsAndAgentsPlanAgain) {
    floor();
    auto& a = agent({0.0f, 0.0f, -5.0f});
    nav().rebuild();
    ASSERT_TRUE(a.setDestination({0.0f, 0.0f, 5.0f}));
    EXPECT_NEAR(a.remainingDistance(), 10.0f, 0.05f);
    wall({0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 0.5f});
    nav().rebuild();
    tw.frame();
    EXPECT_TRUE(a.hasPath());
    // The way round the 12-wide wall is about 15.6 long; the bound of 15 allows for what the agent
    // walks during the frame.
    EXPECT_GT(a.remainingDistance(), 15.0f);
}

TEST_F(NavigationWorld, EachTileKeepsTheHeightsOfItsOwnSurface) {
    // Tiles alike but for a bump each, at different places within the tile and of different
    // heights.
    variedLevel();
    nav().rebuild();
    // The y of each entry is the height of that bump's top, which the mesh must give back to
    // within 0.01.
    const Vec3 bumps[] = {{-9.4f, 0.1f, -9.4f}, {-6.6f, 0.2f, -9.0f}, {-2.9f, 0.3f, -7.6f},
                          {1.3f, 0.1f, -5.4f},  {4.6f, 0.2f, 8.8f},   {8.1f, 0.3f, 3.3f}};
    for (Vec3 bump : bumps) {
        SCOPED_TRACE(testing::Message() << "bump at " << bump.x << ", " << bump.z);
        const auto top = nav().nearestPoint(bump);
        ASSERT_TRUE(top.has_value());
        EXPECT_NEAR(top->y, bump.y, 0.01f);
        // Beside the bump the floor must be flat again. A tile that used another tile's heights
        // would miss its own bump or show one in the wrong place.
        const auto beside = nav().nearestPoint({bump.x + 0.9f, 0.0f, bump.z});
        ASSERT_TRUE(beside.has_value());
        EXPECT_NEAR(beside->y, 0.0f, 0.01f);
    }
}

TEST(NavigationWorldBuilds, MeshBuiltAgainAnswersAsBefore) {
    using Parts = std::vector<engine::GameObject*>;
    // Works on the built level and must leave its layout as it found it, with a build after the
    // last change, or the answers could not match those taken before.
    struct Case {
        const char* name;
        std::function<void(test::NavScene&, const Parts&)> between;
    };
    const auto setActive = [](const Parts& parts, bool active) {
        for (engine::GameObject* part : parts) {
            part->setActive(active);
        }
    };
    const Case cases[] = {
        {"rebuilt as it is", [](test::NavScene& level, const Parts&) { level.nav().rebuild(); }},
        {"freed, then built again",
         [&](test::NavScene& level, const Parts& parts) {
             // With its parts inactive the level has nothing to build from, so the old mesh must
             // go rather than linger, and the next build starts from none.
             setActive(parts, false);
             level.nav().rebuild();
             EXPECT_FALSE(level.nav().hasMesh());
             setActive(parts, true);
             level.nav().rebuild();
         }},
        {"built with another platform, then without it",
         [](test::NavScene& level, const Parts&) {
             auto& platform =
                 level.box("platform", {-2.0f, 0.5f, 2.0f}, {3.0f, 1.0f, 3.0f}, NavArea::Walkable);
             level.nav().rebuild();
             // Proves that the platform did get into the mesh; otherwise coming back to the old
             // answers would mean little.
             const auto top = level.nav().nearestPoint({-2.0f, 1.0f, 2.0f});
             ASSERT_TRUE(top.has_value());
             EXPECT_NEAR(top->y, 1.0f, 0.01f);
             platform.setActive(false);
             level.nav().rebuild();
         }},
        {"built with a bump and the wall moved, then moved back",
         [](test::NavScene& level, const Parts& parts) {
             // Relies on the order in which variedLevel() returns its parts: the second is moved
             // as a bump and the last as the wall.
             engine::Transform& bump = parts[1]->transform();
             engine::Transform& wall = parts.back()->transform();
             const Vec3 bumpAt = bump.position();
             const Vec3 wallAt = wall.position();
             bump.setPosition(bumpAt + Vec3{3.0f, 0.0f, 1.0f});
             wall.setPosition(wallAt + Vec3{0.0f, 0.0f, -3.0f});
             level.nav().rebuild();
             EXPECT_TRUE(level.onMesh(wallAt)) << "where the wall stood";
             bump.setPosition(bumpAt);
             wall.setPosition(wallAt);
             level.nav().rebuild();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NavScene level;
        const Parts parts = level.variedLevel();
        level.nav().rebuild();
        ASSERT_TRUE(level.nav().hasMesh());
        const test::NavScene::MeshAnswers before = level.answers();
        const std::uint64_t build = level.nav().buildRevision();
        c.between(level, parts);
        // A higher revision shows that a build really took place, so equal answers cannot come
        // from a mesh that was simply left alone.
        EXPECT_GT(level.nav().buildRevision(), build);
        test::NavScene::expectSameAnswers(level.answers(), before);
    }
}

}  // namespace
