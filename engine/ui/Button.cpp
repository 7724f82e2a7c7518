#include "engine/ui/Button.h"

#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

namespace {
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
    return button && button->press();
}

std::vector<Button*> activeButtons(const World& world) {
    std::vector<Button*> found;
    for (Button* button : world.findAll<Button>()) {
        if (button->pressable() && CanvasGroup::effectiveAlpha(button->gameObject()) > 0.0f) {
            found.push_back(button);
        }
    }
    return found;
}

}  // namespace ui

}  // namespace engine
