#pragma once

#include "engine/core/Component.h"

/// The advert test scene's buttons, one per request flag. Its start step drops every request
/// it can raise, left over from earlier; "adss_HeyzapInter" and "adss_HeyzapVedio" are served by
/// nothing, so once raised they stay 1 until the next start step of an `AdTestingScript`.
class AdTestingScript : public engine::Component {
  public:
    void onStart() override;

    /// Raises "adss_gameover".
    void Unity();
    /// Raises "adss_rewardVideo".
    void UnityReward();
    /// Raises "adss_pause".
    void Chartboost();
    /// Raises "adss_clear".
    void Admob();
    /// Raises "adss_HeyzapInter".
    void HeyzapInter();
    /// Raises "adss_HeyzapVedio".
    void HeyzapVideo();
    /// Opens the scene of build index 1 in place of the open scenes.
    void NextScene();
};
