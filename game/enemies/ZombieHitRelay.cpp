/*
 * Turns an attack on a body part into scaled damage on the linked zombie.
 */
#include "game/enemies/ZombieHitRelay.h"

#include "engine/core/World.h"
#include "game/enemies/ZombieAI.h"

using namespace engine::log_literals;

namespace {
const engine::Registration<ZombieHitRelay> registration("ZombieHitRelay", [](auto& t) {
    t.field("zombieDamage", &ZombieHitRelay::zombieDamage);
    t.field("headDamage", &ZombieHitRelay::headDamage);
});
}  // namespace

void ZombieHitRelay::receiveAttack(const shooter::Damage& attack) {
    world().log().info("receive "_line);
    if (ZombieAI* zombie = zombieDamage.get()) {
        // A damageValue of 20 with a headDamage of 3 arrives as 60; returning here keeps the base
        // receiver from handling the hit too.
        zombie->Damage(attack.damageValue * headDamage);
        return;
    }
    HitReceiver::receiveAttack(attack);
}
