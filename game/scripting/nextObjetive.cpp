/*
 * Completes an objective on the player's entry by swapping one piece of UI for another and
 * retiring its own marker and object.
 */
#include "game/scripting/nextObjetive.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "plugins/hud/HudMarker.h"

namespace {
const engine::Registration<nextObjetive> registration("nextObjetive", [](auto& t) {
    t.field("Ui", &nextObjetive::Ui);
    t.field("continuePanel", &nextObjetive::continuePanel);
});
}  // namespace

void nextObjetive::playerEntered() {
    auto* group = engine::required(Ui, "Ui").getComponent<engine::CanvasGroup>();
    // Thrown before anything has changed, whereas an unset continuePanel is noticed only after the
    // fade.
    if (!group) {
        throw std::runtime_error("Ui has no CanvasGroup");
    }
    group->alpha = 0.0f;
    engine::required(continuePanel, "continuePanel").setActive(true);
    if (auto* marker = getComponent<hud::HudMarker>()) {
        marker->hide();
    }
    gameObject().setActive(false);
}
