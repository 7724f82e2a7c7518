/*
 * Adds ammunition to the player's stock when its pick operation runs. onStart schedules a delayed
 * search that fills Player, and each pick goes from there to the manager and its matching entry,
 * giving up quietly at the first missing link.
 */
#include "game/weapons/AmmoCollect.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/shooter/AmmoManager.h"

namespace {

const engine::Registration<AmmoCollect> registration("AmmoCollect", [](auto& t) {
    t.field("Player", &AmmoCollect::Player);
    t.field("ammoManager", &AmmoCollect::ammoManager);
    t.field("weaponName", &AmmoCollect::weaponName);
    t.field("ammoAmount", &AmmoCollect::ammoAmount);
    t.op("PlayerSearchDelay", &AmmoCollect::PlayerSearchDelay);
    t.op("AmmoPickButton", &AmmoCollect::AmmoPickButton);
});

constexpr double kPlayerSearchDelaySeconds = 1.0;

}  // namespace

void AmmoCollect::onStart() {
    // Names the operation by its registered text, so the two strings must stay equal.
    invoke("PlayerSearchDelay", kPlayerSearchDelaySeconds);
}

void AmmoCollect::PlayerSearchDelay() {
    Player = world().findWithTag("Player");
}

void AmmoCollect::AmmoPickButton() {
    engine::GameObject* player = Player.get();
    if (!player) {
        return;
    }
    ammoManager = player->getComponent<shooter::AmmoManager>();
    shooter::AmmoManager* manager = ammoManager.get();
    if (!manager) {
        return;
    }
    shooter::AmmoEntry* entry = manager->entryFor(weaponName);
    if (!entry) {
        return;
    }
    entry->count += ammoAmount;
    // Must follow the change to count: 30 rounds plus 15 make 45 before the recount.
    manager->updateTotalAmmo();
}
