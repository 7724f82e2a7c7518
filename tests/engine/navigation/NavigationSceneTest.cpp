/*
 * Loads a level from JSON through the scene manager and checks that the navigation mesh and the
 * agent take their values from it. The text is written to a test file, loaded and given one frame.
 * After that the mesh must exist with the configured radius, the crate must be cut out of it, and
 * the agent must walk at its set speed and stop at its set distance.
 */
#include <gtest/gtest.h>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/scene/SceneTestFiles.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

constexpr const char* kLevel = R"json({"objects": [
    {"id": "settings", "components": [{"type": "NavMeshSettings",
        "fields": {"agentRadius": 1.0, "tileSize": 48}}]},
    {"id": "floor", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20], "navArea": "Walkable"}}]},
    {"id": "wall", "transform": {"position": [0, 1, 0]},
     "components": [{"type": "BoxCollider", "fields": {"size": [0.5, 2, 10], "navArea": "Blocking"}}]},
    {"id": "crate", "transform": {"position": [5, 0, 5]},
     "components": [{"type": "NavMeshObstacle",
        "fields": {"size": [1, 1, 1], "center": [0, 0.5, 0], "carving": true}}]},
    {"id": "zombie", "transform": {"position": [-5, 0, -5]},
     "components": [{"type": "NavMeshAgent", "fields": {"speed": 2.0, "stoppingDistance": 0.5,
        "angularSpeed": 720, "isStopped": false, "updateRotation": true}}]}
]})json";

TEST(NavigationScene, LoadedSceneBuildsItsMeshWithItsSettingsAndFields) {
    test::SceneTestFiles files;
    test::TestWorld w;
    auto& scenes = w.world.service<engine::SceneManager>();
    scenes.addScene("Level", files.write("Level.json", kLevel));
    scenes.loadScene("Level");
    w.frame();
    ASSERT_EQ(w.world.log().errorCount(), 0u);

    auto& nav = w.world.service<engine::NavigationWorld>();
    ASSERT_TRUE(nav.hasMesh()) << "built when the scene had loaded";
    EXPECT_EQ(nav.buildConfig().agentRadius, 1.0f);
    const auto besideWall = nav.nearestPoint({0.3f, 0.0f, 0.0f});
    ASSERT_TRUE(besideWall.has_value());
    // The wall is 0.5 thick, so its face is at x = 0.25. With a radius of 1 the mesh may begin no
    // nearer than x = 1.25, less a tolerance of 0.05.
    EXPECT_GE(besideWall->x, 0.25f + 1.0f - 0.05f);
    // The narrow search box keeps mesh beside the hole from answering for the crate's place.
    EXPECT_FALSE(nav.nearestPoint({5.0f, 0.0f, 5.0f}, {0.05f, 1.0f, 0.05f}).has_value())
        << "the crate is cut out";

    auto* zombie = w.world.findFirst<engine::NavMeshAgent>();
    ASSERT_NE(zombie, nullptr);
    ASSERT_TRUE(zombie->setDestination({-5.0f, 0.0f, 5.0f}));
    const Vec3 start = zombie->transform().position();
    w.frames(60);
    EXPECT_NEAR(zombie->transform().position().z - start.z, 2.0f, 1e-3f) << "speed 2 from the file";
    // The walk is 10 - 0.5 = 9.5 long and takes 4.75 seconds at speed 2, or 285 frames at 60 a
    // second, so 360 in all are enough.
    w.frames(300);
    EXPECT_FALSE(zombie->hasPath());
    EXPECT_NEAR(zombie->transform().position().z, 5.0f - 0.5f, 1e-3f) << "stopping distance 0.5";
}

}  // namespace
