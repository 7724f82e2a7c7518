#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace hud {

/// A marker drawn on the HUD over a point of the level: over `target`'s position (the marker's
/// own object when no target is set) raised by `heightOffset`, with the `label` text and the
/// `tint` colour. HudCanvas draws the markers that are shown.
///
/// At its first activation the marker registers for drawing and, unless `showOnStart` is set,
/// hides itself. `show` and `hide` may be called at any time (also before that, and again when
/// already in that state); each call does the package's work, then runs the hook `onShown` or
/// `onHidden`, where games extend the marker.
///
/// Scene fields: "target", "tint", "label", "heightOffset", "showOnStart". Operations: "show",
/// "hide".
class HudMarker : public engine::Component {
  public:
    engine::ObjectRef target;
    engine::Color tint;
    /// What the marker says next to its icon ("Key", "Exit").
    std::string label;
    /// World units above the target's position where the marker is drawn.
    float heightOffset = 0.0f;
    bool showOnStart = true;

    void onStart() override;

    void show();
    void hide();
    /// Whether the marker is drawn (when it is registered and its object is active).
    bool isShown() const { return shown_; }
    /// Whether it has registered for drawing, at its first activation.
    bool isRegistered() const { return registered_; }
    /// The world point the marker is drawn over.
    engine::Vec3 anchor() const;

  protected:
    /// Runs after every `show`, once the marker is visible.
    virtual void onShown() {}
    /// Runs after every `hide`, once the marker is hidden.
    virtual void onHidden() {}

  private:
    bool shown_ = true;
    bool registered_ = false;
};

}  // namespace hud
