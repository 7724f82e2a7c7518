/*
 * Runs a level from its start to its exit. onStart settles the character index that later
 * per-character lookups use; onUpdate then advances the clocks and, outside a cutscene, lights the
 * low-health glows and writes the blood effect. Clearing the level, dying and pausing share one
 * pattern: switch off `GameObjectsToOff`, show a panel, blur the camera, almost stop the enemy
 * clock and set the world's time scale to 0. The button handlers lift that time stop, either by
 * resuming or through leaveLevel, and ignore presses while `timedLoadPending_` is set.
 */
#include "game/level/GameController.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/shell/PrefKeys.h"
#include "game/shell/TimedLoad.h"
#include "plugins/cutscene/Cutscene.h"
#include "plugins/screenfx/BloodScreenFilter.h"
#include "plugins/screenfx/BlurEffect.h"
#include "plugins/shooter/DoorBase.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/timecontrol/TimeControl.h"
#include "plugins/timecontrol/Timeline.h"

namespace {

const engine::Registration<GameController> registration("GameController", [](auto& t) {
    t.field("Characters", &GameController::Characters);
    t.field("Inventory", &GameController::Inventory);
    t.field("chracterNum", &GameController::chracterNum);
    t.field("CurrentCharcater", &GameController::CurrentCharcater);
    t.field("text", &GameController::text);
    t.field("LevelTimer", &GameController::LevelTimer);
    t.field("infoText", &GameController::infoText);
    t.field("Door", &GameController::Door);
    t.field("AimCanvas", &GameController::AimCanvas);
    t.field("LevelClearText", &GameController::LevelClearText);
    t.field("LevelClearTimer", &GameController::LevelClearTimer);
    t.field("LevelClearShowText", &GameController::LevelClearShowText);
    t.field("LevelClearZombieKillText", &GameController::LevelClearZombieKillText);
    t.field("GameObjectsToOff", &GameController::GameObjectsToOff);
    t.field("levelClearMenu", &GameController::levelClearMenu);
    t.field("GameOverMenu", &GameController::GameOverMenu);
    t.field("PauseMenu", &GameController::PauseMenu);
    t.field("Camera", &GameController::Camera);
    t.field("GameOverCam", &GameController::GameOverCam);
    t.field("LoadingScreen", &GameController::LoadingScreen);
    t.field("ProgressBar", &GameController::ProgressBar);
    t.field("GameOverCutscene", &GameController::GameOverCutscene);
    t.field("urDeadImage", &GameController::urDeadImage);
    t.field("InventoryGlow", &GameController::InventoryGlow);
    t.field("HealthGlow", &GameController::HealthGlow);
    t.field("tutorialDialogBox", &GameController::tutorialDialogBox);
    t.field("t", &GameController::t);
    t.field("IsDead", &GameController::IsDead);
    t.field("gameoverOnce", &GameController::gameoverOnce);
    t.field("cutscene", &GameController::cutscene);
    t.field("assetDownloader", &GameController::assetDownloader);

    // "LevelClear" and "delay" are also started by name through invoke further down, so a renamed
    // operation needs its string changed there as well.
    t.op("UpdateLevelTimer", &GameController::UpdateLevelTimer);
    t.op("LevelTimerIncrease", &GameController::LevelTimerIncrease);
    t.op("CutsceneOff", &GameController::CutsceneOff);
    t.op("OpenDoor", &GameController::OpenDoor);
    t.op("LevelClearWithDelay", &GameController::LevelClearWithDelay);
    t.op("LevelClear", &GameController::LevelClear);
    t.op("GameOver", &GameController::GameOver);
    t.op("GameOverFunc", &GameController::GameOverFunc);
    t.op("Pause", &GameController::Pause);
    t.op("InventoryButton", &GameController::InventoryButton);
    t.op("InventoryClose", &GameController::InventoryClose);
    t.op("HealthPack", &GameController::HealthPack);
    t.op("dialogboxOn", &GameController::dialogboxOn);
    t.op("delay", &GameController::delay);
    t.op("levelClearButtons", &GameController::levelClearButtons);
    t.op("GameOverButtons", &GameController::GameOverButtons);
    t.op("PauseButtons", &GameController::PauseButtons);
    t.op("NextLevelButton", &GameController::NextLevelButton);
    t.op("LoadlevelWithProgress", &GameController::LoadlevelWithProgress);
    t.op("LoadlevelWithProgressName", &GameController::LoadlevelWithProgressName);
});

constexpr int kCharacterCount = 3;
constexpr float kLowHealth = 40.0f;
constexpr float kBloodRampPerSecond = 0.3f;
constexpr float kBloodFrom = 0.8f;
constexpr float kBloodTo = 1.6f;
// Not 0: whatever follows the enemy clock keeps a non-zero scale while a panel is up.
constexpr float kFrozenClockScale = 1e-8f;
constexpr float kInventoryClockScale = 0.3f;
constexpr double kLevelClearDelaySeconds = 2.0;
constexpr double kDeadImageDelaySeconds = 5.0;
constexpr double kGameOverMenuDelaySeconds = 5.0;
constexpr double kDialogDelaySeconds = 3.0;
constexpr int kMainMenuBuildIndex = 0;
constexpr const char* kEnemyClock = "enemy";
constexpr const char* kSoundClock = "sound";

void setText(const engine::Ref<engine::Text>& label, std::string value) {
    if (engine::Text* target = label.get()) {
        target->text = std::move(value);
    }
}

void setBloodAmount(const engine::ObjectRef& camera, float amount) {
    if (engine::GameObject* target = camera.get()) {
        if (auto* filter = target->getComponent<screenfx::BloodScreenFilter>()) {
            filter->bloodAmount = amount;
        }
    }
}

// Null covers both a missing character object and one without a PlayerController, so callers need
// a single check.
shooter::PlayerController* playerOn(const engine::ObjectRef& character) {
    engine::GameObject* target = character.get();
    return target ? target->getComponent<shooter::PlayerController>() : nullptr;
}

}  // namespace

void GameController::onStart() {
    // The stored preference replaces the scene's value. It has to be settled before character() is
    // called below, because that lookup indexes by `chracterNum`.
    chracterNum = world().prefs().getInt(PrefKeys::Chracter);
    if (chracterNum < 0 || chracterNum >= kCharacterCount) {
        world().log().warning(fmt::format("Chracter {} out of range, using 0", chracterNum));
        chracterNum = 0;
    }
    // The counter is static and outlives the scene, so without this reset kills from the previous
    // level would carry over.
    zombieKill = 0;
    CurrentCharcater = character(Characters);
    engine::setActive(CurrentCharcater, true);
    engine::setActive(AimCanvas, true);
}

void GameController::onUpdate() {
    // This runs before the cutscene check, so time spent in the level also counts during a
    // cutscene, while the countdown, glows and blood effect wait.
    LevelTimerIncrease(LevelClearTimer);
    if (cutscene) {
        return;
    }

    // Exactly 0 still counts as running: that frame shows 00:00 and takes the timer below 0, and
    // the next one plays the cutscene. `gameoverOnce` is set even when no cutscene is assigned,
    // and it keeps the cutscene from replaying each frame.
    if (LevelTimer >= 0.0f) {
        UpdateLevelTimer(LevelTimer);
    } else if (!gameoverOnce) {
        if (auto* scene = GameOverCutscene.get()) {
            scene->play();
        }
        gameoverOnce = true;
    }

    // The comparison is strict, so a health of exactly 40 does not light the glows.
    if (auto* player = playerOn(CurrentCharcater); player && player->currentHealth < kLowHealth) {
        engine::setActive(InventoryGlow, true);
        if (engine::GameObject* glow = character(HealthGlow)) {
            glow->setActive(true);
        }
    }

    if (IsDead) {
        t += kBloodRampPerSecond * world().time().deltaTime;
    }
    // The amount is written every frame, even while the player lives (0.8 at `t` = 0), so a value
    // set on the filters elsewhere is overwritten. `t` may grow past 1; the clamp holds the result
    // at 1.6.
    const float amount = engine::lerpClamped(kBloodFrom, kBloodTo, t);
    setBloodAmount(Camera, amount);
    setBloodAmount(GameOverCam, amount);
}

std::string GameController::clockText(float totalSeconds) {
    int minutes = static_cast<int>(std::floor(totalSeconds / 60.0f));
    int seconds = static_cast<int>(std::nearbyint(std::fmod(totalSeconds, 60.0f)));
    // Rounding can lift the remainder to a full minute: 119.7 gives 1 minute and 59.7 seconds,
    // which rounds to 60 and becomes 02:00 instead of 01:60. Half to even means 0.5 shows as 00:00
    // and 1.5 as 00:02.
    if (seconds == 60) {
        seconds = 0;
        minutes += 1;
    }
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

void GameController::UpdateLevelTimer(float totalSeconds) {
    // The label is formatted from the argument before the step is taken off, so it shows the time
    // at the start of the frame. The subtraction changes the `LevelTimer` field, not the argument.
    const std::string shown = clockText(totalSeconds);
    LevelTimer -= frameStep();
    setText(text, "TIME LEFT " + shown);
}

void GameController::LevelTimerIncrease(float totalSeconds) {
    const std::string shown = clockText(totalSeconds);
    LevelClearTimer += frameStep();
    // LevelClear later copies this label as the final time, so a change of its format also shows
    // on the clear panel.
    setText(LevelClearText, shown);
}

void GameController::CutsceneOff() {
    cutscene = false;
}

void GameController::OpenDoor() {
    if (shooter::DoorBase* door = Door.get()) {
        door->OpenOnButton();
    }
}

void GameController::LevelClearWithDelay() {
    invoke("LevelClear", kLevelClearDelaySeconds);
}

void GameController::LevelClear() {
    engine::setActive(levelClearMenu, true);
    setAllActive(GameObjectsToOff, false);
    // Copying the running label, not formatting the timer again, makes the panel show exactly the
    // time the player last saw. Without a source label the panel's text stays as it was.
    if (engine::Text* source = LevelClearText.get()) {
        setText(LevelClearShowText, source->text);
    }
    setText(LevelClearZombieKillText, std::to_string(zombieKill));
    setBlur(true);
    setClock(kEnemyClock, kFrozenClockScale);
    world().prefs().setInt(PrefKeys::TutorialCleard, 1);
    world().prefs().setInt(PrefKeys::AdPause, 1);
    world().setTimeScale(0.0f);
}

void GameController::GameOver() {
    startSequence(GameOverFunc());
}

engine::Sequence GameController::GameOverFunc() {
    // Set before the first wait so that onUpdate ramps the blood during it: with `t` starting at 0
    // the effect is full after about 3.3 seconds, the dead image follows at 5 and the menu at 10.
    IsDead = true;
    setAllActive(GameObjectsToOff, false);
    co_await engine::waitSeconds(kDeadImageDelaySeconds);
    engine::setActive(urDeadImage, true);
    co_await engine::waitSeconds(kGameOverMenuDelaySeconds);
    engine::setActive(GameOverMenu, true);
    world().prefs().setInt(PrefKeys::AdPause, 1);
    setBlur(true);
    // Time stops only after both waits. The blood ramp advances by scaled frame time, so an
    // earlier stop would freeze it partway.
    world().setTimeScale(0.0f);
    setClock(kEnemyClock, kFrozenClockScale);
}

void GameController::Pause() {
    engine::setActive(PauseMenu, true);
    setAllActive(GameObjectsToOff, false);
    setBlur(true);
    // Of the panels, only this one pauses the audio system; resuming and leaveLevel both switch it
    // back on.
    world().service<engine::AudioSystem>().setPaused(true);
    setClock(kEnemyClock, kFrozenClockScale);
    world().prefs().setInt(PrefKeys::AdPause, 1);
    world().setTimeScale(0.0f);
}

// --- panels and buttons ------------------------------------------------------------------------

void GameController::InventoryButton() {
    if (engine::GameObject* panel = character(Inventory)) {
        panel->setActive(true);
    }
    setAllActive(GameObjectsToOff, false);
    // Unlike the pause panel, the inventory leaves the world's time scale alone: only these two
    // named clocks slow to 0.3, and whatever follows neither keeps its speed.
    setClock(kEnemyClock, kInventoryClockScale);
    setClock(kSoundClock, kInventoryClockScale);
}

void GameController::InventoryClose() {
    if (engine::GameObject* panel = character(Inventory)) {
        panel->setActive(false);
    }
    setAllActive(GameObjectsToOff, true);
    setClock(kEnemyClock, 1.0f);
    setClock(kSoundClock, 1.0f);
}

void GameController::HealthPack(engine::ObjectRef button) {
    if (auto* player = playerOn(CurrentCharcater)) {
        // A pack is used up, and its button hidden, only when it heals: 60 of 100 becomes 100,
        // while a full player keeps the pack and gets the message.
        if (player->currentHealth < player->maxHealth) {
            player->currentHealth = player->maxHealth;
            engine::setActive(button, false);
            engine::setActive(InventoryGlow, false);
        } else {
            setText(infoText, "YOUR HEALTH IS ALREADY FULL");
        }
    }
    // The inventory closes whether or not the pack was used, which also returns both clocks to 1.
    InventoryClose();
}

void GameController::dialogboxOn() {
    invoke("delay", kDialogDelaySeconds);
}

void GameController::delay() {
    engine::setActive(tutorialDialogBox, true);
    setAllActive(GameObjectsToOff, false);
}

void GameController::levelClearButtons(int i) {
    // A load already under way has decided the destination, so a further press must not start a
    // second one.
    if (timedLoadPending_) {
        return;
    }
    if (i == 0) {
        showLoadingBar();
        startSequence(LoadlevelWithProgress(kMainMenuBuildIndex));
    } else if (i == 1) {
        showLoadingBar();
        startSequence(LoadlevelWithProgressName("Level2"));
    } else {
        // An unknown index leaves before leaveLevel, so the panel stays up and time stays stopped.
        return;
    }
    // False is enough here, because both branches have already shown the loading screen through
    // showLoadingBar.
    leaveLevel(false);
}

void GameController::GameOverButtons(int i) {
    if (timedLoadPending_) {
        return;
    }
    // Button numbers belong to their panel: here 1 is the main menu and 0 a restart, while on the
    // level-clear panel 0 is the main menu.
    if (i == 1) {
        showLoadingBar();
        startSequence(LoadlevelWithProgress(kMainMenuBuildIndex));
    } else if (i == 0) {
        reloadActiveScene();
    } else {
        return;
    }
    // The restart branch has not shown the loading screen, so leaveLevel is asked to; for the main
    // menu this only repeats the activation.
    leaveLevel(true);
}

void GameController::PauseButtons(int i) {
    if (timedLoadPending_) {
        return;
    }
    // Resuming reverses the steps of Pause, apart from the AdPause preference, which stays at 1. A
    // new step in Pause needs its counterpart here. The return skips leaveLevel, which would
    // restart the content downloader although the level goes on.
    if (i == 0) {
        engine::setActive(PauseMenu, false);
        setClock(kEnemyClock, 1.0f);
        setAllActive(GameObjectsToOff, true);
        world().setTimeScale(1.0f);
        setBlur(false);
        world().service<engine::AudioSystem>().setPaused(false);
        return;
    }
    if (i == 1) {
        reloadActiveScene();
    } else if (i == 2) {
        showLoadingBar();
        startSequence(LoadlevelWithProgress(kMainMenuBuildIndex));
    } else {
        return;
    }
    // leaveLevel restores the world's time scale but not the enemy clock, so that is done here.
    setClock(kEnemyClock, 1.0f);
    leaveLevel(true);
}

void GameController::NextLevelButton(std::string LevelName) {
    if (timedLoadPending_) {
        return;
    }
    showLoadingBar();
    startSequence(LoadlevelWithProgressName(std::move(LevelName)));
    leaveLevel(false);
}

engine::Sequence GameController::LoadlevelWithProgress(int levelIndex) {
    // Nothing in this class sets `timedLoadPending_`; the guards in the button handlers rely on
    // the load started here to do so.
    return timedSceneLoad(*this, ao, timedLoadPending_, ProgressBar, levelIndex, true);
}

engine::Sequence GameController::LoadlevelWithProgressName(std::string LevelName) {
    return timedSceneLoad(*this, ao, timedLoadPending_, ProgressBar, std::move(LevelName), true);
}

// --- helpers -----------------------------------------------------------------------------------

float GameController::frameStep() const {
    if (auto* timeline = getComponent<timecontrol::Timeline>()) {
        return timeline->deltaTime();
    }
    return world().time().deltaTime;
}

engine::GameObject* GameController::character(
    const std::vector<engine::ObjectRef>& perCharacter) const {
    // The bound is checked per list because their lengths are independent: with `chracterNum` 2, a
    // list of two entries yields null. An entry that is in range can still resolve to null, so
    // callers must test the result.
    if (chracterNum < 0 || static_cast<std::size_t>(chracterNum) >= perCharacter.size()) {
        return nullptr;
    }
    return perCharacter[static_cast<std::size_t>(chracterNum)].get();
}

void GameController::setAllActive(const std::vector<engine::ObjectRef>& objects, bool active) {
    // No earlier state is remembered, so activating turns on every listed object, including one
    // that was already off when the panel opened.
    for (const engine::ObjectRef& object : objects) {
        engine::setActive(object, active);
    }
}

void GameController::setBlur(bool enabled) {
    if (engine::GameObject* camera = Camera.get()) {
        if (auto* blur = camera->getComponent<screenfx::BlurEffect>()) {
            blur->setEnabled(enabled);
        }
    }
}

void GameController::setClock(const char* name, float scale) {
    world().service<timecontrol::TimeControl>().setLocalTimeScale(name, scale);
}

void GameController::showLoadingBar() {
    engine::setActive(LoadingScreen, true);
    if (engine::Slider* bar = ProgressBar.get()) {
        // The bar's own object is activated separately, so it appears even if it was switched off
        // within the loading screen.
        bar->gameObject().setActive(true);
    }
}

void GameController::leaveLevel(bool showLoadingScreen) {
    world().service<engine::AudioSystem>().setPaused(false);
    if (showLoadingScreen) {
        engine::setActive(LoadingScreen, true);
    }
    if (engine::Component* downloader = assetDownloader.get()) {
        // The operation is found by its name at run time, so renaming it in the downloader would
        // not be caught by the compiler here.
        world().callOperation(*downloader, "restart", {});
    }
    // The panels left the time scale at 0; it goes back to 1 on every way out that reaches this
    // helper.
    world().setTimeScale(1.0f);
}

void GameController::reloadActiveScene() {
    auto& scenes = world().service<engine::SceneManager>();
    // Loading the active scene by its own build index starts it afresh, and the new controller's
    // onStart clears the kill count again.
    scenes.loadScene(scenes.activeSceneBuildIndex());
}
