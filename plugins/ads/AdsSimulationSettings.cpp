/*
 * Exposes the simulated networks' settings as scene fields and copies them into the world's
 * AdSimulator when the component is created.
 */
#include "plugins/ads/AdsSimulationSettings.h"

#include "engine/core/World.h"

namespace ads {

namespace {
const engine::Registration<AdsSimulationSettings> registration(
    "AdsSimulationSettings", [](auto& t) {
        t.field("availability", &AdsSimulationSettings::availability);
        t.field("availableAfterSeconds", &AdsSimulationSettings::availableAfterSeconds);
        t.field("result", &AdsSimulationSettings::result);
        t.field("videoSeconds", &AdsSimulationSettings::videoSeconds);
        t.field("interstitialLoadSeconds", &AdsSimulationSettings::interstitialLoadSeconds);
        t.field("interstitialShowSeconds", &AdsSimulationSettings::interstitialShowSeconds);
        t.field("interstitialExit", &AdsSimulationSettings::interstitialExit);
        t.field("platformSupported", &AdsSimulationSettings::platformSupported);
    });
}  // namespace

void AdsSimulationSettings::onCreate() {
    // The values are positional and must follow the member order of AdSimulation; swapping two of
    // the durations would still compile. The simulator gets a copy, so changing a field after this
    // call does not reach it.
    world().service<AdSimulator>().setSceneSettings(
        {availability, availableAfterSeconds, result, videoSeconds, interstitialLoadSeconds,
         interstitialShowSeconds, interstitialExit, platformSupported});
}

}  // namespace ads
