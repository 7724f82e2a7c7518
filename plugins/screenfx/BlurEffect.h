#pragma once

#include "engine/core/Component.h"

namespace screenfx {

/// A full-screen blur on a camera; it blurs while the component is enabled.
class BlurEffect : public engine::Component {
  public:
    /// Blur radius in pixels when enabled (a look setting; the logic only switches the effect).
    float radius = 4.0f;
};

}  // namespace screenfx
