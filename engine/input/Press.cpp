#include "engine/input/Press.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void sendPress(GameObject& object) {
    // A reaction may add or remove components of the object, so the receivers are taken first
    // and each is looked up again by handle.
    std::vector<Ref<Component>> receivers;
    for (const auto& component : object.components()) {
        if (dynamic_cast<PressReceiver*>(component.get())) {
            receivers.emplace_back(component.get());
        }
    }
    for (const Ref<Component>& handle : receivers) {
        Component* component = handle.get();
        if (!component || !component->isActiveAndEnabled()) {
            continue;
        }
        object.world().guarded(*component, "onPressed",
                               [&] { dynamic_cast<PressReceiver&>(*component).onPressed(); });
    }
}

}  // namespace engine
