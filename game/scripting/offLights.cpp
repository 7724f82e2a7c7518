#include "game/scripting/offLights.h"

#include "engine/core/World.h"

namespace {
const engine::Registration<offLights> registration("offLights", [](auto& t) {
    t.field("lights", &offLights::lights);
    t.op("checkLights", &offLights::checkLights);
});

constexpr double kFirstSweepSeconds = 1.0;
constexpr double kSweepPeriodSeconds = 2.0;
}  // namespace

void offLights::onStart() {
    invokeRepeating("checkLights", kFirstSweepSeconds, kSweepPeriodSeconds);
}

void offLights::checkLights() {
    lights.clear();
    for (engine::Light* light : world().findAll<engine::Light>()) {
        lights.emplace_back(light);
    }
    // Deactivating an object can deactivate others found after it (its children), which stay
    // in the list as found.
    for (const auto& light : lights) {
        if (engine::Light* found = light.get()) {
            found->gameObject().setActive(false);
        }
    }
}
