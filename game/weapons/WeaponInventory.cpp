/*
 * Switches the player's right-hand weapon among four guns, from buttons or once at the start. A
 * button compares its gun with the one held and, if they differ, starts an equip; each equip
 * passes through newEquip, which ends the previous one, and then runs equipSequence. That sequence
 * updates the weapon manager and animator at once but shows the gun only after a short wait. The
 * guns are passed as member pointers, so one body serves all four.
 */
#include "game/weapons/WeaponInventory.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/level/GameController.h"
#include "plugins/shooter/Weapon.h"
#include "plugins/shooter/WeaponManager.h"

namespace {

const engine::Registration<WeaponInventory> registration("WeaponInventory", [](auto& t) {
    t.field("HandGun", &WeaponInventory::HandGun);
    t.field("Rifle", &WeaponInventory::Rifle);
    t.field("Shotgun", &WeaponInventory::Shotgun);
    t.field("RPG", &WeaponInventory::RPG);
    t.field("ShooterManager", &WeaponInventory::ShooterManager);
    t.field("anim", &WeaponInventory::anim);
    t.field("gameController", &WeaponInventory::gameController);
    t.field("PickGunFromStart", &WeaponInventory::PickGunFromStart);

    t.op("HandGunEquipButton", &WeaponInventory::HandGunEquipButton);
    t.op("RifleEquipButton", &WeaponInventory::RifleEquipButton);
    t.op("ShotGunEquipButton", &WeaponInventory::ShotGunEquipButton);
    t.op("RPGEquipButton", &WeaponInventory::RPGEquipButton);
    t.op("EquipHandGun", &WeaponInventory::EquipHandGun);
    t.op("EquipRifle", &WeaponInventory::EquipRifle);
    t.op("EquipShotGun", &WeaponInventory::EquipShotGun);
    t.op("EquipRPG", &WeaponInventory::EquipRPG);
});

constexpr int kHandGunItemId = 2;
// Shared by the rifle, the shotgun and the RPG, so the animator's item number does not tell these
// three apart.
constexpr int kLongGunItemId = 3;
constexpr double kEquipWaitSeconds = 0.5;

using engine::required;

}  // namespace

void WeaponInventory::onStart() {
    anim = getComponent<engine::Animator>();
    if (engine::Animator* animator = anim.get()) {
        // The ids are looked up once and reused by equipSequence, so this has to come before the
        // switch below, which may start an equip.
        equipItemId_ = animator->paramId("EquipItemID");
        equipItem_ = animator->paramId("EquipItem");
    }
    gameController = world().findFirst<GameController>();
    switch (PickGunFromStart) {
        case PickGun::ShotGun:
            startSequence(EquipShotGun());
            break;
        case PickGun::Rifle:
            startSequence(EquipRifle());
            break;
        case PickGun::HandGun:
            startSequence(EquipHandGun());
            break;
        case PickGun::none:
            break;
    }
}

void WeaponInventory::HandGunEquipButton() {
    equipButton(&WeaponInventory::HandGun, &WeaponInventory::EquipHandGun);
}

void WeaponInventory::RifleEquipButton() {
    equipButton(&WeaponInventory::Rifle, &WeaponInventory::EquipRifle);
}

void WeaponInventory::ShotGunEquipButton() {
    equipButton(&WeaponInventory::Shotgun, &WeaponInventory::EquipShotGun);
}

void WeaponInventory::RPGEquipButton() {
    equipButton(&WeaponInventory::RPG, &WeaponInventory::EquipRPG);
}

engine::Sequence WeaponInventory::EquipHandGun() {
    return newEquip(&WeaponInventory::HandGun, kHandGunItemId);
}

engine::Sequence WeaponInventory::EquipRifle() {
    return newEquip(&WeaponInventory::Rifle, kLongGunItemId);
}

engine::Sequence WeaponInventory::EquipShotGun() {
    return newEquip(&WeaponInventory::Shotgun, kLongGunItemId);
}

engine::Sequence WeaponInventory::EquipRPG() {
    return newEquip(&WeaponInventory::RPG, kLongGunItemId);
}

// weapon and equip must name the same gun, since the first decides whether a change is needed and
// the second makes it.
void WeaponInventory::equipButton(WeaponField weapon,
                                  engine::Sequence (WeaponInventory::*equip)()) {
    const shooter::Weapon* held = required(ShooterManager, "ShooterManager").rightWeapon.get();
    const shooter::Weapon* mine = (this->*weapon).get();
    // Compared by object: a missing or destroyed weapon is none on either side.
    const engine::GameObject* heldObject = held ? &held->gameObject() : nullptr;
    const engine::GameObject* buttonObject = mine ? &mine->gameObject() : nullptr;
    // When both sides are none they count as equal, so no equip starts for a missing gun in an
    // empty hand.
    if (heldObject != buttonObject) {
        startSequence((this->*equip)());
    }
    // Reached whether or not an equip was started, so pressing the button of the held gun simply
    // closes the inventory.
    required(gameController, "gameController").InventoryClose();
}

// An ordinary function and not a coroutine, so the stop happens during the call, before the caller
// starts the returned sequence. Inside equipSequence the same stop would hit the sequence that is
// running.
engine::Sequence WeaponInventory::newEquip(WeaponField weapon, int equipItemId) {
    // The inventory runs no other sequences, so this ends exactly the equip still waiting.
    stopAllSequences();
    return equipSequence(weapon, equipItemId);
}

engine::Sequence WeaponInventory::equipSequence(WeaponField weapon, int equipItemId) {
    // All four guns are hidden first, whichever was held, so two are never visible together. This
    // needs all four references set, even to equip just one.
    required(HandGun, "HandGun").gameObject().setActive(false);
    required(Rifle, "Rifle").gameObject().setActive(false);
    required(Shotgun, "Shotgun").gameObject().setActive(false);
    required(RPG, "RPG").gameObject().setActive(false);
    required(ShooterManager, "ShooterManager").rightWeapon = nullptr;
    engine::Animator& animator = required(anim, "anim");
    animator.setInt(equipItemId_, equipItemId);
    animator.setTrigger(equipItem_);
    shooter::Weapon& chosen = required(this->*weapon, "the chosen weapon");
    required(ShooterManager, "ShooterManager").setRightWeapon(chosen.gameObject());
    // Set before the wait, so a second press of the same button within the half second finds the
    // gun already held and does not restart the equip.
    required(ShooterManager, "ShooterManager").rightWeapon = &chosen;
    co_await engine::waitSeconds(kEquipWaitSeconds);
    // Resolved again instead of using chosen, because the weapon may have been destroyed during
    // the wait and the old reference would then dangle.
    required(this->*weapon, "the chosen weapon").gameObject().setActive(true);
    required(ShooterManager, "ShooterManager").updateTotalAmmo();
}
