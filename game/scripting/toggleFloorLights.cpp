/*
 * Switches between two floor objects on the player's entry. An unset floorToActivate leaves both
 * untouched, while an unset floorToDeactivate is found after the first is already on.
 */
#include "game/scripting/toggleFloorLights.h"

#include "engine/core/GameObject.h"

namespace {
const engine::Registration<toggleFloorLights> registration("toggleFloorLights", [](auto& t) {
    t.field("floorToActivate", &toggleFloorLights::floorToActivate);
    t.field("floorToDeactivate", &toggleFloorLights::floorToDeactivate);
});
}  // namespace

void toggleFloorLights::playerEntered() {
    engine::required(floorToActivate, "floorToActivate").setActive(true);
    engine::required(floorToDeactivate, "floorToDeactivate").setActive(false);
}
