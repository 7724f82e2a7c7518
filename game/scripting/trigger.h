#pragma once

#include "engine/core/SceneEvent.h"
#include "game/scripting/PlayerVolume.h"

/// A trigger volume that fires `OnEnter` every time a body whose object is tagged "Player"
/// enters the trigger collider on its own object. Other bodies are ignored.
class trigger : public PlayerVolume {
  public:
    engine::SceneEvent OnEnter;

  protected:
    void playerEntered() override { OnEnter.fire(); }
};
