/*
 * Answers an attempt to open a door with one of two events, depending on a lock flag.
 */
#include "game/scripting/OpenFinalDOor.h"

namespace {
const engine::Registration<OpenFinalDOor> registration("OpenFinalDOor", [](auto& t) {
    t.field("IsLocked", &OpenFinalDOor::IsLocked);
    t.field("DoorLocked", &OpenFinalDOor::DoorLocked);
    t.field("DoorOpend", &OpenFinalDOor::DoorOpend);
    t.op("OpenDoor", &OpenFinalDOor::OpenDoor);
    t.op("UnclockDoor", &OpenFinalDOor::UnclockDoor);
});
}  // namespace

void OpenFinalDOor::OpenDoor() {
    if (IsLocked) {
        DoorLocked.fire();
    } else {
        DoorOpend.fire();
    }
}

void OpenFinalDOor::UnclockDoor() {
    // Fires nothing by itself: the door opens on the next call of OpenDoor.
    IsLocked = false;
}
