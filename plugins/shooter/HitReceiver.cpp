/*
 * Routes an attack to one of two places: a chosen component, through a named operation, or the
 * nearest PlayerController up the transform chain. A set forwardTo wins.
 */
#include "plugins/shooter/HitReceiver.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/shooter/PlayerController.h"

namespace shooter {

namespace {
const engine::Registration<HitReceiver> registration("HitReceiver", [](auto& t) {
    t.field("forwardTo", &HitReceiver::forwardTo);
    t.field("forwardOperation", &HitReceiver::forwardOperation);
});
}  // namespace

void HitReceiver::receiveAttack(const Damage& damage) {
    if (engine::Component* target = forwardTo.get()) {
        // The operation gets just the integer damage value; the attack's type and sender are not
        // passed on.
        world().callOperation(*target, forwardOperation.view(), engine::Value{damage.damageValue});
        return;
    }
    for (engine::Transform* at = &transform(); at; at = at->parent()) {
        if (auto* player = at->gameObject().getComponent<PlayerController>()) {
            player->takeDamage(damage, true);
            return;
        }
    }
}

}  // namespace shooter
