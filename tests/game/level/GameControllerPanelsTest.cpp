/*
 * Presses the level controller's panel buttons and checks what they leave behind: active objects,
 * clock scales, world time, audio, the health pack and the loaded scene. Simple tests use the
 * world and level of the fixture, while table-driven ones build a new world for each row so that
 * no row inherits state from another. TimedLoad loads one object per frame, which makes the
 * progress bar and a pending load visible over many frames. Once a load has replaced the level,
 * tests read only the scene manager, the markers, the log and the clocks, because the level's own
 * objects are gone.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/scene/AsyncLoad.h"
#include "game/level/GameController.h"
#include "game/shell/PrefKeys.h"
#include "tests/support/LevelFixture.h"

namespace {

// Member order matters: level is built on w, and c and prefs are references into them. The
// constructor body runs after all members exist and plays one frame, so each test starts with a
// level that has already run. c refers to an object of the level scene and must not be used after
// that scene has been replaced.
struct Panels : ::testing::Test {
    Panels() { w.frame(); }

    engine::AudioSystem& audio() { return w.world.service<engine::AudioSystem>(); }
    engine::SceneManager& scenes() { return level.build.scenes(); }

    test::TestWorld w;
    test::LevelFixture level{w};
    GameController& c = *level.controller;
    engine::PreferenceStore& prefs = w.world.prefs();
};

// --- inventory ---------------------------------------------------------------------------------

TEST_F(Panels, TheInventorySlowsOnlyItsTwoClocks) {
    c.InventoryButton();
    EXPECT_TRUE(level.inventories[0]->activeSelf());
    EXPECT_FALSE(level.inventories[1]->activeSelf());
    EXPECT_TRUE(level.controlsHidden());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 0.3f);
    EXPECT_FLOAT_EQ(level.clockScale("sound"), 0.3f);
    EXPECT_FLOAT_EQ(level.clockScale("other"), 1.0f);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);

    // Sixty frames make one second, so the timer should lose 1.0. If it followed the slowed enemy
    // clock, it would lose only 0.3.
    const float left = c.LevelTimer;
    w.frames(60);
    EXPECT_NEAR(c.LevelTimer, left - 1.0f, 1e-3f)
        << "a controller without a timeline keeps counting at full speed";

    c.InventoryClose();
    EXPECT_FALSE(level.inventories[0]->activeSelf());
    EXPECT_TRUE(level.controlsShown());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1.0f);
    EXPECT_FLOAT_EQ(level.clockScale("sound"), 1.0f);
}

TEST_F(Panels, TheInventoryIsTheChosenCharacters) {
    // The fixture's own world has already run its first frame, so a second world is needed to set
    // the preference before that frame.
    test::TestWorld world;
    test::LevelFixture other(world);
    world.world.prefs().setInt(PrefKeys::Chracter, 2);
    world.frame();
    other.controller->InventoryButton();
    EXPECT_TRUE(other.inventories[2]->activeSelf());
    EXPECT_FALSE(other.inventories[0]->activeSelf());
}

TEST_F(Panels, AHealthPackAtFullHealthOnlyShowsAMessageAndClosesTheInventory) {
    auto& pack = w.object("health pack");
    c.InventoryButton();
    // Health has not been touched, so it is still at its maximum and the pack must stay active for
    // later use. The inventory closes and the clocks return to 1 just as they do after a
    // successful heal.
    c.HealthPack(&pack);
    EXPECT_EQ(level.info->text, "YOUR HEALTH IS ALREADY FULL");
    EXPECT_TRUE(pack.activeSelf());
    EXPECT_FALSE(level.inventories[0]->activeSelf());
    EXPECT_TRUE(level.controlsShown());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1.0f);
    EXPECT_FLOAT_EQ(level.clockScale("sound"), 1.0f);
}

TEST_F(Panels, AHealthPackHealsToMaximumAndIsUsedUp) {
    level.players[0]->currentHealth = 30.0f;
    // The glow needs a frame to react to the lower health. The assertion after it matters because
    // the later check that the glow stays lit would otherwise prove nothing.
    w.frame();
    ASSERT_TRUE(level.healthGlows[0]->activeSelf());
    auto& pack = w.object("health pack");
    c.InventoryButton();
    // No frame runs between this call and the checks, so they see only what HealthPack itself
    // changed.
    c.HealthPack(&pack);
    EXPECT_FLOAT_EQ(level.players[0]->currentHealth, 100.0f);
    EXPECT_FALSE(pack.activeSelf());
    EXPECT_FALSE(level.inventoryGlow->activeSelf());
    EXPECT_TRUE(level.healthGlows[0]->activeSelf()) << "the character's glow is left lit";
    EXPECT_EQ(level.info->text, "");
    EXPECT_FALSE(level.inventories[0]->activeSelf());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1.0f);
}

TEST_F(Panels, AHealthPackIsBoundByNameWithItsButtonObject) {
    level.players[0]->currentHealth = 50.0f;
    auto& pack = w.object("health pack");
    // The true result shows that the operation was found by its name. The pack turning inactive
    // shows that the object reference arrived as its argument.
    EXPECT_TRUE(w.world.callOperation(c, "HealthPack", engine::ObjectRef(&pack)));
    EXPECT_FALSE(pack.activeSelf());
}

// --- tutorial dialog
// ------------------------------------------------------------------------------

TEST_F(Panels, TheTutorialDialogAppearsThreeSecondsLater) {
    c.dialogboxOn();
    // The two runs bracket the delay, with nothing shown at 2.9 s and the dialog up by 3.1 s,
    // which leaves room for frame rounding. The controls must stay visible during the wait and
    // hide only together with the dialog's appearance.
    w.run(2.9);
    EXPECT_FALSE(level.dialog->activeSelf());
    EXPECT_TRUE(level.controlsShown());
    w.run(0.2);
    EXPECT_TRUE(level.dialog->activeSelf());
    EXPECT_TRUE(level.controlsHidden());
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f) << "the dialog does not pause";
}

// --- pause panel -------------------------------------------------------------------------------

TEST_F(Panels, ResumeUndoesEverythingThePauseDidButTheAdvertRequest) {
    c.Pause();
    c.PauseButtons(0);
    EXPECT_FALSE(level.pauseMenu->activeSelf());
    EXPECT_TRUE(level.controlsShown());
    EXPECT_FALSE(level.blur->enabled());
    EXPECT_FALSE(audio().paused());
    EXPECT_FLOAT_EQ(level.clockScale("enemy"), 1.0f);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);
    EXPECT_EQ(prefs.getInt(PrefKeys::AdPause), 1);
    EXPECT_FALSE(level.loadingScreen->activeSelf());
    // A timed load creates its ao about one second after the press, so two seconds with ao still
    // null show that none was scheduled.
    w.run(2.0);
    EXPECT_EQ(c.ao, nullptr) << "resume loads nothing";
    EXPECT_NE(level.build.marker("Level1"), nullptr);
}

TEST_F(Panels, IndicesNoRowListsChangeNothing) {
    struct Case {
        const char* name;
        void (*enter)(GameController&);
        void (*press)(GameController&);
        // A pointer to a fixture member lets each row name its panel before any fixture exists. It
        // is applied to the row's own fixture further down.
        engine::GameObject* test::LevelFixture::*panel;
    };
    const Case cases[] = {
        {"PauseButtons(3)", [](GameController& g) { g.Pause(); },
         [](GameController& g) { g.PauseButtons(3); }, &test::LevelFixture::pauseMenu},
        {"PauseButtons(-1)", [](GameController& g) { g.Pause(); },
         [](GameController& g) { g.PauseButtons(-1); }, &test::LevelFixture::pauseMenu},
        {"GameOverButtons(2)", [](GameController& g) { g.Pause(); },
         [](GameController& g) { g.GameOverButtons(2); }, &test::LevelFixture::pauseMenu},
        {"levelClearButtons(2)", [](GameController& g) { g.LevelClear(); },
         [](GameController& g) { g.levelClearButtons(2); }, &test::LevelFixture::levelClearMenu},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TestWorld world;
        test::LevelFixture other(world);
        world.frame();
        k.enter(*other.controller);
        // The audio state is taken after the panel has opened and compared after the press, so a
        // row does not depend on whether its panel pauses audio.
        const bool audioPaused = world.world.service<engine::AudioSystem>().paused();
        k.press(*other.controller);
        world.run(2.0);
        EXPECT_TRUE((other.*k.panel)->activeSelf());
        EXPECT_TRUE(other.controlsHidden());
        EXPECT_TRUE(other.blur->enabled());
        EXPECT_FLOAT_EQ(world.world.timeScale(), 0.0f);
        // The clock is almost stopped but not zero. EXPECT_FLOAT_EQ tolerates only a few units in
        // the last place, so a scale of exactly 0 would fail here.
        EXPECT_FLOAT_EQ(other.clockScale("enemy"), 1e-8f);
        EXPECT_EQ(world.world.service<engine::AudioSystem>().paused(), audioPaused);
        EXPECT_FALSE(other.loadingScreen->activeSelf());
        EXPECT_EQ(other.controller->ao, nullptr);
        EXPECT_NE(other.build.marker("Level1"), nullptr) << "no scene change";
    }
}

// --- leaving the level ---------------------------------------------------------------------------

struct DownloaderProbe : engine::Component {
    int restarts = 0;
    void restart() { ++restarts; }
};
// Registering restart as a named operation lets it be reached by code that holds only a component
// and does not know the probe's type.
const engine::Registration<DownloaderProbe> downloaderProbe("test.GameControllerDownloaderProbe",
                                                            [](auto& t) {
                                                                t.op("restart",
                                                                     &DownloaderProbe::restart);
                                                            });

TEST_F(Panels, EveryWayOutRestoresTimeAndAudioAndReleasesTheContentPack) {
    struct Case {
        const char* name;
        void (*press)(GameController&);
        bool loadingScreen;
        bool bar;
    };
    // The two flags give what is visible right after the press. GameOverButtons(0) and
    // PauseButtons(1) reload the level at once and therefore show the loading screen without a
    // bar, while the timed loads show both.
    const Case cases[] = {
        {"levelClearButtons(0)", [](GameController& g) { g.levelClearButtons(0); }, true, true},
        {"levelClearButtons(1)", [](GameController& g) { g.levelClearButtons(1); }, true, true},
        {"GameOverButtons(0)", [](GameController& g) { g.GameOverButtons(0); }, true, false},
        {"GameOverButtons(1)", [](GameController& g) { g.GameOverButtons(1); }, true, true},
        {"PauseButtons(1)", [](GameController& g) { g.PauseButtons(1); }, true, false},
        {"PauseButtons(2)", [](GameController& g) { g.PauseButtons(2); }, true, true},
        {"NextLevelButton", [](GameController& g) { g.NextLevelButton("Level3"); }, true, true},
    };
    // The pass without a downloader leaves assetDownloader unset, and the exits must then work
    // without logging an error.
    for (bool withDownloader : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (withDownloader ? " with" : " without") +
                         " downloader");
            test::TestWorld world;
            test::LevelFixture other(world);
            world.frame();
            DownloaderProbe* downloader = nullptr;
            if (withDownloader) {
                downloader = &world.object("downloader").addComponent<DownloaderProbe>();
                other.controller->assetDownloader = downloader;
            }
            // Pausing first stops world time and audio, so the restored values can come only from
            // the button. No frame runs before the checks, which means the button call itself has
            // to do the restoring.
            other.controller->Pause();
            k.press(*other.controller);
            EXPECT_FLOAT_EQ(world.world.timeScale(), 1.0f);
            EXPECT_FALSE(world.world.service<engine::AudioSystem>().paused());
            EXPECT_EQ(other.loadingScreen->activeSelf(), k.loadingScreen);
            EXPECT_EQ(other.bar->gameObject().activeSelf(), k.bar);
            if (downloader) {
                EXPECT_EQ(downloader->restarts, 1);
            }
            EXPECT_EQ(world.log().errorCount(), 0u);
        }
    }
}

TEST_F(Panels, PauseExitsRestoreTheEnemyClock) {
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        test::TestWorld world;
        test::LevelFixture other(world);
        world.frame();
        // Pause drops this clock to 1e-8. The check comes before another frame, so the button has
        // to bring it back to 1 and not the start of the next scene.
        other.controller->Pause();
        other.controller->PauseButtons(button);
        EXPECT_FLOAT_EQ(other.clockScale("enemy"), 1.0f);
    }
}

/// Records the progress bar at the end of each frame's timed work, before a scene change at the
/// end of the frame can take the bar away.
struct BarProbe : engine::Component {
    // The reference turns false when the slider is destroyed with its scene, and recording then
    // stops by itself.
    engine::Ref<engine::Slider> bar;
    // Points to a vector owned by the caller, and null turns recording off. Whoever sets it must
    // clear it before that vector goes away.
    std::vector<float>* values = nullptr;
    void onLateUpdate() override {
        if (bar && values) {
            values->push_back(bar->value);
        }
    }
};
// No binder is given because nothing on this probe is reached by name.
const engine::Registration<BarProbe> barProbe("test.GameControllerBarProbe", nullptr);

/// Frames until the controller's scene has been replaced; returns the bar's value of each frame.
std::vector<float> barUntilSceneChange(test::TestWorld& w, test::LevelFixture& level,
                                       int maxFrames = 600) {
    std::vector<float> values;
    auto& probe = w.object("bar probe").addComponent<BarProbe>();
    probe.bar = level.bar;
    probe.values = &values;
    // Both objects may be destroyed by the scene change while the loop runs, so they are followed
    // through references that can be tested and not through plain pointers.
    engine::Ref<engine::Slider> bar(level.bar);
    engine::Ref<BarProbe> probeRef(&probe);
    // The bar's disappearance is the signal that the level was replaced. The limit of 600 frames,
    // ten seconds, keeps a load that never finishes from hanging the test.
    for (int i = 0; i < maxFrames && bar; ++i) {
        w.frame();
    }
    EXPECT_FALSE(bar) << "the scene did not change within " << maxFrames << " frames";
    // A probe that outlived the scene change would go on writing into the local vector after this
    // function has returned, so it is detached here.
    if (BarProbe* left = probeRef.get()) {
        left->values = nullptr;
    }
    return values;
}

// Picks out progress lines by their leading digit, so "0.405" is kept and "receive ..." is not.
// Any other message that starts with a digit would be counted as progress too.
std::vector<std::string> progressLines(const engine::Log& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        // The cast is needed because std::isdigit has undefined behaviour for negative char
        // values, and the empty check protects the access to the first character.
        if (!line.text.empty() && (std::isdigit(static_cast<unsigned char>(line.text[0])))) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

/// A press of one of the controller's buttons.
using Press = void (*)(GameController&);

struct TimedLoad : Panels {
    // Slows loading in the fixture's own world only. Tests that build another world must set the
    // pace there themselves if they depend on it.
    TimedLoad() { scenes().setObjectsPerFrame(1); }
};

TEST_F(TimedLoad, TheBarClimbsToPointNineAndHoldsThereUntilTheSceneChanges) {
    c.levelClearButtons(1);
    const auto values = barUntilSceneChange(w, level);

    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FLOAT_EQ(values.back(), 0.9f);
    EXPECT_LE(*std::max_element(values.begin(), values.end()), 0.9f) << "never shows 1";
    // A bar that jumped straight from 0 to 0.9 would still be sorted and end at the right value,
    // so at least two values in between are required.
    EXPECT_GT(
        std::count_if(values.begin(), values.end(), [](float v) { return v > 0 && v < 0.9f; }), 1)
        << "the bar shows the progress on the way";

    EXPECT_EQ(scenes().activeSceneName(), "Level2");
    EXPECT_NE(level.build.marker("Level2"), nullptr);
    EXPECT_EQ(level.build.marker("Level1"), nullptr);
    const auto lines = progressLines(w.log());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0.9") << "the progress as a plain number";
}

TEST_F(TimedLoad, TheLoadBeginsOneScaledSecondAfterTheButtonEvenFromAFrozenLevel) {
    c.LevelClear();
    ASSERT_FLOAT_EQ(w.world.timeScale(), 0.0f);
    // The wait is measured in scaled time, which LevelClear has stopped, so it can end only
    // because the button sets the time scale back to 1.
    c.levelClearButtons(0);
    w.run(0.9);
    EXPECT_EQ(c.ao, nullptr);
    // Stepping one frame at a time stops at the first frame that has a load, which lets the next
    // check measure when it began.
    for (int i = 0; i < 30 && !c.ao; ++i) {
        w.frame();
    }
    ASSERT_NE(c.ao, nullptr);
    // The expected start lies two frames past the full second, since one frame was already played
    // by the fixture before the press. The tolerance of 1.5 frames accepts roughly 1.008 to 1.058
    // s.
    EXPECT_NEAR(w.world.time().timeSinceStart, 1.0 + 2.0 / 60.0, 1.5 / 60.0);
    EXPECT_EQ(c.ao->buildIndex(), test::LevelScenes::kMenuIndex);
    EXPECT_FALSE(c.ao->allowActivation()) << "activation is held back until 0.9";
    barUntilSceneChange(w, level);
    EXPECT_EQ(scenes().activeSceneBuildIndex(), test::LevelScenes::kMenuIndex);
}

TEST_F(TimedLoad, LoadsByNameAndByIndexGoWhereTheButtonsSay) {
    struct Case {
        const char* name;
        void (*press)(GameController&);
        const char* scene;
    };
    const Case cases[] = {
        {"levelClearButtons(0)", [](GameController& g) { g.levelClearButtons(0); }, "MainMenu"},
        {"levelClearButtons(1)", [](GameController& g) { g.levelClearButtons(1); }, "Level2"},
        {"GameOverButtons(1)", [](GameController& g) { g.GameOverButtons(1); }, "MainMenu"},
        {"PauseButtons(2)", [](GameController& g) { g.PauseButtons(2); }, "MainMenu"},
        {"NextLevelButton(Level3)", [](GameController& g) { g.NextLevelButton("Level3"); },
         "Level3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // This world keeps the default loading pace, so only the destination and the presence of
        // some progress output are checked, not the steps of the bar.
        test::TestWorld world;
        test::LevelFixture other(world);
        world.frame();
        k.press(*other.controller);
        barUntilSceneChange(world, other);
        EXPECT_EQ(other.build.scenes().activeSceneName(), k.scene);
        EXPECT_NE(other.build.marker(k.scene), nullptr);
        EXPECT_FALSE(progressLines(world.log()).empty());
    }
}

TEST_F(TimedLoad, BetweenFramesTheBarHoldsAtPointNineBeforeTheNewSceneReplacesTheOld) {
    c.levelClearButtons(1);
    engine::Ref<engine::Slider> bar(level.bar);
    std::vector<float> seen;
    // Reads the bar after each complete frame, unlike BarProbe, which samples within the frame.
    // The last value is 0.9 only if the old scene survives the frame that reaches it, so replacing
    // the scene in that same frame would fail here.
    for (int i = 0; i < 600 && bar; ++i) {
        w.frame();
        if (bar) {
            seen.push_back(bar->value);
        }
    }
    ASSERT_FALSE(bar);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0.9f) << "a player sees the 0.9 before the next scene";
    EXPECT_EQ(scenes().activeSceneName(), "Level2");
}

TEST_F(TimedLoad, TheLoggedProgressIsTheShortestTextOfEachValue) {
    c.levelClearButtons(1);
    barUntilSceneChange(w, level);
    const auto lines = progressLines(w.log());
    // These marks are 5, 45, 85 and 100 percent of 0.9. They appear when objects load one per
    // frame, so a different pace or scene size can move them.
    for (const char* mark : {"0.045", "0.405", "0.765", "0.9"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), mark), lines.end()) << mark;
    }
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 11u) << line;
        // The default format prints the shortest text that reads back as the same float. A longer
        // form such as 0.0450000018 would come back as 0.045 and no longer match the line.
        EXPECT_EQ(fmt::format("{}", std::stof(line)), line) << "it reads back as the same float";
    }
}

TEST_F(TimedLoad, ASecondPanelPressWhileATimedLoadIsPendingStartsNothing) {
    struct Case {
        const char* name;
        Press first;
        Press second;
        const char* scene;
    };
    // Where the two buttons lead to different scenes, the expected one belongs to the first press.
    // The row that repeats the same button can reveal a second load only through the checks made
    // afterwards.
    const Case cases[] = {
        {"levelClearButtons(1) twice", [](GameController& g) { g.levelClearButtons(1); },
         [](GameController& g) { g.levelClearButtons(1); }, "Level2"},
        {"levelClearButtons(0), then (1)", [](GameController& g) { g.levelClearButtons(0); },
         [](GameController& g) { g.levelClearButtons(1); }, "MainMenu"},
        {"GameOverButtons(1), then retry", [](GameController& g) { g.GameOverButtons(1); },
         [](GameController& g) { g.GameOverButtons(0); }, "MainMenu"},
        {"PauseButtons(2), then restart", [](GameController& g) { g.PauseButtons(2); },
         [](GameController& g) { g.PauseButtons(1); }, "MainMenu"},
        {"NextLevelButton twice", [](GameController& g) { g.NextLevelButton("Level3"); },
         [](GameController& g) { g.NextLevelButton("Level2"); }, "Level3"},
    };
    for (const Case& k : cases) {
        // During the one-second wait, or once the load is under way.
        for (double secondPressAfter : {0.05, 1.05}) {
            SCOPED_TRACE(std::string(k.name) + " after " + std::to_string(secondPressAfter));
            test::TestWorld world;
            test::LevelFixture other(world);
            // Without the slow pace the load could finish before the press at 1.05 s, and the row
            // would no longer test a load that is under way.
            other.build.scenes().setObjectsPerFrame(1);
            world.frame();
            k.first(*other.controller);
            // other.controller is a plain pointer and cannot tell whether its object still exists.
            // This reference can, and it is checked before the second press goes through the
            // pointer.
            engine::Ref<GameController> controller(other.controller);
            world.run(secondPressAfter);
            ASSERT_TRUE(controller) << "the second press comes before the scene change";
            // Confirms that each press time hits the phase it is meant for: no load yet at 0.05 s,
            // and one in progress at 1.05 s.
            EXPECT_EQ(controller->ao != nullptr, secondPressAfter > 1.0);
            k.second(*other.controller);
            barUntilSceneChange(world, other);
            EXPECT_EQ(other.build.scenes().activeSceneName(), k.scene) << "the first press decides";
            // Two more seconds are longer than the one-second wait, so a second load that had been
            // queued by mistake would have time to replace the scene.
            world.frames(120);
            EXPECT_EQ(other.build.scenes().activeSceneName(), k.scene) << "and nothing follows";
        }
    }
}

TEST_F(TimedLoad, TheNextLevelStartsWithTheClocksTheEndOfTheLastOneFroze) {
    struct Case {
        const char* name;
        Press end;
        Press button;
    };
    const Case cases[] = {
        {"level clear, next level", [](GameController& g) { g.LevelClear(); },
         [](GameController& g) { g.levelClearButtons(1); }},
        {"level clear, main menu", [](GameController& g) { g.LevelClear(); },
         [](GameController& g) { g.levelClearButtons(0); }},
        {"game over, retry", [](GameController& g) { g.GameOver(); },
         [](GameController& g) { g.GameOverButtons(0); }},
        {"game over, main menu", [](GameController& g) { g.GameOver(); },
         [](GameController& g) { g.GameOverButtons(1); }},
        {"inventory open, next level", [](GameController& g) { g.InventoryButton(); },
         [](GameController& g) { g.NextLevelButton("Level2"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TestWorld world;
        test::LevelFixture other(world);
        world.frame();
        k.end(*other.controller);
        world.run(10.0);
        // The level's end must really have slowed the enemy clock, or finding it at 1 after the
        // change would say nothing about a reset. With the inventory open it stands at 0.3.
        ASSERT_LT(other.clockScale("enemy"), 1.0f);
        // A retry brings up another Level1 whose marker is found under the same name, so only a
        // reference to the old object can tell that the scene was replaced.
        engine::ObjectRef oldMarker(other.build.marker("Level1"));
        k.button(*other.controller);
        for (int i = 0; i < 600 && oldMarker; ++i) {
            world.frame();
        }
        ASSERT_FALSE(oldMarker) << "the level scene was replaced";
        // These clocks are read after the old level has gone, so a slowed value carried over into
        // the new scene would show up here.
        EXPECT_EQ(other.clockScale("enemy"), 1.0f);
        EXPECT_EQ(other.clockScale("sound"), 1.0f);
    }
}

TEST_F(TimedLoad, RetryAndRestartReloadTheLevelAtOnce) {
    for (bool gameOverPanel : {true, false}) {
        SCOPED_TRACE(gameOverPanel ? "GameOverButtons(0)" : "PauseButtons(1)");
        test::TestWorld world;
        test::LevelFixture other(world);
        world.frame();
        engine::Ref<GameController> controller(other.controller);
        engine::ObjectRef oldMarker(other.build.marker("Level1"));
        gameOverPanel ? other.controller->GameOverButtons(0) : other.controller->PauseButtons(1);
        // One frame must be enough, since these two buttons skip the one-second wait and the
        // gradual load.
        world.frame();
        EXPECT_FALSE(controller) << "the level scene was replaced in the same frame";
        EXPECT_FALSE(oldMarker);
        EXPECT_NE(other.build.marker("Level1"), nullptr) << "by a fresh copy of itself";
        EXPECT_EQ(other.build.scenes().activeSceneBuildIndex(), test::LevelScenes::kLevel1Index);
        EXPECT_TRUE(progressLines(world.log()).empty()) << "no progress bar";
    }
}

TEST_F(TimedLoad, AnUnknownSceneIsLoggedAndTheLevelStays) {
    c.Pause();
    c.NextLevelButton("NoSuchLevel");
    // Three seconds cover the one-second wait and leave time for the failed load to be reported.
    w.run(3.0);
    EXPECT_TRUE(w.log().contains("NoSuchLevel"));
    EXPECT_GE(w.log().errorCount(), 1u);
    EXPECT_EQ(c.ao, nullptr);
    EXPECT_NE(level.build.marker("Level1"), nullptr);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 1.0f);
    // Pause had stopped world time, so a falling timer shows that the failed exit did not leave
    // the level frozen.
    const float left = c.LevelTimer;
    w.frames(10);
    EXPECT_LT(c.LevelTimer, left) << "the level keeps running";
}

TEST_F(TimedLoad, TheLoadsAreBoundByName) {
    // Starts the load directly and not through a panel button, passing the scene name as a string.
    // Arriving in Level2 shows that the argument got through.
    EXPECT_TRUE(w.world.callOperation(c, "LoadlevelWithProgressName", std::string("Level2")));
    barUntilSceneChange(w, level);
    EXPECT_EQ(scenes().activeSceneName(), "Level2");
}

}  // namespace
