/*
 * Publishes the menu's ad unit identifiers to the preferences, starts the video SDK and then polls
 * it until one advert has been shown. onStart prepares the two statics the rest depends on:
 * instance decides whether the SDK still has to be initialised, and displayedOnce ends the
 * polling. Both are shared by all menu_ads objects, so an advert shown by one of them silences the
 * others until the next onStart.
 */
#include "game/ads/menu_ads.h"

#include "engine/core/World.h"
#include "game/ads/AdFlags.h"
#include "game/ads/AdsManager.h"
#include "game/ads/RunStatics.h"
#include "game/shell/PrefKeys.h"
#include "plugins/ads/VideoAdSdk.h"

namespace {

const engine::Registration<menu_ads> registration("menu_ads", [](auto& t) {
    t.field("Persistent", &menu_ads::Persistent);
    t.field("AdmobInterstitial", &menu_ads::AdmobInterstitial);
    t.field("AdmobBanner", &menu_ads::AdmobBanner);
    t.field("UnityAdsId", &menu_ads::UnityAdsId);
    t.field("showBanner", &menu_ads::showBanner);
    t.field("menuAd", &menu_ads::menuAd);

    t.op("ShowUnityADS", &menu_ads::ShowUnityADS);
    t.op("rewardThePlayer", &menu_ads::rewardThePlayer);
    t.op("Touch", &menu_ads::Touch);
});

// A game identifier shorter than this is not a real one.
constexpr std::size_t kMinimumGameIdLength = 5;

}  // namespace

bool menu_ads::displayedOnce = false;
engine::Ref<AdsManager> menu_ads::instance;

std::size_t menu_ads::utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        std::size_t unitsOfChar = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            unitsOfChar = 2;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC2) {
            length = 2;
        }
        // Leads of 0xF5 and up fall into the three-byte branch above and are refused here; the
        // bounds test keeps a text cut off mid-character from being read past its end. The bytes
        // 61 E2 82 AC count 1 + 1 = 2; without the last byte they count 1 + 1 + 1 = 3.
        bool wellFormed = lead < 0xF5 && i + length <= utf8.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        if (!wellFormed) {
            length = 1;
            unitsOfChar = 1;
        }
        units += unitsOfChar;
        i += length;
    }
    return units;
}

void menu_ads::onStart() {
    engine::World& w = world();
    // Statics outlive the scene, so without this reset the next run would find instance set and
    // skip the SDK's initialisation.
    w.service<RunStatics>().resetAtEnd([] {
        displayedOnce = false;
        instance.reset();
    });
    auto& prefs = w.prefs();
    prefs.setString(PrefKeys::Inter, AdmobInterstitial);
    prefs.setString(PrefKeys::Banner, AdmobBanner);
    displayedOnce = false;
    if (!instance.get()) {
        instance = getComponent<AdsManager>();
        auto& sdk = w.service<ads::VideoAdSdk>();
        if (utf16Length(UnityAdsId) >= kMinimumGameIdLength && sdk.isSupported()) {
            sdk.initialize(UnityAdsId);
        }
    }
    AdFlags::clear(prefs, {PrefKeys::AdGameOver, PrefKeys::AdPause, PrefKeys::AdClear});
}

void menu_ads::onUpdate() {
    if (displayedOnce) {
        return;
    }
    switch (menuAd) {
        // Both companies lead to the same call; its false return is dropped because the next frame
        // asks again.
        case AdCompany::AdmobInter:
        case AdCompany::UnityVideo:
            ShowUnityADS();
            return;
        case AdCompany::none:
            return;
    }
    world().log().info("Error");
}

bool menu_ads::ShowUnityADS() {
    auto& sdk = world().service<ads::VideoAdSdk>();
    if (!sdk.isReady()) {
        return false;
    }
    sdk.show({[](ads::AdResult) {}});
    displayedOnce = true;
    return true;
}

void menu_ads::rewardThePlayer(bool /*b*/) {}
