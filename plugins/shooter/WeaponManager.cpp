/*
 * Fires and reloads the weapon in a character's right hand and keeps the ammunition text current.
 * fire() passes the shot to Weapon::fire and starts a reload once the magazine is empty; reload()
 * moves rounds from the AmmoManager's entry to the weapon and then recounts. totalAmmo_ is a
 * cached count written only by updateTotalAmmo(), so code that changes the carried rounds
 * elsewhere must call it.
 */
#include "plugins/shooter/WeaponManager.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "plugins/shooter/AmmoManager.h"
#include "plugins/shooter/Weapon.h"

namespace shooter {

namespace {
const engine::Registration<WeaponManager> registration("WeaponManager", [](auto& t) {
    t.field("rightWeapon", &WeaponManager::rightWeapon);
    t.field("ammoText", &WeaponManager::ammoText);
    t.field("eyeHeight", &WeaponManager::eyeHeight);
    t.op("fire", &WeaponManager::fire);
    t.op("reload", &WeaponManager::reload);
    t.op("updateTotalAmmo", &WeaponManager::updateTotalAmmo);
});
}  // namespace

void WeaponManager::setRightWeapon(engine::GameObject& weaponObject) {
    rightWeapon = weaponObject.getComponent<Weapon>();
    refreshDisplay();
}

void WeaponManager::updateTotalAmmo() {
    const Weapon* weapon = rightWeapon.get();
    const AmmoManager* ammo = ammoManager();
    totalAmmo_ = weapon && ammo ? ammo->countFor(weapon->weaponName) : 0;
    refreshDisplay();
}

bool WeaponManager::fire() {
    Weapon* weapon = rightWeapon.get();
    if (!weapon || !weapon->gameObject().activeInHierarchy()) {
        return false;
    }
    if (weapon->ammoInMagazine <= 0) {
        // While a reload is still running this call takes 0 rounds, so holding the trigger costs
        // nothing.
        reload();
        return false;
    }
    const engine::Vec3 origin = transform().position() + engine::Vec3{0.0f, eyeHeight, 0.0f};
    // Passing this object as the shooter lets shots through the character's own colliders and
    // names it as sender.
    if (!weapon->fire(origin, aimDirection(), &gameObject())) {
        return false;
    }
    shoot = true;
    if (weapon->ammoInMagazine <= 0) {
        reload();
    }
    refreshDisplay();
    return true;
}

bool WeaponManager::reload() {
    Weapon* weapon = rightWeapon.get();
    AmmoManager* ammo = ammoManager();
    AmmoEntry* entry = weapon && ammo ? ammo->entryFor(weapon->weaponName) : nullptr;
    if (!entry) {
        return false;
    }
    const int taken = weapon->reload(entry->count);
    if (taken <= 0) {
        return false;
    }
    // Deducts only what the weapon accepted: an empty magazine of 12 with 5 carried takes 5 and
    // leaves 0.
    entry->count -= taken;
    updateTotalAmmo();
    return true;
}

engine::Vec3 WeaponManager::aimDirection() const {
    return glm::length(aim_) > 1e-6f ? aim_ : transform().forward();
}

void WeaponManager::setAimDirection(engine::Vec3 direction) {
    // A stored zero vector means that no aim is set, which aimDirection() tests for.
    aim_ = glm::length(direction) > 1e-6f ? glm::normalize(direction) : engine::Vec3{0.0f};
}

void WeaponManager::onUpdate() {
    if (ammoText) {
        refreshDisplay();
    }
}

AmmoManager* WeaponManager::ammoManager() const {
    return getComponent<AmmoManager>();
}

void WeaponManager::refreshDisplay() {
    engine::Text* text = ammoText.get();
    if (!text) {
        return;
    }
    Weapon* weapon = rightWeapon.get();
    if (!weapon) {
        text->text.clear();
        return;
    }
    // isReloading lands a due reload's rounds in the magazine before they are shown.
    weapon->isReloading();
    text->text = fmt::format("{} / {}", weapon->ammoInMagazine, totalAmmo_);
}

}  // namespace shooter
