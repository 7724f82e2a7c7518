/*
 * Turns four named operations into advert requests: each one raises its own preference flag
 * through AdFlags and returns. No advert is shown from here, so the flags left in the preferences
 * are the whole result.
 */
#include "game/ads/adsController.h"

#include "engine/core/World.h"
#include "game/ads/AdFlags.h"
#include "game/shell/PrefKeys.h"

namespace {
const engine::Registration<adsController> registration("adsController", [](auto& t) {
    t.op("pauseAd", &adsController::pauseAd);
    t.op("levelClear", &adsController::levelClear);
    t.op("gameOver", &adsController::gameOver);
    t.op("rewardVideo", &adsController::rewardVideo);
});
}  // namespace

void adsController::pauseAd() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}

void adsController::levelClear() {
    AdFlags::raise(world().prefs(), PrefKeys::AdClear);
}

void adsController::gameOver() {
    AdFlags::raise(world().prefs(), PrefKeys::AdGameOver);
}

void adsController::rewardVideo() {
    AdFlags::raise(world().prefs(), PrefKeys::AdRewardVideo);
}
