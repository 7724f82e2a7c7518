#pragma once

#include "engine/core/Value.h"
#include "game/scripting/PlayerVolume.h"

/// On every entry of the player activates `floorToActivate`, then deactivates
/// `floorToDeactivate` (so one object in both ends inactive). An unset object stops the reaction
/// there.
class toggleFloorLights : public PlayerVolume {
  public:
    engine::ObjectRef floorToActivate;
    engine::ObjectRef floorToDeactivate;

  protected:
    void playerEntered() override;
};
