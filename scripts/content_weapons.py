"""Scene-file pieces for the weapons and pickups (docs/scene-format.md), for make_content.py.

Every function returns plain dicts: lists of objects for `Scene.extend`, or component entries to
put in a character's component list. Ids are made from the names passed in, so the three
characters of a level can each take a set without clashes.

    weapon_objects(character, active=False) -> list[dict]
        The four weapon objects of `character`, children of it, ids "<character>HandGun",
        "<character>Rifle", "<character>ShotGun", "<character>RPG", each with a Weapon (hand gun
        25 damage, 3 shots/s, 12 rounds; rifle 20, 8/s, 30; shotgun 8 pellets x 12, 1.2/s, 6;
        RPG a 100 damage rocket, 0.5/s, 1), followed by the RPG's rocket template
        "<character>Rocket" (a root template object: a Rocket and the game's Explosive,
        RocketBlast, radius 4, inner radius 1).

    character_components(character, pick_gun="HandGun", ammo_label=None) -> list[dict]
        Components for the character object: the Animator with the equip parameters
        ("EquipItemID" int, "EquipItem" trigger), WeaponManager (showing its ammunition on the Text
        of the object `ammo_label` when given), AmmoManager ("HandGun" 120, "Rifle" 240, "ShotGun"
        48, "RPG" 6), PlayerAim and WeaponInventory wired to the objects of weapon_objects.
        `pick_gun` is the start weapon: "none", "HandGun", "Rifle" or "ShotGun".
        Leave out the Animator entry (the first) when the character already has one that
        declares the two equip parameters.

    equip_buttons(character, panel) -> list[dict]
        The four equip buttons of the character's inventory panel, children of `panel`, ids
        "<character>HandGunButton", "<character>RifleButton", "<character>ShotGunButton",
        "<character>RPGButton"; each press calls the WeaponInventory operation on the character.

    ammo_pickup(n, weapon_name, amount, pos=None, parent=None) -> list[dict]
        The pickup object "AmmoPickup<n>": an AmmoCollect adding `amount` rounds for
        `weapon_name`, and a Button whose press calls AmmoPickButton, then hides the pickup.

    gun_check_npc(id, pos, trigger1=(), trigger2=(), trigger3=(), parent=None,
                  detection_radius=10.0) -> list[dict]
        A non-player character reacting to whether the player is armed: the object `id` with an
        AIController, a CheckForPlayerGun (the three events are lists of `call(...)` entries), a
        solid capsule and a kinematic body, and its first child "<id>Range" with the trigger
        SphereCollider (radius `detection_radius`) that reports the player's entry to it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, call, comp, cref, ref  # noqa: E402

INVENTORY = "WeaponInventory"

# (slot id suffix and weaponName, WeaponInventory field, button op, Weapon fields, local position)
WEAPONS = [
    ("HandGun", "HandGun", "HandGunEquipButton",
     dict(damage={"damageValue": 25, "damageType": "bullet"}, fireRate=3.0, magazineSize=12,
          ammoInMagazine=12, reloadSeconds=1.2, range=60.0),
     [0.25, 1.3, 0.3]),
    ("Rifle", "Rifle", "RifleEquipButton",
     dict(damage={"damageValue": 20, "damageType": "bullet"}, fireRate=8.0, magazineSize=30,
          ammoInMagazine=30, reloadSeconds=2.0, range=100.0),
     [0.25, 1.3, 0.4]),
    ("ShotGun", "Shotgun", "ShotGunEquipButton",
     dict(damage={"damageValue": 12, "damageType": "pellet"}, fireRate=1.2, magazineSize=6,
          ammoInMagazine=6, reloadSeconds=2.5, range=30.0, pellets=8, spreadDegrees=6.0),
     [0.25, 1.3, 0.4]),
    ("RPG", "RPG", "RPGEquipButton",
     dict(damage={"damageValue": 100, "damageType": "explosion"}, fireRate=0.5, magazineSize=1,
          ammoInMagazine=1, reloadSeconds=3.0, range=100.0, isRocketLauncher=True),
     [0.25, 1.5, 0.2]),
]

CARRIED = [("HandGun", 1, 120), ("Rifle", 2, 240), ("ShotGun", 3, 48), ("RPG", 4, 6)]


def _objects(build):
    s = Scene()
    build(s)
    return s.objects


def weapon_objects(character, active=False):
    rocket = f"{character}Rocket"

    def build(s):
        for name, _, _, fields, position in WEAPONS:
            weapon = dict(fields, weaponName=name)
            if weapon.get("isRocketLauncher"):
                weapon["rocketTemplate"] = ref(rocket)
            s.add(f"{character}{name}", name=name, parent=character, active=active, pos=position,
                  components=[comp("Weapon", **weapon)])
        # RocketBlast is the game's Explosive: the one blast of the rocket, with the zombie
        # damage of its own on top of the framework's attack.
        s.add(rocket, name="Rocket", template=True, components=[
            comp("Rocket", speed=30.0, maxLifetimeSeconds=5.0),
            comp("RocketBlast", radius=4.0, innerRadius=1.0,
                 damage={"damageValue": 100, "damageType": "explosion"}),
        ])

    return _objects(build)


def equip_animator():
    return comp("Animator", parameters=[
        {"name": "EquipItemID", "kind": "Int", "default": 0},
        {"name": "EquipItem", "kind": "Trigger"},
    ])


def character_components(character, pick_gun="HandGun", ammo_label=None):
    manager = dict(eyeHeight=1.5)
    if ammo_label:
        manager["ammoText"] = cref(ammo_label, "Text")
    slots = {field: cref(f"{character}{name}", "Weapon") for name, field, _, _, _ in WEAPONS}
    return [
        equip_animator(),
        comp("WeaponManager", **manager),
        comp("AmmoManager", ammo=[{"weaponName": name, "ammoId": ammo_id, "count": count}
                                  for name, ammo_id, count in CARRIED]),
        comp("PlayerAim"),
        comp(INVENTORY, ShooterManager=cref(character, "WeaponManager"),
             PickGunFromStart=pick_gun, **slots),
    ]


def equip_buttons(character, panel):
    def build(s):
        for name, _, op, _, _ in WEAPONS:
            s.add(f"{character}{name}Button", parent=panel, components=[
                comp("Button", onClick=[call(character, op, component=INVENTORY)])])

    return _objects(build)


def ammo_pickup(n, weapon_name, amount, pos=None, parent=None):
    pickup = f"AmmoPickup{n}"

    def build(s):
        s.add(pickup, parent=parent, pos=pos, components=[
            comp("AmmoCollect", weaponName=weapon_name, ammoAmount=amount),
            comp("Button", onClick=[call(pickup, "AmmoPickButton", component="AmmoCollect"),
                                    call(pickup, "SetActive", False)]),
        ])

    return _objects(build)


def gun_check_npc(id, pos, trigger1=(), trigger2=(), trigger3=(), parent=None,
                  detection_radius=10.0):
    def build(s):
        s.add(id, parent=parent, pos=pos, components=[
            comp("AIController", maxDetectionDistance=15.0, minDetectionDistance=5.0),
            comp("CheckForPlayerGun", trigger1=list(trigger1), trigger2=list(trigger2),
                 trigger3=list(trigger3)),
            comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0]),
            # The range below reports to this object's components through the body.
            comp("RigidBody", isKinematic=True, useGravity=False),
        ])
        s.add(f"{id}Range", parent=id, components=[
            comp("SphereCollider", isTrigger=True, radius=detection_radius,
                 center=[0, 0.9, 0])])

    return _objects(build)
