#pragma once

#include "engine/core/Value.h"
#include "game/scripting/PlayerVolume.h"

/// An objective reached by walking into it. On the player's entry: fades the canvas group on `Ui`
/// out (alpha 0; whether it takes presses is left as it was), shows `continuePanel`, hides the
/// HUD marker on its own object (the game's marker also falls back to the next shown priority),
/// and deactivates its own object, so it fires once. An unset `Ui` (or one without a canvas
/// group) or `continuePanel` stops the reaction there; an objective without a marker has none to
/// hide and goes on.
class nextObjetive : public PlayerVolume {
  public:
    engine::ObjectRef Ui;
    engine::ObjectRef continuePanel;

  protected:
    void playerEntered() override;
};
