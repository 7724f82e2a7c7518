#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "game/ads/Singleton.h"

class AdsManager;

/// The main menu's advert, beside `AdsManager` on the ads object. Its start step publishes the
/// two ad unit identifiers under "Inter" and "Banner", clears `displayedOnce`, initialises the
/// advertising SDK at the run's first start (when `UnityAdsId` has at least 5 characters, counted
/// in UTF-16 code units, and the SDK supports the platform), and drops the requests left over in
/// "adss_gameover", "adss_pause" and "adss_clear". Then every frame until it has been shown it
/// asks for the SDK's default placement, so the menu advert appears at the first frame in which
/// one is ready, wherever the player is by then. A `menuAd` outside the enumeration writes
/// "Error" to the engine log every frame.
class menu_ads : public Singleton<menu_ads> {
  public:
    /// A type of its own, distinct from `AdsManager::AdCompany`.
    enum class AdCompany : std::int32_t { AdmobInter = 0, UnityVideo = 1, none = 2 };

    std::string AdmobInterstitial;
    std::string AdmobBanner;
    /// The advertising SDK's game identifier: configuration of the maker's ad account.
    std::string UnityAdsId;
    /// Nothing reads it.
    bool showBanner = false;
    AdCompany menuAd = AdCompany::AdmobInter;
    /// The menu advert has been shown since the last start step; shared by every `menu_ads`.
    static bool displayedOnce;
    /// Nothing reads or writes it.
    static inline int adNumber = 0;
    /// The ads manager found at the run's first start step; marks that the first start is done.
    static engine::Ref<AdsManager> instance;

    void onStart() override;
    void onUpdate() override;

    /// Shows the SDK's default placement if one is ready; true if it did.
    bool ShowUnityADS();
    /// Does nothing.
    void rewardThePlayer(bool b);

    /// The length of a UTF-8 text in UTF-16 code units: a character beyond the Basic Multilingual
    /// Plane counts two, bytes that are not UTF-8 count one each.
    static std::size_t utf16Length(std::string_view utf8);
};

namespace engine {
template <>
struct EnumNames<menu_ads::AdCompany> {
    static constexpr std::pair<const char*, menu_ads::AdCompany> values[] = {
        {"AdmobInter", menu_ads::AdCompany::AdmobInter},
        {"UnityVideo", menu_ads::AdCompany::UnityVideo},
        {"none", menu_ads::AdCompany::none}};
};
}  // namespace engine
