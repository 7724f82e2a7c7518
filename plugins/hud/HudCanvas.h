#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Service.h"

namespace engine {
class World;
}

namespace hud {

class HudMarker;

/// One marker as the player sees it on the screen.
struct DrawnMarker {
    std::string label;
    engine::Color tint;
    /// Pixels, (0, 0) at the bottom left (as engine::Input's touches). A marker whose point is
    /// off the screen, or behind the camera, is pinned to the screen's edge in the direction of
    /// its point, as markers that show the way do.
    engine::Vec2 screenPosition{0.0f};
    bool onScreen = false;
    /// World units from the camera to the marker's point (the distance the HUD prints).
    float distance = 0.0f;
};

/// The HUD's layer of markers: every marker registers here at its first activation, and
/// `drawn` lists those a player sees this frame, through the main camera (engine::Camera::main)
/// on a screen of engine::Input's size. Without a main camera nothing is drawn.
class HudCanvas : public engine::Service {
  public:
    explicit HudCanvas(engine::World& world) : world_(world) {}

    /// Registers `marker` for drawing (again: nothing more).
    void add(HudMarker& marker);
    /// The shown markers on active objects, in the order they registered.
    std::vector<DrawnMarker> drawn() const;

  private:
    engine::World& world_;
    std::vector<engine::Ref<HudMarker>> markers_;
};

}  // namespace hud
