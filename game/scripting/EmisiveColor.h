#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

/// Flickers an emissive material: every frame "_EmissionColor" of `mat` becomes a random colour
/// (any hue, full saturation, value from 0.5 to 1, alpha 1) divided, all four channels, by the
/// seconds since the game started, so it is brightest at the start (channels above 1 during the
/// first second) and fades in inverse proportion to the game's age.
///
/// The colour is set on `mat` itself and, when `mat` has a name, on the world's shared material of
/// that name too (renderers naming the same material draw with it), taken from the library when
/// the component first becomes active. While no game time has passed yet (a game frozen from its
/// first frame) there is nothing to divide by: the frame leaves the colour as it is.
class EmisiveColor : public engine::Component {
  public:
    engine::Material mat;

    void onStart() override;
    void onUpdate() override;

    /// Does nothing.
    void changecolor() {}

  private:
    std::shared_ptr<engine::Material> shared_;
};
