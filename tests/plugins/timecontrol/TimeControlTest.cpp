/*
 * Checks what scene changes do to the named clock scales of TimeControl: a scene that replaces the
 * open ones brings them back to 1, while an added scene leaves them alone. Each test slows a
 * clock, loads a scene through the scene manager, steps frames so that the load takes effect, and
 * reads the scale back. The last test sets a scale while the new scene is being created, which
 * pins the order: reset first, creation steps after.
 */
#include "plugins/timecontrol/TimeControl.h"

#include <gtest/gtest.h>

#include "engine/scene/SceneManager.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace {

struct Clocks : ::testing::Test {
    Clocks() { scenes.open(test::LevelScenes::kLevel1Index); }

    timecontrol::TimeControl& clocks() { return w.world.service<timecontrol::TimeControl>(); }

    test::TestWorld w;
    test::LevelScenes scenes{w.world};
};

TEST_F(Clocks, ASceneThatReplacesTheOpenOnesStartsWithEveryClockAtOne) {
    struct Case {
        const char* name;
        void (*load)(engine::SceneManager&);
    };
    const Case cases[] = {
        {"at once, another scene",
         [](engine::SceneManager& m) { m.loadScene(test::LevelScenes::kMenuIndex); }},
        {"at once, the same scene again",
         [](engine::SceneManager& m) { m.loadScene(test::LevelScenes::kLevel1Index); }},
        {"asynchronously", [](engine::SceneManager& m) { m.loadSceneAsync("Level2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clocks().setLocalTimeScale("enemy", 1e-8f);
        clocks().setLocalTimeScale("sound", 0.3f);
        c.load(scenes.scenes());
        // The asynchronous case needs several frames to open its scene; the immediate ones share
        // the count.
        w.frames(10);
        EXPECT_EQ(clocks().localTimeScale("enemy"), 1.0f);
        EXPECT_EQ(clocks().localTimeScale("sound"), 1.0f);
    }
}

TEST_F(Clocks, AnAddedSceneLeavesTheClocksAsTheyAre) {
    clocks().setLocalTimeScale("enemy", 0.3f);
    scenes.scenes().loadScene("Level2", engine::LoadMode::Additive);
    w.frames(2);
    // Without this check the test would also pass if Level2 had never opened.
    ASSERT_NE(scenes.marker("Level2"), nullptr);
    EXPECT_EQ(clocks().localTimeScale("enemy"), 0.3f);
}

/// Slows the "enemy" clock from its creation step, as a scene's own set-up may.
class ProbeClockSetter : public engine::Component {
  public:
    void onCreate() override {
        world().service<timecontrol::TimeControl>().setLocalTimeScale("enemy", 0.5f);
    }
};
// Lets the scene text below name the component by its type; as a namespace-scope constant it
// exists before the tests run.
const engine::Registration<ProbeClockSetter> registration("ProbeClockSetter", [](auto&) {});

TEST_F(Clocks, WhatTheNewScenesCreationStepsSetIsKept) {
    clocks().setLocalTimeScale("enemy", 1e-8f);
    scenes.setSceneText("Level2", R"({"objects": [{"id": "setter",
        "components": [{"type": "ProbeClockSetter"}]}]})");
    scenes.scenes().loadScene("Level2");
    w.frame();
    EXPECT_EQ(clocks().localTimeScale("enemy"), 0.5f);
}

}  // namespace
