#include "plugins/shooter/HitReceiver.h"

#include "engine/core/GameObject.h"
#include "plugins/shooter/PlayerController.h"

namespace shooter {

namespace {
const engine::Registration<HitReceiver> registration("HitReceiver", nullptr);
}  // namespace

void HitReceiver::receiveAttack(const Damage& damage) {
    for (engine::Transform* at = &transform(); at; at = at->parent()) {
        if (auto* player = at->gameObject().getComponent<PlayerController>()) {
            player->takeDamage(damage, true);
            return;
        }
    }
}

}  // namespace shooter
