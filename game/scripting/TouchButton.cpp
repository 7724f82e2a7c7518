/*
 * Registers the press component by name and exposes its event field.
 */
#include "game/scripting/TouchButton.h"

namespace {
const engine::Registration<TouchButton> registration("TouchButton", [](auto& t) {
    t.field("OnButtonPress", &TouchButton::OnButtonPress);
});
}  // namespace
