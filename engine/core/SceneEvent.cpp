#include "engine/core/SceneEvent.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void SceneEvent::fire() const {
    // Index loops over copies: a call or listener may add calls or listeners to this event, and
    // a reallocation would leave a reference into the vector dangling.
    const std::size_t callCount = calls_.size();
    for (std::size_t i = 0; i < callCount && i < calls_.size(); ++i) {
        const Call call = calls_[i];
        GameObject* target = call.target.get();
        if (!target) {
            continue;
        }
        if (call.componentType) {
            if (Component* component = target->getComponent(*call.componentType)) {
                target->world().callOperation(*component, call.operation, call.argument);
            }
        } else if (call.operation == "SetActive" && std::holds_alternative<bool>(call.argument)) {
            target->setActive(std::get<bool>(call.argument));
        } else {
            target->world().log().error(
                fmt::format("scene event on '{}': an object has only the operation SetActive "
                            "(bool), not \"{}\" with {}",
                            target->name(), call.operation, argKindName(argKindOf(call.argument))));
        }
    }
    const std::size_t listenerCount = listeners_.size();
    for (std::size_t i = 0; i < listenerCount && i < listeners_.size(); ++i) {
        const std::function<void()> listener = listeners_[i];
        listener();
    }
}

}  // namespace engine
