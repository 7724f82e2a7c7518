/*
 * A test panel that only writes to the preference store: five of its operations raise a request
 * flag through `AdFlags`, and serving them is left to whatever polls those keys. `onStart` sets
 * the same five keys to 0, so a flag raised before this start step and not yet served is lost.
 */
#include "game/ads/CheckinAdPackage.h"

#include "engine/core/World.h"
#include "game/ads/AdFlags.h"
#include "game/shell/PrefKeys.h"

namespace {
const engine::Registration<CheckinAdPackage> registration("CheckinAdPackage", [](auto& t) {
    t.op("ShowUnityAd", &CheckinAdPackage::ShowUnityAd);
    t.op("ShowUnityRewardAd", &CheckinAdPackage::ShowUnityRewardAd);
    t.op("ShowChartboost", &CheckinAdPackage::ShowChartboost);
    t.op("ShowAdColony", &CheckinAdPackage::ShowAdColony);
    t.op("AdmobAd", &CheckinAdPackage::AdmobAd);
    t.op("ShowHeyzapInter", &CheckinAdPackage::ShowHeyzapInter);
    t.op("ShowHeyzapVedio", &CheckinAdPackage::ShowHeyzapVedio);
});
}  // namespace

void CheckinAdPackage::onStart() {
    AdFlags::clear(world().prefs(), {PrefKeys::AdGameOver, PrefKeys::AdPause, PrefKeys::AdClear,
                                     PrefKeys::AdRewardVideo, PrefKeys::AdColonyReward});
}

void CheckinAdPackage::ShowUnityAd() {
    AdFlags::raise(world().prefs(), PrefKeys::AdGameOver);
}

void CheckinAdPackage::ShowUnityRewardAd() {
    AdFlags::raise(world().prefs(), PrefKeys::AdRewardVideo);
}

// The pairing differs from `AdTestingScript`: here Chartboost raises "adss_clear" and Admob
// "adss_pause", while there the two are the other way round.
void CheckinAdPackage::ShowChartboost() {
    AdFlags::raise(world().prefs(), PrefKeys::AdClear);
}

void CheckinAdPackage::ShowAdColony() {
    AdFlags::raise(world().prefs(), PrefKeys::AdColonyReward);
}

void CheckinAdPackage::AdmobAd() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}

void CheckinAdPackage::ShowHeyzapInter() {}

void CheckinAdPackage::ShowHeyzapVedio() {}
