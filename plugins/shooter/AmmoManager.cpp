/*
 * Looks up ammunition by weapon name in a plain list and passes recounts to the WeaponManager on
 * the same object. Without that manager a recount does nothing.
 */
#include "plugins/shooter/AmmoManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "plugins/shooter/WeaponManager.h"

namespace shooter {

namespace {
const engine::Registration<AmmoManager> registration("AmmoManager", [](auto& t) {
    t.field("ammo", &AmmoManager::ammo);
    t.op("updateTotalAmmo", &AmmoManager::updateTotalAmmo);
});
}  // namespace

AmmoEntry* AmmoManager::entryFor(std::string_view weaponName) {
    auto it = std::find_if(ammo.begin(), ammo.end(),
                           [&](const AmmoEntry& e) { return e.weaponName == weaponName; });
    // The pointer leads into the vector, so adding or removing entries can leave it dangling; look
    // the entry up again after that.
    return it == ammo.end() ? nullptr : &*it;
}

int AmmoManager::countFor(std::string_view weaponName) const {
    auto it = std::find_if(ammo.begin(), ammo.end(),
                           [&](const AmmoEntry& e) { return e.weaponName == weaponName; });
    return it == ammo.end() ? 0 : it->count;
}

void AmmoManager::updateTotalAmmo() {
    if (auto* manager = getComponent<WeaponManager>()) {
        manager->updateTotalAmmo();
    }
}

}  // namespace shooter
