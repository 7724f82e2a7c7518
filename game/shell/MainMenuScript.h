#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

namespace engine {
class AsyncLoad;
class Slider;
}  // namespace engine

/// The controller of the main menu scene: resets what a level may have left behind, unlocks
/// level buttons, stores the chosen character, starts levels behind the progress bar, switches
/// the sound, opens the outside links, grants packs, and serves the graphics quality panels.
///
/// A level button pressed while a level is already loading behind the bar (from the press,
/// through its one-second wait, to the scene change) does nothing: the first press decides.
///
/// The effect toggles only record the player's choice (flag, stored key, mark); nothing applies
/// them to the rendering. Object references are scene configuration; one that is unset counts as
/// none and is skipped.
class MainMenuScript : public engine::Component {
  public:
    std::vector<engine::ObjectRef> EllieObjects;
    std::vector<engine::ObjectRef> AdamObjects;
    std::vector<engine::ObjectRef> CarlosObjects;
    /// One lock overlay per level button, in level order.
    std::vector<engine::ObjectRef> LevelLocks;
    /// The timed scene load in progress; empty until one starts.
    std::shared_ptr<engine::AsyncLoad> ao;
    engine::ObjectRef LoadingScreen;
    engine::Ref<engine::Slider> ProgressBar;
    engine::ObjectRef SoundOfff;
    engine::ObjectRef SoundOnn;
    engine::ObjectRef BoughtHealth;
    engine::ObjectRef BoughtBullets;

    bool bloom = false;
    bool antialising = false;
    bool screenSpaceReflection = false;
    bool AmbientOclusion = false;
    bool motionBlur = false;
    bool vignette = false;
    engine::ObjectRef bloombutton;
    engine::ObjectRef antialisingbutton;
    engine::ObjectRef screenSpaceReflectionbutton;
    engine::ObjectRef AmbientOclusionbutton;
    engine::ObjectRef motionBlurbutton;
    engine::ObjectRef vignettebutton;
    engine::ObjectRef low;
    engine::ObjectRef medium;
    engine::ObjectRef high;

    /// The outside links of the three link buttons; a headless run only records them.
    std::string MoreGamesUrl = "https://example.com/store/more-games";
    std::string LikeUrl = "https://example.com/store/this-game";
    std::string FBUrl = "https://example.com/social/maker";

    void onStart() override;

    void EllieOnButton();
    void AdmamOnButton();
    void CarlosOnButton();
    void PlayButton();
    void LevelButton(int LevelNumber);
    engine::Sequence LoadlevelWithProgress(int levelindex);
    /// Unlocks the first "LevelsCleared" level buttons; counts past the last lock are ignored.
    void updateLevels();
    void SoundOff();
    void SoundOn();
    void ShowAD();
    void MoreGamesButton();
    void LikeButton();
    void FBButton();
    void HealthCountPlusOne();
    void HealthCountPlusTen();
    void HealthCountPlusNinety();
    void BulletCountPlusOne();
    void BulletCountPlusOTen();
    void BulletCountPlusNinety();
    /// Does nothing: a phone game is left through the system, not from its menu.
    void Exit();

    void SettingsButton(int button);
    void FirstTimeQualityButtons(int button);
    void Low();
    void Medium();
    void High();
    void Bloom();
    void AA();
    void Vignette();
    void AO();
    void SSR();
    void MotionBlur();

  private:
    // A timed load runs (see timedSceneLoad).
    bool timedLoadPending_ = false;

    void chooseCharacter(int number, bool ellie, bool adam, bool carlos);
    void showLoadingBar();
    void grant(std::string_view key, int amount, const engine::ObjectRef& confirmation);
    void toggle(bool& flag, std::string_view key, const engine::ObjectRef& mark);
    void showPresetMarks(bool lowShown, bool mediumShown, bool highShown);
    void applyPreset(int index);
};
