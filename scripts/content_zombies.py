"""Scene-file pieces for the zombies (docs/scene-format.md), for make_content.py.

Every function returns a list of plain object dicts for `Scene.extend`. Ids are made from the id
passed in, so a level can hold many zombies without clashes. Positions are [x, y, z] lists or
tuples; `on_death` / `on_getup` are lists of `call(...)` entries (scene_builder.call).

    zombie_animator(bones) -> dict
        The Animator component entry of a zombie: the bools "isIdle", "isWalk", "isRun",
        "isAttack", "isGetHit", "isEating", "GetUpFromBack", "GetUpFromBelly"; states "Idle",
        "Walk", "Run", "Attack" (a 1 s loop whose blow lands at 0.5 s through the event
        `EndAttack`) reached from one another by their bools, and "GetUpFromBack" /
        "GetUpFromBelly" (2 s clips entered from any state by their bools, whose end event calls
        `GotUpp`, then back to "Idle"). `bones` maps HumanBone names ("Hips", "Head", "LeftFoot",
        "RightFoot", "LeftToes", "RightToes", ...) to object ids.

    corpse_template(id, boss=False, thrust=60.0) -> list[dict]
        A corpse template (a root object with "template": true, name "ZombieCorpse" or
        "BossCorpse"): a dynamic RigidBody with a CapsuleCollider, zombieRagdoll (the push
        `thrust` on that body; `isBoss` for a boss: no push, removed after 6 s), DeadZombie
        dissolving the Renderer, whose material "ZombieDissolve" has "_DissolveAmount" 1.

    boss_corpse_template(id) -> list[dict]
        corpse_template(id, boss=True).

    patrolling_zombie(id, pos, walk_points, revive_positions, corpse, health=100,
                      nav_speed=2.5, detection=10.0, on_death=(), on_getup=(), parent=None)
        -> list[dict]
        A zombie in the normal mode at `pos`: the root `id` with NavMeshAgent, Animator
        (zombie_animator), AudioSource, Ragdoll, RagdollHelper and ZombieAI (`corpse`: the id of
        a corpse_template; bite of 10). Its child "<id>Body" is hidden at death; under it the
        body parts "<id>Hips", "<id>Spine", "<id>Head" (tag "Zombie", a collider, a kinematic
        RigidBody with gravity and PART_DRAG, so that the body falls once it turns into a ragdoll
        and comes to rest, and a ZombieHitRelay with headDamage 1, 1, 3) and the feet and toes. Then the
        walking points "<id>Walk<i>" and revive positions "<id>Revive<i>" (root marker objects,
        one per entry of `walk_points` / `revive_positions`; give at least two revive
        positions).

    dummy_zombie(id, pos, health=100, on_death=(), parent=None) -> list[dict]
        A zombie in the dummy mode (aiState "Dummy"): the same body, no walking points, revive
        positions or corpse; it stands until killed, then falls as a ragdoll.

    zombie_template(id="Zombie") -> list[dict]
        patrolling_zombie with its defaults as a template root at the origin, without walking
        points, revive positions or corpse: the zombie the levels place, for the tests to copy.

    templates() -> Scene
        The file of templates for the named-resource store (content/templates/Zombie.json).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, comp, cref, ref  # noqa: E402

BRAIN_BOOLS = ["isIdle", "isWalk", "isRun", "isAttack", "isGetHit", "isEating"]
GET_UP_BOOLS = ["GetUpFromBack", "GetUpFromBelly"]
LOCOMOTION = [("Idle", "isIdle"), ("Walk", "isWalk"), ("Run", "isRun"), ("Attack", "isAttack")]
ATTACK_SECONDS = 1.0
BLOW_SECONDS = 0.5
GET_UP_SECONDS = 2.0

# (suffix, local position under the body, collider, headDamage)
BODY_PARTS = [
    ("Hips", [0.0, 1.0, 0.0], comp("CapsuleCollider", radius=0.2, height=0.5), 1),
    ("Spine", [0.0, 1.35, 0.0], comp("CapsuleCollider", radius=0.2, height=0.5), 1),
    ("Head", [0.0, 1.7, 0.0], comp("SphereCollider", radius=0.15), 3),
]
FEET = [("LeftFoot", [-0.15, 0.1, 0.0], "LeftToes"), ("RightFoot", [0.15, 0.1, 0.0], "RightToes")]
TOES_OFFSET = [0.0, -0.05, 0.15]
# A fallen body part slows in the air a little, stops spinning, and stops rolling on the floor
# within a few seconds, so a corpse comes to rest where it fell.
PART_DRAG = {"drag": 0.1, "angularDrag": 0.5, "rollingFriction": 0.05}


def _objects(build):
    s = Scene()
    build(s)
    return s.objects


def zombie_animator(bones):
    parameters = [{"name": name, "kind": "Bool", "default": 0} for name in
                  BRAIN_BOOLS + GET_UP_BOOLS]
    states = [
        {"name": "Idle", "length": 1.0, "loop": True},
        {"name": "Walk", "length": 1.0, "loop": True},
        {"name": "Run", "length": 0.8, "loop": True},
        {"name": "Attack", "length": ATTACK_SECONDS, "loop": True,
         "events": [{"time": BLOW_SECONDS, "operation": "EndAttack"}]},
    ] + [{"name": clip, "length": GET_UP_SECONDS, "loop": False,
          "events": [{"time": GET_UP_SECONDS, "operation": "GotUpp"}]} for clip in GET_UP_BOOLS]
    transitions = []
    for source, _ in LOCOMOTION:
        for target, flag in LOCOMOTION:
            if source != target:
                transitions.append({"from": source, "to": target, "duration": 0.1,
                                    "conditions": [{"parameter": flag, "mode": "If"}]})
    for clip in GET_UP_BOOLS:
        transitions.append({"from": "Any", "to": clip, "duration": 0.0,
                            "conditions": [{"parameter": clip, "mode": "If"}]})
        transitions.append({"from": clip, "to": "Idle", "duration": 0.1, "hasExitTime": True,
                            "exitTime": 1.0})
    return comp("Animator", parameters=parameters, states=states, transitions=transitions,
                defaultState="Idle",
                bones=[{"bone": bone, "target": ref(target)} for bone, target in bones.items()])


def corpse_template(id, boss=False, thrust=60.0):
    def build(s):
        s.add(id, name="BossCorpse" if boss else "ZombieCorpse", template=True, components=[
            comp("CapsuleCollider", radius=0.3, height=1.8, center=[0.0, 0.9, 0.0]),
            comp("RigidBody", mass=60.0),
            comp("Renderer", materials=[{"name": "ZombieDissolve",
                                         "floats": [{"name": "_DissolveAmount", "value": 1.0}]}]),
            comp("zombieRagdoll", thrust=thrust, rb=cref(id, "RigidBody"), isBoss=boss),
            comp("DeadZombie", mesh=[cref(id, "Renderer")]),
        ])

    return _objects(build)


def boss_corpse_template(id):
    return corpse_template(id, boss=True)


def _zombie(s, id, pos, brain, parent):
    body = f"{id}Body"
    bones = {name: f"{id}{name}" for name, _, _, _ in BODY_PARTS}
    for foot, _, toes in FEET:
        bones[foot] = f"{id}{foot}"
        bones[toes] = f"{id}{toes}"
    brain = dict(brain, ZombieToDeactivate=ref(body), HipPostion=ref(f"{id}Hips"),
                 vDamage={"damageValue": 10, "damageType": "bite"},
                 wolfHowlSound={"name": "zombie_howl", "length": 3.0},
                 wolfGrowlSound=[{"name": "zombie_growl1", "length": 1.5},
                                 {"name": "zombie_growl2", "length": 1.8}])
    s.add(id, name="Zombie", parent=parent, pos=pos, components=[
        comp("NavMeshAgent", speed=0.4, angularSpeed=360.0),
        zombie_animator(bones),
        comp("AudioSource", clip={"name": "zombie_groan", "length": 3.0}, playOnAwake=False),
        comp("Ragdoll"),
        comp("RagdollHelper"),
        comp("ZombieAI", **brain),
    ])
    s.add(body, name="Body", parent=id)
    for name, position, collider, head_damage in BODY_PARTS:
        s.add(f"{id}{name}", name=name, parent=body, tag="Zombie", pos=position, components=[
            collider,
            comp("RigidBody", isKinematic=True, **PART_DRAG),
            comp("ZombieHitRelay", headDamage=head_damage),
        ])
    for foot, position, toes in FEET:
        s.add(f"{id}{foot}", name=foot, parent=body, pos=position)
        s.add(f"{id}{toes}", name=toes, parent=f"{id}{foot}", pos=TOES_OFFSET)


def patrolling_zombie(id, pos, walk_points, revive_positions, corpse, health=100, nav_speed=2.5,
                      detection=10.0, on_death=(), on_getup=(), parent=None):
    walk_ids = [f"{id}Walk{i}" for i in range(len(walk_points))]
    revive_ids = [f"{id}Revive{i}" for i in range(len(revive_positions))]

    def build(s):
        _zombie(s, id, pos, dict(
            zombieToActivate=ref(corpse), aiState="AI", NavSpeed=nav_speed, CurrentHealth=health,
            DetectionDistance=detection, WalkPoints=[ref(w) for w in walk_ids],
            RevivePosition=[ref(r) for r in revive_ids], OnDeath=list(on_death),
            OnGetup=list(on_getup)), parent)
        for point_id, point in zip(walk_ids, walk_points):
            s.add(point_id, pos=point)
        for point_id, point in zip(revive_ids, revive_positions):
            s.add(point_id, pos=point)

    return _objects(build)


def dummy_zombie(id, pos, health=100, on_death=(), parent=None):
    def build(s):
        _zombie(s, id, pos, dict(aiState="Dummy", CurrentHealth=health,
                                 OnDeath=list(on_death)), parent)

    return _objects(build)


def zombie_template(id="Zombie"):
    objects = patrolling_zombie(id, [0.0, 0.0, 0.0], walk_points=[], revive_positions=[],
                                corpse=None)
    objects[0]["template"] = True
    return objects


def templates():
    s = Scene()
    s.extend(zombie_template())
    return s
