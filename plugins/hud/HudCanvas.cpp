/*
 * Works out where markers appear on the screen. add() gathers them, dropping dead references and
 * duplicates, and drawn() projects the visible ones through the main camera on each call, so no
 * position is cached between calls.
 */
#include "plugins/hud/HudCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "plugins/hud/HudMarker.h"

namespace hud {

namespace {

/// Where `point` lands on a screen of `screen` pixels seen through `camera`: the inverse of
/// engine::Camera::screenPointToRay, with points off the screen pinned to its edge.
DrawnMarker project(const engine::Camera& camera, engine::Vec2 screen, engine::Vec3 point) {
    DrawnMarker drawn;
    const engine::Transform& eye = camera.transform();
    const engine::Vec3 offset = point - eye.position();
    drawn.distance = glm::length(offset);
    engine::Vec3 local = glm::inverse(eye.rotation()) * offset;
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float aspect = screen.x / screen.y;
    engine::Vec2 ndc{0.0f};
    if (local.z > 1e-4f) {
        // Scales the view so that its edges lie at -1 and 1. With a 90 degree field of view
        // tanHalf is 1, so on a 2:1 screen a local point (5, 0, 10) gives x = 5 / (10 * 1 * 2) =
        // 0.25.
        ndc = {local.x / (local.z * tanHalf * aspect), local.y / (local.z * tanHalf)};
        drawn.onScreen = std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f;
    } else {
        // Behind the camera: point the way along the screen plane.
        ndc = {local.x, local.y};
        if (glm::length(ndc) < 1e-6f) {
            // A point straight behind has no sideways direction, so it gets a fixed edge; this
            // also keeps reach below from being zero.
            ndc = {0.0f, -1.0f};
        }
    }
    if (!drawn.onScreen) {
        const float reach = std::max(std::abs(ndc.x), std::abs(ndc.y));
        // Dividing by the larger component puts the marker on the edge and keeps its direction:
        // (3, 1.5) becomes (1, 0.5).
        ndc /= reach;
    }
    // Maps -1..1 to pixels: x = 0.25 on a screen 800 wide lands at 1.25 * 0.5 * 800 = 500.
    drawn.screenPosition = (ndc + engine::Vec2(1.0f)) * 0.5f * screen;
    return drawn;
}

}  // namespace

void HudCanvas::add(HudMarker& marker) {
    std::erase_if(markers_, [](const engine::Ref<HudMarker>& m) { return !m; });
    const bool known =
        std::any_of(markers_.begin(), markers_.end(),
                    [&](const engine::Ref<HudMarker>& m) { return m.get() == &marker; });
    if (!known) {
        markers_.emplace_back(&marker);
    }
}

std::vector<DrawnMarker> HudCanvas::drawn() const {
    std::vector<DrawnMarker> out;
    const engine::Camera* camera = engine::Camera::main(world_);
    const engine::Vec2 screen = world_.service<engine::Input>().screenSize();
    // project() divides by the screen height and the aspect ratio, so an empty screen must stop
    // here.
    if (!camera || screen.x <= 0.0f || screen.y <= 0.0f) {
        return out;
    }
    for (const engine::Ref<HudMarker>& ref : markers_) {
        const HudMarker* marker = ref.get();
        if (!marker || !marker->isShown() || !marker->gameObject().activeInHierarchy()) {
            continue;
        }
        DrawnMarker drawn = project(*camera, screen, marker->anchor());
        drawn.label = marker->label;
        drawn.tint = marker->tint;
        out.push_back(std::move(drawn));
    }
    return out;
}

}  // namespace hud
