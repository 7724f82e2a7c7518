/*
 * Ties the showing and hiding of a HUD marker to a priority shared by all markers. A show can
 * raise that priority, and a hide hands it to the manager to be lowered; the manager does the
 * recolouring.
 */
#include "game/scripting/PriorityHudMarker.h"

#include "engine/core/World.h"
#include "game/scripting/hudSystemManager.h"

namespace {
// Seconds after a marker's start-up during which its hides do not touch the priorities.
constexpr double kStartDelaySeconds = 5.0;

const engine::Registration<PriorityHudMarker> registration("PriorityHudMarker", [](auto& t) {
    t.field("target", &PriorityHudMarker::target);
    t.field("tint", &PriorityHudMarker::tint);
    t.field("label", &PriorityHudMarker::label);
    t.field("heightOffset", &PriorityHudMarker::heightOffset);
    t.field("showOnStart", &PriorityHudMarker::showOnStart);
    t.field("myPriority", &PriorityHudMarker::myPriority);
    t.field("iAmActivated", &PriorityHudMarker::iAmActivated);
    t.field("toChangePriority", &PriorityHudMarker::toChangePriority);
    t.op("show", &PriorityHudMarker::show);
    t.op("hide", &PriorityHudMarker::hide);
    t.op("delayOff", &PriorityHudMarker::delayOff);
});
}  // namespace

void PriorityHudMarker::onStart() {
    priorityValueStatic = 0;
    invoke("delayOff", kStartDelaySeconds);
    // Runs last so that a show or hide made by the base start-up meets a priority of 0 and an
    // active start-up window.
    hud::HudMarker::onStart();
}

void PriorityHudMarker::delayOff() {
    startDelay = false;
}

void PriorityHudMarker::onShown() {
    if (!toChangePriority) {
        return;
    }
    iAmActivated = true;
    // With a current priority of 2, showing rank 3 raises it to 3, while showing rank 1 or 2 only
    // sets iAmActivated.
    if (myPriority > priorityValueStatic) {
        priorityValueStatic = myPriority;
        if (hudSystemManager* huds = manager()) {
            huds->updateHudsPriority(priorityValueStatic);
        }
    }
}

void PriorityHudMarker::onHidden() {
    if (startDelay || !toChangePriority) {
        return;
    }
    // Cleared before the manager is called, so that this marker no longer counts as shown when a
    // fallback is sought.
    iAmActivated = false;
    if (hudSystemManager* huds = manager()) {
        huds->degrageHudsPriority(priorityValueStatic);
    }
}

hudSystemManager* PriorityHudMarker::manager() {
    // The lookup is kept after the first success and repeated while no manager has been found.
    if (!manager_) {
        manager_ = world().findFirst<hudSystemManager>();
    }
    return manager_.get();
}
