/*
 * Drives the level controller frame by frame and checks its rules for starting, timing, low
 * health, clearing, dying, pausing and doors. The fixture hands over a controller with its
 * references already set; a test changes fields or preferences, advances the world, then reads
 * labels, menus and stored flags. The first frame runs the level start, so what the start reads is
 * set before it and what the start resets is set after it. Waits are checked just before and just
 * after they are due. The kill counter is static and outlives a single world. The last test
 * repeats the main calls on a controller with no references.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "game/level/GameController.h"
#include "game/shell/PrefKeys.h"
#include "plugins/shooter/DoorBase.h"
#include "plugins/timecontrol/Timeline.h"
#include "tests/support/LevelFixture.h"

namespace {

// The step that one frame() takes at normal speed; the clock tests subtract or add exactly this
// much per frame.
constexpr float kFrame = 1.0f / 60.0f;

// Member order matters: level is built on w, and c and prefs are references into those two, so w
// must be declared first and is destroyed last.
struct Level : ::testing::Test {
    test::TestWorld w;
    test::LevelFixture level{w};
    GameController& c = *level.controller;
    engine::PreferenceStore& prefs = w.world.prefs();
};

// --- level start ---------------------------------------------------------------------------------

TEST_F(Level, StartBringsInTheStoredCharacterAndTheAimCanvas) {
    // The choice is read at the level start, so it has to be stored before the first frame.
    prefs.setInt(PrefKeys::Chracter, 2);
    w.frame();
    EXPECT_EQ(c.chracterNum, 2);
    EXPECT_EQ(c.CurrentCharcater.get(), level.characters[2]);
    EXPECT_TRUE(level.characters[2]->activeSelf());
    EXPECT_FALSE(level.characters[0]->activeSelf());
    EXPECT_FALSE(level.characters[1]->activeSelf());
    EXPECT_TRUE(level.aimCanvas->activeSelf());
}

TEST_F(Level, AFreshStoreMeansCharacterZero) {
    w.frame();
    EXPECT_EQ(c.chracterNum, 0);
    EXPECT_TRUE(level.characters[0]->activeSelf());
}

// Valid indices are 0 to 2, so 3 is the first one past the end and -1 the first below. Each value
// gets a fresh world because the choice is made once, at the start.
TEST_F(Level, AStoredCharacterOutOfRangeFallsBackToZeroWithALogLine) {
    for (int stored : {3, -1, 1000}) {
        SCOPED_TRACE(stored);
        test::TestWorld world;
        test::LevelFixture other(world);
        world.world.prefs().setInt(PrefKeys::Chracter, stored);
        world.frame();
        EXPECT_EQ(other.controller->chracterNum, 0);
        EXPECT_TRUE(other.characters[0]->activeSelf());
        EXPECT_TRUE(world.log().contains(fmt::format("Chracter {} out of range, using 0", stored)));
    }
}

TEST_F(Level, KillCountIsResetAtEveryLevelStart) {
    GameController::zombieKill = 23;
    w.frame();
    EXPECT_EQ(GameController::zombieKill, 0);
}

// --- clocks --------------------------------------------------------------------------------------

struct ClockCase {
    float seconds;
    const char* shown;
};

// Seconds are rounded before being split into minutes, so 59.6 becomes 60 and shows 01:00, not
// 00:60. Exact halves go to the even neighbour: 58.5 shows 58, while 59.5 goes to 60 and carries.
// Minutes do not roll over into hours, so 3599.6 shows 60:00.
TEST_F(Level, CountdownLabelRoundsHalvesToEvenAndCarriesSixtySeconds) {
    const ClockCase cases[] = {
        {59.6f, "01:00"}, {59.4f, "00:59"}, {0.3f, "00:00"},   {58.5f, "00:58"},   {59.5f, "01:00"},
        {0.0f, "00:00"},  {75.2f, "01:15"}, {600.0f, "10:00"}, {3599.6f, "60:00"},
    };
    w.frame();
    for (const auto& [seconds, shown] : cases) {
        SCOPED_TRACE(seconds);
        c.LevelTimer = seconds;
        w.frame();
        EXPECT_EQ(level.countdown->text, std::string("TIME LEFT ") + shown)
            << "the label shows the value from before this frame's step";
        EXPECT_FLOAT_EQ(c.LevelTimer, seconds - kFrame);
    }
}

TEST_F(Level, TimeSpentCountsUpEveryFrameAndShowsWithoutPrefix) {
    c.LevelClearTimer = 75.2f;
    w.frame();
    EXPECT_EQ(level.timeSpent->text, "01:15");
    EXPECT_FLOAT_EQ(c.LevelClearTimer, 75.2f + kFrame);
}

// The first frame runs at full speed and takes 1/60 s. InventoryButton then slows the enemy clock,
// and 60 frames move both timers by only 0.3 s instead of 1 s, because the controller takes its
// step from its own Timeline.
TEST_F(Level, TheClocksFollowTheTimelineOnTheControllersOwnObject) {
    c.gameObject().addComponent<timecontrol::Timeline>().clock = "enemy";
    c.LevelTimer = 100.0f;
    w.frame();
    c.InventoryButton();
    w.frames(60);
    EXPECT_NEAR(c.LevelTimer, 100.0f - kFrame - 0.3f, 1e-3f);
    EXPECT_NEAR(c.LevelClearTimer, kFrame + 0.3f, 1e-3f);
}

TEST_F(Level, ZeroStillCountsAsTimeLeftAndTheTimeOutCutscenePlaysOnce) {
    w.frame();
    c.LevelTimer = 0.0f;
    // The test for time left is made before the step: this frame still shows 00:00 and leaves the
    // timer at -1/60, and only the next frame sees a negative value and times out.
    w.frame();
    EXPECT_EQ(level.countdown->text, "TIME LEFT 00:00");
    EXPECT_EQ(level.timeOut->playCount(), 0) << "0 is still time left";
    EXPECT_FALSE(c.gameoverOnce);

    w.frame();
    EXPECT_EQ(level.timeOut->playCount(), 1);
    EXPECT_TRUE(c.gameoverOnce);
    const float stopped = c.LevelTimer;
    w.frames(30);
    EXPECT_EQ(level.timeOut->playCount(), 1);
    EXPECT_FLOAT_EQ(c.LevelTimer, stopped) << "the countdown no longer runs below 0";
    EXPECT_EQ(level.countdown->text, "TIME LEFT 00:00");

    // A kill's five seconds bring the countdown back, but not the cutscene.
    c.LevelTimer += 5.0f;
    // The timer stands at about 4.98 here, which rounds to 00:05. gameoverOnce stays set, so going
    // below zero again does not replay the cutscene.
    w.frame();
    EXPECT_EQ(level.countdown->text, "TIME LEFT 00:05");
    EXPECT_LT(c.LevelTimer, stopped + 5.0f);
    c.LevelTimer = -1.0f;
    w.frames(5);
    EXPECT_EQ(level.timeOut->playCount(), 1);
}

TEST_F(Level, TheOpeningCutsceneHoldsEverythingButTheTimeSpent) {
    c.cutscene = true;
    c.LevelTimer = 30.0f;
    w.frame();
    // Health 10 would light the glows and GameOver would start the blood ramp, so both effects are
    // due and only the cutscene flag holds them back.
    level.players[0]->currentHealth = 10.0f;
    c.GameOver();
    w.run(1.0);

    EXPECT_EQ(level.countdown->text, "scene text");
    EXPECT_FLOAT_EQ(c.LevelTimer, 30.0f);
    EXPECT_FALSE(level.inventoryGlow->activeSelf());
    EXPECT_FALSE(level.healthGlows[0]->activeSelf());
    EXPECT_FLOAT_EQ(c.t, 0.0f);
    EXPECT_FLOAT_EQ(level.cameraBlood->bloodAmount, 0.0f);
    EXPECT_NE(level.timeSpent->text, "") << "the time-spent clock keeps counting";
    EXPECT_GT(c.LevelClearTimer, 1.0f);

    c.CutsceneOff();
    w.frame();
    EXPECT_EQ(level.countdown->text, "TIME LEFT 00:30");
    EXPECT_TRUE(level.inventoryGlow->activeSelf());
    EXPECT_GT(c.t, 0.0f);
}

TEST_F(Level, TheCountdownLabelIsOnlyWrittenWhileTheTimerIsNotBelowZero) {
    c.LevelTimer = -0.5f;
    w.frames(3);
    EXPECT_EQ(level.countdown->text, "scene text");
    EXPECT_EQ(level.timeOut->playCount(), 1) << "a level starting with no time left times out";
}

// --- low health and blood
// ---------------------------------------------------------------------------

TEST_F(Level, OnlyHealthStrictlyBelowFortyLightsTheGlows) {
    const struct {
        float health;
        bool lit;
    } cases[] = {{40.0f, false}, {39.9f, true}, {100.0f, false}, {0.5f, true}};
    // The limit itself is checked from both sides: 40 stays dark and 39.9 lights. Character 1 is
    // chosen so that a glow wrongly taken from index 0 would show.
    for (const auto& [health, lit] : cases) {
        SCOPED_TRACE(health);
        test::TestWorld world;
        test::LevelFixture other(world);
        world.world.prefs().setInt(PrefKeys::Chracter, 1);
        other.players[1]->currentHealth = health;
        world.frame();
        EXPECT_EQ(other.inventoryGlow->activeSelf(), lit);
        EXPECT_EQ(other.healthGlows[1]->activeSelf(), lit);
        EXPECT_FALSE(other.healthGlows[0]->activeSelf()) << "only the chosen character's glow";
    }
}

// Low health switches the glows on, but the frame step does not switch them off again, so healing
// alone leaves them lit.
TEST_F(Level, TheGlowsStayLitWhenHealthRecovers) {
    level.players[0]->currentHealth = 20.0f;
    w.frame();
    level.players[0]->currentHealth = 100.0f;
    w.frames(3);
    EXPECT_TRUE(level.inventoryGlow->activeSelf());
    EXPECT_TRUE(level.healthGlows[0]->activeSelf());
}

TEST_F(Level, BloodClimbsFromPointEightToOnePointSixAfterDeath) {
    w.frame();
    EXPECT_FLOAT_EQ(level.cameraBlood->bloodAmount, 0.8f) << "the ramp's start, every frame";
    c.GameOver();
    // 1.2 is halfway from 0.8 to 1.6, so a steady ramp needs 10/3 s in all. The further 2 s run
    // past that end, and the exact 1.6 shows that the value is capped.
    w.run(5.0 / 3.0);
    EXPECT_NEAR(level.cameraBlood->bloodAmount, 1.2f, 0.02f);
    EXPECT_FLOAT_EQ(level.gameOverCamBlood->bloodAmount, level.cameraBlood->bloodAmount);
    w.run(2.0);
    EXPECT_FLOAT_EQ(level.cameraBlood->bloodAmount, 1.6f);
    EXPECT_FLOAT_EQ(level.gameOverCamBlood->bloodAmount, 1.6f);
}

// --- level clear -------------------------------------------------------------------------------

TEST_F(Level, LevelClearFreezesShowsThePanelAndRaisesThePauseAdvert) {
    w.frame();
    c.LevelClearTimer = 75.2f;
    w.frame();
    GameController::zombieKill = 7;
    c.LevelClear();

    EXPECT_TRUE(level.levelClearMenu->activeSelf());
    EXPECT_TRUE(level.controlsHidden());
    EXPECT_EQ(level.clearTime->text, "01:15");
    EXPECT_EQ(level.clearKills->text, "7");
    EXPECT_TRUE(level.blur->enabled());
    // The enemy clock is slowed to a tiny nonzero scale, while the world's own time scale goes to
    // exactly 0; the two are set separately and both are checked.
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1e-8f);
    EXPECT_EQ(prefs.getInt(PrefKeys::TutorialCleard), 1);
    EXPECT_EQ(prefs.getInt(PrefKeys::AdPause), 1);
    EXPECT_EQ(prefs.getInt(PrefKeys::AdClear), 0) << "level clear asks for the pause advert";
    EXPECT_FLOAT_EQ(w.world.timeScale(), 0.0f);

    GameController::zombieKill = 12;
    c.LevelClear();
    EXPECT_EQ(level.clearKills->text, "12");
}

// Only unpaused time counts: 1.0 s, then 5 s paused that add nothing, then 0.9 s make 1.9 s and
// the menu stays shut; 0.2 s more pass the two seconds.
TEST_F(Level, LevelClearWithDelayWaitsTwoScaledSecondsAndAPauseHoldsIt) {
    w.frame();
    c.LevelClearWithDelay();
    w.run(1.0);
    c.Pause();
    w.run(5.0);
    EXPECT_FALSE(level.levelClearMenu->activeSelf());
    c.PauseButtons(0);
    w.run(0.9);
    EXPECT_FALSE(level.levelClearMenu->activeSelf());
    w.run(0.2);
    EXPECT_TRUE(level.levelClearMenu->activeSelf());
}

// --- game over ---------------------------------------------------------------------------------

TEST_F(Level, GameOverShowsTheDeadImageAfterFiveSecondsAndThePanelAfterTen) {
    w.frame();
    c.GameOver();
    EXPECT_TRUE(c.IsDead);
    EXPECT_TRUE(level.controlsHidden());
    // The checks fall at 4.8, 5.1, 9.9 and 10.2 s after the death, on either side of the 5 s and
    // 10 s marks. The world freezes only with the panel.
    w.run(4.8);
    EXPECT_FALSE(level.deadImage->activeSelf());
    w.run(0.3);
    EXPECT_TRUE(level.deadImage->activeSelf());
    EXPECT_FALSE(level.gameOverMenu->activeSelf());
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);
    w.run(4.8);
    EXPECT_FALSE(level.gameOverMenu->activeSelf());
    w.run(0.3);
    EXPECT_TRUE(level.gameOverMenu->activeSelf());
    EXPECT_EQ(prefs.getInt(PrefKeys::AdPause), 1);
    EXPECT_EQ(prefs.getInt(PrefKeys::AdGameOver), 0);
    EXPECT_TRUE(level.blur->enabled());
    EXPECT_FLOAT_EQ(w.world.timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1e-8f);
}

TEST_F(Level, ThePlayersDeathNotificationCanStartTheGameOver) {
    // The test makes this link itself. No frame runs between setHealth and the check, so the
    // notification has to arrive within the call.
    level.players[0]->onDead.addListener([this] { c.GameOver(); });
    w.frame();
    level.players[0]->setHealth(0.0f);
    EXPECT_TRUE(c.IsDead);
}

// --- pause -------------------------------------------------------------------------------------

TEST_F(Level, PauseFreezesMutesAndRaisesThePauseAdvert) {
    w.frame();
    c.Pause();
    EXPECT_TRUE(level.pauseMenu->activeSelf());
    EXPECT_TRUE(level.controlsHidden());
    EXPECT_TRUE(level.blur->enabled());
    EXPECT_TRUE(w.world.service<engine::AudioSystem>().paused());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1e-8f);
    EXPECT_EQ(prefs.getInt(PrefKeys::AdPause), 1);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 0.0f);

    const float left = c.LevelTimer;
    w.run(2.0);
    EXPECT_FLOAT_EQ(c.LevelTimer, left) << "frozen";
}

// --- doors -------------------------------------------------------------------------------------

struct DoorProbe : shooter::DoorBase {
    int opened = 0;
    void OpenOnButton() override { ++opened; }
};
const engine::Registration<DoorProbe> doorProbe("test.GameControllerDoorProbe", nullptr);

TEST_F(Level, OpenDoorAsksTheRegisteredDoorAndDoesNothingWithoutOne) {
    w.frame();
    c.OpenDoor();
    EXPECT_EQ(w.log().errorCount(), 0u);

    auto& door = w.object("door").addComponent<DoorProbe>();
    c.Door = &door;
    c.OpenDoor();
    EXPECT_EQ(door.opened, 1);

    // The controller does not own the door. Once the object is gone its reference reads as empty,
    // so OpenDoor takes the same path as when no door was set.
    w.world.destroy(door.gameObject());
    w.frame();
    c.OpenDoor();
    EXPECT_FALSE(c.Door) << "a destroyed door counts as none";
}

TEST_F(Level, OpenDoorIsBoundByName) {
    auto& door = w.object("door").addComponent<DoorProbe>();
    c.Door = &door;
    EXPECT_TRUE(w.world.callOperation(c, "OpenDoor", {}));
    EXPECT_EQ(door.opened, 1);
}

// --- unset references
// ------------------------------------------------------------------------------

TEST(LevelWithoutReferences, RunsItsStepsWithoutTheMissingPieces) {
    test::TestWorld w;
    auto& c = w.object("bare controller").addComponent<GameController>();
    // One frame's step is about 0.0167, so the timer is below zero after the first frame and the
    // time-out branch runs within these five, with no cutscene to play.
    c.LevelTimer = 0.01f;
    w.frames(5);
    c.LevelClear();
    c.Pause();
    // LevelClear and Pause have both stopped the world's time; this call starts it again, without
    // which the ten-second game-over wait would not run out in the 11 s below.
    c.PauseButtons(0);
    c.GameOver();
    c.InventoryButton();
    c.HealthPack({});
    w.run(11.0);
    EXPECT_TRUE(c.gameoverOnce);
    EXPECT_TRUE(c.IsDead);
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
