/*
 * Runs a coroutine that alternately brightens and blacks out a light.
 */
#include "game/scripting/FlickeringLightBlink.h"

#include "engine/core/GameObject.h"

#include "engine/render/Light.h"

namespace {
const engine::Registration<FlickeringLightBlink> registration(
    "Flickering light Blink",
    [](auto& t) { t.field("flickering", &FlickeringLightBlink::flickering); });

constexpr double kPhaseSeconds = 0.2;
constexpr float kBrightStep = 2.0f;
}  // namespace

void FlickeringLightBlink::onStart() {
    startSequence(blink());
}

engine::Sequence FlickeringLightBlink::blink() {
    // The flag is read only here, so clearing it in mid-cycle still lets the light finish at 0.
    while (flickering) {
        co_await engine::waitSeconds(kPhaseSeconds);
        engine::Light* light = getComponent<engine::Light>();
        if (!light) {
            co_return;
        }
        // A scene intensity of 1.5 gives 3.5 on the first blink and 2 on later ones, which start
        // from 0.
        light->intensity += kBrightStep;
        co_await engine::waitSeconds(kPhaseSeconds);
        // Fetched again because the light may have gone during the wait.
        light = getComponent<engine::Light>();
        if (!light) {
            co_return;
        }
        light->intensity = 0.0f;
    }
}
