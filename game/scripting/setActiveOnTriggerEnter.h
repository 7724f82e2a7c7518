#pragma once

#include <vector>

#include "engine/core/Value.h"
#include "game/scripting/PlayerVolume.h"

/// On the player's entry sets each object of `objectsToSet`, in list order, active or inactive
/// as `active` says, then, with `selfDestroy`, destroys its own object (so it acts once). An unset
/// entry stops the reaction there, before the objects after it and the destroy.
class setActiveOnTriggerEnter : public PlayerVolume {
  public:
    std::vector<engine::ObjectRef> objectsToSet;
    bool active = true;
    bool selfDestroy = true;

  protected:
    void playerEntered() override;
};
