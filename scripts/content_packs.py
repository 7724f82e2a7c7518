"""The downloadable level: "Level3" in the build list, whose arena travels in a content pack.

The level scene holds the level controller, the characters, the HUD and panels (all under
LevelObjects, inactive until the pack is there), the AssetDownloader and its loading screen,
progress panel and error panel. The pack holds the arena: floor, walls, zombies, their corpse
templates and the ammunition. Its source files go to content/packs/level3/ and the signed pack
to content/packs/level3.zip, built by zpack with the development key.
"""

import os
import shutil
import subprocess

from scene_builder import Scene, call, comp, cref, ref
import content_weapons
import content_zombies

LEVEL = "Level3"
# The scene in the pack; a pack's scene may not share a name with a scene of the build list.
ARENA = "Level3Streets"
PACK = "level3"
# The publisher's content server; zsim serves content/packs/ in its place. (.invalid never
# resolves, so nothing leaves the machine.)
URL = f"https://content.zombie-survival.invalid/packs/{PACK}.zip"
DOWNLOADER = "AssetDownloader"

WALLS = [([0, 1, 20], [40, 2, 1]), ([0, 1, -20], [40, 2, 1]), ([20, 1, 0], [1, 2, 40]),
         ([-20, 1, 0], [1, 2, 40]), ([-6, 1, 0], [22, 2, 1])]
START = [0, 0, -15]
EXIT = [0, 1, 15]


def level_scene(content):
    s = content.level(LEVEL, 40, WALLS, start=START, exit_pos=EXIT, level_timer=100.0,
                      opening_cutscene=False, arena=False)
    # Everything of the level waits under LevelObjects until the pack has been fetched.
    for obj in s.objects:
        if "parent" not in obj:
            obj["parent"] = "LevelObjects"
        if obj["id"] == content.GC:
            obj["components"][0]["fields"]["assetDownloader"] = cref(DOWNLOADER, DOWNLOADER)
    s.add("LevelObjects", active=False)

    def downloader_call(op):
        return call(DOWNLOADER, op, component=DOWNLOADER)

    s.add(DOWNLOADER, components=[comp(
        DOWNLOADER, spawnPos=START, url2=URL, levelObjects=ref("LevelObjects"),
        loadingScreen=ref("DownloadScreen"), LoadingProgressPanel=ref("LoadingProgressPanel"),
        DownloadSize=cref("DownloadSize", "Text"), DownloadPercent=cref("DownloadPercent", "Text"),
        slider=cref("DownloadSlider", "Slider"), ErrorPanel=ref("ErrorPanel"))])
    s.add("DownloadScreen")
    s.add("LoadingProgressPanel", parent="DownloadScreen", active=False)
    content.label(s, "DownloadPercent", "LoadingProgressPanel", "0.00%")
    content.label(s, "DownloadSize", "LoadingProgressPanel", "0/33 MB")
    s.add("DownloadSlider", parent="LoadingProgressPanel",
          components=[comp("Slider", minValue=0.0, maxValue=100.0, value=0.0)])
    content.button(s, "StopDownloadButton", "LoadingProgressPanel",
                   downloader_call("stopDonwloading"))
    content.button(s, "ResumeDownloadButton", "LoadingProgressPanel",
                   downloader_call("ResumeDownload"))
    s.add("ErrorPanel", parent="DownloadScreen", active=False)
    content.button(s, "TryAgainButton", "ErrorPanel", downloader_call("Load"))
    content.button(s, "ClearCacheButton", "ErrorPanel", downloader_call("clear"))
    content.button(s, "HomeButton", "ErrorPanel", downloader_call("HomeButton"))
    return s


def arena_scene(content):
    s = Scene()
    content.floor_and_walls(s, 40, WALLS)
    s.extend(content_zombies.corpse_template("ZombieCorpse"))
    s.extend(content_zombies.boss_corpse_template("BossCorpse"))
    zombies = [
        dict(id="Zombie1", pos=[-10, 0, 8], walk_points=[[-10, 0, 8], [6, 0, 10]],
             revive_positions=[[-16, 0, 16], [16, 0, 16]], corpse="ZombieCorpse"),
        dict(id="Zombie2", pos=[10, 0, -6], walk_points=[[10, 0, -6], [14, 0, 6]],
             revive_positions=[[-16, 0, -16], [16, 0, -16]], corpse="BossCorpse", health=150),
    ]
    for z in zombies:
        s.extend(content_zombies.patrolling_zombie(**z))
    s.extend(content_weapons.ammo_pickup(1, "Rifle", 60, pos=[12, 0, -12]))
    return s


def find_zpack(root):
    for preset in ("release", "debug", "asan"):
        path = os.path.join(root, "..", "build", preset, "apps", "zpack")
        if os.path.exists(path):
            return path
    return shutil.which("zpack")


def write(root, content):
    """Writes Level3, the pack's sources and, with zpack built, the signed pack."""
    level_scene(content).write(os.path.join(root, "scenes", f"{LEVEL}.json"))
    packs = os.path.join(root, "packs")
    source = os.path.join(packs, PACK)
    os.makedirs(os.path.join(source, "scenes"), exist_ok=True)
    arena_scene(content).write(os.path.join(source, "scenes", f"{ARENA}.json"))
    zpack = find_zpack(root)
    if not zpack:
        print(f"content_packs: zpack is not built; build it (cmake --build --preset release "
              f"--target zpack) and run this again to sign {PACK}.zip")
        return
    subprocess.run([zpack, "build", source, "--key", os.path.join(packs, "DEVELOPMENT-KEY.pem"),
                    "--out", os.path.join(packs, f"{PACK}.zip")], check=True)
