"""Level scripting for make_content.py: objectives with their HUD markers, the tutorial's lift,
lights and messages, and Level2's final door (docs/scene-format.md).

Each function adds its objects to a level scene built by make_content.level() and wires them to
the objects that function made (the GameController, the HUD, the zombies, the main camera).

    tutorial(scene) -> scene
        The tutorial's objective chain: the markers "Supplies", "Lift", "Upper floor" and "Exit"
        (PriorityHudMarker ranks 0 to 3 in the level's hudSystemManager), each objective an
        Objectivetrigger that hides its own marker, brings in the next one and writes the next
        step to "ObjectiveText" (a label that RemoveText clears after 3 seconds). The way on goes
        through a lift in the middle wall: the car between a lower and an upper door (solid,
        carving the navigation mesh), its "LiftButton" a TouchButton on the car's wall pressed
        with a second finger (OnTouchDown), Lift's LiftUp closing the lower door and opening the
        upper one after a 2 s ride (and LiftDown the other way). Floor lights are toggled by
        toggleFloorLights volumes on both landings, a lamp by the lift flickers ("Flickering
        light Blink"), a sign glows (EmisiveColor), and the zombies' deaths are counted by
        TraningLevelDeathCount, which cheers the player on after the second.

    level2(scene) -> scene
        Level2's exit room behind a final door (OpenFinalDOor, locked): walking up to it fires
        OpenDoor (DoorLocked says it is locked); the "Switch" objective unlocks and opens it
        (UnclockDoor, OpenDoor, DoorOpend takes the door leaf away) and brings in the exit's
        marker.
"""

from scene_builder import call, comp, cref, ref

GC = "GameController"
MARKER = "PriorityHudMarker"
MESSAGE = "ObjectiveText"


def _say(text):
    return call(MESSAGE, "SetText", text, component="Text")


def _message_label(s, text):
    s.add(MESSAGE, parent="HUD", components=[comp("Text", text=text), comp("RemoveText")])


def _marker(label, rank, target=None, show=True):
    fields = dict(label=label, myPriority=rank, toChangePriority=True, showOnStart=show,
                  heightOffset=2.0)
    if target:
        fields["target"] = ref(target)
    return comp(MARKER, **fields)


def _objective(s, id, pos, size, label, rank, on_enter, active):
    """An objective volume with its marker; reaching it hides the marker, then runs `on_enter`."""
    s.add(id, pos=pos, active=active, components=[
        comp("BoxCollider", isTrigger=True, size=size),
        _marker(label, rank),
        comp("Objectivetrigger", DestroyOnTrigger=True,
             onTriggerEnter=[call(id, "hide", component=MARKER)] + list(on_enter))])


def _hud_system(s, marker_ids):
    s.add("HudSystem", components=[
        comp("hudSystemManager", blHuds=[cref(m, MARKER) for m in marker_ids])])


def _solid(s, id, pos, size, parent="Level", active=True, door=False):
    components = [comp("BoxCollider", size=size, navArea="None" if door else "Blocking")]
    if door:
        # Doors cut the navigation mesh only while they stand, so the way opens with them.
        components.append(comp("NavMeshObstacle", size=size, carving=True))
    s.add(id, parent=parent, pos=pos, active=active, components=components)


def _on_zombie_deaths(s, calls):
    for obj in s.objects:
        for c in obj.get("components", []):
            if c["type"] == "ZombieAI":
                c.setdefault("fields", {}).setdefault("OnDeath", []).extend(calls)


# --- tutorial -----------------------------------------------------------------------------------

LIFT_X = 22
CAR_HALF_DEPTH = 2.5


def tutorial(s):
    _message_label(s, "Follow the red marker")
    s.add("TouchInput", components=[comp("OnTouchDown", layerMask=-1)])

    # The middle wall's gap narrows to the lift car: walls either side, the car's side walls,
    # and a door at each end. The lift starts at the bottom, its lower door open.
    _solid(s, "LiftWallWest", [17, 1, 0], [6, 2, 1])
    _solid(s, "LiftWallEast", [27, 1, 0], [6, 2, 1])
    _solid(s, "LiftCarWest", [LIFT_X - 2.5, 1, 0], [1, 2, 2 * CAR_HALF_DEPTH])
    _solid(s, "LiftCarEast", [LIFT_X + 2.5, 1, 0], [1, 2, 2 * CAR_HALF_DEPTH])
    _solid(s, "LiftLowerDoor", [LIFT_X, 1, -CAR_HALF_DEPTH], [4, 2, 0.5], active=False,
           door=True)
    _solid(s, "LiftUpperDoor", [LIFT_X, 1, CAR_HALF_DEPTH], [4, 2, 0.5], door=True)
    s.add("LiftButton", pos=[LIFT_X + 1.85, 1.2, 0], components=[
        comp("BoxCollider", size=[0.3, 0.3, 0.3]),
        comp("TouchButton", OnButtonPress=[call("Lift", "LiftButton", component="Lift")])])
    s.add("Lift", components=[comp(
        "Lift", IsUp=True,
        LiftUp=[call("LiftLowerDoor", "SetActive", True),
                call("LiftRideUp", "Play", component="Cutscene")],
        LiftDown=[call("LiftUpperDoor", "SetActive", True),
                  call("LiftRideDown", "Play", component="Cutscene")])])
    s.add("LiftRideUp", components=[comp("Cutscene", lengthSeconds=2.0, onFinished=[
        call("LiftUpperDoor", "SetActive", False), _say("Upper floor")])])
    s.add("LiftRideDown", components=[comp("Cutscene", lengthSeconds=2.0, onFinished=[
        call("LiftLowerDoor", "SetActive", False), _say("Lower floor")])])

    # Each landing's lights come on as the player steps onto it, and the other's go out.
    s.add("LowerFloorLights", pos=[LIFT_X, 3, -6], components=[comp("Light", intensity=1.0)])
    s.add("UpperFloorLights", pos=[LIFT_X, 3, 6], active=False,
          components=[comp("Light", intensity=1.0)])
    for id, z, lit, dark in [("LowerLanding", -5, "LowerFloorLights", "UpperFloorLights"),
                             ("UpperLanding", 5, "UpperFloorLights", "LowerFloorLights")]:
        s.add(id, pos=[LIFT_X, 1, z], components=[
            comp("BoxCollider", isTrigger=True, size=[4, 2, 2]),
            comp("toggleFloorLights", floorToActivate=ref(lit), floorToDeactivate=ref(dark))])
    s.add("BrokenLamp", pos=[LIFT_X + 4, 3, -3], components=[
        comp("Light", intensity=1.0), comp("Flickering light Blink")])
    s.add("NeonSign", pos=[LIFT_X - 4, 3, -1], components=[
        comp("Renderer", materials=[{"name": "NeonSignGlow",
                                     "colors": [{"name": "_EmissionColor",
                                                 "value": [1, 1, 1, 1]}]}]),
        comp("EmisiveColor", mat={"name": "NeonSignGlow"})])

    _objective(s, "Objective1", [12, 1, -10], [3, 2, 3], "Supplies", 0, active=True, on_enter=[
        call("Objective2", "SetActive", True), _say("Take the lift")])
    _objective(s, "Objective2", [LIFT_X, 1, 0], [2, 2, 2], "Lift", 1, active=False, on_enter=[
        call("Objective3", "SetActive", True), _say("Press the lift button")])
    _objective(s, "Objective3", [LIFT_X, 1, 9], [3, 2, 3], "Upper floor", 2, active=False,
               on_enter=[call("ExitMarker", "show", component=MARKER), _say("Reach the exit")])
    s.add("ExitMarker", components=[_marker("Exit", 3, target="Exit", show=False)])
    _hud_system(s, ["Objective1", "Objective2", "Objective3", "ExitMarker"])

    s.add("DeathCounter", components=[comp("TraningLevelDeathCount", OnDeath=[
        _say("Zombies get up again. Keep moving!")])])
    _on_zombie_deaths(s, [call("DeathCounter", "CallOnDeath", 2,
                               component="TraningLevelDeathCount")])
    return s


# --- Level2 -------------------------------------------------------------------------------------

def level2(s):
    _message_label(s, "Find the switch that opens the exit")
    # The exit room: a wall across the north with the final door in its middle.
    _solid(s, "ExitRoomWest", [-11, 1, 11], [18, 2, 1])
    _solid(s, "ExitRoomEast", [11, 1, 11], [18, 2, 1])
    _solid(s, "FinalDoorLeaf", [0, 1, 11], [4, 2, 0.5], parent=None, door=True)
    s.add("FinalDoor", components=[comp(
        "OpenFinalDOor", IsLocked=True,
        DoorLocked=[_say("Locked. Find the switch")],
        DoorOpend=[call("FinalDoorLeaf", "SetActive", False), _say("The exit is open")])])
    s.add("FinalDoorApproach", pos=[0, 1, 9], components=[
        comp("BoxCollider", isTrigger=True, size=[4, 2, 2]),
        comp("trigger", OnEnter=[call("FinalDoor", "OpenDoor", component="OpenFinalDOor")])])

    _objective(s, "Switch", [-14, 1, -8], [3, 2, 3], "Switch", 0, active=True, on_enter=[
        call("FinalDoor", "UnclockDoor", component="OpenFinalDOor"),
        call("FinalDoor", "OpenDoor", component="OpenFinalDOor"),
        call("ExitMarker", "show", component=MARKER)])
    s.add("ExitMarker", components=[_marker("Exit", 1, target="Exit", show=False)])
    _hud_system(s, ["Switch", "ExitMarker"])
    return s
