/*
 * Reparents one object when the player enters, after checking that the new parent does not lie
 * inside the object being moved.
 */
#include "game/scripting/setParentOnTriggerEnter.h"

#include <fmt/format.h>

#include "engine/core/World.h"

namespace {
const engine::Registration<setParentOnTriggerEnter> registration(
    "setParentOnTriggerEnter", [](auto& t) {
        t.field("parentObject", &setParentOnTriggerEnter::parentObject);
        t.field("parentTo", &setParentOnTriggerEnter::parentTo);
        t.field("selfDestroy", &setParentOnTriggerEnter::selfDestroy);
    });
}  // namespace

void setParentOnTriggerEnter::playerEntered() {
    engine::GameObject& moved = engine::required(parentObject, "parentObject");
    engine::GameObject* newParent = parentTo.get();
    // Moving A under its own child B would make A its own ancestor. A null parent skips the test,
    // since the root cannot close a loop.
    if (newParent && newParent->transform().isSelfOrDescendantOf(moved.transform())) {
        world().log().warning(fmt::format(
            "setParentOnTriggerEnter on '{}': '{}' cannot be put under '{}', which is itself or "
            "inside it",
            gameObject().name(), moved.name(), newParent->name()));
    } else {
        moved.setParent(newParent, true);
    }
    // Runs after a refused move too, so the volume gets no second try.
    if (selfDestroy) {
        world().destroy(gameObject());
    }
}
