#!/usr/bin/env python3
"""Writes the bundled campaign's scene files under content/ (see docs/scene-format.md).

The scenes are data: this script is only the easiest way to keep their many cross-references
consistent. Run it after changing a level's layout and commit the JSON it writes.

    scripts/make_content.py
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, call, comp, cref, ref  # noqa: E402
import content_ads  # noqa: E402
import content_doors  # noqa: E402
import content_packs  # noqa: E402
import content_scripting  # noqa: E402
import content_shooters  # noqa: E402
import content_weapons  # noqa: E402
import content_zombies  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "content")
CHARACTERS = ["Ellie", "Adam", "Carlos"]
GC = "GameController"


def button(scene, id, parent, *calls, active=True, name=None):
    return scene.add(id, name=name, parent=parent, active=active,
                     components=[comp("Button", onClick=list(calls))])


def label(scene, id, parent, text="", active=True):
    return scene.add(id, parent=parent, active=active, components=[comp("Text", text=text)])


# --- main menu ----------------------------------------------------------------------------------

def main_menu():
    s = Scene()
    menu = "Menu"
    toggles = [("Bloom", "bloombutton"), ("AA", "antialisingbutton"), ("Vignette", "vignettebutton"),
               ("AO", "AmbientOclusionbutton"), ("SSR", "screenSpaceReflectionbutton"),
               ("MotionBlur", "motionBlurbutton")]
    s.add("Menu", name="MenuController", components=[comp(
        "MainMenuScript",
        EllieObjects=[ref("EllieModel")], AdamObjects=[ref("AdamModel")],
        CarlosObjects=[ref("CarlosModel")], LevelLocks=[ref("Level1Lock"), ref("Level2Lock")],
        LoadingScreen=ref("LoadingScreen"), ProgressBar=cref("ProgressBar", "Slider"),
        SoundOfff=ref("SoundOfff"), SoundOnn=ref("SoundOnn"),
        BoughtHealth=ref("BoughtHealth"), BoughtBullets=ref("BoughtBullets"),
        low=ref("lowMark"), medium=ref("mediumMark"), high=ref("highMark"),
        **{mark: ref(mark) for _, mark in toggles})])
    s.add("MenuContent")
    for c in CHARACTERS:
        s.add(f"{c}Model", parent="MenuContent", active=(c == "Ellie"))
    s.add("Level1Lock", parent="MenuContent", active=False)
    s.add("Level2Lock", parent="MenuContent")
    s.add("SoundOnn", parent="MenuContent",
          components=[comp("Button", onClick=[call(menu, "SoundOff", component="MainMenuScript")])])
    s.add("SoundOfff", parent="MenuContent", active=False,
          components=[comp("Button", onClick=[call(menu, "SoundOn", component="MainMenuScript")])])
    s.add("BoughtHealth", parent="MenuContent", active=False)
    s.add("BoughtBullets", parent="MenuContent", active=False)

    def menu_call(op, arg=None):
        return call(menu, op, arg, component="MainMenuScript")

    button(s, "EllieButton", "MenuContent", menu_call("EllieOnButton"))
    button(s, "AdamButton", "MenuContent", menu_call("AdmamOnButton"))
    button(s, "CarlosButton", "MenuContent", menu_call("CarlosOnButton"))
    button(s, "PlayButton", "MenuContent", menu_call("PlayButton"))
    button(s, "Level1Button", "MenuContent", menu_call("LevelButton", 1))
    button(s, "Level2Button", "MenuContent", menu_call("LevelButton", 2))
    button(s, "UpdateLevelsButton", "MenuContent", menu_call("updateLevels"))
    button(s, "AdButton", "MenuContent", menu_call("ShowAD"))
    button(s, "MoreGamesButton", "MenuContent", menu_call("MoreGamesButton"))
    button(s, "LikeButton", "MenuContent", menu_call("LikeButton"))
    button(s, "FBButton", "MenuContent", menu_call("FBButton"))
    button(s, "ExitButton", "MenuContent", menu_call("Exit"))
    for op in ["HealthCountPlusOne", "HealthCountPlusTen", "HealthCountPlusNinety",
               "BulletCountPlusOne", "BulletCountPlusOTen", "BulletCountPlusNinety"]:
        button(s, op + "Button", "MenuContent", menu_call(op))
    s.add("OtherGame", parent="MenuContent", components=[
        comp("morvane2"),
        comp("Button", onClick=[call("OtherGame", "game2", "https://example.com/games/other",
                                     component="morvane2")])])

    # Settings panel: three presets and six effect toggles, each with its on-state mark.
    s.add("SettingsPanel", parent="MenuContent")
    for i, preset in enumerate(["Low", "Medium", "High"]):
        s.add(preset.lower() + "Mark", parent="SettingsPanel", active=(preset == "Medium"))
        button(s, f"{preset}Button", "SettingsPanel", menu_call("SettingsButton", i))
    for op, mark in toggles:
        s.add(mark, parent="SettingsPanel", active=False)
        button(s, f"{op}Toggle", "SettingsPanel", menu_call(op))
    s.add("FirstTimeQualityPanel", parent="MenuContent", active=False)
    for i, preset in enumerate(["Low", "Medium", "High"]):
        button(s, f"FirstTime{preset}Button", "FirstTimeQualityPanel",
               menu_call("FirstTimeQualityButtons", i),
               call("FirstTimeQualityPanel", "SetActive", False))

    # Credits: pages turned by the panel's own buttons, back to the menu at the end.
    button(s, "CreditsButton", "MenuContent", call("CreditsPanel", "SetActive", True),
           call("MenuContent", "SetActive", False))
    s.add("CreditsPanel", active=False, components=[
        comp("Credits", main=ref("MenuContent"),
             **{f"txtT{i}": cref(f"txtT{i}", "Text") for i in range(1, 7)})])
    for i in range(1, 7):
        label(s, f"txtT{i}", "CreditsPanel")
    credits = call("CreditsPanel", "changeText1", component="Credits")
    button(s, "CreditsPage1", "CreditsPanel", credits)
    button(s, "CreditsPage2", "CreditsPanel",
           call("CreditsPanel", "changeText2", component="Credits"))
    button(s, "CreditsPage3", "CreditsPanel",
           call("CreditsPanel", "changeText4", component="Credits"))
    button(s, "CreditsBackButton", "CreditsPanel",
           call("CreditsPanel", "endIt", component="Credits"))

    s.add("LoadingScreen", active=False)
    s.add("ProgressBar", parent="LoadingScreen", active=False,
          components=[comp("Slider", minValue=0.0, maxValue=1.0, value=0.0)])
    s.extend(content_ads.ads_object())
    return s


# --- levels -------------------------------------------------------------------------------------

def floor_and_walls(s, size, walls):
    s.add("Level", components=[comp("NavMeshSettings", agentRadius=0.4, cellSize=0.25)])
    s.add("Floor", parent="Level", pos=[0, -0.5, 0],
          components=[comp("BoxCollider", size=[size, 1, size], navArea="Walkable")])
    for i, (pos, extent) in enumerate(walls):
        s.add(f"Wall{i}", parent="Level", pos=pos,
              components=[comp("BoxCollider", size=extent, navArea="Blocking")])


def character(s, name, start):
    """A playable character, placed inactive: the level controller activates the chosen one.
    It starts with the rifle in hand and carries all four weapons. Its capsule reaches a little
    below its feet: a soldier's line of sight to the character's position then meets the capsule
    before the floor it stands on."""
    s.add(name, tag="Player", active=False, pos=start, components=[
        comp("PlayerController", maxHealth=100.0, currentHealth=100.0,
             onDead=[call(GC, "GameOver", component=GC)]),
        comp("PlayerMovement", walkSpeed=4.0),
        comp("CapsuleCollider", radius=0.4, height=1.9, center=[0, 0.9, 0]),
        comp("RigidBody", isKinematic=True, useGravity=False),
        comp("IAmPlayer"),
    ] + content_weapons.character_components(name, pick_gun="Rifle", ammo_label="AmmoText"))
    s.extend(content_weapons.weapon_objects(name))


def inventory_panel(s, character_name):
    panel = f"{character_name}Inventory"
    s.add(panel, parent="Canvas", active=False)
    button(s, f"{character_name}HealthPack1", panel,
           call(GC, "HealthPack", ref(f"{character_name}HealthPack1"), component=GC))
    button(s, f"{character_name}HealthPack2", panel,
           call(GC, "HealthPack", ref(f"{character_name}HealthPack2"), component=GC))
    button(s, f"{character_name}CloseInventory", panel, call(GC, "InventoryClose", component=GC))
    s.extend(content_weapons.equip_buttons(character_name, panel))
    return panel


def level(name, size, walls, start, exit_pos, level_timer, opening_cutscene, pickups=(),
          zombies=(), dummies=(), next_level=None, arena=True):
    """A level scene. `next_level` names the scene the level-clear panel goes on to (else
    "Level2"); without `arena` the floor, walls and corpse templates are left to a pack."""
    s = Scene()
    panels = [f"{c}Inventory" for c in CHARACTERS]
    s.add(GC, components=[comp(
        GC, Characters=[ref(c) for c in CHARACTERS], Inventory=[ref(p) for p in panels],
        text=cref("TimeText", "Text"), LevelTimer=level_timer, infoText=cref("InfoText", "Text"),
        AimCanvas=ref("AimCanvas"), LevelClearText=cref("LevelClearText", "Text"),
        LevelClearShowText=cref("LevelClearShowText", "Text"),
        LevelClearZombieKillText=cref("LevelClearZombieKillText", "Text"),
        GameObjectsToOff=[ref("HUD"), ref("AimCanvas")],
        levelClearMenu=ref("LevelClearPanel"), GameOverMenu=ref("GameOverPanel"),
        PauseMenu=ref("PauseMenu"), Camera=ref("MainCamera"), GameOverCam=ref("GameOverCam"),
        LoadingScreen=ref("LoadingScreen"), ProgressBar=cref("ProgressBar", "Slider"),
        GameOverCutscene=cref("GameOverCutscene", "Cutscene"), urDeadImage=ref("urDeadImage"),
        InventoryGlow=ref("InventoryGlow"), HealthGlow=[ref(f"{c}HealthGlow") for c in CHARACTERS],
        tutorialDialogBox=ref("TutorialDialog"), cutscene=opening_cutscene),
        # The level clock: nothing slows it, so the countdown runs at the global time scale.
        comp("Timeline", clock="level")])
    if arena:
        floor_and_walls(s, size, walls)
    for c in CHARACTERS:
        character(s, c, start)

    s.add("MainCamera", tag="MainCamera", pos=[0, 12, start[2] - 10], rot=[45, 0, 0],
          components=[comp("Camera", fieldOfView=60.0), comp("BlurEffect", enabled=False),
                      comp("BloodScreenFilter", bloodAmount=0.0)])
    s.add("GameOverCam", pos=[0, 20, 0], rot=[90, 0, 0],
          components=[comp("BloodScreenFilter", bloodAmount=0.0)])

    s.add("Canvas")
    s.add("HUD", parent="Canvas")
    label(s, "TimeText", "HUD", "TIME LEFT")
    label(s, "LevelClearText", "HUD", "00:00")
    label(s, "AmmoText", "HUD")
    label(s, "InfoText", "HUD")
    button(s, "PauseButton", "HUD", call(GC, "Pause", component=GC))
    button(s, "InventoryButton", "HUD", call(GC, "InventoryButton", component=GC))
    s.add("AimCanvas", parent="Canvas", active=False)
    s.add("InventoryGlow", parent="HUD", active=False)
    for c in CHARACTERS:
        s.add(f"{c}HealthGlow", parent="HUD", active=False)
    for c in CHARACTERS:
        inventory_panel(s, c)

    s.add("LevelClearPanel", parent="Canvas", active=False)
    label(s, "LevelClearShowText", "LevelClearPanel")
    label(s, "LevelClearZombieKillText", "LevelClearPanel")
    button(s, "MainMenuButton", "LevelClearPanel", call(GC, "levelClearButtons", 0, component=GC))
    button(s, "NextLevelButton", "LevelClearPanel",
           call(GC, "NextLevelButton", next_level, component=GC) if next_level
           else call(GC, "levelClearButtons", 1, component=GC))
    s.add("GameOverPanel", parent="Canvas", active=False)
    button(s, "RetryButton", "GameOverPanel", call(GC, "GameOverButtons", 0, component=GC))
    button(s, "GameOverMenuButton", "GameOverPanel", call(GC, "GameOverButtons", 1, component=GC))
    s.add("PauseMenu", parent="Canvas", active=False)
    button(s, "ResumeButton", "PauseMenu", call(GC, "PauseButtons", 0, component=GC))
    button(s, "RestartButton", "PauseMenu", call(GC, "PauseButtons", 1, component=GC))
    button(s, "PauseMenuButton", "PauseMenu", call(GC, "PauseButtons", 2, component=GC))
    s.add("urDeadImage", parent="Canvas", active=False)
    s.add("TutorialDialog", parent="Canvas", active=False)
    s.add("LoadingScreen", parent="Canvas", active=False)
    s.add("ProgressBar", parent="LoadingScreen", active=False,
          components=[comp("Slider", minValue=0.0, maxValue=1.0, value=0.0)])

    if arena:
        s.extend(content_zombies.corpse_template("ZombieCorpse"))
        s.extend(content_zombies.boss_corpse_template("BossCorpse"))
    for z in zombies:
        s.extend(content_zombies.patrolling_zombie(**z))
    for id, pos in dummies:
        s.extend(content_zombies.dummy_zombie(id, pos))
    for n, (weapon, amount, pos) in enumerate(pickups, start=1):
        s.extend(content_weapons.ammo_pickup(n, weapon, amount, pos=pos))
    if opening_cutscene:
        s.add("OpeningCutscene", components=[
            comp("Cutscene", lengthSeconds=3.0, playOnStart=True,
                 onFinished=[call(GC, "CutsceneOff", component=GC)])])
    s.add("GameOverCutscene", components=[
        comp("Cutscene", lengthSeconds=4.0, onFinished=[call(GC, "GameOver", component=GC)])])
    s.add("Exit", pos=exit_pos, components=[
        comp("BoxCollider", isTrigger=True, size=[4, 2, 2]),
        comp("trigger", OnEnter=[call(GC, "LevelClearWithDelay", component=GC)])])

    return s


def tutorial():
    # A wall across the middle with a gap on the right: the way to the exit goes round it.
    walls = [([-8, 1, 0], [44, 2, 1]), ([0, 1, 30], [60, 2, 1]), ([0, 1, -30], [60, 2, 1]),
             ([30, 1, 0], [1, 2, 60]), ([-30, 1, 0], [1, 2, 60])]
    return level("Tutorial", 60, walls, start=[0, 0, -20], exit_pos=[0, 1, 22], level_timer=120.0,
                 opening_cutscene=True,
                 pickups=[("Rifle", 60, [18, 0, -6]), ("ShotGun", 12, [20, 0, 8])],
                 zombies=[
                     # Close to the start: it sees a player who stands still and bites.
                     dict(id="Zombie1", pos=[-6, 0, -14], walk_points=[[-6, 0, -14], [-14, 0, -8]],
                          revive_positions=[[-20, 0, -20], [-24, 0, -4]], corpse="ZombieCorpse"),
                     dict(id="Zombie2", pos=[22, 0, -4], walk_points=[[22, 0, -4], [24, 0, 6]],
                          revive_positions=[[26, 0, -24], [26, 0, 24]], corpse="ZombieCorpse"),
                     dict(id="Zombie3", pos=[8, 0, 14], walk_points=[[8, 0, 14], [-8, 0, 16]],
                          revive_positions=[[-24, 0, 24], [24, 0, 26]], corpse="BossCorpse",
                          health=200),
                 ],
                 dummies=[("DummyZombie", [-16, 0, 10])])


def level2():
    walls = [([0, 1, 20], [40, 2, 1]), ([0, 1, -20], [40, 2, 1]), ([20, 1, 0], [1, 2, 40]),
             ([-20, 1, 0], [1, 2, 40]), ([6, 1, 2], [20, 2, 1])]
    s = level("Level2", 40, walls, start=[0, 0, -15], exit_pos=[0, 1, 15], level_timer=90.0,
              opening_cutscene=False, next_level=content_packs.LEVEL,
              pickups=[("Rifle", 60, [-12, 0, -6])],
              zombies=[
                  dict(id="Zombie1", pos=[-8, 0, 8], walk_points=[[-8, 0, 8], [8, 0, 10]],
                       revive_positions=[[-16, 0, 16], [16, 0, 16]], corpse="ZombieCorpse"),
                  dict(id="Zombie2", pos=[10, 0, -6], walk_points=[[10, 0, -6], [14, 0, 8]],
                       revive_positions=[[-16, 0, -16], [16, 0, -16]], corpse="ZombieCorpse"),
    ])
    s.extend(content_shooters.level2_enemies())
    return s


def main():
    scenes = os.path.join(ROOT, "scenes")
    os.makedirs(scenes, exist_ok=True)
    main_menu().write(os.path.join(scenes, "MainMenu.json"))
    tutorial_scene = tutorial()
    content_doors.tutorial(tutorial_scene, GC)  # the locked exit door, its key and markers
    content_scripting.tutorial(tutorial_scene)  # the objectives, the lift, lights and messages
    tutorial_scene.write(os.path.join(scenes, "Tutorial.json"))
    content_scripting.level2(level2()).write(os.path.join(scenes, "Level2.json"))
    content_packs.write(ROOT, sys.modules[__name__])
    content_ads.ad_view_scene().write(os.path.join(scenes, "AdViewScene.json"))
    os.makedirs(os.path.join(ROOT, "templates"), exist_ok=True)
    content_zombies.templates().write(os.path.join(ROOT, "templates", "Zombie.json"))
    content_shooters.enemy_templates().write(os.path.join(ROOT, "templates", "Enemies.json"))
    content_doors.templates().write(os.path.join(ROOT, "templates", "Doors.json"))
    with open(os.path.join(ROOT, "build.json"), "w", encoding="utf-8") as f:
        json.dump({"scenes": ["scenes/MainMenu.json", "scenes/Tutorial.json",
                              "scenes/Level2.json", f"scenes/{content_packs.LEVEL}.json"]
                   + content_ads.BUILD_SCENES}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
