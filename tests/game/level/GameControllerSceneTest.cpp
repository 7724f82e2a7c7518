/*
 * Loads a whole level scene from text and checks that the controller works when its parts reach it
 * through names in the scene data instead of C++ pointers. The JSON fills the controller's fields
 * by reference, and the exit volume and the pause button call its operations by string. Each test
 * builds its own world, stores the scene text under Level1, opens it by index and runs a frame
 * before checking. The text and the stored preferences must be in place before the level starts,
 * since the start uses both.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "game/shell/PrefKeys.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace {

// A level scene that sets every scene field of the controller by its name, with the level's
// exit volume wired to LevelClearWithDelay and the pause button to Pause.
constexpr const char* kLevelScene = R"({"objects": [
  {"id": "c0", "active": false, "components": [{"type": "PlayerController"}]},
  {"id": "c1", "active": false, "components": [
    {"type": "PlayerController", "fields": {"currentHealth": 20}}]},
  {"id": "c2", "active": false, "components": [{"type": "PlayerController"}]},
  {"id": "inv0", "active": false}, {"id": "inv1", "active": false}, {"id": "inv2", "active": false},
  {"id": "glow0", "active": false}, {"id": "glow1", "active": false},
  {"id": "glow2", "active": false},
  {"id": "countdown", "components": [{"type": "Text"}]},
  {"id": "info", "components": [{"type": "Text"}]},
  {"id": "spent", "components": [{"type": "Text"}]},
  {"id": "clearTime", "components": [{"type": "Text"}]},
  {"id": "clearKills", "components": [{"type": "Text"}]},
  {"id": "aim", "active": false},
  {"id": "controls"},
  {"id": "clearMenu", "active": false}, {"id": "overMenu", "active": false},
  {"id": "pauseMenu", "active": false},
  {"id": "cam", "components": [{"type": "BlurEffect", "enabled": false},
                               {"type": "BloodScreenFilter"}]},
  {"id": "overCam", "components": [{"type": "BloodScreenFilter"}]},
  {"id": "loading", "active": false},
  {"id": "bar", "active": false, "components": [{"type": "Slider"}]},
  {"id": "timeout", "components": [{"type": "Cutscene"}]},
  {"id": "dead", "active": false}, {"id": "invGlow", "active": false},
  {"id": "dialog", "active": false},
  {"id": "door", "components": [{"type": "DoorBase"}]},
  {"id": "gc", "name": "game controller", "components": [{"type": "GameController", "fields": {
    "Characters": [{"ref": "c0"}, {"ref": "c1"}, {"ref": "c2"}],
    "Inventory": [{"ref": "inv0"}, {"ref": "inv1"}, {"ref": "inv2"}],
    "chracterNum": 0,
    "CurrentCharcater": null,
    "text": {"ref": "countdown", "component": "Text"},
    "LevelTimer": 90,
    "infoText": {"ref": "info", "component": "Text"},
    "Door": {"ref": "door", "component": "DoorBase"},
    "AimCanvas": {"ref": "aim"},
    "LevelClearText": {"ref": "spent", "component": "Text"},
    "LevelClearTimer": 0,
    "LevelClearShowText": {"ref": "clearTime", "component": "Text"},
    "LevelClearZombieKillText": {"ref": "clearKills", "component": "Text"},
    "GameObjectsToOff": [{"ref": "controls"}],
    "levelClearMenu": {"ref": "clearMenu"},
    "GameOverMenu": {"ref": "overMenu"},
    "PauseMenu": {"ref": "pauseMenu"},
    "Camera": {"ref": "cam"},
    "GameOverCam": {"ref": "overCam"},
    "LoadingScreen": {"ref": "loading"},
    "ProgressBar": {"ref": "bar", "component": "Slider"},
    "GameOverCutscene": {"ref": "timeout", "component": "Cutscene"},
    "urDeadImage": {"ref": "dead"},
    "InventoryGlow": {"ref": "invGlow"},
    "HealthGlow": [{"ref": "glow0"}, {"ref": "glow1"}, {"ref": "glow2"}],
    "tutorialDialogBox": {"ref": "dialog"},
    "t": 0,
    "IsDead": false,
    "gameoverOnce": false,
    "cutscene": false,
    "assetDownloader": null}}]},
  {"id": "exit", "components": [
    {"type": "BoxCollider", "fields": {"isTrigger": true}},
    {"type": "trigger", "fields": {"OnEnter": [
      {"target": "gc", "component": "GameController", "op": "LevelClearWithDelay"}]}}]},
  {"id": "pauseButton", "name": "pause button", "components": [{"type": "Button", "fields": {
    "onClick": [{"target": "gc", "component": "GameController", "op": "Pause"}]}}]},
  {"id": "player", "name": "player", "tag": "Player", "transform": {"position": [100, 0, 0]},
   "components": [{"type": "BoxCollider"}]}
]})";

// Follows one level from start to clear. The scene gives chracterNum 0 and a null CurrentCharcater
// while the store holds 1, so finding c1 in play shows that the stored choice wins over the
// scene's value.
TEST(GameControllerScene, ALevelSceneConfiguresTheControllerByName) {
    test::TestWorld w;
    test::LevelScenes build(w.world);
    build.setSceneText("Level1", kLevelScene);
    w.world.prefs().setInt(PrefKeys::Chracter, 1);
    build.open(test::LevelScenes::kLevel1Index);
    // The streamed text is evaluated only when the assertion fails, so back() is not called on an
    // empty log.
    ASSERT_EQ(w.log().errorCount(), 0u) << w.log().lines().back().text;
    w.frame();

    auto* c = w.world.findFirst<GameController>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CurrentCharcater.get(), w.world.find("c1"));
    // The lookup by name passes over inactive objects, so it doubles as an activity check: aim is
    // inactive in the scene and is found only once the start has switched it on.
    EXPECT_TRUE(w.world.find("aim"));
    EXPECT_EQ(w.world.find("countdown")->getComponent<engine::Text>()->text, "TIME LEFT 01:30");
    EXPECT_TRUE(w.world.find("invGlow") && w.world.find("glow1")) << "character 1 is at 20";

    // Set after the first frame, because the level start puts this static counter back to 0 and
    // would wipe an earlier value.
    GameController::zombieKill = 4;
    // The player begins at x = 100, clear of the exit, and is moved onto it here, so the trigger's
    // OnEnter list starts the delayed clear.
    w.world.find("player")->transform().setPosition({0.0f, 0.0f, 0.0f});
    // 1.9 s falls just short of the two-second delay and 0.2 s more makes 2.1 s, so the two checks
    // bracket the moment the menu opens.
    w.run(1.9);
    EXPECT_EQ(w.world.find("clearMenu"), nullptr);
    w.run(0.2);
    EXPECT_NE(w.world.find("clearMenu"), nullptr);
    EXPECT_EQ(w.world.find("clearKills")->getComponent<engine::Text>()->text, "4");
    EXPECT_EQ(w.world.find("controls"), nullptr);
    EXPECT_EQ(w.world.prefs().getInt(PrefKeys::TutorialCleard), 1);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 0.0f);
}

// The press travels through the button's onClick entry, which names the target, component and
// operation as strings, so a renamed operation would fail here although the C++ still compiles.
TEST(GameControllerScene, APanelButtonCallsItsOperation) {
    test::TestWorld w;
    test::LevelScenes build(w.world);
    build.setSceneText("Level1", kLevelScene);
    build.open(test::LevelScenes::kLevel1Index);
    w.frame();
    EXPECT_TRUE(engine::ui::pressButton(w.world, "pause button"));
    EXPECT_NE(w.world.find("pauseMenu"), nullptr);
    EXPECT_FLOAT_EQ(w.world.timeScale(), 0.0f);
}

}  // namespace
