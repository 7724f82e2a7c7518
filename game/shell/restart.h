#pragma once

#include "engine/core/Component.h"

/// Reloads the level that is open now, at once and without a loading screen. It leaves the
/// global time scale and the audio pause as they are.
class restart : public engine::Component {
  public:
    void Restart();
};
