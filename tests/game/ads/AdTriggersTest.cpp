/*
 * Checks the preference flags through which the ad scripts ask for an ad. An operation called by
 * name sets one flag to 1, or none for two of them, and a script's start step may set flags back
 * to 0. The tests find components by registered type name, run a frame so that start steps happen,
 * and then compare the whole set of flags. The last test checks when the in-game responder
 * attaches to its own event.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/ads/AdTestingScript.h"
#include "game/ads/AdsERInGame.h"
#include "game/shell/PrefKeys.h"
#include "tests/support/TestWorld.h"

namespace {

// Used for both snapshots and setup, so a flag missing from this list would go unnoticed by the
// tests.
const std::vector<std::string_view> kAllFlags{PrefKeys::AdPause,        PrefKeys::AdClear,
                                              PrefKeys::AdGameOver,     PrefKeys::AdRewardVideo,
                                              PrefKeys::AdColonyReward, PrefKeys::AdHeyzapInter,
                                              PrefKeys::AdHeyzapVedio};

// A snapshot of every listed flag. Comparing two of them shows not only that the expected flag
// changed but that the others did not.
std::map<std::string_view, int> flags(engine::World& world) {
    std::map<std::string_view, int> values;
    for (std::string_view key : kAllFlags) {
        values[key] = world.prefs().getInt(key);
    }
    return values;
}

// Adds a component by its registered name, on an object of the same name, so one table can cover
// several types.
engine::Component& add(test::TestWorld& w, const std::string& type) {
    const engine::ComponentType* registered = engine::ComponentRegistry::instance().find(type);
    EXPECT_NE(registered, nullptr) << type;
    return w.object(type).addComponent(*registered);
}

TEST(AdTriggers, EachOperationRaisesItsOneFlag) {
    // Different types map the same kind of request to different flags: `Chartboost` on
    // AdTestingScript raises AdPause, `ShowChartboost` on CheckinAdPackage raises AdClear.
    const struct {
        const char* type;
        const char* op;
        std::string_view flag;  // empty: raises nothing
    } cases[] = {
        {"adsController", "pauseAd", PrefKeys::AdPause},
        {"adsController", "levelClear", PrefKeys::AdClear},
        {"adsController", "gameOver", PrefKeys::AdGameOver},
        {"adsController", "rewardVideo", PrefKeys::AdRewardVideo},
        {"ShowAds", "showAdds", PrefKeys::AdPause},
        {"ShowAds", "showUnityAds", PrefKeys::AdPause},
        {"AdTestingScript", "Unity", PrefKeys::AdGameOver},
        {"AdTestingScript", "UnityReward", PrefKeys::AdRewardVideo},
        {"AdTestingScript", "Chartboost", PrefKeys::AdPause},
        {"AdTestingScript", "Admob", PrefKeys::AdClear},
        {"AdTestingScript", "HeyzapInter", PrefKeys::AdHeyzapInter},
        {"AdTestingScript", "HeyzapVideo", PrefKeys::AdHeyzapVedio},
        {"CheckinAdPackage", "ShowUnityAd", PrefKeys::AdGameOver},
        {"CheckinAdPackage", "ShowUnityRewardAd", PrefKeys::AdRewardVideo},
        {"CheckinAdPackage", "ShowChartboost", PrefKeys::AdClear},
        {"CheckinAdPackage", "ShowAdColony", PrefKeys::AdColonyReward},
        {"CheckinAdPackage", "AdmobAd", PrefKeys::AdPause},
        {"CheckinAdPackage", "ShowHeyzapInter", {}},
        {"CheckinAdPackage", "ShowHeyzapVedio", {}},
        {"AdsManager", "showTestAds", PrefKeys::AdPause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.op);
        test::TestWorld w;
        engine::Component& component = add(w, c.type);
        w.frame();  // start steps first: they clear flags
        // Taken after the start step and before the call, so the difference comes from the
        // operation alone.
        auto expected = flags(w.world);
        ASSERT_TRUE(w.world.callOperation(component, c.op, {}));
        // An empty key would add an eighth entry to the expected map and make the comparison fail
        // for operations that raise nothing.
        if (!c.flag.empty()) {
            expected[c.flag] = 1;
        }
        EXPECT_EQ(flags(w.world), expected);
    }
}

TEST(AdTriggers, StartStepsDropTheirOwnRequestsAndLeaveTheRest) {
    // `kept` lists the flags that must survive the start step. For the first two types, the flags
    // cleared are exactly those their own operations raise in the table above: six for
    // AdTestingScript, five for CheckinAdPackage. The other two types clear nothing.
    const struct {
        const char* type;
        std::vector<std::string_view> kept;
    } cases[] = {
        {"AdTestingScript", {PrefKeys::AdColonyReward}},
        {"CheckinAdPackage", {PrefKeys::AdHeyzapInter, PrefKeys::AdHeyzapVedio}},
        {"adsController", kAllFlags},
        {"ShowAds", kAllFlags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        test::TestWorld w;
        // Every flag is raised before the component's first frame, because the start step that
        // clears them runs in that frame.
        for (std::string_view key : kAllFlags) {
            w.world.prefs().setInt(key, 1);
        }
        add(w, c.type);
        w.frame();
        for (std::string_view key : kAllFlags) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
            EXPECT_EQ(w.world.prefs().getInt(key), kept ? 1 : 0) << key;
        }
    }
}

TEST(AdTriggers, AnUnservedFlagStaysRaisedUntilTheNextTestingScriptStarts) {
    test::TestWorld w;
    auto& first = w.object("first").addComponent<AdTestingScript>();
    w.frame();
    first.HeyzapInter();
    // The script's start step is already behind it, and running on does not clear the request; it
    // takes the start of a second script.
    w.frames(30);
    EXPECT_EQ(w.world.prefs().getInt(PrefKeys::AdHeyzapInter), 1);
    w.object("second").addComponent<AdTestingScript>();
    w.frame();
    EXPECT_EQ(w.world.prefs().getInt(PrefKeys::AdHeyzapInter), 0);
}

TEST(AdTriggers, TheInGameResponderListensToItsGrantedEventFromItsStart) {
    test::TestWorld w;
    auto& responder = w.object("responder").addComponent<AdsERInGame>();
    // Adding the component is not enough: the listener is attached by the start step in the first
    // frame, so a grant raised before then would reach nobody.
    EXPECT_TRUE(responder.OnRewardGranted.empty());
    w.frame();
    EXPECT_FALSE(responder.OnRewardGranted.empty());
}

}  // namespace
