/*
 * Turns the player's entries and exits, already filtered by PlayerVolume, into scene events. The
 * entry event can also be fired by hand through trigger.
 */
#include "game/scripting/Objectivetrigger.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<Objectivetrigger> registration("Objectivetrigger", [](auto& t) {
    t.field("DestroyOnTrigger", &Objectivetrigger::DestroyOnTrigger);
    t.field("onTriggerEnter", &Objectivetrigger::onTriggerEnter);
    t.field("onTriggerExit", &Objectivetrigger::onTriggerExit);
    t.op("trigger", &Objectivetrigger::trigger);
});
}  // namespace

void Objectivetrigger::trigger() {
    onTriggerEnter.fire();
}

void Objectivetrigger::playerEntered() {
    onTriggerEnter.fire();
    if (DestroyOnTrigger) {
        // Requested after the event has fired, and only on a real entry, so a call of trigger
        // leaves the object in place.
        world().destroy(gameObject());
    }
}

void Objectivetrigger::playerLeft() {
    onTriggerExit.fire();
}
