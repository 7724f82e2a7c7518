#pragma once

#include "engine/core/Component.h"

/// Raises advert requests from buttons and scene events of a scene; no fields and no steps of its
/// own.
class adsController : public engine::Component {
  public:
    /// Raises "adss_pause".
    void pauseAd();
    /// Raises "adss_clear".
    void levelClear();
    /// Raises "adss_gameover".
    void gameOver();
    /// Raises "adss_rewardVideo".
    void rewardVideo();
};
