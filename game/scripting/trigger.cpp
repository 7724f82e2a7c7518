/*
 * Registers the player-entry trigger and exposes its event by name.
 */
#include "game/scripting/trigger.h"

namespace {
const engine::Registration<trigger> registration("trigger", [](auto& t) {
    t.field("OnEnter", &trigger::OnEnter);
});
}  // namespace
