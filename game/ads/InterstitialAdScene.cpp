/*
 * Runs the life of an interstitial as a loop: create, load, show, close, load again.
 * `LoadInterstitial` builds the advert and the handlers that drive the next turn, and
 * `ShowInterstitial` moves a loaded one on screen. Two pointers carry the state: `interstitialAd`
 * is the newest, `onScreen_` the one being shown, and they part when a click loads a new advert
 * while the old one is still up.
 */
#include "game/ads/InterstitialAdScene.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "plugins/ads/InterstitialNetwork.h"

namespace {
const engine::Registration<InterstitialAdScene> registration("InterstitialAdScene", [](auto& t) {
    t.field("isLoaded", &InterstitialAdScene::isLoaded);
    t.field("didClose", &InterstitialAdScene::didClose);
    t.field("statusLabel", &InterstitialAdScene::statusLabel);
    t.field("placementId", &InterstitialAdScene::placementId);

    t.op("LoadInterstitial", &InterstitialAdScene::LoadInterstitial);
    t.op("ShowInterstitial", &InterstitialAdScene::ShowInterstitial);
    t.op("NextScene", &InterstitialAdScene::NextScene);
});

// Accepts null, since either pointer may be empty, as before the first load or with nothing on
// screen.
void disposeOf(const std::shared_ptr<ads::Interstitial>& interstitial) {
    if (interstitial) {
        interstitial->dispose();
    }
}
}  // namespace

void InterstitialAdScene::onStart() {
    LoadInterstitial();
}

void InterstitialAdScene::LoadInterstitial() {
    // After a show both pointers name the same advert, so a click that lands here must not dispose
    // of it while it is still up; `onScreen_` then keeps it until its close.
    if (interstitialAd != onScreen_) {
        disposeOf(interstitialAd);
    }
    isLoaded = false;
    std::shared_ptr<ads::Interstitial> ad =
        world().service<ads::InterstitialNetwork>().create(placementId);
    interstitialAd = ad;
    ad->registerWith(gameObject());

    // The handlers outlive neither the component (the handle reads none once it is gone) nor
    // their interstitial (a raw pointer: the interstitial owns the handlers).
    engine::Ref<InterstitialAdScene> self(this);
    ads::Interstitial* target = ad.get();
    engine::Log& log = world().log();
    ads::InterstitialHandlers handlers;
    handlers.loaded = [self, &log] {
        log.info("Interstitial ad loaded.");
        if (InterstitialAdScene* s = self.get()) {
            s->isLoaded = true;
            s->didClose = false;
        }
    };
    handlers.failedToLoad = [&log](const std::string& error) {
        log.info("Interstitial ad failed to load with error: " + error);
    };
    handlers.impressionLogged = [&log] { log.info("Interstitial ad logged impression."); };
    handlers.clicked = [self, &log] {
        log.info("Interstitial ad clicked.");
        if (InterstitialAdScene* s = self.get()) {
            s->LoadInterstitial();
        }
    };
    // Works on `target`, because `interstitialAd` may have moved on. Say A is shown and a click
    // loads B: closing A disposes of A and empties `onScreen_`, and the load that follows disposes
    // of B and creates C.
    handlers.closed = [self, target, &log] {
        log.info("Interstitial ad did close.");
        InterstitialAdScene* s = self.get();
        if (!s) {
            return;
        }
        s->didClose = true;
        target->dispose();
        if (s->onScreen_.get() == target) {
            s->onScreen_.reset();
        }
        s->LoadInterstitial();
    };
    handlers.screenDestroyed = [self, &log] {
        InterstitialAdScene* s = self.get();
        // `didClose` stays true from a close until the next advert has loaded, so a screen
        // destroyed in that span logs nothing.
        if (s && !s->didClose) {
            log.info("Interstitial activity destroyed without being closed first.");
            log.info("Game should resume.");
        }
    };
    // The handlers go in before the load starts, so that its outcome finds them in place.
    ad->setHandlers(std::move(handlers));
    ad->load();
}

void InterstitialAdScene::ShowInterstitial() {
    if (!isLoaded) {
        return;
    }
    if (interstitialAd && interstitialAd->show()) {
        onScreen_ = interstitialAd;
    }
    // Cleared even when the show fails, so further calls return early until a loaded notification
    // arrives.
    isLoaded = false;
}

void InterstitialAdScene::NextScene() {
    world().service<engine::SceneManager>().loadScene("AdViewScene");
}

void InterstitialAdScene::onDestroy() {
    disposeOf(interstitialAd);
    disposeOf(onScreen_);
    world().log().info("InterstitialAdTest was destroyed!");
}
