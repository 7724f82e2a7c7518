#pragma once

#include "engine/core/Component.h"
#include "engine/render/ReflectionProbe.h"

/// Renders the reflection probe on its own object once, 0.2 seconds after it first becomes
/// active (when the level around it is in place); never again.
class ReflectionUpdate : public engine::Component {
  public:
    engine::Ref<engine::ReflectionProbe> reflectionProbe;

    void onStart() override;

    /// Takes the probe on its own object and renders it once; scheduled by the component.
    void RefreshProbe();
};
