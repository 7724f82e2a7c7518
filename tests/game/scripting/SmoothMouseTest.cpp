/*
 * Drives SmoothMouse through simulated axis input and reads the result back from the object's
 * local rotation. The component adds each frame's input, times its sensitivity, to a running
 * angle, averages the newest samples of that angle and clamps the average, so the tests can
 * predict sums and means by hand. The fixture gives the object a start rotation of 20 degrees yaw,
 * and its two helpers strip that rotation off again before measuring.
 */
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "game/scripting/SmoothMouse.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(SmoothMouse, ClampAngleWrapsByTheRemainderThenClamps) {
    struct Row {
        float angle, min, max, expected;
    };
    // The remainder keeps the sign of the angle: -725 becomes -5, not 355, and 420 becomes 60
    // before the clamp.
    const Row rows[] = {
        {370, -360, 360, 10},    {-370, -360, 360, -10}, {100, -60, 60, 60},
        {-100, -60, 60, -60},    {720, -360, 360, 0},    {-725, -360, 360, -5},
        {59.5f, -60, 60, 59.5f}, {420, -60, 60, 60},  // 60 after the wrap, at the limit
        {30, 50, 40, 50},                             // crossed limits: the lower one wins
    };
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(SmoothMouse::ClampAngle(r.angle, r.min, r.max), r.expected)
            << r.angle << " in [" << r.min << ", " << r.max << "]";
    }
}

struct SmoothMouseTest : ::testing::Test {
    SmoothMouseTest() {
        // Set before the first frame, so that the component takes this rotation as its start.
        head.transform().setLocalRotation(start);
        // Cleared so that the start-up test can see the component set it.
        body.freezeRotation = false;
    }
    engine::Input& input() { return w.world.service<engine::Input>(); }
    /// The tilt the local rotation shows, in degrees (up is positive), with the turn at 0.
    float tilt() const {
        const engine::Vec3 f =
            glm::inverse(start) * head.transform().localRotation() * engine::kForward;
        return glm::degrees(std::asin(f.y));
    }
    float turn() const {
        const engine::Vec3 f =
            glm::inverse(start) * head.transform().localRotation() * engine::kForward;
        return glm::degrees(std::atan2(f.x, f.z));
    }

    const engine::Quat start = engine::fromEulerDegrees({0, 20, 0});
    test::TestWorld w;
    engine::GameObject& head = w.object("head");
    engine::RigidBody& body = head.addComponent<engine::RigidBody>();
    SmoothMouse& look = head.addComponent<SmoothMouse>();
};

TEST_F(SmoothMouseTest, FreezesTheBodysRotationAtStart) {
    w.frame();
    EXPECT_TRUE(body.freezeRotation);
}

TEST_F(SmoothMouseTest, AveragesOneSampleAfterOneFrameAndTheNineteenNewestFromThenOn) {
    look.axes = RotationAxes::MouseY;
    look.sensitivityY = 1.0f;
    std::vector<float> raw;
    float sum = 0.0f;
    for (int frame = 1; frame <= 30; ++frame) {
        // A different input each frame: 0.1, 0.2, ... degrees, so every average is distinct.
        const float step = 0.1f * static_cast<float>(frame);
        input().setAxis("Mouse Y", step);
        sum += step;
        raw.push_back(sum);
        w.frame();
        // The window grows to 19 samples and then slides. In frame 20 the oldest sum, 0.1, drops
        // out; in frame 30 the mean covers frames 12 to 30 and is about 24.6, below the limit
        // asserted next.
        const std::size_t n = std::min<std::size_t>(raw.size(), 19);
        const float mean = std::accumulate(raw.end() - static_cast<long>(n), raw.end(), 0.0f) /
                           static_cast<float>(n);
        ASSERT_LT(mean, 60.0f);
        EXPECT_NEAR(tilt(), mean, 1e-3f) << "frame " << frame;
    }
}

TEST_F(SmoothMouseTest, TheTiltStopsAt60AndNeedsTheSameInputBackBeforeItMovesDown) {
    look.axes = RotationAxes::MouseY;
    look.sensitivityY = 1.0f;
    input().setAxis("Mouse Y", 10.0f);
    w.frames(30);  // 300 degrees of raw tilt
    EXPECT_NEAR(tilt(), 60.0f, 1e-3f);
    input().setAxis("Mouse Y", -10.0f);
    w.frames(20);  // back to 100: the 19 newest samples all stay above 60
    EXPECT_NEAR(tilt(), 60.0f, 1e-3f);
    w.frames(30);  // on to -200: the average falls through the limits
    // The newest 19 samples now run from -20 to -200; their mean of -110 is clamped to -60.
    EXPECT_NEAR(tilt(), -60.0f, 1e-3f);
}

TEST_F(SmoothMouseTest, BothAxesTurnAndTiltTheStartRotation) {
    look.sensitivityX = 2.0f;
    look.sensitivityY = 1.0f;
    input().setAxis("Mouse X", 1.0f);
    input().setAxis("Mouse Y", 0.5f);
    w.frame();
    EXPECT_NEAR(turn(), 2.0f, 1e-3f);
    EXPECT_NEAR(tilt(), 0.5f, 1e-3f);
}

TEST_F(SmoothMouseTest, ABufferBoundOfOneOrLessStillAveragesTheNewestSample) {
    for (float bound : {1.0f, 0.0f, -3.0f}) {
        SCOPED_TRACE(bound);
        test::TestWorld other;
        auto& object = other.object("head");
        auto& mouse = object.addComponent<SmoothMouse>();
        mouse.axes = RotationAxes::MouseX;
        mouse.sensitivityX = 1.0f;
        mouse.frameCounter = bound;
        other.world.service<engine::Input>().setAxis("Mouse X", 3.0f);
        // Four frames of 3 degrees sum to 12. A window of one sample shows 12, the mean of all
        // four samples would show 7.5, and an average over no samples would be NaN.
        other.frames(4);
        const engine::Vec3 f = object.transform().localRotation() * engine::kForward;
        ASSERT_FALSE(std::isnan(f.x));
        EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 12.0f, 1e-3f);
    }
}

}  // namespace
