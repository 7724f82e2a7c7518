#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/core/Value.h"

namespace engine {
class AsyncLoad;
class GameObject;
class Slider;
class Text;
}  // namespace engine
namespace cutscene {
class Cutscene;
}
namespace shooter {
class DoorBase;
}

/// The one controller of a level scene: brings in the chosen character, runs the countdown and
/// the time-spent clock, lights the low-health glows, drives the blood ramp while dying, ends the
/// level (clear, game over, time out), pauses it, and serves the level's panel buttons.
///
/// The clocks advance by the frame time of the Timeline on the controller's own object, so the
/// scene decides which time-control clock they follow; without a Timeline they advance by the
/// world's scaled frame time.
///
/// Once a panel button has started a timed load, the panel buttons (`levelClearButtons`,
/// `GameOverButtons`, `PauseButtons`, `NextLevelButton`) do nothing until the scene changes: the
/// loading screen is up, the first press decides where the player goes, and a second run would
/// strand the first one's load (see timedSceneLoad).
///
/// Object references are scene configuration and are not validated; one that is unset or
/// destroyed counts as none, and the step or operation that needs it skips that part.
class GameController : public engine::Component {
  public:
    std::vector<engine::ObjectRef> Characters;
    std::vector<engine::ObjectRef> Inventory;
    int chracterNum = 0;
    engine::ObjectRef CurrentCharcater;
    engine::Ref<engine::Text> text;
    /// Seconds left on the countdown.
    float LevelTimer = 0.0f;
    engine::Ref<engine::Text> infoText;
    engine::Ref<shooter::DoorBase> Door;
    engine::ObjectRef AimCanvas;
    /// Zombie kills in the current level, shared by the whole program; reset at each level start.
    static inline int zombieKill = 0;
    engine::Ref<engine::Text> LevelClearText;
    /// Seconds spent in the level.
    float LevelClearTimer = 0.0f;
    engine::Ref<engine::Text> LevelClearShowText;
    engine::Ref<engine::Text> LevelClearZombieKillText;
    std::vector<engine::ObjectRef> GameObjectsToOff;
    engine::ObjectRef levelClearMenu;
    engine::ObjectRef GameOverMenu;
    engine::ObjectRef PauseMenu;
    engine::ObjectRef Camera;
    engine::ObjectRef GameOverCam;
    /// The timed scene load in progress; empty until one starts.
    std::shared_ptr<engine::AsyncLoad> ao;
    engine::ObjectRef LoadingScreen;
    engine::Ref<engine::Slider> ProgressBar;
    engine::Ref<::cutscene::Cutscene> GameOverCutscene;
    engine::ObjectRef urDeadImage;
    engine::ObjectRef InventoryGlow;
    std::vector<engine::ObjectRef> HealthGlow;
    engine::ObjectRef tutorialDialogBox;
    /// Progress of the blood ramp, from 0 (1 and above: full).
    float t = 0.0f;
    bool IsDead = false;
    bool gameoverOnce = false;
    bool cutscene = false;
    /// The level's content downloader, set only in levels that travel in a content pack. Its
    /// class lives above this one, so its `restart` is called through the registry by name.
    engine::Ref<engine::Component> assetDownloader;

    void onStart() override;
    void onUpdate() override;

    void UpdateLevelTimer(float totalSeconds);
    void LevelTimerIncrease(float totalSeconds);
    void CutsceneOff();
    void OpenDoor();
    void LevelClearWithDelay();
    void LevelClear();
    void GameOver();
    engine::Sequence GameOverFunc();
    void Pause();

    void InventoryButton();
    void InventoryClose();
    void HealthPack(engine::ObjectRef button);
    void dialogboxOn();
    void delay();
    void levelClearButtons(int i);
    void GameOverButtons(int i);
    void PauseButtons(int i);
    void NextLevelButton(std::string LevelName);

    engine::Sequence LoadlevelWithProgress(int levelIndex);
    engine::Sequence LoadlevelWithProgressName(std::string LevelName);

    /// "mm:ss" for `totalSeconds`: whole minutes rounded down, the remainder's seconds rounded
    /// half to even, 60 carried into the minutes; each part at least two digits.
    static std::string clockText(float totalSeconds);

  private:
    // A timed load runs (see timedSceneLoad).
    bool timedLoadPending_ = false;

    /// Seconds the clocks advance this frame.
    float frameStep() const;
    engine::GameObject* character(const std::vector<engine::ObjectRef>& perCharacter) const;
    void setAllActive(const std::vector<engine::ObjectRef>& objects, bool active);
    void setBlur(bool enabled);
    void setClock(const char* name, float scale);
    void showLoadingBar();
    /// What every way out of the level does before the scene changes.
    void leaveLevel(bool showLoadingScreen);
    void reloadActiveScene();
};
