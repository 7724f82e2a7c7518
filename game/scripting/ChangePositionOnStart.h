#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Value.h"

/// Places its object at a random one of `Positions` (position and rotation in the world) when it
/// first becomes active, and at another one on every `ChangePosOnButtonPress`, never the spot it
/// is on. With no spots the object stays where it is; with a single spot a press has nowhere
/// else to go and leaves it there. A spot that is unset stops the move.
class ChangePositionOnStart : public engine::Component {
  public:
    std::vector<engine::ObjectRef> Positions;
    /// Index of the spot chosen last.
    int posNum = 0;

    void onStart() override;

    void ChangePosOnButtonPress();

  private:
    void moveTo(int index);

    /// Index of the spot the object is on.
    int tempNum = 0;
};
