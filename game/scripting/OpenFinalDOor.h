#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

/// A scripted final door: `OpenDoor` fires `DoorLocked` while `IsLocked` and `DoorOpend`
/// otherwise; the events do the moving. `UnclockDoor` unlocks it for good.
class OpenFinalDOor : public engine::Component {
  public:
    bool IsLocked = false;
    engine::SceneEvent DoorLocked;
    engine::SceneEvent DoorOpend;

    void OpenDoor();
    void UnclockDoor();
};
