#pragma once

#include <string_view>

/// Every key the game keeps in the preference store. Components name keys only through these, so
/// a key is spelt once (misspellings included: stored files depend on them).
namespace PrefKeys {

// Progress and settings (integers unless noted).
inline constexpr std::string_view Chracter =
    "Chracter";  ///< chosen character: 0 Ellie, 1 Adam, 2 Carlos
inline constexpr std::string_view TutorialCleard =
    "TutorialCleard";                                               ///< 1 once any level is cleared
inline constexpr std::string_view LevelsCleared = "LevelsCleared";  ///< level buttons to unlock
inline constexpr std::string_view Sound = "sound";                  ///< 1 off, 0 on
inline constexpr std::string_view QualitySettings = "QualitySettings";  ///< quality index + 1
inline constexpr std::string_view Bloom = "Bloom";
inline constexpr std::string_view AA = "AA";
inline constexpr std::string_view Vignette = "vignette";
inline constexpr std::string_view AO = "AO";
inline constexpr std::string_view SSR = "SSR";
inline constexpr std::string_view MotionBlur = "MB";
inline constexpr std::string_view InfiniteHealth = "InfiniteHealth";  ///< health packs granted
inline constexpr std::string_view InfiniteBullets =
    "InfiniteBullets";  ///< ammunition packs granted

// Advert request flags: a requester writes 1, the ads manager serves it and writes 0.
inline constexpr std::string_view AdPause = "adss_pause";
inline constexpr std::string_view AdClear = "adss_clear";
inline constexpr std::string_view AdGameOver = "adss_gameover";
inline constexpr std::string_view AdRewardVideo = "adss_rewardVideo";
inline constexpr std::string_view AdColonyReward = "adss_AdColonyReward";
inline constexpr std::string_view AdHeyzapInter = "adss_HeyzapInter";
inline constexpr std::string_view AdHeyzapVedio = "adss_HeyzapVedio";
/// Result of the last rewarded video: 1 watched to the end, 2 none was ready.
inline constexpr std::string_view RewardAd = "RewardAd";
/// Strings.
inline constexpr std::string_view Reward = "Reward";
inline constexpr std::string_view Inter = "Inter";
inline constexpr std::string_view Banner = "Banner";

}  // namespace PrefKeys
