/*
 * Presses the main menu's operations and checks what they leave in object visibility, stored
 * preferences, the audio pause, the quality level, the log and the open scene. Most tests share a
 * menu wired in code. Its start step runs during the first frame, so a test stores preferences
 * before that frame and presses buttons after it. Table cases often run in sequence on one menu,
 * each beginning from the state the previous one left. The last test builds a similar menu from
 * scene text and reaches the operations through named buttons.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/platform/OutsideLinks.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/shell/MainMenuScript.h"
#include "game/shell/PrefKeys.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace {

/// The main menu scene built in code inside the open scene "MainMenu": two objects per
/// character array, three level locks, the loading screen and bar, the sound button's states,
/// the pack confirmations and the quality marks, all shown as a scene would place them.
struct MenuScene {
    MenuScene() {
        // The scene is opened before the objects are made so that they belong to it and disappear
        // when a level replaces it. The loading tests wait for exactly that.
        build.open(test::LevelScenes::kMenuIndex);
        // Ellie's objects begin shown and the other two arrays hidden, which agrees with character
        // 0, the number the start step stores.
        for (int i = 0; i < 2; ++i) {
            ellie.push_back(&shown("ellie " + std::to_string(i)));
            adam.push_back(&hidden("adam " + std::to_string(i)));
            carlos.push_back(&hidden("carlos " + std::to_string(i)));
        }
        for (int i = 0; i < 3; ++i) {
            locks.push_back(&shown("lock " + std::to_string(i)));
        }
        loadingScreen = &hidden("loading screen");
        bar = &hidden("progress bar").addComponent<engine::Slider>();
        soundOff = &hidden("sound off");
        soundOn = &shown("sound on");
        boughtHealth = &hidden("bought health");
        boughtBullets = &hidden("bought bullets");
        // This order fixes the indices of effectMarks: 0 bloom, 1 aa, 2 ssr, 3 ao, 4 mb, 5
        // vignette. The button assignments below and the mark column of the toggle test depend on
        // it.
        for (const char* name : {"bloom", "aa", "ssr", "ao", "mb", "vignette"}) {
            effectMarks.push_back(&hidden(std::string(name) + " mark"));
        }
        low = &hidden("low mark");
        medium = &hidden("medium mark");
        high = &shown("high mark");

        menu = &w.object("menu").addComponent<MainMenuScript>();
        MainMenuScript& m = *menu;
        m.EllieObjects = refs(ellie);
        m.AdamObjects = refs(adam);
        m.CarlosObjects = refs(carlos);
        m.LevelLocks = refs(locks);
        m.LoadingScreen = loadingScreen;
        m.ProgressBar = bar;
        m.SoundOfff = soundOff;
        m.SoundOnn = soundOn;
        m.BoughtHealth = boughtHealth;
        m.BoughtBullets = boughtBullets;
        m.bloombutton = effectMarks[0];
        m.antialisingbutton = effectMarks[1];
        m.screenSpaceReflectionbutton = effectMarks[2];
        m.AmbientOclusionbutton = effectMarks[3];
        m.motionBlurbutton = effectMarks[4];
        m.vignettebutton = effectMarks[5];
        m.low = low;
        m.medium = medium;
        m.high = high;
    }

    engine::GameObject& shown(std::string name) { return w.object(std::move(name)); }
    engine::GameObject& hidden(std::string name) {
        auto& object = w.object(std::move(name));
        object.setActive(false);
        return object;
    }
    static std::vector<engine::ObjectRef> refs(const std::vector<engine::GameObject*>& objects) {
        return {objects.begin(), objects.end()};
    }
    // Passing false asks whether all the objects are hidden, not whether some are. An empty list
    // gives true for either value, so the arrays must be filled for the answer to mean anything.
    static bool allActive(const std::vector<engine::GameObject*>& objects, bool active) {
        for (auto* object : objects) {
            if (object->activeSelf() != active) {
                return false;
            }
        }
        return true;
    }
    engine::AudioSystem& audio() { return w.world.service<engine::AudioSystem>(); }
    engine::QualitySettings& quality() { return w.world.service<engine::QualitySettings>(); }
    // A key that was never written reads as 0, so a test that must tell "stored 0" from "not
    // stored" asks hasKey as well.
    int stored(std::string_view key) { return prefs.getInt(key); }

    // Declaration order matters: build and prefs are initialised from the world, and destruction
    // runs in reverse, so the world outlives both.
    test::TestWorld w;
    test::LevelScenes build{w.world};
    engine::PreferenceStore& prefs = w.world.prefs();
    // These raw pointers lead into the menu scene and must not be followed once a level has
    // replaced it. Tests that load a level hold an engine::Ref to notice that moment.
    std::vector<engine::GameObject*> ellie, adam, carlos, locks, effectMarks;
    engine::GameObject *loadingScreen, *soundOff, *soundOn, *boughtHealth, *boughtBullets, *low,
        *medium, *high;
    engine::Slider* bar;
    MainMenuScript* menu;
};

// The scene is a separate base and not the fixture itself, so that a test can also build further
// MenuScene objects of its own, one per case.
struct Menu : ::testing::Test, MenuScene {};

// --- menu start --------------------------------------------------------------------------------

TEST_F(Menu, AFirstRunKeepsTheLocksStoresCharacterZeroAndResetsTimeAndSound) {
    // Time and sound are put in the wrong state first, since a reset to 1 and to unpaused would
    // otherwise be invisible.
    w.world.setTimeScale(0.0f);
    audio().setPaused(true);
    w.frame();
    EXPECT_TRUE(allActive(locks, true));
    // The value 0 alone would prove nothing, because a missing key gives the same reading.
    EXPECT_TRUE(prefs.hasKey(PrefKeys::Chracter));
    EXPECT_EQ(stored(PrefKeys::Chracter), 0);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);
    EXPECT_FALSE(audio().paused());
    EXPECT_EQ(w.log().count("playerpref0"), 1u);
}

TEST_F(Menu, EveryStartResetsTheChosenCharacter) {
    prefs.setInt(PrefKeys::Chracter, 2);
    w.frame();
    EXPECT_EQ(stored(PrefKeys::Chracter), 0);
}

TEST_F(Menu, AnyClearedLevelOpensEveryLockAtStart) {
    prefs.setInt(PrefKeys::TutorialCleard, 1);
    w.frame();
    EXPECT_TRUE(allActive(locks, false));
}

TEST_F(Menu, StartLogsTheLevelsClearedCountWithoutUnlocking) {
    // Given to updateLevels, a count of 3 would open all three locks. Locks that stay shown
    // therefore tell that the start step logs the count without acting on it.
    prefs.setInt(PrefKeys::LevelsCleared, 3);
    prefs.setInt(PrefKeys::TutorialCleard, 2);
    w.frame();
    EXPECT_EQ(w.log().count("playerpref3"), 1u);
    EXPECT_TRUE(allActive(locks, true)) << "only a stored 1 opens the locks";
}

TEST_F(Menu, TheStartDoesNotApplyStoredSoundOrQualityChoices) {
    // Each stored choice differs from the state the menu begins in: 1 means sound off, 1 means
    // bloom on, and quality 1 means level 0, because presets are stored as level plus one.
    // Applying any of them at start would change one of the checks below.
    prefs.setInt(PrefKeys::Sound, 1);
    prefs.setInt(PrefKeys::Bloom, 1);
    prefs.setInt(PrefKeys::QualitySettings, 1);
    w.frame();
    EXPECT_FALSE(audio().paused());
    EXPECT_FALSE(menu->bloom);
    EXPECT_EQ(quality().qualityLevel(), 2);
    EXPECT_TRUE(soundOn->activeSelf());
}

// --- characters, levels ------------------------------------------------------------------------

TEST_F(Menu, CharacterButtonsShowOneArrayAndStoreItsNumber) {
    // Ellie comes last because she is already shown at the beginning. After Adam and Carlos have
    // hidden her, her button really has to bring her objects back.
    const struct {
        void (MainMenuScript::*press)();
        bool ellieShown, adamShown, carlosShown;
        int number;
    } cases[] = {
        {&MainMenuScript::AdmamOnButton, false, true, false, 1},
        {&MainMenuScript::CarlosOnButton, false, false, true, 2},
        {&MainMenuScript::EllieOnButton, true, false, false, 0},
    };
    // The start step has to run before the presses, since it stores character 0 and would
    // overwrite a number chosen earlier.
    w.frame();
    // Through a local: gcc 12 UBSan misreads a member-pointer call on a fixture member.
    MainMenuScript& m = *menu;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.number);
        (m.*k.press)();
        EXPECT_TRUE(allActive(ellie, k.ellieShown));
        EXPECT_TRUE(allActive(adam, k.adamShown));
        EXPECT_TRUE(allActive(carlos, k.carlosShown));
        EXPECT_EQ(stored(PrefKeys::Chracter), k.number);
    }
}

TEST_F(Menu, ActivationOrderIsAdamThenEllieThenCarlos) {
    // The same object in two arrays ends as the later array says.
    menu->AdamObjects.push_back(carlos[0]);
    menu->EllieObjects.push_back(adam[0]);
    w.frame();
    // Adam's array is switched on first, which shows adam 0 and carlos 0. Ellie's array then hides
    // adam 0 and Carlos's array hides carlos 0, so both end hidden although they are listed under
    // Adam.
    menu->AdmamOnButton();
    EXPECT_FALSE(carlos[0]->activeSelf()) << "Carlos's array is set after Adam's";
    EXPECT_FALSE(adam[0]->activeSelf()) << "Ellie's array is set after Adam's";
    // Now Adam's array hides adam 0 and Ellie's array shows it afterwards. With the two steps
    // swapped it would end hidden.
    menu->EllieOnButton();
    EXPECT_TRUE(adam[0]->activeSelf());
}

TEST_F(Menu, UpdateLevelsUnlocksTheFirstLevelsClearedLocksAndStopsAtTheLast) {
    // The count is limited to the locks that exist. With three locks, 2 opens locks 0 and 1 and
    // leaves lock 2, 10 opens the same three as 3 does, and -4 opens none, like 0.
    const struct {
        int cleared;
        std::vector<bool> locked;
    } cases[] = {
        {0, {true, true, true}},     {2, {false, false, true}}, {3, {false, false, false}},
        {10, {false, false, false}}, {-4, {true, true, true}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cleared);
        // All locks are shown again before each case, so a hidden lock was opened by this count
        // and not by the one before.
        for (auto* lock : locks) {
            lock->setActive(true);
        }
        prefs.setInt(PrefKeys::LevelsCleared, k.cleared);
        menu->updateLevels();
        for (std::size_t i = 0; i < locks.size(); ++i) {
            EXPECT_EQ(locks[i]->activeSelf(), k.locked[i]) << "lock " << i;
        }
    }
    EXPECT_EQ(w.log().errorCount(), 0u);
}

TEST_F(Menu, PlayButtonShowsTheLoadingScreenAndLoadsNothing) {
    w.frame();
    menu->PlayButton();
    EXPECT_TRUE(loadingScreen->activeSelf());
    EXPECT_TRUE(bar->gameObject().activeSelf());
    // Three seconds is well past the one-second wait that a level button goes through, so a load
    // begun by this press would have shown itself by now.
    w.run(3.0);
    EXPECT_EQ(menu->ao, nullptr);
    EXPECT_NE(build.marker("MainMenu"), nullptr);
}

TEST_F(Menu, ALevelButtonLoadsItsBuildIndexBehindTheBarWithoutLogging) {
    // Creating one object per frame stretches the load over several frames, which gives the loop
    // below time to see the menu's load handle and the bar before the scene changes.
    build.scenes().setObjectsPerFrame(1);
    w.frame();
    // Pressed after the start step, so the stored 2 is not reset to 0 before the level opens.
    menu->CarlosOnButton();
    menu->LevelButton(test::LevelScenes::kLevel2Index);
    EXPECT_TRUE(loadingScreen->activeSelf());
    EXPECT_TRUE(bar->gameObject().activeSelf());
    w.run(0.9);
    EXPECT_EQ(menu->ao, nullptr) << "one scaled second first";

    // The reference turns false when the slider is destroyed with the menu scene. It tells the
    // loop when to stop and when the menu may no longer be read.
    engine::Ref<engine::Slider> barRef(bar);
    float last = 0.0f;
    std::shared_ptr<engine::AsyncLoad> load;
    // The limit of 600 frames makes a load that never finishes fail the checks below and not hang
    // the test.
    for (int i = 0; i < 600 && barRef; ++i) {
        // The bar is read before the frame runs, because that frame may destroy it. The variable
        // last thus ends as the final value seen while the menu still existed.
        last = barRef->value;
        if (!load && menu->ao) {
            load = menu->ao;
        }
        w.frame();
    }
    // The shared pointer was copied while the menu was alive. The menu's own handle cannot be
    // asked here, as the component has gone with its scene.
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(barRef) << "the menu scene was replaced";
    EXPECT_LE(last, 0.9f);
    EXPECT_EQ(build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel2Index);
    EXPECT_NE(build.marker("Level2"), nullptr);
    EXPECT_EQ(stored(PrefKeys::Chracter), 2) << "the level brings in the chosen character";
    // A logged progress value would begin with a digit, so no line may. The cast is needed because
    // isdigit is undefined for negative char values.
    for (const auto& line : w.log().lines()) {
        EXPECT_TRUE(line.text.empty() || !std::isdigit(static_cast<unsigned char>(line.text[0])))
            << "the menu's load writes no progress: " << line.text;
    }
}

TEST_F(Menu, ALevelButtonPressedAgainWhileALevelLoadsStartsNothing) {
    // Pressed again during the one-second wait, or once the load is under way.
    for (double secondPressAfter : {0.05, 1.05}) {
        SCOPED_TRACE(secondPressAfter);
        // Each delay gets a new world and menu, since the first case ends with its menu scene
        // replaced. The fixture's own menu is not used here.
        MenuScene menuScene;
        MainMenuScript& m = *menuScene.menu;
        menuScene.build.scenes().setObjectsPerFrame(1);
        menuScene.w.frame();
        m.LevelButton(test::LevelScenes::kLevel1Index);
        engine::Ref<MainMenuScript> stillThere(&m);
        menuScene.w.run(secondPressAfter);
        // This has to be an ASSERT: if the menu were already destroyed, the reference m would
        // dangle and the second press would call into a dead object.
        ASSERT_TRUE(stillThere) << "the second press comes before the scene change";
        // Confirms that the press lands in the intended phase: the handle is null after 0.05
        // seconds and set after 1.05.
        EXPECT_EQ(m.ao != nullptr, secondPressAfter > 1.0);
        m.LevelButton(test::LevelScenes::kLevel2Index);
        engine::Ref<engine::Slider> barRef(menuScene.bar);
        for (int i = 0; i < 600 && barRef; ++i) {
            menuScene.w.frame();
        }
        EXPECT_FALSE(barRef) << "the menu scene was replaced";
        EXPECT_EQ(menuScene.build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel1Index)
            << "the first press decides";
        // The extra frames give a second load, had one been queued, a chance to replace Level1
        // after the first finished.
        menuScene.w.frames(120);
        EXPECT_EQ(menuScene.build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel1Index)
            << "and no second load follows";
    }
}

// --- sound, adverts, links, packs --------------------------------------------------------------

TEST_F(Menu, SoundButtonsStoreTheChoiceAndSwitchTheGlobalPause) {
    w.frame();
    menu->SoundOff();
    // The stored value is inverted: 1 means off and 0 means on. A missing key, which reads as 0,
    // therefore counts as sound on.
    EXPECT_EQ(stored(PrefKeys::Sound), 1);
    EXPECT_TRUE(audio().paused());
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());

    menu->SoundOn();
    EXPECT_EQ(stored(PrefKeys::Sound), 0);
    EXPECT_FALSE(audio().paused());
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_FALSE(soundOff->activeSelf());
}

// The pause belongs to the world's audio service and so outlives the menu scene. A menu start
// clears it, but starting a level must leave the player's choice alone.
TEST_F(Menu, SoundOffStaysOnWhenALevelIsStarted) {
    w.frame();
    menu->SoundOff();
    menu->LevelButton(test::LevelScenes::kLevel1Index);
    w.run(3.0);
    EXPECT_EQ(build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel1Index);
    EXPECT_TRUE(audio().paused());
}

TEST_F(Menu, ShowAdRaisesThePauseAdvertRequest) {
    menu->ShowAD();
    EXPECT_EQ(stored(PrefKeys::AdPause), 1);
}

TEST_F(Menu, LinkButtonsRecordAndLogTheirConfiguredLinks) {
    menu->MoreGamesUrl = "https://example.com/more";
    menu->LikeUrl = "https://example.com/like";
    menu->FBUrl = "https://example.com/fb";
    menu->MoreGamesButton();
    menu->LikeButton();
    menu->FBButton();
    // The service keeps links in the order they were opened, so this one comparison covers both
    // the addresses and which button opened which.
    EXPECT_EQ(w.world.service<engine::OutsideLinks>().opened(),
              (std::vector<std::string>{"https://example.com/more", "https://example.com/like",
                                        "https://example.com/fb"}));
    EXPECT_EQ(w.log().count("open link: https://example.com/like"), 1u);
}

TEST_F(Menu, PackGrantsAddToTheirRunningTotals) {
    // Totals are sums over the presses, and the operations named for ninety add 99: three presses
    // give 3 * 99 = 297, and one of each size gives 1 + 10 + 99 = 110.
    const struct {
        const char* name;
        std::vector<void (MainMenuScript::*)()> presses;
        std::string_view key;
        int total;
    } cases[] = {
        {"three health 99s",
         {&MainMenuScript::HealthCountPlusNinety, &MainMenuScript::HealthCountPlusNinety,
          &MainMenuScript::HealthCountPlusNinety},
         PrefKeys::InfiniteHealth,
         297},
        {"health 1, 10, 99",
         {&MainMenuScript::HealthCountPlusOne, &MainMenuScript::HealthCountPlusTen,
          &MainMenuScript::HealthCountPlusNinety},
         PrefKeys::InfiniteHealth,
         110},
        {"bullets 1, 10, 99",
         {&MainMenuScript::BulletCountPlusOne, &MainMenuScript::BulletCountPlusOTen,
          &MainMenuScript::BulletCountPlusNinety},
         PrefKeys::InfiniteBullets,
         110},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new world per case starts both totals at 0. With the shared one, the 297 of the first
        // case would carry over into the second.
        test::TestWorld world;
        auto& confirmHealth = world.object("bought health");
        auto& confirmBullets = world.object("bought bullets");
        confirmHealth.setActive(false);
        confirmBullets.setActive(false);
        // Only the two confirmation objects are wired, so a grant must work without any of the
        // menu's other references, and without a frame having run.
        auto& m = world.object("menu").addComponent<MainMenuScript>();
        m.BoughtHealth = &confirmHealth;
        m.BoughtBullets = &confirmBullets;
        for (auto press : k.presses) {
            (m.*press)();
        }
        EXPECT_EQ(world.world.prefs().getInt(k.key), k.total);
        // The key decides which confirmation must appear. The other one has to stay hidden and its
        // total at 0, which catches a grant that goes to the wrong pack.
        const bool health = k.key == PrefKeys::InfiniteHealth;
        EXPECT_EQ(confirmHealth.activeSelf(), health);
        EXPECT_EQ(confirmBullets.activeSelf(), !health);
        const std::string_view other =
            health ? PrefKeys::InfiniteBullets : PrefKeys::InfiniteHealth;
        EXPECT_EQ(world.world.prefs().getInt(other), 0);
    }
}

// Pins down that the press has no effect: the component stays enabled, the menu scene stays open
// and time keeps its normal scale.
TEST_F(Menu, ExitDoesNothing) {
    w.frame();
    menu->Exit();
    w.frame();
    EXPECT_TRUE(menu->isActiveAndEnabled());
    EXPECT_NE(build.marker("MainMenu"), nullptr);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);
}

// --- graphics quality --------------------------------------------------------------------------

TEST_F(Menu, SettingsPresetsShowOneMarkSetTheLevelAndStoreIt) {
    // The menu begins at level 2 with the high mark shown, so the order 1, 0, 2 makes each press a
    // real change, including the return to high.
    const struct {
        int button;
        bool lowShown, mediumShown, highShown;
    } cases[] = {{1, false, true, false}, {0, true, false, false}, {2, false, false, true}};
    w.frame();
    // Bloom is switched on beforehand so that a preset which cleared or toggled the effect flags
    // would be noticed.
    menu->Bloom();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.button);
        menu->SettingsButton(k.button);
        EXPECT_EQ(low->activeSelf(), k.lowShown);
        EXPECT_EQ(medium->activeSelf(), k.mediumShown);
        EXPECT_EQ(high->activeSelf(), k.highShown);
        EXPECT_EQ(quality().qualityLevel(), k.button);
        // The preset is stored as its index plus one, giving 1, 2 and 3 for low, medium and high.
        // That keeps low apart from 0, the reading of a missing key.
        EXPECT_EQ(stored(PrefKeys::QualitySettings), k.button + 1);
        EXPECT_TRUE(menu->bloom) << "the effect flags keep their values";
        EXPECT_FALSE(menu->antialising);
        EXPECT_EQ(stored(PrefKeys::Bloom), 1);
    }
}

TEST_F(Menu, PresetIndicesOutsideTheTableChangeNothing) {
    w.frame();
    // Level 1 lies in the middle, so an index clamped to either end of the table would change it:
    // 3 to level 2, or -1 to level 0. Setting it on the service writes no preference and moves no
    // mark.
    quality().setQualityLevel(1);
    for (int button : {3, -1, 100}) {
        SCOPED_TRACE(button);
        menu->SettingsButton(button);
        menu->FirstTimeQualityButtons(button);
        EXPECT_EQ(quality().qualityLevel(), 1);
        EXPECT_FALSE(prefs.hasKey(PrefKeys::QualitySettings));
        EXPECT_FALSE(low->activeSelf());
        EXPECT_FALSE(medium->activeSelf());
        EXPECT_TRUE(high->activeSelf());
        EXPECT_FALSE(menu->bloom);
        EXPECT_FALSE(prefs.hasKey(PrefKeys::Bloom));
    }
}

TEST_F(Menu, FirstTimeHighSwitchesOnBloomAaAndVignette) {
    w.frame();
    // The level is lowered first because the menu begins at 2, where the change to high could not
    // be seen.
    quality().setQualityLevel(0);
    menu->FirstTimeQualityButtons(2);
    EXPECT_EQ(quality().qualityLevel(), 2);
    EXPECT_EQ(stored(PrefKeys::QualitySettings), 3);
    for (auto key : {PrefKeys::Bloom, PrefKeys::AA, PrefKeys::Vignette}) {
        EXPECT_EQ(stored(key), 1) << key;
    }
    EXPECT_TRUE(menu->bloom && menu->antialising && menu->vignette);
    EXPECT_TRUE(effectMarks[0]->activeSelf());
    EXPECT_TRUE(effectMarks[1]->activeSelf());
    EXPECT_TRUE(effectMarks[5]->activeSelf());
    EXPECT_FALSE(effectMarks[2]->activeSelf() || effectMarks[3]->activeSelf() ||
                 effectMarks[4]->activeSelf());
    // For the three effects that this preset leaves out, the keys must be absent, not merely 0,
    // since a stored 0 would mean they had been written.
    EXPECT_FALSE(prefs.hasKey(PrefKeys::SSR) || prefs.hasKey(PrefKeys::AO) ||
                 prefs.hasKey(PrefKeys::MotionBlur));
    EXPECT_TRUE(high->activeSelf());
    EXPECT_FALSE(low->activeSelf() || medium->activeSelf());
}

// The first-time presets toggle the effects and do not simply set them. The first press takes each
// of the three flags from false to true and stores 1; the second takes it back to false and stores
// 0. The level is assigned, so it stays at 1 with 2 stored.
TEST_F(Menu, FirstTimeMediumPressedTwiceTogglesTheEffectsBackOff) {
    w.frame();
    menu->FirstTimeQualityButtons(1);
    menu->FirstTimeQualityButtons(1);
    EXPECT_EQ(quality().qualityLevel(), 1);
    EXPECT_EQ(stored(PrefKeys::QualitySettings), 2);
    for (auto key : {PrefKeys::Bloom, PrefKeys::AA, PrefKeys::Vignette}) {
        EXPECT_TRUE(prefs.hasKey(key)) << key;
        EXPECT_EQ(stored(key), 0) << key;
    }
    EXPECT_FALSE(menu->bloom || menu->antialising || menu->vignette);
    EXPECT_FALSE(effectMarks[0]->activeSelf() || effectMarks[1]->activeSelf() ||
                 effectMarks[5]->activeSelf());
    EXPECT_TRUE(medium->activeSelf());
    EXPECT_FALSE(low->activeSelf() || high->activeSelf());
}

TEST_F(Menu, FirstTimeLowSetsOnlyTheLevelAndTheLowMark) {
    w.frame();
    menu->FirstTimeQualityButtons(0);
    EXPECT_EQ(quality().qualityLevel(), 0);
    EXPECT_EQ(stored(PrefKeys::QualitySettings), 1);
    // Low goes through none of the effect toggles, so no bloom key appears, unlike with medium and
    // high.
    EXPECT_FALSE(prefs.hasKey(PrefKeys::Bloom));
    EXPECT_TRUE(low->activeSelf());
    EXPECT_FALSE(medium->activeSelf() || high->activeSelf());
}

TEST_F(Menu, EachEffectToggleFlipsItsFlagKeyAndMark) {
    // Ties one operation to the flag, key and mark it must change together. The flag is a pointer
    // to a data member, and mark is an index into effectMarks.
    struct Case {
        void (MainMenuScript::*press)();
        bool MainMenuScript::*flag;
        std::string_view key;
        std::size_t mark;
    };
    const Case cases[] = {
        {&MainMenuScript::Bloom, &MainMenuScript::bloom, PrefKeys::Bloom, 0},
        {&MainMenuScript::AA, &MainMenuScript::antialising, PrefKeys::AA, 1},
        {&MainMenuScript::SSR, &MainMenuScript::screenSpaceReflection, PrefKeys::SSR, 2},
        {&MainMenuScript::AO, &MainMenuScript::AmbientOclusion, PrefKeys::AO, 3},
        {&MainMenuScript::MotionBlur, &MainMenuScript::motionBlur, PrefKeys::MotionBlur, 4},
        {&MainMenuScript::Vignette, &MainMenuScript::vignette, PrefKeys::Vignette, 5},
    };
    w.frame();
    // Through a local: gcc 12 UBSan misreads a member-pointer call on a fixture member.
    MainMenuScript& m = *menu;
    // Each effect is pressed twice on the same menu, so it is off again before the next row
    // begins.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        (m.*k.press)();
        EXPECT_TRUE(m.*k.flag);
        EXPECT_EQ(stored(k.key), 1);
        EXPECT_TRUE(effectMarks[k.mark]->activeSelf());
        (m.*k.press)();
        EXPECT_FALSE(m.*k.flag);
        // Switching off stores 0 and keeps the key, so a choice of "off" remains distinct from no
        // choice at all.
        EXPECT_TRUE(prefs.hasKey(k.key));
        EXPECT_EQ(stored(k.key), 0);
        EXPECT_FALSE(effectMarks[k.mark]->activeSelf());
    }
}

TEST_F(Menu, PresetMarkOperationsShowOnlyTheirMark) {
    const struct {
        void (MainMenuScript::*press)();
        bool lowShown, mediumShown, highShown;
    } cases[] = {{&MainMenuScript::Low, true, false, false},
                 {&MainMenuScript::Medium, false, true, false},
                 {&MainMenuScript::High, false, false, true}};
    // Through a local: gcc 12 UBSan misreads a member-pointer call on a fixture member.
    MainMenuScript& m = *menu;
    // High is shown at the beginning, so the first two cases must hide it and the last must bring
    // it back. No preset key may be written, which separates these operations from SettingsButton.
    for (const auto& k : cases) {
        (m.*k.press)();
        EXPECT_EQ(low->activeSelf(), k.lowShown);
        EXPECT_EQ(medium->activeSelf(), k.mediumShown);
        EXPECT_EQ(high->activeSelf(), k.highShown);
    }
    EXPECT_FALSE(prefs.hasKey(PrefKeys::QualitySettings)) << "marks only";
}

// --- the menu as a scene file sets it up
// -------------------------------------------------------------

constexpr const char* kMenuScene = R"({"objects": [
  {"id": "ellie"}, {"id": "adam", "active": false}, {"id": "carlos", "active": false},
  {"id": "lock0"}, {"id": "lock1"},
  {"id": "loading", "active": false},
  {"id": "bar", "active": false, "components": [{"type": "Slider"}]},
  {"id": "soundOff", "active": false}, {"id": "soundOn"},
  {"id": "boughtHealth", "active": false}, {"id": "boughtBullets", "active": false},
  {"id": "bloomMark", "active": false}, {"id": "aaMark", "active": false},
  {"id": "ssrMark", "active": false}, {"id": "aoMark", "active": false},
  {"id": "mbMark", "active": false}, {"id": "vignetteMark", "active": false},
  {"id": "low", "active": false}, {"id": "medium", "active": false}, {"id": "high"},
  {"id": "menu", "components": [{"type": "MainMenuScript", "fields": {
    "EllieObjects": [{"ref": "ellie"}],
    "AdamObjects": [{"ref": "adam"}],
    "CarlosObjects": [{"ref": "carlos"}],
    "LevelLocks": [{"ref": "lock0"}, {"ref": "lock1"}],
    "LoadingScreen": {"ref": "loading"},
    "ProgressBar": {"ref": "bar", "component": "Slider"},
    "SoundOfff": {"ref": "soundOff"},
    "SoundOnn": {"ref": "soundOn"},
    "BoughtHealth": {"ref": "boughtHealth"},
    "BoughtBullets": {"ref": "boughtBullets"},
    "bloom": false, "antialising": false, "screenSpaceReflection": false,
    "AmbientOclusion": false, "motionBlur": false, "vignette": false,
    "bloombutton": {"ref": "bloomMark"},
    "antialisingbutton": {"ref": "aaMark"},
    "screenSpaceReflectionbutton": {"ref": "ssrMark"},
    "AmbientOclusionbutton": {"ref": "aoMark"},
    "motionBlurbutton": {"ref": "mbMark"},
    "vignettebutton": {"ref": "vignetteMark"},
    "low": {"ref": "low"}, "medium": {"ref": "medium"}, "high": {"ref": "high"},
    "MoreGamesUrl": "https://example.com/scene-more-games",
    "LikeUrl": "https://example.com/scene-like",
    "FBUrl": "https://example.com/scene-fb"}}]},
  {"id": "adamButton", "name": "adam button", "components": [{"type": "Button", "fields": {
    "onClick": [{"target": "menu", "component": "MainMenuScript", "op": "AdmamOnButton"}]}}]},
  {"id": "qualityButton", "name": "medium button", "components": [{"type": "Button", "fields": {
    "onClick": [{"target": "menu", "component": "MainMenuScript", "op": "SettingsButton",
                 "arg": 1}]}}]},
  {"id": "likeButton", "name": "like button", "components": [{"type": "Button", "fields": {
    "onClick": [{"target": "menu", "component": "MainMenuScript", "op": "LikeButton"}]}}]},
  {"id": "levelButton", "name": "level 3 button", "components": [{"type": "Button", "fields": {
    "onClick": [{"target": "menu", "component": "MainMenuScript", "op": "LevelButton",
                 "arg": 3}]}}]}
]})";

// Here fields are filled by their names in the scene text and buttons reach operations by name and
// argument. Renaming a field, operation or component type in the code therefore also means
// changing the scene text.
TEST(MainMenuScene, TheMenuSceneConfiguresTheComponentAndItsButtonsByName) {
    test::TestWorld w;
    test::LevelScenes build(w.world);
    // The text must be in place before the first scene is opened, as that call builds the objects
    // from it.
    build.setSceneText("MainMenu", kMenuScene);
    ASSERT_TRUE(build.scenes().openFirstScene());
    // Runs the start step before any press, since it would otherwise reset the stored character to
    // 0.
    w.frame();
    EXPECT_EQ(w.log().count("playerpref0"), 1u);

    EXPECT_TRUE(engine::ui::pressButton(w.world, "adam button"));
    // Finding by name serves as a visibility check here: adam is inactive in the scene text and is
    // found only once shown, while ellie is no longer found after being hidden.
    EXPECT_NE(w.world.find("adam"), nullptr);
    EXPECT_EQ(w.world.find("ellie"), nullptr);
    EXPECT_EQ(w.world.prefs().getInt(PrefKeys::Chracter), 1);

    // The button passes its argument 1 to SettingsButton, which selects level 1 and moves the mark
    // from high to medium.
    EXPECT_TRUE(engine::ui::pressButton(w.world, "medium button"));
    EXPECT_NE(w.world.find("medium"), nullptr);
    EXPECT_EQ(w.world.find("high"), nullptr);
    EXPECT_EQ(w.world.service<engine::QualitySettings>().qualityLevel(), 1);

    EXPECT_TRUE(engine::ui::pressButton(w.world, "like button"));
    EXPECT_EQ(w.log().count("open link: https://example.com/scene-like"), 1u);

    EXPECT_TRUE(engine::ui::pressButton(w.world, "level 3 button"));
    EXPECT_NE(w.world.find("loading"), nullptr);
    // Two seconds cover the one-second wait before loading and leave time for the load itself. The
    // button's argument 3 is the build index that opens Level3.
    w.run(2.0);
    EXPECT_EQ(build.scenes().activeSceneName(), "Level3");
    EXPECT_EQ(w.log().errorCount(), 0u);
}

}  // namespace
