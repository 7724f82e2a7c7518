#pragma once

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

/// Blinks the light on its own object from its first activation: 0.2 seconds at 2 above its
/// intensity (the scene's the first time, 0 after), then 0.2 seconds at 0, for as long as
/// `flickering` is found true at the end of a cycle. Once it ends, setting `flickering` again does
/// not restart it. Without a light on its object it does nothing.
class FlickeringLightBlink : public engine::Component {
  public:
    bool flickering = true;

    void onStart() override;

  private:
    engine::Sequence blink();
};
