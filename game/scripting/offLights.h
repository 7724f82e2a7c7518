#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Light.h"

/// Keeps the level dark: 1 second after it first becomes active, and every 2 seconds from then on
/// for as long as it exists, `checkLights` deactivates the object of every light on an active
/// object in the loaded scenes (the whole object, not only its light).
class offLights : public engine::Component {
  public:
    /// The lights the last sweep found, in the order found.
    std::vector<engine::Ref<engine::Light>> lights;

    void onStart() override;

    void checkLights();
};
