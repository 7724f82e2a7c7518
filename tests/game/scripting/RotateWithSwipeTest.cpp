/*
 * Reads a turntable's yaw before and after a swipe to show that enabling RotateWithSwipe sets a
 * fixed 45-degree heading and that a positive axis value lowers it from there.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/scripting/RotateWithSwipe.h"
#include "tests/support/TestWorld.h"

namespace {

// Yaw from the forward vector: 0 along +Z, 90 along +X.
float heading(const engine::GameObject& object) {
    const engine::Vec3 f = object.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

TEST(RotateWithSwipe, SnapsTo45DegreesWhenEnabledAndTurnsAgainstTheSwipe) {
    test::TestWorld w;
    auto& turntable = w.object("turntable");
    // Starts well away from 45, so the snap can be seen.
    turntable.transform().setRotation(engine::fromEulerDegrees({0, 170, 0}));
    auto& swipe = turntable.addComponent<RotateWithSwipe>();
    swipe.speed = 30.0f;
    EXPECT_NEAR(heading(turntable), 45.0f, 1e-3f);

    w.world.service<engine::Input>().setAxis("Mouse X2", 2.0f);
    w.run(0.5);  // 0.5 s × 2 × 30 = 30 degrees, counter-clockwise seen from above
    EXPECT_NEAR(heading(turntable), 15.0f, 0.5f);

    swipe.setEnabled(false);
    swipe.setEnabled(true);
    EXPECT_NEAR(heading(turntable), 45.0f, 1e-3f) << "the turn made while enabled is lost";
}

}  // namespace
