/*
 * Both operations write 1 under one key, so pressing both before `AdsManager` next polls it still
 * makes a single request.
 */
#include "game/ads/ShowAds.h"

#include "engine/core/World.h"
#include "game/ads/AdFlags.h"
#include "game/shell/PrefKeys.h"

namespace {
const engine::Registration<ShowAds> registration("ShowAds", [](auto& t) {
    t.op("showAdds", &ShowAds::showAdds);
    t.op("showUnityAds", &ShowAds::showUnityAds);
});
}  // namespace

void ShowAds::showAdds() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}

void ShowAds::showUnityAds() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}
