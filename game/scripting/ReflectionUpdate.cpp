/*
 * Schedules a single delayed render of a reflection probe when the component starts.
 */
#include "game/scripting/ReflectionUpdate.h"

#include "engine/core/GameObject.h"

namespace {
const engine::Registration<ReflectionUpdate> registration("ReflectionUpdate", [](auto& t) {
    t.field("reflectionProbe", &ReflectionUpdate::reflectionProbe);
    t.op("RefreshProbe", &ReflectionUpdate::RefreshProbe);
});

constexpr double kRefreshDelaySeconds = 0.2;
}  // namespace

void ReflectionUpdate::onStart() {
    invoke("RefreshProbe", kRefreshDelaySeconds);
}

void ReflectionUpdate::RefreshProbe() {
    // Looked up at the time of the render, replacing any value set in the scene, so the probe used
    // is the one on this object.
    reflectionProbe = getComponent<engine::ReflectionProbe>();
    engine::required(reflectionProbe, "the reflection probe on this object").renderProbe();
}
