/*
 * Each test builds a door from the content template, places bodies around it and lets simulated
 * time run, then reads the swing, sounds, button and events. A body's stay in the volume measures
 * its angle from the door's forward direction; that angle decides which way the leaf swings or
 * whether the request is refused. Players open through the controller's button, enemies just by
 * standing there. Leaving starts a delayed closing. Most fields must be set before the rig's first
 * frame, when the door finds its parts and takes over its locked state.
 */
#include "game/scripting/vSimpleDoor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/ResourceStore.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "plugins/hud/HudMarker.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr engine::Vec3 kOrigin{0.0f, 0.0f, 0.0f};
constexpr engine::Vec3 kFarAway{100.0f, 0.0f, 100.0f};
constexpr const char* kEnemy = "DoorOpenEnemy";
// The log text in front of the angle, compared character for character, double space included.
constexpr const char* kPressLine = "this is forwarda  velocity";

/// The content's door (content/templates/Doors.json) in a world of its own: the door object at
/// the origin facing +Z with its trigger volume, sound source and vSimpleDoor; the hinge at its
/// left edge holding the solid leaf with the navigation obstacle. The rig adds what a level
/// gives the door: the open button, the locked-message label, a key carrying a HUD marker
/// hidden from the start, and the level controller. Its clips are short, so that a test can
/// tell one sound from the next. Set the door's fields, then `start()`.
struct DoorRig {
    DoorRig() {
        controller = &w.object("game controller").addComponent<GameController>();
        controller->LevelTimer = 1000.0f;

        button = &w.object("open button");
        button->setActive(false);
        label = &w.object("locked text").addComponent<engine::Text>();
        auto& keyObject = w.object("key");
        keyObject.transform().setPosition({10, 0, 10});
        keyMarker = &keyObject.addComponent<hud::HudMarker>();
        keyMarker->showOnStart = false;

        auto& store = w.world.service<engine::ResourceStore>();
        // The template comes from the source tree, so the tests run against the same door data as
        // the content.
        store.setFolder(std::filesystem::path(ZS_SOURCE_DIR) / "content/templates");
        engine::GameObject& doorObject = engine::instantiate(*store.load("vSimpleDoor"), kOrigin);
        door = doorObject.getComponent<vSimpleDoor>();
        sound = doorObject.getComponent<engine::AudioSource>();
        obstacle = doorObject.getComponentInChildren<engine::NavMeshObstacle>();
        // Set to false so that the switch to carving at start-up can be seen.
        obstacle->carving = false;
        door->OpenButton = button;
        door->doorlockedText = label;
        door->key = &keyObject;
        door->openDoorClip = {"door open", 0.1f};
        door->closeDoorClip = {"door close", 0.5f};
        door->LockedDoorClip = {"door locked", 0.1f};
        // The listeners hold the rig's address, so a rig must stay where it was built while its
        // door lives.
        door->onOpen.addListener([this] { ++opened; });
        door->onClose.addListener([this] { ++closed; });
    }

    // One frame runs the door's start-up. A field such as IsDoorLocked has to be set before it,
    // because start-up turns it into `locked`.
    void start() { w.frame(); }

    engine::GameObject& body(const std::string& tag) {
        auto& object = w.object(tag + " body");
        object.setTag(tag);
        object.transform().setPosition(kFarAway);
        object.addComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        return object;
    }

    /// Stands `b` 1.5 units from the door, `degrees` away from its forward direction, for the
    /// physics steps that bring its entry and a stay.
    void standAt(engine::GameObject& b, float degrees) {
        const float r = glm::radians(degrees);
        // Zero degrees is straight ahead on +Z and 90 is on +X; 30 degrees gives about (0.75, 0,
        // 1.3).
        b.transform().setPosition({1.5f * std::sin(r), 0.0f, 1.5f * std::cos(r)});
        w.frames(4);
    }

    void leave(engine::GameObject& b) {
        // Moving the body out of the volume and running one frame is what brings the door its
        // exit.
        b.transform().setPosition(kFarAway);
        w.frame();
    }

    /// The player at `degrees` presses the open button.
    engine::GameObject& pressFrom(float degrees) {
        engine::GameObject& player = body("Player");
        // Has to come before the press: the player's stay hands the door to the controller and
        // measures the angle the press will use.
        standAt(player, degrees);
        controller->OpenDoor();
        return player;
    }

    // The door's own record of the angle. It lands exactly on its target, so tests compare it with
    // EXPECT_EQ.
    float swing() const { return door->currentAngle.y; }
    // The angle the leaf really has, read back from its rotation and therefore compared with a
    // tolerance.
    float pivotSwing() const {
        return engine::toEulerDegrees(door->pivot->transform().localRotation()).y;
    }

    test::TestWorld w;
    GameController* controller = nullptr;
    engine::GameObject* button = nullptr;
    engine::Text* label = nullptr;
    hud::HudMarker* keyMarker = nullptr;
    engine::AudioSource* sound = nullptr;
    engine::NavMeshObstacle* obstacle = nullptr;
    vSimpleDoor* door = nullptr;
    int opened = 0;
    int closed = 0;
};

TEST(vSimpleDoor, StartUpFindsItsPartsAndSwitchesTheObstacleToCarving) {
    DoorRig r;
    r.door->IsDoorLocked = true;
    r.start();
    EXPECT_EQ(r.door->Aud.get(), r.sound);
    EXPECT_EQ(r.door->gameController.get(), r.controller);
    EXPECT_EQ(r.door->navMeshObstacle.get(), r.obstacle);
    EXPECT_TRUE(r.obstacle->carving);
    EXPECT_TRUE(r.door->locked);
    r.w.frame();
    EXPECT_TRUE(r.obstacle->enabled()) << "a locked door blocks navigation";
}

TEST(vSimpleDoor, WithoutAPivotTheDoorSwitchesItselfOff) {
    DoorRig r;
    // The pivot is what the door turns, so start-up without one disables the component, and a
    // player in the volume gets no offer.
    r.door->pivot = nullptr;
    r.start();
    r.standAt(r.body("Player"), 30.0f);
    EXPECT_FALSE(r.door->enabled());
    EXPECT_FALSE(r.button->activeSelf()) << "no button offered";
}

TEST(vSimpleDoor, ThePlayerInTheVolumeIsOfferedTheButtonUntilAnyBodyLeaves) {
    DoorRig r;
    r.start();
    auto& other = r.body("Untagged");
    r.standAt(other, 10.0f);
    EXPECT_FALSE(r.button->activeSelf()) << "only bodies tagged with tagsToOpen";
    r.standAt(r.body("Player"), 30.0f);
    EXPECT_TRUE(r.button->activeSelf());
    EXPECT_EQ(r.controller->Door.get(), r.door);
    EXPECT_NEAR(r.door->forwardDotVelocity, 30.0f, 1e-3f);
    r.door->SetAutoOpen(false);  // so that the player's stays do not offer it again
    // The untagged body never earned the button, yet its exit takes it away from the player still
    // inside.
    r.leave(other);
    EXPECT_FALSE(r.button->activeSelf()) << "whoever leaves";
    EXPECT_EQ(r.controller->Door.get(), r.door) << "the controller keeps the door";
}

TEST(vSimpleDoor, ThePlayerSwingsItAwayOrIsRefusedFromBeside) {
    struct Case {
        float degrees;
        bool inverse;
        float swing;  // 0: refused
    };
    // Below 90 degrees the opener is in front and the leaf goes to 90; from 92 on it is behind and
    // the leaf goes to -90; between them the press is refused. Inverse swaps the two signs but
    // leaves the refused band alone, as the last case shows.
    const Case cases[] = {{30, false, 90},   {150, false, -90},   {30, true, -90},
                          {150, true, 90},   {0, false, 90},      {180, false, -90},
                          {89, false, 90},   {90.5f, false, 0},   {91, false, 0},
                          {91.9f, false, 0}, {92.1f, false, -90}, {91, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, Inverse " << c.inverse);
        DoorRig r;
        r.door->Inverse = c.inverse;
        r.start();
        r.pressFrom(c.degrees);
        EXPECT_EQ(r.sound->isPlaying(), c.swing != 0.0f) << "the opening clip, or silence";
        // A quarter second at 200 degrees a second is about 50 degrees, well inside the limits of
        // 20 and 80. The full 90 takes 0.45 seconds, so the later run ends with the door at rest.
        r.w.run(0.25);
        if (c.swing != 0.0f) {
            EXPECT_TRUE(r.door->isInTransition);
            EXPECT_GT(std::abs(r.swing()), 20.0f);
            EXPECT_LT(std::abs(r.swing()), 80.0f) << "200 degrees a second";
            EXPECT_EQ(r.swing() > 0.0f, c.swing > 0.0f) << "the sign from the start";
        }
        r.w.run(0.5);
        EXPECT_EQ(r.swing(), c.swing);
        EXPECT_NEAR(r.pivotSwing(), c.swing, 1e-3f);
        EXPECT_EQ(r.door->isOpen, c.swing != 0.0f);
        EXPECT_FALSE(r.door->isInTransition);
        EXPECT_EQ(r.door->PlayerOpenDoor, c.swing != 0.0f);
        EXPECT_EQ(r.opened, c.swing != 0.0f ? 1 : 0);
        EXPECT_TRUE(r.label->text.empty());
    }
}

TEST(vSimpleDoor, TheSideLimitsAreInFrontBelowAndBehindFromTheBackLimitOn) {
    struct Case {
        bool enemy;
        float degrees;
        float swing;  // 0: refused
    };
    // The limits belong to the upper side: for the player exactly 90 is refused and exactly 92
    // counts as behind; for enemies the same holds at 60 and 120. The angle is written directly,
    // since placing a body would add rounding right at the limit.
    const Case cases[] = {{false, 89.99f, 90}, {false, 90, 0},     {false, 91.99f, 0},
                          {false, 92, -90},    {true, 59.99f, 90}, {true, 60, 0},
                          {true, 119.99f, 0},  {true, 120, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.enemy ? "enemy " : "player ") << c.degrees);
        DoorRig r;
        r.start();
        // The angle as the stay step measured it.
        r.door->forwardDotVelocity = c.degrees;
        if (c.enemy) {
            r.door->OpenDoorZombie();
        } else {
            r.door->OpenOnButton();
        }
        r.w.run(0.6);
        EXPECT_EQ(r.swing(), c.swing);
        EXPECT_EQ(r.door->isOpen, c.swing != 0.0f);
    }
}

TEST(vSimpleDoor, ARefusalFromBesidePlaysNothingAndShowsNothing) {
    DoorRig r;
    r.start();
    r.pressFrom(91.0f);
    EXPECT_FALSE(r.sound->isPlaying());
    EXPECT_TRUE(r.label->text.empty());
    EXPECT_FALSE(r.door->isInTransition);
    EXPECT_EQ(r.w.log().count(std::string(kPressLine) + "91"), 1u)
        << "the press itself is still logged";
}

TEST(vSimpleDoor, EveryPressLogsTheAngleWithTheTwoSpaces) {
    DoorRig r;
    r.start();
    for (float angle : {91.0f, 30.5f, 0.0f}) {
        r.door->forwardDotVelocity = angle;
        r.door->OpenOnButton();
    }
    // The angle is logged without trailing zeros: 91.0f as 91 and 0.0f as 0.
    EXPECT_EQ(r.w.log().count("this is forwarda  velocity91"), 1u);
    EXPECT_EQ(r.w.log().count("this is forwarda  velocity30.5"), 1u);
    EXPECT_EQ(r.w.log().count("this is forwarda  velocity0"), 1u);
}

TEST(vSimpleDoor, ALockedDoorAnswersThePlayerWithItsSoundMessageAndKeyMarker) {
    struct Case {
        const char* message;
        bool tellKey;
        const char* shown;
    };
    // An empty message falls back to the default text. The key's marker appears only when tellKey
    // is set.
    const Case cases[] = {{"", false, "Door is locked"},
                          {"The key is in the office", false, "The key is in the office"},
                          {"", true, "Door is locked"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        DoorRig r;
        r.door->IsDoorLocked = true;
        r.door->DoorCloseMsg = c.message;
        r.door->ShouldTellLocationOfKey = c.tellKey;
        r.start();
        ASSERT_FALSE(r.keyMarker->isShown());
        r.pressFrom(30.0f);
        EXPECT_EQ(r.label->text, c.shown);
        EXPECT_TRUE(r.sound->isPlaying()) << "the locked clip";
        EXPECT_EQ(r.keyMarker->isShown(), c.tellKey);
        r.w.run(1.0);
        EXPECT_EQ(r.swing(), 0.0f);
        EXPECT_FALSE(r.door->PlayerOpenDoor);
        EXPECT_TRUE(r.door->locked);
        EXPECT_FALSE(r.sound->isPlaying());

        // The 0.1 second clip has ended by now and the label is emptied, so text and sound can
        // only come from the second press.
        r.label->text.clear();
        r.controller->OpenDoor();
        EXPECT_EQ(r.label->text, c.shown) << "every time";
        EXPECT_TRUE(r.sound->isPlaying());
    }
}

TEST(vSimpleDoor, UnlockedThePlayerOpensItAndFreesTheNavigationBlock) {
    DoorRig r;
    r.door->IsDoorLocked = true;
    r.start();
    r.w.frame();
    EXPECT_TRUE(r.obstacle->enabled());
    // UnlockDoor makes the door openable but leaves `locked` set. The player's opening clears
    // that, and the obstacle goes off only once the door is also shut again.
    r.door->UnlockDoor();
    r.w.frames(3);
    EXPECT_TRUE(r.obstacle->enabled()) << "still blocked until the player opens it";
    auto& player = r.pressFrom(30.0f);
    EXPECT_FALSE(r.door->locked);
    r.w.run(0.6);
    EXPECT_EQ(r.swing(), 90.0f);
    EXPECT_TRUE(r.obstacle->enabled()) << "open: the swing is kept clear";
    r.leave(player);
    // Two seconds cover the one-second wait and the 0.45 seconds of swinging back.
    r.w.run(2.0);
    EXPECT_FALSE(r.door->isOpen);
    EXPECT_FALSE(r.obstacle->enabled()) << "closed and unlocked: agents may pass";
}

TEST(vSimpleDoor, EnemiesOpenAnUnlockedDoorFromInFrontOrBehindOnly) {
    struct Case {
        float degrees;
        float swing;  // 0: refused
    };
    // Enemies have a wider refused band than the player: from 60 up to 120 degrees, so 61, 100 and
    // 119 all leave the door shut.
    const Case cases[] = {{59, 90}, {61, 0}, {100, 0}, {119, 0}, {121, -90}, {10, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        DoorRig r;
        r.start();
        r.standAt(r.body(kEnemy), c.degrees);
        r.w.run(0.6);
        EXPECT_EQ(r.swing(), c.swing);
        EXPECT_EQ(r.door->isOpen, c.swing != 0.0f);
        EXPECT_FALSE(r.door->PlayerOpenDoor);
        EXPECT_FALSE(r.button->activeSelf()) << "enemies are not offered the button";
    }
}

TEST(vSimpleDoor, EnemiesAreIgnoredUntilTheDoorIsUnlocked) {
    DoorRig r;
    r.door->IsDoorLocked = true;
    r.start();
    auto& enemy = r.body(kEnemy);
    r.standAt(enemy, 30.0f);
    r.w.run(1.0);
    EXPECT_EQ(r.swing(), 0.0f);
    EXPECT_FALSE(r.sound->isPlaying());

    // The enemy has not moved, so no new entry happens; its continuing stay is what opens the door
    // now.
    r.door->UnlockDoor();
    r.w.run(0.6);
    EXPECT_EQ(r.swing(), 90.0f);
    EXPECT_TRUE(r.door->locked) << "only the player's opening lifts the navigation block";
    EXPECT_TRUE(r.obstacle->enabled());
}

TEST(vSimpleDoor, AnEnemyStandingInTheVolumeDoesNotSpeedTheSwingUp) {
    DoorRig r;
    r.start();
    r.standAt(r.body(kEnemy), 30.0f);
    // With the four frames of standAt this is about 0.27 seconds, or 53 degrees. If each stay step
    // started a swing of its own, the leaf would already be past 60.
    r.w.run(0.2);
    EXPECT_LT(r.swing(), 60.0f) << "one swing at 200 degrees a second, however many requests";
    EXPECT_EQ(r.sound->oneShotCount(), 1u) << "the opening clip once";
    r.w.run(0.4);
    EXPECT_EQ(r.swing(), 90.0f);
    EXPECT_FALSE(r.door->isInTransition);
}

TEST(vSimpleDoor, onOpenRunsForEnemiesOnlyAfterThePlayersFirstButtonOpening) {
    DoorRig r;
    r.start();
    auto& enemy = r.body(kEnemy);
    auto cycleEnemy = [&] {
        r.standAt(enemy, 30.0f);
        r.w.run(0.6);
        ASSERT_TRUE(r.door->isOpen);
        r.leave(enemy);
        r.w.run(2.0);
        ASSERT_FALSE(r.door->isOpen);
    };
    // No button has been pressed yet, so this opening leaves `opened` at 0 while its closing is
    // counted.
    cycleEnemy();
    EXPECT_EQ(r.opened, 0);
    EXPECT_EQ(r.closed, 1) << "onClose runs for every closing";

    auto& player = r.pressFrom(30.0f);
    r.w.run(0.6);
    EXPECT_EQ(r.opened, 1);
    r.leave(player);
    r.w.run(2.0);
    ASSERT_FALSE(r.door->isOpen);

    cycleEnemy();
    cycleEnemy();
    // One opening by the player and two by the enemy; the enemy's opening before the press is not
    // among them.
    EXPECT_EQ(r.opened, 3) << "from then on, every completed opening";
}

TEST(vSimpleDoor, ClosesOneSecondAfterTheTaggedBodyLeavesWithItsSound) {
    DoorRig r;
    r.start();
    auto& player = r.pressFrom(30.0f);
    r.w.run(0.6);
    ASSERT_TRUE(r.door->isOpen);
    ASSERT_FALSE(r.sound->isPlaying());
    r.leave(player);
    r.w.run(0.9);
    EXPECT_EQ(r.swing(), 90.0f);
    EXPECT_FALSE(r.door->isInTransition);
    EXPECT_FALSE(r.sound->isPlaying()) << "no sound while waiting";
    // Brings the wait to about 1.05 seconds. The leaf has just begun to move, and the 0.5 second
    // clip is still playing.
    r.w.run(0.15);
    EXPECT_TRUE(r.door->isInTransition);
    EXPECT_TRUE(r.sound->isPlaying()) << "the closing clip as the leaf starts to move";
    EXPECT_TRUE(r.door->isOpen) << "open until shut";
    EXPECT_LT(r.swing(), 90.0f);
    r.w.run(0.5);
    EXPECT_EQ(r.swing(), 0.0f);
    EXPECT_NEAR(r.pivotSwing(), 0.0f, 1e-3f);
    EXPECT_FALSE(r.door->isOpen);
    EXPECT_FALSE(r.door->isInTransition);
    EXPECT_EQ(r.closed, 1);
}

TEST(vSimpleDoor, WhoseLeavingClosesTheDoor) {
    struct Case {
        const char* tag;
        bool autoClose;
        bool closes;
    };
    // autoClose governs the player's leaving only: an enemy's leaving closes the door even with it
    // off, and an untagged body's does not even with it on.
    const Case cases[] = {{"Player", true, true},
                          {"Player", false, false},
                          {kEnemy, false, true},
                          {"Untagged", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << ", autoClose " << c.autoClose);
        DoorRig r;
        r.start();
        r.door->SetAutoClose(c.autoClose);
        // Opens the door with nobody in the volume, so the body placed later is the only one whose
        // leaving can close it.
        r.door->Open();
        r.w.run(0.6);
        ASSERT_TRUE(r.door->isOpen);
        auto& b = r.body(c.tag);
        r.standAt(b, 150.0f);
        r.leave(b);
        r.w.run(2.0);
        EXPECT_EQ(r.door->isOpen, !c.closes);
    }
}

TEST(vSimpleDoor, SceneBoundOpenCloseAndAutoOpen) {
    DoorRig r;
    r.start();
    r.door->SetAutoOpen(false);
    r.standAt(r.body("Player"), 30.0f);
    EXPECT_FALSE(r.button->activeSelf()) << "no button without autoOpen";
    r.door->Close();
    r.w.run(2.0);
    EXPECT_EQ(r.closed, 0) << "Close does nothing on a closed door";
    r.door->Open();
    r.w.run(0.6);
    EXPECT_TRUE(r.door->isOpen);
    // onOpen waits for a first button press by the player; Open called from the scene does not
    // count as one.
    EXPECT_EQ(r.opened, 0) << "the player never pressed the button";
    r.door->Close();
    r.w.run(2.0);
    EXPECT_FALSE(r.door->isOpen);
    EXPECT_EQ(r.closed, 1);
}

TEST(vSimpleDoor, ASecondOpenerChangesTheSideOnlyNearClosed) {
    struct Case {
        double secondAfter;  // seconds into the first swing
        float swing;
    };
    // The first opening is from behind (to -90); the second opener stands in front.
    const Case cases[] = {{0.05, 90}, {0.3, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondAfter);
        DoorRig r;
        r.start();
        r.pressFrom(150.0f);
        r.w.run(c.secondAfter);
        auto& enemy = r.body(kEnemy);
        r.standAt(enemy, 30.0f);
        r.w.run(1.0);
        EXPECT_EQ(r.swing(), c.swing);
        EXPECT_TRUE(r.door->isOpen);
        EXPECT_FALSE(r.door->isInTransition);
        r.leave(enemy);
        r.w.run(2.0);
        EXPECT_EQ(r.swing(), 0.0f) << "no opening is left pushing against the closing";
        EXPECT_FALSE(r.door->isOpen);
    }
}

TEST(vSimpleDoor, ASecondPressMidSwingJoinsTheRunningSwing) {
    DoorRig r;
    r.start();
    r.pressFrom(30.0f);
    r.w.run(0.1);
    const float before = r.swing();
    r.controller->OpenDoor();
    r.w.run(0.1);
    // A tenth of a second gives 20 degrees; two swings adding up would give about 40. The
    // tolerance of 4 allows for one frame more or less, about 3.3 degrees.
    EXPECT_NEAR(r.swing() - before, 20.0f, 4.0f) << "still 200 degrees a second";
    r.w.run(0.5);
    EXPECT_EQ(r.swing(), 90.0f);
    EXPECT_EQ(r.opened, 1) << "one opening, one onOpen";
    EXPECT_FALSE(r.door->isInTransition);
}

TEST(vSimpleDoor, AClosingAskedForDuringAnOpeningTakesOverAndEnds) {
    DoorRig r;
    // Without the wait, the closing starts while the opening is still under way.
    r.door->timeToClose = 0.0f;
    r.start();
    auto& enemy = r.body(kEnemy);
    r.standAt(enemy, 30.0f);
    r.w.run(0.1);
    ASSERT_TRUE(r.door->isInTransition);
    r.leave(enemy);
    r.w.run(1.0);
    EXPECT_EQ(r.swing(), 0.0f);
    EXPECT_FALSE(r.door->isInTransition) << "neither swing is left fighting the other";
    EXPECT_FALSE(r.door->isOpen);
    EXPECT_EQ(r.closed, 1);
}

TEST(vSimpleDoor, ClosingSwingsBackFromTheSideItIsOpenTo) {
    DoorRig r;
    r.start();
    auto& player = r.pressFrom(30.0f);
    r.w.run(0.6);
    ASSERT_EQ(r.swing(), 90.0f);
    // An enemy on the far side of the open door flips the side, and its leaving closes it.
    r.leave(player);
    auto& enemy = r.body(kEnemy);
    r.standAt(enemy, 150.0f);
    // The enemy behind the open door changes the recorded side although the leaf stays at 90.
    // Closing must start from where the leaf is, not from where that side would have put it.
    ASSERT_TRUE(r.door->invertAngle);
    ASSERT_TRUE(r.door->isOpen);
    r.leave(enemy);
    // Stops as soon as the leaf starts to move. The limit of 120 frames makes a closing that never
    // starts fail the assertion below instead of looping forever.
    for (int frame = 0; frame < 120 && !r.door->isInTransition; ++frame) {
        r.w.frame();
    }
    ASSERT_TRUE(r.door->isInTransition);
    r.w.frame();
    EXPECT_GT(r.swing(), 80.0f) << "it swings back, it does not snap shut";
    r.w.run(0.6);
    EXPECT_EQ(r.swing(), 0.0f);
    EXPECT_FALSE(r.door->isOpen);
}

TEST(vSimpleDoor, ASwingCutShortByDeactivatingTheDoorCanBeRestarted) {
    struct Case {
        const char* cut;
        bool closing;
    };
    for (const Case c : {Case{"opening", false}, Case{"closing", true}}) {
        SCOPED_TRACE(c.cut);
        DoorRig r;
        r.door->timeToClose = 0.0f;
        r.start();
        r.pressFrom(30.0f);
        if (c.closing) {
            r.w.run(0.6);
            ASSERT_TRUE(r.door->isOpen);
            r.door->Close();
        }
        // About 20 degrees of movement: an opening is cut near 20, a closing near 70.
        r.w.run(0.1);
        const float cutAt = r.swing();
        ASSERT_GT(cutAt, 0.0f);
        ASSERT_LT(cutAt, 90.0f);
        // Switching the door's object off ends its running swing.
        r.door->gameObject().setActive(false);
        r.w.frame();
        r.door->gameObject().setActive(true);
        r.w.frame();
        // The leaf stays where it was cut; switching the object back on does not resume the swing
        // by itself.
        ASSERT_EQ(r.swing(), cutAt);
        if (c.closing) {
            r.door->Close();
            r.w.run(0.6);
            EXPECT_EQ(r.swing(), 0.0f);
            EXPECT_FALSE(r.door->isOpen);
            EXPECT_EQ(r.closed, 1);
        }
        r.controller->OpenDoor();
        r.w.run(0.6);
        EXPECT_EQ(r.swing(), 90.0f) << "a new opening moves the leaf";
        EXPECT_TRUE(r.door->isOpen);
        EXPECT_FALSE(r.door->isInTransition);
        // A cut opening never completes, so only the new one counts. In the closing case the first
        // opening had finished, which makes two.
        EXPECT_EQ(r.opened, c.closing ? 2 : 1);
    }
}

}  // namespace
