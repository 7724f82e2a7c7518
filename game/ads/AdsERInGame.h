#pragma once

#include "game/ads/AdsEventResponder.h"

/// The in-level reward responder: its start step subscribes `AdSuccess` to `OnRewardGranted`.
/// `AdSuccess` looks for a "FreeCoins" reward under "Reward"; the game grants no coins, so
/// nothing follows, and nothing in the game writes "Reward".
class AdsERInGame : public AdsEventResponder {
  public:
    void onStart() override;
    void AdSuccess();
};
