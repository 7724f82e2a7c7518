#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}
namespace ads {
class Interstitial;
}

/// Keeps an interstitial of the second ad network loaded for `AdsManager`'s fallback: it loads
/// one when it first becomes active and a new one after every click and every close, and shows
/// the loaded one on `ShowInterstitial`. Every notification is written to the engine log.
///
/// Each interstitial's notifications act on that interstitial: a close disposes of the one that
/// was on screen, even when a click has meanwhile put a new one in `interstitialAd`. A new load
/// disposes of the interstitial it replaces unless that one is on screen, and clears `isLoaded`
/// until the new one has loaded, so a show never reaches an interstitial that is still loading.
/// On destruction every interstitial still held is disposed of.
///
/// The placement identifier is configuration of the maker's ad account: `placementId`, set in
/// the scene.
class InterstitialAdScene : public engine::Component {
  public:
    /// The interstitial last created.
    std::shared_ptr<ads::Interstitial> interstitialAd;
    bool isLoaded = false;
    bool didClose = false;
    /// Nothing writes it.
    engine::Ref<engine::Text> statusLabel;
    std::string placementId;

    void onStart() override;
    void onDestroy() override;

    void LoadInterstitial();
    void ShowInterstitial();
    /// Test button: opens "AdViewScene" in place of the open scenes.
    void NextScene();

  private:
    // The interstitial on screen, from its show until it closes.
    std::shared_ptr<ads::Interstitial> onScreen_;
};
