/*
 * Turns button presses into requests in the preference store. Six of the operations write 1 under
 * a key through `AdFlags` and return, so no advert is shown from here. `AdsManager` polls four of
 * those keys in its frame step and picks the advert from its own company fields, not from the name
 * of the button that was pressed.
 */
#include "game/ads/AdTestingScript.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/ads/AdFlags.h"
#include "game/shell/PrefKeys.h"

namespace {
const engine::Registration<AdTestingScript> registration("AdTestingScript", [](auto& t) {
    t.op("Unity", &AdTestingScript::Unity);
    t.op("UnityReward", &AdTestingScript::UnityReward);
    t.op("Chartboost", &AdTestingScript::Chartboost);
    t.op("Admob", &AdTestingScript::Admob);
    t.op("HeyzapInter", &AdTestingScript::HeyzapInter);
    t.op("HeyzapVideo", &AdTestingScript::HeyzapVideo);
    t.op("NextScene", &AdTestingScript::NextScene);
});
}  // namespace

void AdTestingScript::onStart() {
    AdFlags::clear(world().prefs(),
                   {PrefKeys::AdGameOver, PrefKeys::AdPause, PrefKeys::AdClear,
                    PrefKeys::AdRewardVideo, PrefKeys::AdHeyzapInter, PrefKeys::AdHeyzapVedio});
}

void AdTestingScript::Unity() {
    AdFlags::raise(world().prefs(), PrefKeys::AdGameOver);
}

void AdTestingScript::UnityReward() {
    AdFlags::raise(world().prefs(), PrefKeys::AdRewardVideo);
}

// Shares its key with `AdsManager::pauseAd`: with that field at `AdmobInter`, for example, this
// press ends in the "video" placement.
void AdTestingScript::Chartboost() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}

void AdTestingScript::Admob() {
    AdFlags::raise(world().prefs(), PrefKeys::AdClear);
}

void AdTestingScript::HeyzapInter() {
    AdFlags::raise(world().prefs(), PrefKeys::AdHeyzapInter);
}

void AdTestingScript::HeyzapVideo() {
    AdFlags::raise(world().prefs(), PrefKeys::AdHeyzapVedio);
}

void AdTestingScript::NextScene() {
    world().service<engine::SceneManager>().loadScene(1);
}
