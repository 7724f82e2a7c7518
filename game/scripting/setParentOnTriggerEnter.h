#pragma once

#include "engine/core/Value.h"
#include "game/scripting/PlayerVolume.h"

/// On the player's entry moves `parentObject` under `parentTo` (the scene root when that is
/// unset or destroyed), keeping its pose in the world, then, with `selfDestroy`, destroys its own
/// object. An unset `parentObject` stops the reaction there.
///
/// A `parentTo` that is `parentObject` itself or one of its descendants would close a loop in
/// the hierarchy: the move is refused with a warning in the log, and the rest goes on.
class setParentOnTriggerEnter : public PlayerVolume {
  public:
    engine::ObjectRef parentObject;
    engine::ObjectRef parentTo;
    bool selfDestroy = true;

  protected:
    void playerEntered() override;
};
