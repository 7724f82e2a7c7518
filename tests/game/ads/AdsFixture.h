#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ads/AdsManager.h"
#include "game/ads/InterstitialAdScene.h"
#include "game/ads/menu_ads.h"
#include "plugins/ads/AdSimulator.h"
#include "plugins/ads/InterstitialNetwork.h"
#include "plugins/ads/VideoAdSdk.h"
#include "tests/support/TestWorld.h"

namespace test {

/// The ads object as the main menu holds it (AdsManager, then InterstitialAdScene; menu_ads
/// only when asked, as it shows the menu advert), over simulated networks whose videos play for
/// 0.1 s and whose interstitials load in 0.1 s and stay on screen 0.5 s. Everything the
/// networks show is collected in `events`.
class AdsFixture {
  public:
    explicit AdsFixture(TestWorld& world) : w(world) {
        settings.videoSeconds = 0.1;
        settings.interstitialLoadSeconds = 0.1;
        settings.interstitialShowSeconds = 0.5;
        simulate();
        simulator().setObserver([this](const ads::AdEvent& e) { events.push_back(e); });
    }

    void simulate() { simulator().setSceneSettings(settings); }
    ads::AdSimulator& simulator() { return w.world.service<ads::AdSimulator>(); }
    ads::VideoAdSdk& sdk() { return w.world.service<ads::VideoAdSdk>(); }
    ads::InterstitialNetwork& network() { return w.world.service<ads::InterstitialNetwork>(); }
    engine::PreferenceStore& prefs() { return w.world.prefs(); }

    /// The ads object; its components start in the next frame.
    engine::GameObject& adsObject(bool withMenuAds = false, const std::string& name = "ads") {
        engine::GameObject& object = w.object(name);
        manager = &object.addComponent<AdsManager>();
        if (withMenuAds) {
            menu = &object.addComponent<menu_ads>();
        }
        interstitials = &object.addComponent<InterstitialAdScene>();
        interstitials->placementId = "test-placement";
        return object;
    }

    /// The placements of the videos shown so far.
    std::vector<std::string> videos() const { return placements(ads::AdEvent::Kind::VideoShown); }
    std::vector<std::string> placements(ads::AdEvent::Kind kind) const {
        std::vector<std::string> found;
        for (const ads::AdEvent& e : events) {
            if (e.kind == kind) {
                found.push_back(e.placement);
            }
        }
        return found;
    }
    std::size_t count(ads::AdEvent::Kind kind) const { return placements(kind).size(); }

    TestWorld& w;
    ads::AdSimulation settings;
    std::vector<ads::AdEvent> events;
    AdsManager* manager = nullptr;
    menu_ads* menu = nullptr;
    InterstitialAdScene* interstitials = nullptr;
};

}  // namespace test
