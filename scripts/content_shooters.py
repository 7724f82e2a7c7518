"""Scene-file pieces for the armed humans and the sight-based soldier (docs/scene-format.md), for
make_content.py.

Every function returns a list of plain object dicts for `Scene.extend`; ids are made from the id
passed in. Positions are [x, y, z] lists; `walk_points` lists of positions, each becoming a root
marker object "<id>Walk<i>". With `template=True` the enemy's root is a template (the walking
points are then left out: whoever copies it sets them).

    bullet_template(id="EnemyBullet") -> list[dict]
        The bullet that `instBullet` copies at the muzzle: EnemyBullet flying at 40 units/s for
        at most 2 s; it hurts the player 5 (with the framework's hit reaction) and stops at
        anything solid.

    armed_human(id, kind, pos, walk_points, bullet, health=100, trigger_radius=None,
                template=False) -> list[dict]
        A `ShootingAI` or `ZombieAI1` (`kind`): the root with NavMeshAgent, the armed Animator
        (armed_animator), AudioSource and the brain; `trigger_radius` adds a trigger sphere on
        the root (the ShootingAI's volume that wakes it). Children: "<id>Body" (tag "Enemy", a
        capsule on a kinematic body, a HitReceiver handing every attack to the brain's
        `Damage`; the brain's `colliders`), "<id>Muzzle" (the `bulletSpawnPoint`). `bullet` is
        the id of a bullet_template. At death `OnDeath` runs `ragdelay` and `Deactivate`.

    soldier(id, pos, walk_points, health=100, heard_sound_at=None, template=False)
        -> list[dict]
        A `NewEnemyAi`: the root with NavMeshAgent, the soldier Animator (soldier_animator),
        RagdollHelper and the brain (view cone of 60 degrees either side, 12 units deep); the
        eye "<id>Eye" (`VisionCenterPoint`) and the body "<id>Body" (tag "Enemy", as above,
        hidden by `OnDeath`). `heard_sound_at` sets `heardSound` and adds the marker
        "<id>HeardSound" there as `heardSoundPosition`.

    level2_enemies() -> list[dict]
        Level2's patrol of each kind: a dormant ShootingAI "Guard" by the way to the exit,
        woken by walking into its volume armed; a ZombieAI1 "Gunman" (a tough one, 600 health)
        patrolling by the west end of the long wall, which the way to the exit rounds within
        its 2-unit shooting reach; a NewEnemyAi "Soldier" that first walks to where it heard
        something near the exit, then patrols; and their bullet.

    enemy_templates() -> Scene
        The three kinds and the bullet as templates, for the named-resource store: what the
        tests copy, so that they play the objects the levels place.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, call, comp, cref, ref  # noqa: E402

BULLET_SPEED = 40.0
BULLET_LIFETIME = 2.0
BULLET_DAMAGE = 5
# The pistol clip: one shot 0.3 s into each 1 s pass.
SHOOT_SECONDS = 1.0
SHOT_AT = 0.3
# The hit reaction ends the stop a hit causes.
REACTION_SECONDS = 0.6
# The soldier's strike lands half way through the clip, whose end lets the brain go on.
ATTACK_SECONDS = 1.0
BLOW_AT = 0.5
GET_UP_SECONDS = 2.0

BODY = comp("CapsuleCollider", radius=0.4, height=1.8, center=[0.0, 0.9, 0.0])
MUZZLE_AT = [0.15, 1.4, 0.6]
# At the head's centre: a player pressed close (half a unit) is still outside it.
EYE_AT = [0.0, 1.6, 0.0]


def _objects(build):
    s = Scene()
    build(s)
    return s.objects


def bullet_template(id="EnemyBullet"):
    return [{"id": id, "name": "EnemyBullet", "template": True, "components": [comp(
        "EnemyBullet", speed=BULLET_SPEED, lifetime=BULLET_LIFETIME,
        damage={"damageValue": BULLET_DAMAGE, "damageType": "bullet"})]}]


def armed_animator():
    """Played by state name: "Idle", "RelaxedWalk" (a growl half way), "RunAim", "Pistol_Shoot"
    (a bullet each pass) and "reaction_hard" (its end switches the agent back on)."""
    states = [
        {"name": "Idle", "length": 1.0, "loop": True},
        {"name": "RelaxedWalk", "length": 1.0, "loop": True,
         "events": [{"time": 0.5, "operation": "playGrowlSound"}]},
        {"name": "RunAim", "length": 0.8, "loop": True},
        {"name": "Pistol_Shoot", "length": SHOOT_SECONDS, "loop": True,
         "events": [{"time": SHOT_AT, "operation": "instBullet"}]},
        {"name": "reaction_hard", "length": REACTION_SECONDS, "loop": False,
         "events": [{"time": REACTION_SECONDS, "operation": "navmeshTrue"}]},
    ]
    return comp("Animator", states=states, defaultState="Idle")


def soldier_animator():
    """The brain's six bools move between "Idle", "Walk", "Run" and "Attack" (a strike lands
    at 0.5 s, the end calls `NAVMeshEnable`); the get-up clips of the RagdollHelper end with
    `GotUpp`."""
    bools = ["isIdle", "isWalk", "isRun", "isAttack", "isGetHit", "isShout",
             "GetUpFromBack", "GetUpFromBelly"]
    moves = [("Idle", "isIdle"), ("Walk", "isWalk"), ("Run", "isRun"), ("Attack", "isAttack")]
    states = [
        {"name": "Idle", "length": 1.0, "loop": True},
        {"name": "Walk", "length": 1.0, "loop": True},
        {"name": "Run", "length": 0.8, "loop": True},
        {"name": "Attack", "length": ATTACK_SECONDS, "loop": True,
         "events": [{"time": BLOW_AT, "operation": "EndAttack"},
                    {"time": ATTACK_SECONDS, "operation": "NAVMeshEnable"}]},
    ] + [{"name": clip, "length": GET_UP_SECONDS, "loop": False,
          "events": [{"time": GET_UP_SECONDS, "operation": "GotUpp"}]}
         for clip in ["GetUpFromBack", "GetUpFromBelly"]]
    transitions = [{"from": a, "to": b, "duration": 0.1,
                    "conditions": [{"parameter": flag, "mode": "If"}]}
                   for a, _ in moves for b, flag in moves if a != b]
    for clip in ["GetUpFromBack", "GetUpFromBelly"]:
        transitions.append({"from": "Any", "to": clip, "duration": 0.0,
                            "conditions": [{"parameter": clip, "mode": "If"}]})
        transitions.append({"from": clip, "to": "Idle", "duration": 0.1, "hasExitTime": True,
                            "exitTime": 1.0})
    return comp("Animator", parameters=[{"name": b, "kind": "Bool", "default": 0} for b in bools],
                states=states, transitions=transitions, defaultState="Idle")


def _walk_points(s, id, walk_points, template):
    if template:
        return []
    ids = [f"{id}Walk{i}" for i in range(len(walk_points))]
    for point_id, point in zip(ids, walk_points):
        s.add(point_id, pos=point)
    return [ref(w) for w in ids]


def _body(s, id, brain):
    s.add(f"{id}Body", name="Body", parent=id, tag="Enemy", components=[
        BODY,
        comp("RigidBody", isKinematic=True, useGravity=False),
        comp("HitReceiver", forwardTo=cref(id, brain), forwardOperation="Damage"),
    ])


def armed_human(id, kind, pos, walk_points, bullet, health=100, trigger_radius=None,
                template=False):
    def build(s):
        components = [
            comp("NavMeshAgent", speed=1.5, angularSpeed=360.0),
            armed_animator(),
            comp("AudioSource", clip={"name": "soldier_breath", "length": 2.0},
                 playOnAwake=False),
        ]
        if trigger_radius:
            components.append(comp("SphereCollider", isTrigger=True, radius=trigger_radius))
        s.add(id, pos=pos, template=template, components=components + [comp(
            kind, Health=health, WalkPoints=[],
            wolfHowlSound={"name": "soldier_shout", "length": 1.5},
            wolfGrowlSound={"name": "soldier_mutter", "length": 1.2},
            colliders=[ref(f"{id}Body")], bulletSpawnPoint=ref(f"{id}Muzzle"),
            bullet=ref(bullet),
            OnDeath=[call(id, "ragdelay", component=kind),
                     call(id, "Deactivate", component=kind)])])
        _body(s, id, kind)
        s.add(f"{id}Muzzle", name="Muzzle", parent=id, pos=MUZZLE_AT)
        points = _walk_points(s, id, walk_points, template)
        s.objects[0]["components"][-1]["fields"]["WalkPoints"] = points

    return _objects(build)


def soldier(id, pos, walk_points, health=100, heard_sound_at=None, template=False):
    def build(s):
        brain = dict(Health=health, VisionCenterPoint=ref(f"{id}Eye"), MaxAngle=60.0,
                     MaxRadius=12.0, WalkPoints=[],
                     OnDeath=[call(f"{id}Body", "SetActive", False)])
        if heard_sound_at is not None:
            brain.update(heardSound=True, heardSoundPosition=ref(f"{id}HeardSound"))
        s.add(id, pos=pos, template=template, components=[
            comp("NavMeshAgent", speed=1.5, angularSpeed=360.0),
            soldier_animator(),
            comp("RagdollHelper"),
            comp("NewEnemyAi", **brain),
        ])
        s.add(f"{id}Eye", name="Eye", parent=id, pos=EYE_AT)
        _body(s, id, "NewEnemyAi")
        if heard_sound_at is not None:
            s.add(f"{id}HeardSound", pos=heard_sound_at)
        points = _walk_points(s, id, walk_points, template)
        s.objects[0]["components"][-1]["fields"]["WalkPoints"] = points

    return _objects(build)


def enemy_templates():
    s = Scene()
    s.extend(bullet_template("EnemyBullet"))
    s.extend(armed_human("ShootingAI", "ShootingAI", [0, 0, 0], [], "EnemyBullet",
                         trigger_radius=8.0, template=True))
    s.extend(armed_human("ZombieAI1", "ZombieAI1", [0, 0, 0], [], "EnemyBullet", template=True))
    s.extend(soldier("NewEnemyAi", [0, 0, 0], [], template=True))
    return s


def level2_enemies():
    objects = bullet_template("EnemyBullet")
    objects += armed_human("Guard", "ShootingAI", [1, 0, 5], [[1, 0, 5], [8, 0, 6]],
                           "EnemyBullet", trigger_radius=8.0)
    objects += armed_human("Gunman", "ZombieAI1", [-5.8, 0, 2], [[-5.8, 0, 2], [-6.5, 0, 0]],
                           "EnemyBullet", health=600)
    objects += soldier("Soldier", [12, 0, 14], [[12, 0, 14], [4, 0, 16]],
                       heard_sound_at=[-2, 0, 12])
    return objects
