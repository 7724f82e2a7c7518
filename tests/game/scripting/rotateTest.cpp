/*
 * These tests orbit an object around a centre with rotate and measure the angle reached. The step
 * is applied per frame and not scaled by frame time, so the same second gives different turns at
 * different frame rates. Without a centre the object must stay where it is.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/rotate.h"
#include "tests/support/TestWorld.h"

namespace {

// The angle, seen from above, of the orbiting object about the centre.
float orbitDegrees(const engine::GameObject& object, engine::Vec3 centre) {
    // Zero degrees lies along +Z and the angle grows towards +X.
    const engine::Vec3 d = object.transform().position() - centre;
    return glm::degrees(std::atan2(d.x, d.z));
}

TEST(rotate, TurnsByItsStepEveryFrameSoTheFrameRateSetsTheSpeed) {
    double turnedInOneSecond[2] = {};
    const int rates[] = {30, 60};
    for (int i = 0; i < 2; ++i) {
        test::TestWorld w;
        auto& centre = w.object("centre");
        centre.transform().setPosition({2, 0, 2});
        auto& moon = w.object("moon");
        // Relative to the centre this is (0, 1, 5): angle 0, radius 5, height 1.
        moon.transform().setPosition({2, 1, 7});
        auto& orbit = moon.addComponent<rotate>();
        orbit.rotationPoint = &centre;
        orbit.rotSpeed = 1.0f;
        // Both runs last one second, but 30 steps of 1 degree give 30 and 60 steps give 60.
        w.frames(rates[i], 1.0f / static_cast<float>(rates[i]));
        turnedInOneSecond[i] = orbitDegrees(moon, {2, 0, 2});
        const engine::Vec3 d = moon.transform().position() - engine::Vec3(2, 0, 2);
        EXPECT_NEAR(std::hypot(d.x, d.z), 5.0f, 1e-3f) << "the orbit keeps its radius";
        EXPECT_NEAR(moon.transform().position().y, 1.0f, 1e-5f);
        const engine::Vec3 f = moon.transform().forward();
        EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), turnedInOneSecond[i], 1e-2f)
            << "its facing turns with it";
    }
    EXPECT_NEAR(turnedInOneSecond[0], 30.0, 1e-2);
    EXPECT_NEAR(turnedInOneSecond[1], 60.0, 1e-2);
}

TEST(rotate, WithoutACentreItStandsStill) {
    test::TestWorld w;
    auto& moon = w.object("moon");
    moon.transform().setPosition({1, 0, 0});
    moon.addComponent<rotate>().rotSpeed = 10.0f;
    w.frames(10);
    EXPECT_EQ(moon.transform().position(), engine::Vec3(1, 0, 0));
}

}  // namespace
