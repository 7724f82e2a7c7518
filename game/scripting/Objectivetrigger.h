#pragma once

#include "engine/core/SceneEvent.h"
#include "game/scripting/PlayerVolume.h"

/// An objective's trigger volume: fires `onTriggerEnter` when the player's body enters (and then,
/// with `DestroyOnTrigger`, destroys its own object at the end of the frame) and `onTriggerExit`
/// when it leaves. `trigger()` fires the entry event from a scene binding and never destroys.
class Objectivetrigger : public PlayerVolume {
  public:
    bool DestroyOnTrigger = false;
    // The two events keep their scene names, which hide the trigger steps' names in this class;
    // the engine still reaches the steps through PlayerVolume.
    engine::SceneEvent onTriggerEnter;
    engine::SceneEvent onTriggerExit;

    void trigger();

  protected:
    void playerEntered() override;
    void playerLeft() override;
};
