/*
 * These tests let simulated time pass over a world of lamps and check that offLights deactivates
 * the objects whose lights it finds. The first sweep comes after one second, later ones at most
 * two seconds apart, and each refills the component's list with what it found.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "game/scripting/offLights.h"
#include "tests/support/TestWorld.h"

namespace {

struct offLightsTest : ::testing::Test {
    engine::GameObject& lamp(const char* name) {
        auto& object = w.object(name);
        object.addComponent<engine::Light>();
        return object;
    }

    test::TestWorld w;
    // The lamps are made through w, so w must be declared before them.
    engine::GameObject& a = lamp("lamp a");
    engine::GameObject& b = lamp("lamp b");
    engine::GameObject& off = lamp("spare lamp");
    engine::GameObject& dark = w.object("no light");
    offLights& sweeper = w.object("sweeper").addComponent<offLights>();
};

TEST_F(offLightsTest, TheFirstSweepAfterOneSecondSwitchesOffEveryLitObject) {
    off.setActive(false);
    w.run(0.95);
    EXPECT_TRUE(a.activeSelf());
    // Goes from 0.95 to 1.05 seconds, across the first sweep.
    w.run(0.1);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(dark.activeSelf()) << "objects without a light stay";
    ASSERT_EQ(sweeper.lights.size(), 2u) << "only lights on active objects are found";
    EXPECT_EQ(sweeper.lights[0].get(), a.getComponent<engine::Light>());
    EXPECT_EQ(sweeper.lights[1].get(), b.getComponent<engine::Light>());
}

TEST_F(offLightsTest, ALightSwitchedOnAfterASweepIsOffAgainWithinTwoSeconds) {
    w.run(1.05);
    ASSERT_FALSE(a.activeSelf());
    // The three delays switch the lamp on at different points between sweeps, so the two-second
    // limit is not met by lucky timing.
    for (double onAt : {0.1, 0.9, 1.9}) {
        SCOPED_TRACE(onAt);
        w.run(onAt);
        a.setActive(true);
        double waited = 0.0;
        while (a.activeSelf() && waited < 3.0) {
            w.frame();
            waited += 1.0 / 60;
        }
        EXPECT_LE(waited, 2.0 + 1e-6);
        EXPECT_FALSE(a.activeSelf());
        ASSERT_EQ(sweeper.lights.size(), 1u) << "each sweep replaces the list";
    }
}

}  // namespace
