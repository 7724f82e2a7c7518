/*
 * Keeps the character's health and turns its first arrival at 0 into a single death. Damage goes
 * through setHealth, so both ways of losing health share one clamp and one death check.
 */
#include "plugins/shooter/PlayerController.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace shooter {

namespace {
const engine::Registration<PlayerController> registration("PlayerController", [](auto& t) {
    t.field("maxHealth", &PlayerController::maxHealth);
    t.field("currentHealth", &PlayerController::currentHealth);
    t.field("onDead", &PlayerController::onDead);
});
}  // namespace

void PlayerController::takeDamage(const Damage& damage, bool hitReaction) {
    if (dead_) {
        return;
    }
    if (hitReaction) {
        ++hitReactions_;
    }
    // With 20 health and 25 damage this passes -5, which is clamped to 0 and kills.
    setHealth(currentHealth - static_cast<float>(damage.damageValue));
}

void PlayerController::setHealth(float health) {
    currentHealth = std::clamp(health, 0.0f, maxHealth);
    if (currentHealth <= 0.0f && !dead_) {
        die();
    }
}

void PlayerController::die() {
    // Set before onDead fires, so a handler that changes health cannot start a second death.
    dead_ = true;
    world().log().info(fmt::format("'{}' died", gameObject().name()));
    onDead.fire();
}

}  // namespace shooter
