#pragma once

#include <string>

#include "engine/core/Component.h"

namespace timecontrol {

struct Clock;

/// Puts its object on a named clock: `deltaTime()` is the world's scaled frame time times the
/// clock's local time scale. Scene field: "clock" (the clock's name; empty follows the global time
/// scale alone).
class Timeline : public engine::Component {
  public:
    std::string clock;

    /// Clock-local seconds of this frame.
    float deltaTime() const;
    /// The clock's local scale (1 without a clock).
    float timeScale() const;
};

}  // namespace timecontrol
