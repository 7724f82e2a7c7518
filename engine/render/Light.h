#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A light. Nothing is lit; game code and the headless player read and change its settings.
/// Scene fields: "intensity" (a multiplier, 1 by default), "color", "range" (metres, for point
/// and spot lights). The component's enabled flag switches it on and off.
class Light : public Component {
  public:
    float intensity = 1.0f;
    Color color;
    float range = 10.0f;
};

}  // namespace engine
