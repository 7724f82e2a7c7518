#pragma once

#include "engine/core/Component.h"

namespace shooter {

/// The character framework's controller of a non-player character. The headless framework keeps
/// only its detection ranges, which games read and narrow. Scene fields: "maxDetectionDistance",
/// "minDetectionDistance".
class AIController : public engine::Component {
  public:
    /// Metres within which the character notices the player.
    float maxDetectionDistance = 15.0f;
    /// Metres within which it notices the player whatever else holds.
    float minDetectionDistance = 5.0f;
};

}  // namespace shooter
