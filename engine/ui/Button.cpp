/*
 * Gives scenes a button that fires its onClick event when pressed, and lets other code find and
 * press buttons by object name. Every press goes through press(), which fires only if pressable()
 * holds.
 */
#include "engine/ui/Button.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

namespace {
// Scene files refer to these names as text, so renaming one breaks the files that use it.
const engine::Registration<Button> registration("Button", [](auto& t) {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.op("Press", &Button::press);
});
}  // namespace

bool Button::pressable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::allowsInteraction(gameObject());
}

bool Button::press() {
    if (!pressable()) {
        return false;
    }
    onClick.fire();
    return true;
}

namespace ui {

Button* findButton(const World& world, std::string_view objectName) {
    for (const auto& object : world.objects()) {
        if (object && object->activeInHierarchy() && object->name() == objectName) {
            for (Button* button : object->getComponents<Button>()) {
                if (button->isActiveAndEnabled()) {
                    return button;
                }
            }
        }
    }
    return nullptr;
}

bool pressButton(const World& world, std::string_view objectName) {
    Button* button = findButton(world, objectName);
    if (!button || !button->press()) {
        // A refused press returns here, so only presses that fired are noted in the input.
        return false;
    }
    // A press is the player's input, as a touch is: recordings keep it with the frame's input.
    if (auto* input = world.findService<Input>()) {
        input->notePress(objectName);
    }
    return true;
}

std::vector<Button*> activeButtons(const World& world) {
    std::vector<Button*> found;
    for (Button* button : world.findAll<Button>()) {
        // Fully transparent buttons are left out here, although pressButton can still press them,
        // since pressable() does not look at alpha.
        if (button->pressable() && CanvasGroup::effectiveAlpha(button->gameObject()) > 0.0f) {
            found.push_back(button);
        }
    }
    return found;
}

}  // namespace ui

}  // namespace engine
