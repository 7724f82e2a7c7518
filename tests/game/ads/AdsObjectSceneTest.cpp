// The ads object as the bundled scenes hold it: made in the main menu, kept across every scene
// change, and copied again in later scenes, where the copy removes itself.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/SceneManager.h"
#include "game/ads/AdTestingScript.h"
#include "game/shell/PrefKeys.h"
#include "tests/game/ads/AdsFixture.h"

namespace {

using Kind = ads::AdEvent::Kind;
using Placements = std::vector<std::string>;
const std::string kMenuPlacement(ads::VideoAdSdk::kDefaultPlacement);

// The ads object comes from the scene files here and adsObject() is not called, so the fixture's
// manager, menu and interstitials pointers stay null. Tests find the components through the world
// instead.
struct BundledAdsObject : ::testing::Test {
    // The fixture is built before the first scene opens, so its observer is already in place when
    // the menu advert shows.
    BundledAdsObject() : ads(w) {
        scenes().setBuildList(std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json");
        EXPECT_TRUE(scenes().openFirstScene());
        w.frame();
        managers = w.world.findAll<AdsManager>();
        EXPECT_EQ(managers.size(), 1u);
    }
    engine::SceneManager& scenes() { return w.world.service<engine::SceneManager>(); }
    // A failed ASSERT leaves only this helper. The calling test goes on with its next line.
    void open(const std::string& name) {
        scenes().loadScene(name);
        w.frames(2);
        ASSERT_EQ(scenes().activeSceneName(), name);
    }

    test::TestWorld w;
    test::AdsFixture ads;
    std::vector<AdsManager*> managers;
};

TEST_F(BundledAdsObject, ASecondCopyInALaterSceneRemovesItselfAndTheFirstKeepsServing) {
    EXPECT_EQ(ads.videos(), Placements{kMenuPlacement});
    EXPECT_FALSE(AdsManager::Destroyed());

    open("AdViewScene");
    ASSERT_NE(w.world.find("AdTesting"), nullptr) << "the test scene is open";
    EXPECT_EQ(w.world.findAll<AdsManager>(), managers) << "only the menu's ads object is left";
    EXPECT_EQ(w.world.findAll<menu_ads>().size(), 1u);
    // Destroyed() turns true because the copy went, not the kept object: Instance still returns
    // the menu's manager.
    EXPECT_TRUE(AdsManager::Destroyed());
    EXPECT_TRUE(menu_ads::Destroyed());
    EXPECT_EQ(AdsManager::Instance(w.world), managers.front());
    EXPECT_EQ(w.log().count("InterstitialAdTest was destroyed!"), 1u);

    // The copy never started: no second menu advert, no second interstitial load.
    w.frames(30);
    EXPECT_EQ(ads.videos(), Placements{kMenuPlacement});
    EXPECT_EQ(ads.network().loadsRequested(), 1);

    ads.prefs().setInt(PrefKeys::AdPause, 1);
    w.frame();
    EXPECT_EQ(ads.videos(), (Placements{kMenuPlacement, "video"}));
    EXPECT_EQ(ads.prefs().getInt(PrefKeys::AdPause), 0);
}

// The route passes through MainMenu again, where a second ads object could show the menu advert
// once more. The list at the end holds that advert once, followed by the one clear video.
TEST_F(BundledAdsObject, SurvivesIntoTheLevelsAndBackToTheMenuWithOneMenuAdvert) {
    for (const char* scene : {"Tutorial", "Level2", "MainMenu", "Tutorial"}) {
        SCOPED_TRACE(scene);
        open(scene);
        EXPECT_EQ(w.world.findAll<AdsManager>(), managers);
    }
    ads.prefs().setInt(PrefKeys::AdClear, 1);
    w.frame();
    EXPECT_EQ(ads.videos(), (Placements{kMenuPlacement, "video"}));
}

TEST_F(BundledAdsObject, TheTestScenesNextSceneButtons) {
    open("AdViewScene");
    // The interstitial's button leads to AdViewScene, which is already open, so the name stays the
    // same. The test script's button then moves on to build index 1.
    w.world.findFirst<InterstitialAdScene>()->NextScene();
    w.frames(2);
    EXPECT_EQ(scenes().activeSceneName(), "AdViewScene");
    w.world.findFirst<AdTestingScript>()->NextScene();
    w.frames(2);
    EXPECT_EQ(scenes().activeSceneBuildIndex(), 1);
}

}  // namespace
