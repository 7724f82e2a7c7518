/*
 * Exposes a marker's settings to scenes and keeps its shown state. Starting registers the marker
 * with the world's HudCanvas and may then hide it.
 */
#include "plugins/hud/HudMarker.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "plugins/hud/HudCanvas.h"

namespace hud {

namespace {
const engine::Registration<HudMarker> registration("HudMarker", [](auto& t) {
    t.field("target", &HudMarker::target);
    t.field("tint", &HudMarker::tint);
    t.field("label", &HudMarker::label);
    t.field("heightOffset", &HudMarker::heightOffset);
    t.field("showOnStart", &HudMarker::showOnStart);
    t.op("show", &HudMarker::show);
    t.op("hide", &HudMarker::hide);
});
}  // namespace

void HudMarker::onStart() {
    world().service<HudCanvas>().add(*this);
    registered_ = true;
    if (!showOnStart) {
        // Calling hide(), rather than just clearing shown_, runs the onHidden hook at start too.
        hide();
    }
}

void HudMarker::show() {
    shown_ = true;
    onShown();
}

void HudMarker::hide() {
    shown_ = false;
    onHidden();
}

// The offset follows world Y however the target is turned: (2, 0, 3) with heightOffset 1.5 gives
// (2, 1.5, 3).
engine::Vec3 HudMarker::anchor() const {
    const engine::GameObject* over = target.get();
    const engine::Vec3 at = (over ? over->transform() : transform()).position();
    return at + engine::Vec3{0.0f, heightOffset, 0.0f};
}

}  // namespace hud
