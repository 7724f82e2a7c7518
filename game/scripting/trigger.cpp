#include "game/scripting/trigger.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace {
const engine::Registration<trigger> registration("trigger", [](auto& t) {
    t.field("OnEnter", &trigger::OnEnter);
});
}  // namespace

void trigger::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("Player")) {
        OnEnter.fire();
    }
}
