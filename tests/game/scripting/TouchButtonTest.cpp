/*
 * Simulates touches on a screen and checks which of them reach a TouchButton. OnTouchDown turns a
 * touch that has just begun into a ray from the main camera, logs the name of the object it hits
 * and passes the press to a TouchButton, whose OnButtonPress listeners then run. A press needs at
 * least two touches at once, so the tests that expect one keep a resting finger at kJoystick and
 * tap with another. Presses are counted by a listener, hits by the log lines with the object's
 * name.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/scripting/OnTouchDown.h"
#include "game/scripting/TouchButton.h"
#include "tests/support/TestWorld.h"

namespace {

// A camera at the origin looking along +Z, a lift button straight ahead (the centre of the
// screen) and a crate off to the right, both pressable through OnTouchDown.
struct TouchFixture : ::testing::Test {
    TouchFixture() {
        auto& cameraObject = w.object("Main Camera");
        cameraObject.setTag(engine::Camera::kMainCameraTag);
        cameraObject.addComponent<engine::Camera>();
        button.transform().setPosition({0, 0, 10});
        button.addComponent<engine::BoxCollider>();
        button.addComponent<TouchButton>().OnButtonPress.addListener([this] { ++presses; });
        // -1 has all bits set, so the mask excludes no layer.
        w.object("touch").addComponent<OnTouchDown>().layerMask = -1;
        // Lets the new components start before a test sets its first touches.
        w.frame();
    }
    engine::Input& input() { return w.world.service<engine::Input>(); }
    static engine::Touch touch(int finger, engine::TouchPhase phase, engine::Vec2 at) {
        engine::Touch t;
        t.fingerId = finger;
        t.phase = phase;
        t.position = at;
        return t;
    }

    // The button lies on the camera's axis, so it appears at the middle of the screen; kJoystick
    // is well away from it.
    static constexpr engine::Vec2 kCentre{960, 540};
    static constexpr engine::Vec2 kJoystick{200, 200};
    test::TestWorld w;
    // Declared after the world that creates it, because members are initialised in declaration
    // order.
    engine::GameObject& button = w.object("LiftButton");
    int presses = 0;
};

TEST_F(TouchFixture, OneFingerOnTheButtonDoesNothing) {
    input().setTouches({touch(0, engine::TouchPhase::Began, kCentre)});
    w.frames(3);
    EXPECT_EQ(presses, 0);
    // No log line either: a lone finger does not get as far as a hit.
    EXPECT_EQ(w.log().count("LiftButton"), 0u);
}

TEST_F(TouchFixture, ASecondFingerTouchingDownPressesWhileTheFirstIsHeld) {
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Began, kCentre)});
    w.frame();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(w.log().count("LiftButton"), 1u) << "the hit object's name is logged";
}

TEST_F(TouchFixture, AHeldTouchPressesOnlyInTheFrameItBegan) {
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Began, kCentre)});
    w.frames(10);  // the touch stays on the screen, now Stationary
    EXPECT_EQ(presses, 1);
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Moved, kCentre)});
    w.frame();
    EXPECT_EQ(presses, 1) << "moving is not touching down";
}

TEST_F(TouchFixture, ATriggerVolumeBeforeTheButtonLetsTheTouchThrough) {
    auto& volume = w.object("Objective volume");
    // Halfway between the camera and the button, so a ray that stopped at triggers would hit this
    // volume and press nothing.
    volume.transform().setPosition({0, 0, 5});
    volume.addComponent<engine::BoxCollider>().isTrigger = true;
    w.frame();
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Began, kCentre)});
    w.frame();
    EXPECT_EQ(presses, 1);
}

TEST_F(TouchFixture, ThirdFingersPressToo) {
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Stationary, {10, 10}),
                        touch(2, engine::TouchPhase::Began, kCentre)});
    w.frame();
    EXPECT_EQ(presses, 1);
}

TEST_F(TouchFixture, TouchesThatMissOrHitOtherLayersOrUnpressableObjectsDoNothing) {
    auto& wall = w.object("Wall");
    wall.transform().setPosition({5, 0, 10});
    wall.addComponent<engine::BoxCollider>();
    // Dereferenced without a check, which needs the point to be one the camera can project.
    const engine::Vec2 onWall =
        *engine::Camera::main(w.world)->worldToScreenPoint({5, 0, 10}, input().screenSize());
    // The first position hits nothing and logs nothing; the second accounts for the single Wall
    // line.
    for (engine::Vec2 at : {engine::Vec2{1900, 1000}, onWall}) {
        input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                            touch(1, engine::TouchPhase::Began, at)});
        w.frame();
    }
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(w.log().count("Wall"), 1u) << "the wall was hit and took no press";
    EXPECT_EQ(w.log().errorCount(), 0u);

    button.setLayer(5);
    // Clears bit 5 and keeps the others, so the ray ignores the button on its new layer.
    w.world.findAll<OnTouchDown>().front()->layerMask = ~(1 << 5);
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Began, kCentre)});
    w.frames(2);
    EXPECT_EQ(presses, 0) << "the button's layer is not in the mask";
}

TEST_F(TouchFixture, APressOnAChildColliderGoesToItsRigidBodysObject) {
    auto& cart = w.object("Cart");
    cart.transform().setPosition({0, 0, 20});
    cart.addComponent<engine::RigidBody>().isKinematic = true;
    int cartPresses = 0;
    cart.addComponent<TouchButton>().OnButtonPress.addListener([&] { ++cartPresses; });
    auto& wheel = w.object("Wheel", &cart);
    // The world position is {3, 0, 20}. The ray to it crosses the button's depth of 10 at x 1.5,
    // to the side of the button's centre.
    wheel.transform().setLocalPosition({3, 0, 0});
    wheel.addComponent<engine::BoxCollider>();
    w.frame();
    const engine::Vec2 onWheel =
        *engine::Camera::main(w.world)->worldToScreenPoint({3, 0, 20}, input().screenSize());
    input().setTouches({touch(0, engine::TouchPhase::Stationary, kJoystick),
                        touch(1, engine::TouchPhase::Began, onWheel)});
    w.frame();
    EXPECT_EQ(cartPresses, 1);
    EXPECT_EQ(w.log().count("Wheel"), 1u) << "the log names the collider's own object";
}

}  // namespace
