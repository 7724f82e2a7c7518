/*
 * Registers a component whose operation asks the SceneManager for the active scene's build index
 * and loads that index again.
 */
#include "game/shell/restart.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

namespace {
const engine::Registration<restart> registration("restart", [](auto& t) {
    t.op("Restart", &restart::Restart);
});
}  // namespace

void restart::Restart() {
    auto& scenes = world().service<engine::SceneManager>();
    scenes.loadScene(scenes.activeSceneBuildIndex());
}
