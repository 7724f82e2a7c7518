/*
 * Checks a light that switches between dark and bright every 0.2 seconds until its flag is
 * cleared. The tests run to chosen times since the start and read the intensity there, so those
 * times must rise within a test.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "game/scripting/FlickeringLightBlink.h"
#include "tests/support/TestWorld.h"

namespace {

struct FlickeringLightBlinkTest : ::testing::Test {
    FlickeringLightBlinkTest() { light.intensity = 0.5f; }
    /// Runs to `seconds` after the start.
    void runTo(double seconds) { w.run(seconds - w.world.time().timeSinceStart); }

    test::TestWorld w;
    engine::GameObject& object = w.object("broken lamp");
    engine::Light& light = object.addComponent<engine::Light>();
    FlickeringLightBlink& blink = object.addComponent<FlickeringLightBlink>();
};

TEST_F(FlickeringLightBlinkTest, BlinksWithAPeriodOfFourTenthsOfASecond) {
    // (time, intensity): dark phases at 0, bright ones at 2 (the scene's 0.5 + 2 the first time).
    const std::pair<double, float> expected[] = {{0.1, 0.5f}, {0.3, 2.5f}, {0.5, 0.0f}, {0.7, 2.0f},
                                                 {0.9, 0.0f}, {1.1, 2.0f}, {1.3, 0.0f}};
    // The samples lie in the middle of the 0.2 s phases, 0.1 s from the nearest switch, so a frame
    // of delay does not matter. The first bright phase adds 2 to the scene's 0.5, and later ones
    // add it to 0.
    for (const auto& [at, intensity] : expected) {
        runTo(at);
        EXPECT_FLOAT_EQ(light.intensity, intensity) << "at " << at;
    }
}

TEST_F(FlickeringLightBlinkTest, SwitchedOffInTheBrightPhaseItEndsDarkAfterTheNextDarkPhase) {
    runTo(0.7);
    ASSERT_FLOAT_EQ(light.intensity, 2.0f);
    // Cleared in the middle of a bright phase: the light must still go dark at the next switch and
    // not stay lit at 2.
    blink.flickering = false;
    runTo(0.9);
    EXPECT_FLOAT_EQ(light.intensity, 0.0f);
    runTo(3.0);
    EXPECT_FLOAT_EQ(light.intensity, 0.0f);
    blink.flickering = true;
    runTo(4.0);
    EXPECT_FLOAT_EQ(light.intensity, 0.0f) << "setting it again does not restart the blinking";
}

TEST_F(FlickeringLightBlinkTest, OffFromTheStartTheLightKeepsItsSceneIntensity) {
    test::TestWorld other;
    auto& lamp = other.object("lamp");
    auto& still = lamp.addComponent<engine::Light>();
    still.intensity = 0.7f;
    // The flag is cleared before the first frame runs, so not even the first phase may touch the
    // intensity.
    lamp.addComponent<FlickeringLightBlink>().flickering = false;
    other.run(2.0);
    EXPECT_FLOAT_EQ(still.intensity, 0.7f);
}

}  // namespace
