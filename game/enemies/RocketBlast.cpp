/*
 * Hands a rocket's blast to the zombies it touches, going from collider to hit relay to brain.
 */
#include "game/enemies/RocketBlast.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/enemies/ZombieAI.h"
#include "game/enemies/ZombieHitRelay.h"

namespace {
const engine::Registration<RocketBlast> registration("RocketBlast", [](auto& t) {
    shooter::Explosive::bindExplosiveFields(t);
});

constexpr int kRocketDamage = 100;
}  // namespace

void RocketBlast::onBlast(std::span<engine::Collider* const> hits) {
    for (engine::Collider* collider : hits) {
        engine::GameObject& part = collider->gameObject();
        // Tag and relay are both looked for on the collider's own object; a tag on a parent does
        // not count. An empty relay link is skipped below.
        if (!part.compareTag("Zombie")) {
            continue;
        }
        if (auto* relay = part.getComponent<ZombieHitRelay>()) {
            if (ZombieAI* zombie = relay->zombieDamage.get()) {
                zombie->Damage(kRocketDamage);
            }
        }
    }
}
