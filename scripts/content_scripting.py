"""Level scripting for make_content.py: objectives with their HUD markers, the tutorial's lift,
lights and messages, and Level2's final door (docs/scene-format.md).

Each function adds its objects to a level scene built by make_content.level() and wires them to
the objects that function made (the GameController, the HUD, the zombies, the main camera).

    tutorial(scene) -> scene
        Adds to the tutorial (after content_doors.tutorial) its objective chain "Supplies",
        "Lift", "Upper floor": Objectivetriggers with unranked PriorityHudMarkers, each hiding its
        own marker, bringing in the next and writing the next step to "ObjectiveText" (a label
        that RemoveText clears after 3 seconds). The way from the exit door's quarter to the exit
        goes through a lift across a wall: the car between a lower and an upper door (solid,
        carving the navigation mesh), its "LiftButton" a TouchButton on the car's wall pressed
        with a second finger (OnTouchDown), Lift's LiftUp closing the lower door and opening the
        upper one after a 2 s ride (and LiftDown the other way). Floor lights are toggled by
        toggleFloorLights volumes on both landings, a lamp by the lift flickers ("Flickering
        light Blink"), a sign glows (EmisiveColor), and the zombies' deaths are counted by
        TraningLevelDeathCount, which cheers the player on from the second.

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


def _marker(label, rank=None, target=None, show=True):
    """The game's HUD marker, ranked in the level's priority scheme unless `rank` is None. It
    points at the ground under its target (its own object without one), where objectives lie."""
    fields = dict(label=label, myPriority=rank or 0, toChangePriority=rank is not None,
                  showOnStart=show)
    if target:
        fields["target"] = ref(target)
    return comp(MARKER, **fields)


def _objective(s, id, pos, label, on_enter, active, rank=None, size=(3, 2, 3)):
    """An objective volume on the ground at `pos` with its marker; reaching it hides the marker,
    then runs `on_enter`, and the volume goes."""
    s.add(id, pos=pos, active=active, components=[
        comp("BoxCollider", isTrigger=True, size=list(size), center=[0, 1, 0]),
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

# The lift joins the north-east quarter, where the exit door lets the player in, to the
# north-west one with the exit: the car lies across a wall at x = 14, entered from the east (the
# lower landing) and left to the west (the upper one).
LIFT = (14, 5)
CAR_HALF_LENGTH = 2.5


def tutorial(s):
    x, z = LIFT
    _message_label(s, "Follow the red marker")
    s.add("TouchInput", components=[comp("OnTouchDown", layerMask=-1)])

    _solid(s, "LiftWallSouth", [x, 1, 1.25], [1, 2, 1.5])
    _solid(s, "LiftWallNorth", [x, 1, 19], [1, 2, 22])
    _solid(s, "LiftCarSouth", [x, 1, z - 2.5], [2 * CAR_HALF_LENGTH, 2, 1])
    _solid(s, "LiftCarNorth", [x, 1, z + 2.5], [2 * CAR_HALF_LENGTH, 2, 1])
    _solid(s, "LiftLowerDoor", [x + CAR_HALF_LENGTH, 1, z], [0.5, 2, 4], active=False,
           door=True)
    _solid(s, "LiftUpperDoor", [x - CAR_HALF_LENGTH, 1, z], [0.5, 2, 4], door=True)
    s.add("LiftButton", pos=[x, 1.2, z + 1.85], components=[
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
    s.add("LowerFloorLights", pos=[x + 6, 3, z], components=[comp("Light", intensity=1.0)])
    s.add("UpperFloorLights", pos=[x - 6, 3, z], active=False,
          components=[comp("Light", intensity=1.0)])
    for id, dx, lit, dark in [("LowerLanding", 4.5, "LowerFloorLights", "UpperFloorLights"),
                              ("UpperLanding", -4.5, "UpperFloorLights", "LowerFloorLights")]:
        s.add(id, pos=[x + dx, 1, z], components=[
            comp("BoxCollider", isTrigger=True, size=[2, 2, 4]),
            comp("toggleFloorLights", floorToActivate=ref(lit), floorToDeactivate=ref(dark))])
    s.add("BrokenLamp", pos=[x + 4, 3, z - 3], components=[
        comp("Light", intensity=1.0), comp("Flickering light Blink")])
    s.add("NeonSign", pos=[x + 4, 3, z + 3], components=[
        comp("Renderer", materials=[{"name": "NeonSignGlow",
                                     "colors": [{"name": "_EmissionColor",
                                                 "value": [1, 1, 1, 1]}]}]),
        comp("EmisiveColor", mat={"name": "NeonSignGlow"})])

    # The tutorial's own objectives are marked but not ranked: the exit door, its key and the
    # exit carry the ranked markers, and these stay white beside them.
    _objective(s, "Supplies", [12, 0, -10], "Supplies", active=True, on_enter=[
        call("LiftObjective", "SetActive", True), _say("Find the way to the lift")])
    _objective(s, "LiftObjective", [x, 0, z], "Lift", active=False, size=[2, 2, 2], on_enter=[
        call("UpperFloor", "SetActive", True), _say("Press the lift button")])
    _objective(s, "UpperFloor", [x - 6, 0, z], "Upper floor", active=False, on_enter=[
        _say("Reach the exit")])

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

    _objective(s, "Switch", [-14, 0, -8], "Switch", rank=0, active=True, on_enter=[
        call("FinalDoor", "UnclockDoor", component="OpenFinalDOor"),
        call("FinalDoor", "OpenDoor", component="OpenFinalDOor"),
        call("ExitMarker", "show", component=MARKER)])
    s.add("ExitMarker", components=[_marker("Exit", rank=1, target="Exit", show=False)])
    _hud_system(s, ["Switch", "ExitMarker"])
    return s
