"""Scene-file pieces for the doors, keys and objective markers (docs/scene-format.md), for
make_content.py.

    door(id, pos, yaw, open_button, locked=False, key=None, message="", marker=None,
         on_open=(), on_close=(), template=False) -> list[dict]
        A hinged door "<id>" at `pos` facing `yaw` degrees about Y: a trigger volume 3 wide
        and 4 deep, its own sound source and a vSimpleDoor offering `open_button`; the hinge
        "<id>Pivot" at its left edge holds the 2-unit leaf "<id>Leaf" (a solid box and the
        carving navigation obstacle). A locked door points to `key` with its HUD marker and
        writes `message` (empty: the default) on the HUD label "DoorLockedText". `marker` is
        a PriorityHudMarker entry (see marker()) put on the door object. With `template=True`
        the door is a template without its HUD parts (button and label): whoever copies it sets
        them.

    templates() -> Scene
        The door as a template "vSimpleDoor" for the named-resource store: what the tests copy,
        so that they play the door the levels place.

    marker(label, rank=0, ranked=True, shown=False) -> dict
        The game's HUD marker component: drawn over its own object with `label`, taking part
        in the priority scheme with rank `rank` unless `ranked` is False, hidden from the
        start unless `shown`.

    key(id, pos, door_id, marker_entry) -> list[dict]
        A key lying at `pos` with its marker; pressing it (its Button, within reach) unlocks
        the door `door_id`, hides the marker and takes the key away.

    door_sensor(zombie_id) -> list[dict]
        A small solid sphere tagged "DoorOpenEnemy" under the zombie's body, so that the zombie
        opens the doors on its way (and stops doing so while its body is down).

    tutorial(scene, game_controller)
        Adds the tutorial's doors to a level built by make_content.level(): the exit door in the
        middle wall's gap, locked, with its key behind a door on the first zombie's beat; the
        exit, door and key markers ranked 0, 1, 2 under one hudSystemManager; the open button
        and the locked-message label on the HUD. The exit and door markers come up when the
        opening cutscene ends.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, call, comp, cref, ref  # noqa: E402

MARKER = "PriorityHudMarker"
DOOR = "vSimpleDoor"
OPEN_BUTTON = "OpenDoorButton"
LOCKED_TEXT = "DoorLockedText"
CLIPS = dict(openDoorClip={"name": "door_open", "length": 0.6},
             closeDoorClip={"name": "door_close", "length": 0.6},
             LockedDoorClip={"name": "door_locked", "length": 0.4})


def _objects(build):
    s = Scene()
    build(s)
    return s.objects


def marker(label, rank=0, ranked=True, shown=False):
    return comp(MARKER, label=label, myPriority=rank, toChangePriority=ranked, showOnStart=shown)


def door(id, pos, yaw, open_button, locked=False, key=None, message="", marker=None,
         on_open=(), on_close=(), template=False):
    pivot, leaf = f"{id}Pivot", f"{id}Leaf"

    def build(s):
        components = [
            comp("BoxCollider", isTrigger=True, size=[3, 2, 4]),
            comp("AudioSource", playOnAwake=False),
            comp(DOOR, pivot=ref(pivot), OpenButton=ref(open_button), IsDoorLocked=locked,
                 ShouldTellLocationOfKey=key is not None, key=ref(key),
                 doorlockedText=None if template else cref(LOCKED_TEXT, "Text"),
                 DoorCloseMsg=message,
                 onOpen=list(on_open), onClose=list(on_close), **CLIPS),
        ]
        if marker:
            components.append(marker)
        s.add(id, pos=pos, rot=[0, yaw, 0], components=components, template=template)
        s.add(pivot, parent=id, pos=[-1, 0, 0])
        s.add(leaf, parent=pivot, pos=[1, 1, 0], components=[
            comp("BoxCollider", size=[2, 2, 0.2]),
            comp("NavMeshObstacle", size=[2, 2, 0.2])])

    return _objects(build)


def templates():
    s = Scene()
    s.extend(door(DOOR, [0, 0, 0], 0, None, template=True))
    return s


def key(id, pos, door_id, marker_entry):
    def build(s):
        s.add(id, pos=pos, components=[
            marker_entry,
            comp("Button", onClick=[call(door_id, "UnlockDoor", component=DOOR),
                                    call(id, "hide", component=MARKER),
                                    call(id, "SetActive", False)])])

    return _objects(build)


def door_sensor(zombie_id):
    def build(s):
        s.add(f"{zombie_id}DoorSense", parent=f"{zombie_id}Body", tag="DoorOpenEnemy",
              pos=[0, 0.3, 0], components=[comp("SphereCollider", radius=0.3)])

    return _objects(build)


def _wall(s, id, pos, size):
    s.add(id, parent="Level", pos=pos,
          components=[comp("BoxCollider", size=size, navArea="Blocking")])


def _find(scene, id):
    return next(o for o in scene.objects if o["id"] == id)


def tutorial(s, game_controller):
    # The middle wall's gap (x 14 to 30) narrows to a door at x 22; a wall across the west
    # half at x = -10 has a door at z = -11, on the first zombie's beat, with the key beyond.
    _wall(s, "ExitDoorWallWest", [17.5, 1, 0], [7, 2, 1])
    _wall(s, "ExitDoorWallEast", [26.5, 1, 0], [7, 2, 1])
    _wall(s, "StoreWallSouth", [-10, 1, -21.5], [1, 2, 19])
    _wall(s, "StoreWallNorth", [-10, 1, -5], [1, 2, 10])

    s.add(LOCKED_TEXT, parent="HUD", components=[comp("Text", text="")])
    s.add(OPEN_BUTTON, parent="HUD", active=False, components=[
        comp("Button", onClick=[call(game_controller, "OpenDoor", component=game_controller)])])

    s.extend(door("ExitDoor", [22, 0, 0], 0, OPEN_BUTTON, locked=True, key="DoorKey",
                  message="Locked. Find the key: it is marked on your screen.",
                  marker=marker("Exit door", rank=1),
                  on_open=[call("ExitDoor", "hide", component=MARKER)]))
    s.extend(door("StoreDoor", [-10, 0, -11], 90, OPEN_BUTTON))
    s.extend(key("DoorKey", [-20, 0, -12], "ExitDoor", marker("Key", rank=2)))
    s.extend(door_sensor("Zombie1"))

    exit_object = _find(s, "Exit")
    exit_object["components"].append(marker("Exit", rank=0))
    s.add("HudSystem", components=[comp("hudSystemManager", blHuds=[
        cref("Exit", MARKER), cref("ExitDoor", MARKER), cref("DoorKey", MARKER)])])

    # The objectives show once the opening cutscene hands the level over to the player.
    cutscene = _find(s, "OpeningCutscene")
    finished = cutscene["components"][0]["fields"]["onFinished"]
    finished += [call("Exit", "show", component=MARKER),
                 call("ExitDoor", "show", component=MARKER)]
