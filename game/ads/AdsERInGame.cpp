#include "game/ads/AdsERInGame.h"

#include "engine/core/World.h"
#include "game/shell/PrefKeys.h"

namespace {
const engine::Registration<AdsERInGame> registration("AdsERInGame", [](auto& t) {
    t.field("OnRewardGranted", &AdsERInGame::OnRewardGranted);
    t.field("OnRewardSkipped", &AdsERInGame::OnRewardSkipped);
    t.field("OnRewardUnavailable", &AdsERInGame::OnRewardUnavailable);
    t.op("AdSuccess", &AdsERInGame::AdSuccess);
});
}  // namespace

void AdsERInGame::onStart() {
    OnRewardGranted.addListener([this] { AdSuccess(); });
}

void AdsERInGame::AdSuccess() {
    // The reward kind is read as the store holds it; there is no coin balance to grant into.
    [[maybe_unused]] const bool freeCoins =
        world().prefs().getString(PrefKeys::Reward) == "FreeCoins";
}
