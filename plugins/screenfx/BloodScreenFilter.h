#pragma once

#include "engine/core/Component.h"

namespace screenfx {

/// Blood on the screen of a camera: `bloodAmount` 0 shows none; the level's death ramp drives it
/// from 0.8 to 1.6. Scene field: "bloodAmount".
class BloodScreenFilter : public engine::Component {
  public:
    float bloodAmount = 0.0f;
};

}  // namespace screenfx
