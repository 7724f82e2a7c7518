/*
 * Gives level tests a ready-wired GameController together with direct pointers to the objects it
 * acts on. The constructor does all the work: it opens a scene, creates the objects in the
 * borrowed world, keeps a pointer to each, and then hands the same objects to the controller's
 * fields. A test adjusts those fields, steps the world through `w`, and reads the outcome from the
 * kept pointers or the small query helpers. The world owns the objects, so it must outlive the
 * fixture, and a pointer is good only while its object exists.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/level/GameController.h"
#include "plugins/cutscene/Cutscene.h"
#include "plugins/screenfx/BloodScreenFilter.h"
#include "plugins/screenfx/BlurEffect.h"
#include "plugins/shooter/PlayerController.h"
#include "plugins/timecontrol/TimeControl.h"
#include "tests/support/LevelScenes.h"
#include "tests/support/TestWorld.h"

namespace test {

/// A level as a scene would set it up, built in code inside the open scene "Level1": three
/// inactive characters with player controllers, their inventory panels and health glows, the
/// labels, panels, cameras (blur off, blood filters), loading screen, progress bar, game-over
/// cutscene and two in-play controls, all wired into one GameController.
///
/// The controller is added last and starts in the first frame; set its fields (LevelTimer,
/// cutscene, ...) and the store before calling `w.frame()`.
class LevelFixture {
  public:
    explicit LevelFixture(TestWorld& world) : w(world), build(world.world) {
        // Comes before any object is made, so that they all belong to Level1. It also steps one
        // frame, which the controller, added later, does not see.
        build.open(LevelScenes::kLevel1Index);
        // The same index runs through all the lists: players[1] sits on characters[1], whose panel
        // is inventories[1] and whose glow is healthGlows[1].
        for (int i = 0; i < 3; ++i) {
            auto& character = hidden("character " + std::to_string(i));
            players.push_back(&character.addComponent<shooter::PlayerController>());
            characters.push_back(&character);
            inventories.push_back(&hidden("inventory " + std::to_string(i)));
            healthGlows.push_back(&hidden("health glow " + std::to_string(i)));
        }
        // Starts with a text of its own, unlike the empty labels after it, so a test can tell
        // whether the countdown has been written.
        countdown = &label("countdown", "scene text");
        info = &label("info", "");
        timeSpent = &label("time spent", "");
        clearTime = &label("clear time", "");
        clearKills = &label("clear kills", "");
        controls = {&w.object("joystick"), &w.object("fire button")};
        aimCanvas = &hidden("aim canvas");
        levelClearMenu = &hidden("level clear menu");
        gameOverMenu = &hidden("game over menu");
        pauseMenu = &hidden("pause menu");
        camera = &w.object("main camera");
        blur = &camera->addComponent<screenfx::BlurEffect>();
        blur->setEnabled(false);
        cameraBlood = &camera->addComponent<screenfx::BloodScreenFilter>();
        gameOverCam = &w.object("game over camera");
        gameOverCamBlood = &gameOverCam->addComponent<screenfx::BloodScreenFilter>();
        loadingScreen = &hidden("loading screen");
        // The slider's object starts inactive, and only the slider is kept; its object is not
        // among the fixture's pointers.
        auto& barObject = hidden("progress bar");
        bar = &barObject.addComponent<engine::Slider>();
        timeOut = &w.object("time out").addComponent<cutscene::Cutscene>();
        deadImage = &hidden("you are dead");
        inventoryGlow = &hidden("inventory glow");
        dialog = &hidden("tutorial dialog");

        auto& owner = w.object("game controller");
        controller = &owner.addComponent<GameController>();
        GameController& c = *controller;
        // refs builds a new list, so a later change to the fixture's vector does not reach the
        // controller; change the controller's field instead.
        c.Characters = refs(characters);
        c.Inventory = refs(inventories);
        c.text = countdown;
        c.LevelTimer = 120.0f;
        c.infoText = info;
        c.AimCanvas = aimCanvas;
        c.LevelClearText = timeSpent;
        c.LevelClearShowText = clearTime;
        c.LevelClearZombieKillText = clearKills;
        c.GameObjectsToOff = refs(controls);
        c.levelClearMenu = levelClearMenu;
        c.GameOverMenu = gameOverMenu;
        c.PauseMenu = pauseMenu;
        c.Camera = camera;
        c.GameOverCam = gameOverCam;
        c.LoadingScreen = loadingScreen;
        c.ProgressBar = bar;
        c.GameOverCutscene = timeOut;
        c.urDeadImage = deadImage;
        c.InventoryGlow = inventoryGlow;
        c.HealthGlow = refs(healthGlows);
        c.tutorialDialogBox = dialog;
    }

    engine::World& world() { return w.world; }
    // Reads the scale from the world's TimeControl service at the time of the call, so it follows
    // changes made during frames.
    float clockScale(const char* name) {
        return world().service<timecontrol::TimeControl>().localTimeScale(name);
    }
    // True only if all the controls are active by their own flag. With the joystick on and the
    // fire button off, both this and controlsHidden return false, so neither can stand for the
    // negation of the other.
    bool controlsShown() const {
        for (auto* control : controls) {
            if (!control->activeSelf()) {
                return false;
            }
        }
        return true;
    }
    bool controlsHidden() const {
        for (auto* control : controls) {
            if (control->activeSelf()) {
                return false;
            }
        }
        return true;
    }

    // The initialisers of `w` and `build` run in this order, before the constructor's body assigns
    // the raw pointers below, which have no value until then.
    TestWorld& w;
    LevelScenes build;
    std::vector<engine::GameObject*> characters, inventories, healthGlows, controls;
    std::vector<shooter::PlayerController*> players;
    engine::Text *countdown, *info, *timeSpent, *clearTime, *clearKills;
    engine::GameObject *aimCanvas, *levelClearMenu, *gameOverMenu, *pauseMenu, *camera,
        *gameOverCam, *loadingScreen, *deadImage, *inventoryGlow, *dialog;
    screenfx::BlurEffect* blur;
    screenfx::BloodScreenFilter *cameraBlood, *gameOverCamBlood;
    engine::Slider* bar;
    cutscene::Cutscene* timeOut;
    GameController* controller;

  private:
    // Creates the object active and then switches it off, so components added to the result join
    // an object that is already inactive.
    engine::GameObject& hidden(std::string name) {
        auto& object = w.object(std::move(name));
        object.setActive(false);
        return object;
    }
    engine::Text& label(std::string name, std::string initial) {
        auto& text = w.object(std::move(name)).addComponent<engine::Text>();
        text.text = std::move(initial);
        return text;
    }
    // Makes one ObjectRef from each pointer, in the same order; an empty list gives an empty
    // result.
    static std::vector<engine::ObjectRef> refs(const std::vector<engine::GameObject*>& objects) {
        return {objects.begin(), objects.end()};
    }
};

}  // namespace test
