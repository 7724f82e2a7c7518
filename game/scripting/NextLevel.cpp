/*
 * Waits for the player's entry, as reported by PlayerVolume, and then asks the scene manager to
 * load the configured scene.
 */
#include "game/scripting/NextLevel.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

namespace {
const engine::Registration<NextLevel> registration("NextLevel", [](auto& t) {
    t.field("levelIndex", &NextLevel::levelIndex);
});
}  // namespace

void NextLevel::playerEntered() {
    world().service<engine::SceneManager>().loadScene(levelIndex);
}
