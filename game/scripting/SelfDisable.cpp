/*
 * Schedules the destruction of its object at start and offers a separate operation that merely
 * deactivates it.
 */
#include "game/scripting/SelfDisable.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<SelfDisable> registration("SelfDisable", [](auto& t) {
    t.field("disabletime", &SelfDisable::disabletime);
    t.op("DisableSelf", &SelfDisable::DisableSelf);
});
}  // namespace

void SelfDisable::onStart() {
    // The countdown begins at start, and DisableSelf does not cancel it.
    world().destroy(gameObject(), disabletime);
}

void SelfDisable::DisableSelf() {
    gameObject().setActive(false);
}
