#pragma once

#include "engine/core/Component.h"

/// A second advert test panel, one button per request flag. Its start step drops every request it
/// can raise, left over from earlier; "adss_AdColonyReward" is served by nothing. The two Heyzap
/// buttons do nothing.
class CheckinAdPackage : public engine::Component {
  public:
    void onStart() override;

    /// Raises "adss_gameover".
    void ShowUnityAd();
    /// Raises "adss_rewardVideo".
    void ShowUnityRewardAd();
    /// Raises "adss_clear".
    void ShowChartboost();
    /// Raises "adss_AdColonyReward".
    void ShowAdColony();
    /// Raises "adss_pause".
    void AdmobAd();
    /// Does nothing.
    void ShowHeyzapInter();
    /// Does nothing.
    void ShowHeyzapVedio();
};
