/*
 * Fires one of two events per press and flips a flag so that presses alternate.
 */
#include "game/scripting/Lift.h"

namespace {
const engine::Registration<Lift> registration("Lift", [](auto& t) {
    t.field("IsUp", &Lift::IsUp);
    t.field("LiftUp", &Lift::LiftUp);
    t.field("LiftDown", &Lift::LiftDown);
    t.op("LiftButton", &Lift::LiftButton);
});
}  // namespace

void Lift::LiftButton() {
    // Starting from the default false, the first press fires LiftDown and the second LiftUp.
    if (IsUp) {
        LiftUp.fire();
        IsUp = false;
    } else {
        LiftDown.fire();
        IsUp = true;
    }
}
