/*
 * Turns the buttons of a menu scene into stored preferences, calls on engine services and shown or
 * hidden objects. The character, pack, preset and effect buttons are thin: they pass a number or
 * key to a shared helper, which does the storing and the display. LevelButton works differently,
 * since it starts a sequence that runs over many frames and shares ao and timedLoadPending_ with
 * this component. The preference store is the link to other components, so the numbers written
 * here must keep the meanings given in PrefKeys.
 */
#include "game/shell/MainMenuScript.h"

#include <fmt/format.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/OutsideLinks.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/ui/Slider.h"
#include "game/shell/PrefKeys.h"
#include "game/shell/TimedLoad.h"

namespace {

// The texts are the names under which fields and operations are registered, odd spellings
// included, so renaming a C++ member does not require changing its text. ao and timedLoadPending_
// are not registered, as they are run-time state and not configuration.
const engine::Registration<MainMenuScript> registration("MainMenuScript", [](auto& t) {
    t.field("EllieObjects", &MainMenuScript::EllieObjects);
    t.field("AdamObjects", &MainMenuScript::AdamObjects);
    t.field("CarlosObjects", &MainMenuScript::CarlosObjects);
    t.field("LevelLocks", &MainMenuScript::LevelLocks);
    t.field("LoadingScreen", &MainMenuScript::LoadingScreen);
    t.field("ProgressBar", &MainMenuScript::ProgressBar);
    t.field("SoundOfff", &MainMenuScript::SoundOfff);
    t.field("SoundOnn", &MainMenuScript::SoundOnn);
    t.field("BoughtHealth", &MainMenuScript::BoughtHealth);
    t.field("BoughtBullets", &MainMenuScript::BoughtBullets);
    t.field("bloom", &MainMenuScript::bloom);
    t.field("antialising", &MainMenuScript::antialising);
    t.field("screenSpaceReflection", &MainMenuScript::screenSpaceReflection);
    t.field("AmbientOclusion", &MainMenuScript::AmbientOclusion);
    t.field("motionBlur", &MainMenuScript::motionBlur);
    t.field("vignette", &MainMenuScript::vignette);
    t.field("bloombutton", &MainMenuScript::bloombutton);
    t.field("antialisingbutton", &MainMenuScript::antialisingbutton);
    t.field("screenSpaceReflectionbutton", &MainMenuScript::screenSpaceReflectionbutton);
    t.field("AmbientOclusionbutton", &MainMenuScript::AmbientOclusionbutton);
    t.field("motionBlurbutton", &MainMenuScript::motionBlurbutton);
    t.field("vignettebutton", &MainMenuScript::vignettebutton);
    t.field("low", &MainMenuScript::low);
    t.field("medium", &MainMenuScript::medium);
    t.field("high", &MainMenuScript::high);
    t.field("MoreGamesUrl", &MainMenuScript::MoreGamesUrl);
    t.field("LikeUrl", &MainMenuScript::LikeUrl);
    t.field("FBUrl", &MainMenuScript::FBUrl);

    t.op("EllieOnButton", &MainMenuScript::EllieOnButton);
    t.op("AdmamOnButton", &MainMenuScript::AdmamOnButton);
    t.op("CarlosOnButton", &MainMenuScript::CarlosOnButton);
    t.op("PlayButton", &MainMenuScript::PlayButton);
    t.op("LevelButton", &MainMenuScript::LevelButton);
    t.op("LoadlevelWithProgress", &MainMenuScript::LoadlevelWithProgress);
    t.op("updateLevels", &MainMenuScript::updateLevels);
    t.op("SoundOff", &MainMenuScript::SoundOff);
    t.op("SoundOn", &MainMenuScript::SoundOn);
    t.op("ShowAD", &MainMenuScript::ShowAD);
    t.op("MoreGamesButton", &MainMenuScript::MoreGamesButton);
    t.op("LikeButton", &MainMenuScript::LikeButton);
    t.op("FBButton", &MainMenuScript::FBButton);
    t.op("HealthCountPlusOne", &MainMenuScript::HealthCountPlusOne);
    t.op("HealthCountPlusTen", &MainMenuScript::HealthCountPlusTen);
    t.op("HealthCountPlusNinety", &MainMenuScript::HealthCountPlusNinety);
    t.op("BulletCountPlusOne", &MainMenuScript::BulletCountPlusOne);
    t.op("BulletCountPlusOTen", &MainMenuScript::BulletCountPlusOTen);
    t.op("BulletCountPlusNinety", &MainMenuScript::BulletCountPlusNinety);
    t.op("Exit", &MainMenuScript::Exit);
    t.op("SettingsButton", &MainMenuScript::SettingsButton);
    t.op("FirstTimeQualityButtons", &MainMenuScript::FirstTimeQualityButtons);
    t.op("Low", &MainMenuScript::Low);
    t.op("Medium", &MainMenuScript::Medium);
    t.op("High", &MainMenuScript::High);
    t.op("Bloom", &MainMenuScript::Bloom);
    t.op("AA", &MainMenuScript::AA);
    t.op("Vignette", &MainMenuScript::Vignette);
    t.op("AO", &MainMenuScript::AO);
    t.op("SSR", &MainMenuScript::SSR);
    t.op("MotionBlur", &MainMenuScript::MotionBlur);
});

// Each value serves as the button argument and as the index given to setQualityLevel, so
// renumbering one changes both.
constexpr int kLowPreset = 0;
constexpr int kMediumPreset = 1;
constexpr int kHighPreset = 2;

void setAllActive(const std::vector<engine::ObjectRef>& objects, bool active) {
    for (const engine::ObjectRef& object : objects) {
        engine::setActive(object, active);
    }
}

bool isPreset(int button) {
    // Relies on the presets being consecutive: 0, 1 and 2 pass, while -1 and 3 are refused. A new
    // preset outside this range needs the check changed too.
    return button >= kLowPreset && button <= kHighPreset;
}

}  // namespace

void MainMenuScript::onStart() {
    // Time scale belongs to the world and not to this component. It is restored before any level
    // button can be used, because the wait in timedSceneLoad runs on scaled time and would not end
    // at scale 0.
    world().setTimeScale(1.0f);
    if (world().prefs().getInt(PrefKeys::TutorialCleard) == 1) {
        // Hides all the locks at once, whatever LevelsCleared holds; the count matters only in
        // updateLevels.
        setAllActive(LevelLocks, false);
    }
    // Stores character 0 on every start, so an earlier choice does not carry over and the player
    // has to choose again to get 1 or 2. Only the key is reset; the character objects keep the
    // state the scene gave them.
    world().prefs().setInt(PrefKeys::Chracter, 0);
    world().service<engine::AudioSystem>().setPaused(false);
    world().log().info(
        fmt::format("playerpref{}", world().prefs().getInt(PrefKeys::LevelsCleared)));
}

// --- characters and levels ---------------------------------------------------------------------

void MainMenuScript::EllieOnButton() {
    chooseCharacter(0, true, false, false);
}

void MainMenuScript::AdmamOnButton() {
    chooseCharacter(1, false, true, false);
}

void MainMenuScript::CarlosOnButton() {
    chooseCharacter(2, false, false, true);
}

// Callers pass true for exactly one group, and number must belong to that group: 1 goes with adam,
// for example. The lists are applied in the order Adam, Ellie, Carlos, so an object placed in two
// of them ends up as the later list says.
void MainMenuScript::chooseCharacter(int number, bool ellie, bool adam, bool carlos) {
    setAllActive(AdamObjects, adam);
    setAllActive(EllieObjects, ellie);
    setAllActive(CarlosObjects, carlos);
    world().prefs().setInt(PrefKeys::Chracter, number);
}

void MainMenuScript::PlayButton() {
    showLoadingBar();
}

void MainMenuScript::LevelButton(int LevelNumber) {
    // The flag is raised by the running sequence itself and lowered when that ends, so nothing
    // here sets it. The test comes before showLoadingBar so that an ignored press changes nothing
    // at all.
    if (timedLoadPending_) {
        return;
    }
    // Shown before the sequence starts, since that waits a second before it loads anything and the
    // player should see a response to the press at once.
    showLoadingBar();
    startSequence(LoadlevelWithProgress(LevelNumber));
}

engine::Sequence MainMenuScript::LoadlevelWithProgress(int levelindex) {
    // Passes ao, the flag and the bar by reference, so the sequence works on this component's own
    // fields. It does not test the flag itself; LevelButton does that before calling. The last
    // argument keeps the progress out of the log.
    return timedSceneLoad(*this, ao, timedLoadPending_, ProgressBar, levelindex, false);
}

void MainMenuScript::updateLevels() {
    // With a stored count of 3 this hides locks 0, 1 and 2; with only two locks it stops after
    // index 1. A count of 0 or less hides none. Locks are never shown again here, so a lower count
    // does not lock a level.
    for (int i = 0; i < world().prefs().getInt(PrefKeys::LevelsCleared); ++i) {
        if (static_cast<std::size_t>(i) >= LevelLocks.size()) {
            break;
        }
        engine::setActive(LevelLocks[static_cast<std::size_t>(i)], false);
    }
}

void MainMenuScript::showLoadingBar() {
    engine::setActive(LoadingScreen, true);
    // ProgressBar refers to the slider component, so the object to show is reached through it; an
    // unset bar is skipped.
    if (engine::Slider* bar = ProgressBar.get()) {
        bar->gameObject().setActive(true);
    }
}

// --- sound, adverts, links, packs --------------------------------------------------------------

void MainMenuScript::SoundOff() {
    // The stored value is inverted: 1 means silent. SoundOn writes the matching 0, and the two
    // methods must stay mirror images in key, pause and icons.
    world().prefs().setInt(PrefKeys::Sound, 1);
    world().service<engine::AudioSystem>().setPaused(true);
    engine::setActive(SoundOnn, false);
    engine::setActive(SoundOfff, true);
}

void MainMenuScript::SoundOn() {
    world().prefs().setInt(PrefKeys::Sound, 0);
    world().service<engine::AudioSystem>().setPaused(false);
    engine::setActive(SoundOfff, false);
    engine::setActive(SoundOnn, true);
}

void MainMenuScript::ShowAD() {
    // Only leaves a request in the store. Pressing again before it is served writes the same 1, so
    // the presses count as one request.
    world().prefs().setInt(PrefKeys::AdPause, 1);
}

void MainMenuScript::MoreGamesButton() {
    world().service<engine::OutsideLinks>().open(MoreGamesUrl);
}

void MainMenuScript::LikeButton() {
    world().service<engine::OutsideLinks>().open(LikeUrl);
}

void MainMenuScript::FBButton() {
    world().service<engine::OutsideLinks>().open(FBUrl);
}

void MainMenuScript::HealthCountPlusOne() {
    grant(PrefKeys::InfiniteHealth, 1, BoughtHealth);
}

void MainMenuScript::HealthCountPlusTen() {
    grant(PrefKeys::InfiniteHealth, 10, BoughtHealth);
}

void MainMenuScript::HealthCountPlusNinety() {
    // Adds 99 packs, not 90; the bullet counterpart uses the same amount.
    grant(PrefKeys::InfiniteHealth, 99, BoughtHealth);
}

void MainMenuScript::BulletCountPlusOne() {
    grant(PrefKeys::InfiniteBullets, 1, BoughtBullets);
}

void MainMenuScript::BulletCountPlusOTen() {
    grant(PrefKeys::InfiniteBullets, 10, BoughtBullets);
}

void MainMenuScript::BulletCountPlusNinety() {
    grant(PrefKeys::InfiniteBullets, 99, BoughtBullets);
}

void MainMenuScript::grant(std::string_view key, int amount,
                           const engine::ObjectRef& confirmation) {
    // Adds to the stored total instead of replacing it: 5 stored packs and an amount of 10 give
    // 15. The confirmation object is then shown, and nothing in this class hides it again.
    world().prefs().setInt(key, world().prefs().getInt(key) + amount);
    engine::setActive(confirmation, true);
}

void MainMenuScript::Exit() {}

// --- graphics quality --------------------------------------------------------------------------

void MainMenuScript::SettingsButton(int button) {
    // An unknown number returns before the marks and the quality level are touched, so the two
    // cannot drift apart.
    if (!isPreset(button)) {
        return;
    }
    showPresetMarks(button == kLowPreset, button == kMediumPreset, button == kHighPreset);
    // For button 1 the medium mark alone is shown, quality level 1 is set and 2 is stored.
    applyPreset(button);
}

void MainMenuScript::FirstTimeQualityButtons(int button) {
    if (!isPreset(button)) {
        return;
    }
    // The quality level is set for all three presets; the low one then returns early and leaves
    // the effect flags as they are.
    applyPreset(button);
    if (button == kLowPreset) {
        Low();
        return;
    }
    // These calls flip the flags and do not force them on, so they switch the three effects on
    // only while the flags are still false. AO, SSR and motion blur are not part of any preset.
    Bloom();
    AA();
    Vignette();
    if (button == kMediumPreset) {
        Medium();
    } else {
        High();
    }
}

// Moves the mark only; the quality level itself is changed by applyPreset.
void MainMenuScript::Low() {
    engine::setActive(low, true);
    engine::setActive(medium, false);
    engine::setActive(high, false);
}

void MainMenuScript::Medium() {
    engine::setActive(medium, true);
    engine::setActive(high, false);
    engine::setActive(low, false);
}

void MainMenuScript::High() {
    engine::setActive(high, true);
    engine::setActive(low, false);
    engine::setActive(medium, false);
}

void MainMenuScript::showPresetMarks(bool lowShown, bool mediumShown, bool highShown) {
    engine::setActive(low, lowShown);
    engine::setActive(medium, mediumShown);
    engine::setActive(high, highShown);
}

void MainMenuScript::applyPreset(int index) {
    world().service<engine::QualitySettings>().setQualityLevel(index);
    // Stores 1 for low, 2 for medium and 3 for high, so a reader must subtract 1 to get the index
    // back. Both callers check the range first, so 0 is never stored here.
    world().prefs().setInt(PrefKeys::QualitySettings, index + 1);
}

void MainMenuScript::Bloom() {
    toggle(bloom, PrefKeys::Bloom, bloombutton);
}

void MainMenuScript::AA() {
    toggle(antialising, PrefKeys::AA, antialisingbutton);
}

void MainMenuScript::Vignette() {
    toggle(vignette, PrefKeys::Vignette, vignettebutton);
}

void MainMenuScript::AO() {
    toggle(AmbientOclusion, PrefKeys::AO, AmbientOclusionbutton);
}

void MainMenuScript::SSR() {
    toggle(screenSpaceReflection, PrefKeys::SSR, screenSpaceReflectionbutton);
}

void MainMenuScript::MotionBlur() {
    toggle(motionBlur, PrefKeys::MotionBlur, motionBlurbutton);
}

// Takes the flag by reference so that one body serves all six effects. The new state comes from
// the field and not from the stored key: a false flag becomes true, stores 1 and shows its mark,
// whatever the key held before.
void MainMenuScript::toggle(bool& flag, std::string_view key, const engine::ObjectRef& mark) {
    flag = !flag;
    world().prefs().setInt(key, flag ? 1 : 0);
    engine::setActive(mark, flag);
}
