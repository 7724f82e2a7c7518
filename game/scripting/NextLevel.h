#pragma once

#include "game/scripting/PlayerVolume.h"

/// On the player's entry loads the scene with build index `levelIndex` at once, in place of the
/// open scenes (no progress screen). An index outside the build list is logged by the scene
/// manager and changes nothing.
class NextLevel : public PlayerVolume {
  public:
    int levelIndex = 0;

  protected:
    void playerEntered() override;
};
