#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

/// Clears the message of the text label on its own object 3 seconds after the first frame in
/// which it was seen non-empty: every frame with a message schedules one more clearing, and a
/// frame with none cancels them all, so the clock restarts only after an empty frame. Without a
/// label on its object it does nothing.
class RemoveText : public engine::Component {
  public:
    void onStart() override;
    void onUpdate() override;

    /// Empties the label; scheduled by the component itself.
    void RemoveTextFunc();

  private:
    engine::Ref<engine::Text> text;
};
