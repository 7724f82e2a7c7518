/*
 * Resolves a brain's two player handles into plain pointers and keeps the result until a handle
 * changes or the world's destroyed count moves, so a kept pointer does not outlive its object.
 */
#include "game/enemies/PlayerFacts.h"

#include "engine/core/GameObject.h"
#include "plugins/shooter/PlayerController.h"

engine::Vec3 PlayerFacts::Player::position(engine::Vec3 none) const {
    return positionObject ? positionObject->transform().position() : none;
}

const PlayerFacts::Player& PlayerFacts::resolve(const engine::ObjectRef& player,
                                                const engine::ObjectRef& playerTransform) {
    const std::uint64_t destroyed = world_.destroyedCount();
    if (!resolved_ || destroyed != destroyedCount_ || !(player == player_) ||
        !(playerTransform == playerTransform_)) {
        resolved_ = true;
        destroyedCount_ = destroyed;
        player_ = player;
        playerTransform_ = playerTransform;
        seen_.object = player.get();
        engine::GameObject* positioned = playerTransform.get();
        seen_.positionObject = positioned ? positioned : seen_.object;
        // The old controller belonged to the object resolved before, so it is dropped with it; the
        // look-up below then runs again on each ask until it finds one.
        seen_.controller = nullptr;
    }
    // A controller added to the player is found from the next ask on, as a look-up would.
    if (!seen_.controller && seen_.object) {
        seen_.controller = seen_.object->getComponent<shooter::PlayerController>();
    }
    return seen_;
}
