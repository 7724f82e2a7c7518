/*
 * Narrows trigger callbacks down to the player and hands them to hooks that derived classes
 * override.
 */
#include "game/scripting/PlayerVolume.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace {
bool isPlayer(const engine::Collider& body) {
    // The tag is read from the collider's own object, so a collider on an untagged child does not
    // count.
    return body.gameObject().compareTag("Player");
}
}  // namespace

void PlayerVolume::onTriggerEnter(engine::Collider& other) {
    if (isPlayer(other)) {
        playerEntered();
    }
}

void PlayerVolume::onTriggerExit(engine::Collider& other) {
    if (isPlayer(other)) {
        playerLeft();
    }
}
