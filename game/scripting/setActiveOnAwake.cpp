/*
 * Applies the configured active state to its own object once, at start rather than at creation.
 */
#include "game/scripting/setActiveOnAwake.h"

#include "engine/core/GameObject.h"

namespace {
const engine::Registration<setActiveOnAwake> registration("setActiveOnAwake", [](auto& t) {
    t.field("active", &setActiveOnAwake::active);
});
}  // namespace

void setActiveOnAwake::onStart() {
    gameObject().setActive(active);
}
