#pragma once

#include "engine/core/Component.h"

namespace shooter {

/// The character framework's door. Games extend it with their own door behaviour; the base does
/// nothing, so a level whose door is a plain DoorBase ignores the open button.
class DoorBase : public engine::Component {
  public:
    /// Called when the player presses the open-door button while standing at this door.
    virtual void OpenOnButton() {}
};

}  // namespace shooter
