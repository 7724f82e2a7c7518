/*
 * Loads the bundled tutorial, skips its opening by running four seconds and then checks the lift,
 * the objectives and the lights in place. Tests move the player by setting its position and give
 * the world a few frames to respond, instead of steering it. Results are read from object state,
 * such as which doors and lights are active, the text on the label and the lamp's intensity. The
 * fixture does not check the player for null, so the tests that move it assert it first.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/scripting/Lift.h"
#include "tests/support/TestWorld.h"

namespace {

// The bundled tutorial as the content script writes it: its objectives, lift and floor lights.
struct TutorialScripting : ::testing::Test {
    TutorialScripting() {
        auto& scenes = w.world.service<engine::SceneManager>();
        EXPECT_TRUE(
            scenes.setBuildList(std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json"));
        scenes.loadScene("Tutorial");
        w.run(4.0);  // past the opening cutscene
        player = w.world.findWithTag("Player");
    }
    engine::GameObject& named(const char* name) {
        // Goes through the whole object list, which also holds inactive objects such as
        // LiftObjective before its turn. A missing name throws, and GoogleTest reports that as a
        // failure of the test.
        for (const auto& object : w.world.objects()) {
            if (object && object->name() == name) {
                return *object;
            }
        }
        throw std::runtime_error(std::string("no object ") + name);
    }
    void walkTo(engine::Vec3 at) {
        player->transform().setPosition(at);
        w.frames(3);
    }
    void touchLiftButton(bool secondFinger) {
        // Projected anew at each call, with the camera where it is now.
        const engine::Vec2 pixel = *engine::Camera::main(w.world)->worldToScreenPoint(
            named("LiftButton").transform().position(), input().screenSize());
        engine::Touch stick;
        stick.position = {200, 200};
        // Neither touch sets a phase, so the tap depends on the default phase of Touch counting as
        // a touch-down.
        engine::Touch tap;
        tap.fingerId = 1;
        tap.position = pixel;
        input().setTouches(secondFinger ? std::vector{stick, tap} : std::vector{tap});
        w.frame();
        // Lifts the fingers, so the next call starts new touches.
        input().setTouches({});
    }
    engine::Input& input() { return w.world.service<engine::Input>(); }

    test::TestWorld w;
    engine::GameObject* player = nullptr;
};

TEST_F(TutorialScripting, TheLiftButtonTakesASecondFingerAndRidesUpInTwoSeconds) {
    ASSERT_NE(player, nullptr);
    walkTo({14, 0, 5});
    auto& lift = *named("Lift").getComponent<Lift>();
    ASSERT_TRUE(lift.IsUp);
    touchLiftButton(false);
    EXPECT_TRUE(lift.IsUp) << "one finger presses nothing";

    touchLiftButton(true);
    // IsUp changes in the frame of the press, before the ride is over; the upper door goes
    // inactive later, within 2.1 seconds.
    EXPECT_FALSE(lift.IsUp);
    EXPECT_TRUE(named("LiftLowerDoor").activeSelf());
    EXPECT_TRUE(named("LiftUpperDoor").activeSelf());
    w.run(2.1);
    EXPECT_FALSE(named("LiftUpperDoor").activeSelf());
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST_F(TutorialScripting, ReachingAnObjectiveBringsInTheNextAndSaysWhatToDo) {
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(named("LiftObjective").activeSelf());
    walkTo({12, 0, -10});
    EXPECT_TRUE(named("LiftObjective").activeSelf());
    EXPECT_EQ(named("ObjectiveText").getComponent<engine::Text>()->text,
              "Find the way to the lift");
    EXPECT_EQ(w.world.find("Supplies"), nullptr) << "a reached objective is removed";
    // Just past the 3 seconds a message stays up.
    w.run(3.1);
    EXPECT_EQ(named("ObjectiveText").getComponent<engine::Text>()->text, "")
        << "the message clears itself";
}

TEST_F(TutorialScripting, EachLandingLightsItsOwnFloor) {
    ASSERT_NE(player, nullptr);
    walkTo({9.5f, 0, 5});
    EXPECT_TRUE(named("UpperFloorLights").activeSelf());
    EXPECT_FALSE(named("LowerFloorLights").activeSelf());
    walkTo({14, 0, 5});
    walkTo({18.5f, 0, 5});
    EXPECT_TRUE(named("LowerFloorLights").activeSelf());
    EXPECT_FALSE(named("UpperFloorLights").activeSelf());
}

TEST_F(TutorialScripting, TheLampBlinksAndTheSignsRendererShowsTheFlicker) {
    const auto& lamp = *named("BrokenLamp").getComponent<engine::Light>();
    bool dark = false;
    bool bright = false;
    // Both extremes have to appear within 30 frames, in either order.
    for (int frame = 0; frame < 30; ++frame) {
        w.frame();
        dark = dark || lamp.intensity == 0.0f;
        bright = bright || lamp.intensity >= 2.0f;
    }
    EXPECT_TRUE(dark);
    EXPECT_TRUE(bright);

    const auto* glow = named("NeonSign").getComponent<engine::Renderer>()->sharedMaterial();
    ASSERT_NE(glow, nullptr);
    // The alpha is one over the world time: 0.2 at 5 seconds, for example. It keeps falling, so it
    // is compared with the time of the frame just run.
    EXPECT_NEAR(glow->getColor("_EmissionColor").a, 1.0 / w.world.time().timeSinceStart, 1e-3);
}

}  // namespace
