/*
 * Polls the request flags in the preference store and turns each one that is set into an advert.
 * `onUpdate` pairs a flag with its company field, and `showAds` picks the route: the video SDK's
 * plain or rewarded placement, with the interstitial as a second choice on one route. Results come
 * back through the store as well, so the code that asks and the code that shows share nothing but
 * keys.
 */
#include "game/ads/AdsManager.h"

#include <array>
#include <string_view>

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/ads/AdFlags.h"
#include "game/ads/InterstitialAdScene.h"
#include "game/ads/menu_ads.h"
#include "game/shell/PrefKeys.h"
#include "plugins/ads/VideoAdSdk.h"

namespace {

const engine::Registration<AdsManager> registration("AdsManager", [](auto& t) {
    t.field("Persistent", &AdsManager::Persistent);
    t.field("statusLabel", &AdsManager::statusLabel);
    t.field("pauseAd", &AdsManager::pauseAd);
    t.field("gameOverAd", &AdsManager::gameOverAd);
    t.field("levelClearAd", &AdsManager::levelClearAd);
    t.field("rewardVideo", &AdsManager::rewardVideo);
    t.field("MenuAds", &AdsManager::MenuAds);
    t.field("interstitialAdScene", &AdsManager::interstitialAdScene);

    t.op("showAds", static_cast<void (AdsManager::*)(int)>(&AdsManager::showAds));
    t.op("ShowUnityADS", &AdsManager::ShowUnityADS);
    t.op("ShowUnityRewardVideo", &AdsManager::ShowUnityRewardVideo);
    t.op("showUnityTest", &AdsManager::showUnityTest);
    t.op("showFbAds", &AdsManager::showFbAds);
    t.op("showTestAds", &AdsManager::showTestAds);
    t.op("Touch", &AdsManager::Touch);
});

constexpr std::string_view kVideo = "video";
constexpr std::string_view kRewardedVideo = "rewardedVideo";

}  // namespace

void AdsManager::onStart() {
    AdFlags::clear(world().prefs(), {PrefKeys::AdGameOver, PrefKeys::AdPause, PrefKeys::AdClear,
                                     PrefKeys::AdRewardVideo});
    // Replaces whatever the scene set in this field. The handle is null when the object has no
    // such component, so its users test it first.
    interstitialAdScene = getComponent<InterstitialAdScene>();
}

void AdsManager::onUpdate() {
    // Built anew on each call, so a company field changed during play counts from the next frame
    // step. The array order is the serving order: with "adss_gameover" and "adss_pause" both at 1,
    // both are served in this one pass, game over first.
    const std::array<std::pair<std::string_view, AdCompany>, 4> served{{
        {PrefKeys::AdGameOver, gameOverAd},
        {PrefKeys::AdClear, levelClearAd},
        {PrefKeys::AdPause, pauseAd},
        {PrefKeys::AdRewardVideo, rewardVideo},
    }};
    auto& prefs = world().prefs();
    for (const auto& [flag, company] : served) {
        if (prefs.getInt(flag) == 1) {
            showAds(company);
            // Without this write the same request would be served again on the next frame.
            prefs.setInt(flag, 0);
        }
    }
}

void AdsManager::showAds(AdCompany gamePlayAd) {
    switch (gamePlayAd) {
        case AdCompany::UnityRewardVideo:
            ShowUnityRewardVideo();
            return;
        case AdCompany::UnityVideo:
            // Only this route falls back to the interstitial, and only when the SDK reports that
            // it is not ready.
            if (!ShowUnityADS()) {
                if (InterstitialAdScene* fallback = interstitialAdScene.get()) {
                    fallback->ShowInterstitial();
                }
            }
            return;
        case AdCompany::AdmobInter:
            // The result is dropped: with no video ready, this route shows nothing. It is also the
            // default of all four company fields.
            ShowUnityADS();
            return;
    }
    // Reached by a number outside the enum, which the `int` overload casts unchecked: `showAds(7)`
    // only logs.
    world().log().info("Error");
}

bool AdsManager::ShowUnityADS() {
    auto& sdk = world().service<ads::VideoAdSdk>();
    if (!sdk.isReady()) {
        return false;
    }
    sdk.show(kVideo, {[](ads::AdResult) {}});
    return true;
}

bool AdsManager::ShowUnityRewardVideo() {
    auto& sdk = world().service<ads::VideoAdSdk>();
    // The handler captures the world and not `this`, so the result can still be recorded if this
    // component is gone by the time the video ends.
    engine::World& w = world();
    if (!sdk.isReady()) {
        w.prefs().setInt(PrefKeys::RewardAd, 2);
        return false;
    }
    // The SDK belongs to the world, so the world outlives the handler.
    sdk.show(kRewardedVideo, {[&w](ads::AdResult result) {
                 if (result == ads::AdResult::Finished) {
                     w.prefs().setInt(PrefKeys::RewardAd, 1);
                 }
             }});
    return true;
}

void AdsManager::showUnityTest() {
    ShowUnityADS();
    if (engine::Text* label = statusLabel.get()) {
        label->setText("click unity ads");
    }
}

void AdsManager::showFbAds() {
    if (InterstitialAdScene* scene = interstitialAdScene.get()) {
        scene->LoadInterstitial();
    }
}

void AdsManager::showTestAds() {
    AdFlags::raise(world().prefs(), PrefKeys::AdPause);
}
