#include "game/scripting/setActiveOnTriggerEnter.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<setActiveOnTriggerEnter> registration(
    "setActiveOnTriggerEnter", [](auto& t) {
        t.field("objectsToSet", &setActiveOnTriggerEnter::objectsToSet);
        t.field("active", &setActiveOnTriggerEnter::active);
        t.field("selfDestroy", &setActiveOnTriggerEnter::selfDestroy);
    });
}  // namespace

void setActiveOnTriggerEnter::playerEntered() {
    // A reaction may change the list (an object set active can reach this component), so it is
    // walked by index.
    for (std::size_t i = 0; i < objectsToSet.size(); ++i) {
        engine::required(objectsToSet[i], "an entry of objectsToSet").setActive(active);
    }
    if (selfDestroy) {
        world().destroy(gameObject());
    }
}
