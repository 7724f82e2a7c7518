/*
 * Checks how menu_ads starts the video SDK, publishes its unit names through the preferences and
 * shows one advert per start. The tests fill in a component's fields, step frames so that its
 * start and update steps run, and then read the outcome from the SDK, the preferences and the log.
 * Static state such as instance outlives a single component, so a later start in the same run can
 * behave differently from the first.
 */
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "game/shell/PrefKeys.h"
#include "tests/game/ads/AdsFixture.h"

static_assert(!std::is_same_v<menu_ads::AdCompany, AdsManager::AdCompany>,
              "the menu's companies are a type of their own");

namespace {

using Placements = std::vector<std::string>;
const std::string kMenuPlacement(ads::VideoAdSdk::kDefaultPlacement);

struct MenuAds : ::testing::Test {
    MenuAds() : ads(w) {}
    /// The ads object with its menu advert, not started yet.
    menu_ads& menu(const std::string& gameId = "game-1") {
        // The ids have to be in place before the first frame, because the start step reads them
        // then.
        ads.adsObject(true);
        ads.menu->UnityAdsId = gameId;
        ads.menu->AdmobInterstitial = "inter-unit";
        ads.menu->AdmobBanner = "banner-unit";
        return *ads.menu;
    }

    test::TestWorld w;
    test::AdsFixture ads;
};

TEST(MenuAdsIdLength, CountsUtf16CodeUnits) {
    const struct {
        const char* id;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"abcd", 4},
        {"abcde", 5},
        {"abc\xC3\xA9", 4},             // "abcé": five bytes, four units
        {"ab\xE2\x82\xAC\xC3\xA9", 4},  // "ab€é"
        {"ab\xF0\x9F\x98\x80", 4},      // "ab😀": a character beyond the BMP counts two
        {"abc\xF0\x9F\x98\x80", 5},
        {"abc\xFF", 4},  // a byte that is not UTF-8 counts one
        {"ab\xE2\x82", 4},
    };
    // The last row is a three-byte sequence cut short, so its two bytes count one each: 2 letters
    // + 2 bytes = 4 units.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(menu_ads::utf16Length(c.id), c.units);
    }
}

TEST_F(MenuAds, InitialisesTheSdkOnlyWithAnIdOfFiveUnitsOnASupportedPlatform) {
    const struct {
        const char* id;
        bool supported;
        bool initialised;
    } cases[] = {
        {"abcd", true, false},        {"abcde", true, true}, {"abc\xC3\xA9", true, false},
        {"abcd\xC3\xA9", true, true}, {"", true, false},     {"abcde", false, false},
    };
    // The id "abcé" is five bytes but four units, so it would wrongly pass if bytes were counted;
    // "abcdé" has five units and does pass. The last row shows that a long enough id is not
    // sufficient on an unsupported platform.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.supported ? "" : " unsupported"));
        test::TestWorld run;
        test::AdsFixture fixture(run);
        fixture.settings.platformSupported = c.supported;
        fixture.simulate();
        fixture.adsObject(true);
        fixture.menu->UnityAdsId = c.id;
        run.frame();
        EXPECT_EQ(fixture.sdk().isInitialized(), c.initialised);
        EXPECT_EQ(fixture.videos().size(), c.initialised ? 1u : 0u);
    }
}

TEST_F(MenuAds, TheStartStepPublishesTheUnitsAndDropsThreeRequests) {
    menu();
    for (auto key :
         {PrefKeys::AdGameOver, PrefKeys::AdPause, PrefKeys::AdClear, PrefKeys::AdRewardVideo}) {
        ads.prefs().setInt(key, 1);
    }
    ads.manager->setEnabled(false);  // only menu_ads acts on the flags here
    w.frame();
    EXPECT_EQ(ads.prefs().getString(PrefKeys::Inter), "inter-unit");
    EXPECT_EQ(ads.prefs().getString(PrefKeys::Banner), "banner-unit");
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdGameOver), 0);
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdPause), 0);
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdClear), 0);
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdRewardVideo), 1);
    // The first start has stored the manager as the shared instance, which later starts in the run
    // then find set.
    EXPECT_EQ(menu_ads::instance.get(), ads.manager);
}

TEST_F(MenuAds, TheMenuAdvertIsShownAtTheFirstReadyFrameAndOnlyOnce) {
    ads.settings.availability = ads::Availability::After;
    ads.settings.availableAfterSeconds = 0.5;
    ads.simulate();
    menu();
    // A frame is 1/60 s, so 29 frames make about 0.483 s, just short of the 0.5 s delay; the 30th
    // reaches it.
    w.frames(29);
    EXPECT_TRUE(ads.videos().empty());
    EXPECT_FALSE(menu_ads::displayedOnce);
    w.frame();
    EXPECT_EQ(ads.videos(), Placements{kMenuPlacement});
    EXPECT_TRUE(menu_ads::displayedOnce);
    // Another two seconds of frames in which an advert is available must not add a second one.
    w.frames(120);
    EXPECT_EQ(ads.videos(), Placements{kMenuPlacement});
}

TEST_F(MenuAds, ASecondStartInTheRunShowsOneMoreAdvertWithoutInitialisingAgain) {
    menu("game-1");
    w.frame();
    ASSERT_EQ(ads.videos(), Placements{kMenuPlacement});

    auto& second = w.object("second").addComponent<menu_ads>();
    second.UnityAdsId = "game-2";
    second.AdmobInterstitial = "other-inter";
    second.AdmobBanner = "other-banner";
    // These flags are raised after the first start has run, so it is the second start that clears
    // AdPause and leaves AdRewardVideo at 2.
    ads.prefs().setInt(PrefKeys::AdPause, 1);
    ads.prefs().setInt(PrefKeys::AdRewardVideo, 2);
    w.frame();
    EXPECT_EQ(ads.videos(), (Placements{kMenuPlacement, kMenuPlacement}));
    // "game-2" is long enough to initialise with, so finding "game-1" here means the second start
    // skipped the initialisation.
    EXPECT_EQ(ads.sdk().gameId(), "game-1");
    EXPECT_EQ(ads.prefs().getString(PrefKeys::Inter), "other-inter");
    EXPECT_EQ(ads.prefs().getString(PrefKeys::Banner), "other-banner");
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdPause), 0) << "dropped, not served";
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdRewardVideo), 2);
    w.frames(60);
    EXPECT_EQ(ads.videos().size(), 2u);
}

TEST_F(MenuAds, MenuAdNoneShowsNothingAndABadValueLogsErrorEveryFrame) {
    menu().menuAd = menu_ads::AdCompany::none;
    w.frames(10);
    EXPECT_TRUE(ads.videos().empty());
    EXPECT_FALSE(w.log().contains("Error"));

    // A value that matches no handled company logs one error per frame, 10 for 10 frames, and does
    // not use up the advert.
    ads.menu->menuAd = static_cast<menu_ads::AdCompany>(5);
    w.frames(10);
    EXPECT_EQ(w.log().count("Error"), 10u);
    EXPECT_TRUE(ads.videos().empty());

    // Twenty frames without an advert leave it still due, so switching to a handled company shows
    // it, and the error count stays at 10.
    ads.menu->menuAd = menu_ads::AdCompany::AdmobInter;
    w.frames(10);
    EXPECT_EQ(w.log().count("Error"), 10u);
    EXPECT_EQ(ads.videos(), Placements{kMenuPlacement});
}

TEST_F(MenuAds, WithoutAnAdsManagerTheNextStartIsAFirstStartAgain) {
    // Nothing here creates an AdsManager, so the start has none to store and instance stays null.
    auto& lone = w.object("lone").addComponent<menu_ads>();
    lone.UnityAdsId = "abcd";  // too short: no initialisation
    w.frame();
    EXPECT_EQ(menu_ads::instance.get(), nullptr);
    auto& later = w.object("later").addComponent<menu_ads>();
    // With instance still null this start takes the first-start path and initialises the SDK,
    // which a start that finds instance set does not do.
    later.UnityAdsId = "abcde";
    w.frame();
    EXPECT_TRUE(ads.sdk().isInitialized());
}

}  // namespace
