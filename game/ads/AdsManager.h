#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/Component.h"
#include "game/ads/Singleton.h"

namespace engine {
class Text;
}
class InterstitialAdScene;
class menu_ads;

/// Serves the advert mailbox: every frame, whatever the global time scale, each request flag of
/// the preference store that reads exactly 1 is served with the advert its company field chooses
/// and set back to 0, in the order "adss_gameover", "adss_clear", "adss_pause",
/// "adss_rewardVideo". A request is served once, shown or not, and never retried; a flag holding
/// any other value is left alone. The first frame's start step drops the requests left over from
/// earlier and finds the `InterstitialAdScene` on its own object, the fallback when no video is
/// ready.
///
/// A rewarded video reports under "RewardAd": 2 at once when none is ready, 1 when the SDK says,
/// frames later, that it was watched to the end; skipped and failed videos leave it as it was.
class AdsManager : public Singleton<AdsManager> {
  public:
    enum class AdCompany : std::int32_t { AdmobInter = 0, UnityVideo = 1, UnityRewardVideo = 2 };

    /// Nothing reads or writes it.
    static inline int adNumber = 0;
    engine::Ref<engine::Text> statusLabel;
    AdCompany pauseAd = AdCompany::AdmobInter;
    AdCompany gameOverAd = AdCompany::AdmobInter;
    AdCompany levelClearAd = AdCompany::AdmobInter;
    AdCompany rewardVideo = AdCompany::AdmobInter;
    /// Nothing reads or writes it.
    static inline engine::Ref<AdsManager> instance;
    /// Nothing reads it.
    engine::Ref<menu_ads> MenuAds;
    engine::Ref<InterstitialAdScene> interstitialAdScene;

    void onStart() override;
    void onUpdate() override;

    void showAds(AdCompany gamePlayAd);
    /// The same for scene events, which pass the company as its number.
    void showAds(int gamePlayAd) { showAds(static_cast<AdCompany>(gamePlayAd)); }
    /// Shows the "video" placement if one is ready; true if it started one.
    bool ShowUnityADS();
    /// Shows the "rewardedVideo" placement if one is ready (true), else writes 2 under
    /// "RewardAd" (false).
    bool ShowUnityRewardVideo();
    /// Test button: `ShowUnityADS`, then "click unity ads" on `statusLabel` whatever happened.
    void showUnityTest();
    /// Test button: loads a new interstitial.
    void showFbAds();
    /// Test button: raises "adss_pause".
    void showTestAds();
};

namespace engine {
template <>
struct EnumNames<AdsManager::AdCompany> {
    static constexpr std::pair<const char*, AdsManager::AdCompany> values[] = {
        {"AdmobInter", AdsManager::AdCompany::AdmobInter},
        {"UnityVideo", AdsManager::AdCompany::UnityVideo},
        {"UnityRewardVideo", AdsManager::AdCompany::UnityRewardVideo}};
};
}  // namespace engine
