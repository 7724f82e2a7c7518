/*
 * Both queries walk from an object up through its parents and look at the enabled groups on each:
 * one stops at the first refusal, the other has to visit them all.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
const engine::Registration<CanvasGroup> registration("CanvasGroup", [](auto& t) {
    t.field("alpha", &CanvasGroup::alpha);
    t.field("interactable", &CanvasGroup::interactable);
});
}  // namespace

bool CanvasGroup::allowsInteraction(const GameObject& object) {
    for (const GameObject* at = &object; at; at = at->parent()) {
        for (const CanvasGroup* group : at->getComponents<CanvasGroup>()) {
            if (group->enabled() && !group->interactable) {
                return false;
            }
        }
    }
    return true;
}

float CanvasGroup::effectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    for (const GameObject* at = &object; at; at = at->parent()) {
        for (const CanvasGroup* group : at->getComponents<CanvasGroup>()) {
            if (group->enabled()) {
                // Clamped before multiplying, so a group at 2.0 cannot undo a parent's fade: 2.0
                // under 0.5 gives 0.5.
                alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
            }
        }
    }
    return alpha;
}

}  // namespace engine
