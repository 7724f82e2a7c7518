/*
 * Loads and shows simulated interstitials and records the notifications that reach their handlers.
 * The simulator settings decide how long loading and showing take, whether an advert is available
 * and how the viewer leaves. Notifications arrive in later frames, so each test runs frames
 * between a call and its check. They reach the handlers only while the interstitial is held, not
 * disposed, and its owner object exists.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/ads/AdSimulator.h"
#include "plugins/ads/InterstitialNetwork.h"
#include "tests/support/TestWorld.h"

namespace {

struct Interstitials : ::testing::Test {
    Interstitials() {
        // At 60 frames a second, loading takes about 6 frames and showing about 30, which the runs
        // of 7 and 40 frames below cover.
        settings.interstitialLoadSeconds = 0.1;
        settings.interstitialShowSeconds = 0.5;
        simulate();
    }
    void simulate() { w.world.service<ads::AdSimulator>().setSceneSettings(settings); }
    ads::InterstitialNetwork& network() { return w.world.service<ads::InterstitialNetwork>(); }

    /// An interstitial on `owner` whose notifications are written to `heard`.
    std::shared_ptr<ads::Interstitial> make(engine::GameObject& owner) {
        // The caller has to keep the returned pointer, since notifications are dropped once nobody
        // holds the interstitial.
        auto ad = network().create("placement-1");
        ad->registerWith(owner);
        ads::InterstitialHandlers h;
        h.loaded = [this] { heard.push_back("loaded"); };
        h.failedToLoad = [this](const std::string& e) { heard.push_back("failed " + e); };
        h.impressionLogged = [this] { heard.push_back("impression"); };
        h.clicked = [this] { heard.push_back("clicked"); };
        h.closed = [this] { heard.push_back("closed"); };
        h.screenDestroyed = [this] { heard.push_back("screen destroyed"); };
        ad->setHandlers(std::move(h));
        return ad;
    }

    test::TestWorld w;
    ads::AdSimulation settings;
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(Interstitials, HowTheViewerLeavesDecidesTheNotifications) {
    // Closing and clicking both end with "closed" before the screen is destroyed. Leaving the app
    // gives no "closed", so code that waits for that notification alone would miss this exit.
    const struct {
        ads::InterstitialExit exit;
        Heard expected;
    } cases[] = {
        {ads::InterstitialExit::Close, {"loaded", "impression", "closed", "screen destroyed"}},
        {ads::InterstitialExit::ClickThenClose,
         {"loaded", "impression", "clicked", "closed", "screen destroyed"}},
        {ads::InterstitialExit::LeaveApp, {"loaded", "impression", "screen destroyed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.exit));
        // All rounds write to the same list, so it must be emptied before the next interstitial
        // loads.
        heard.clear();
        settings.interstitialExit = c.exit;
        simulate();
        auto ad = make(w.object());
        ad->load();
        EXPECT_FALSE(ad->show()) << "not loaded yet";
        w.frames(7);
        ASSERT_EQ(heard, Heard{"loaded"});
        EXPECT_TRUE(ad->show());
        EXPECT_EQ(heard.size(), 1u) << "notifications come in later frames";
        w.frames(40);
        EXPECT_EQ(heard, c.expected);
        EXPECT_FALSE(ad->show()) << "an interstitial shows once";
    }
}

// The failure is reported through its handler with the reason "No fill", and the interstitial
// cannot be shown afterwards.
TEST_F(Interstitials, ALoadWithNoAdvertAvailableFailsWithNoFill) {
    settings.availability = ads::Availability::Never;
    simulate();
    auto ad = make(w.object());
    ad->load();
    w.frames(10);
    EXPECT_EQ(heard, Heard{"failed No fill"});
    EXPECT_FALSE(ad->show());
}

// One interstitial is disposed and the other loses its owner, both while loading. The two loads
// still count as requested, but only the explicit dispose counts as disposed.
TEST_F(Interstitials, ADisposedInterstitialOrOneWhoseObjectIsGoneFallsSilent) {
    auto disposed = make(w.object("kept"));
    auto& doomed = w.object("doomed");
    auto orphan = make(doomed);
    disposed->load();
    orphan->load();
    disposed->dispose();
    w.world.destroy(doomed);
    w.frames(20);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(network().loadsRequested(), 2);
    EXPECT_EQ(network().disposed(), 1);
    disposed->load();
    EXPECT_EQ(network().loadsRequested(), 2) << "a disposed interstitial cannot load again";
}

TEST_F(Interstitials, NotificationsOfAnInterstitialNobodyHoldsAreDropped) {
    // The only pointer is a temporary that is gone at the end of this statement, while the load is
    // still running.
    make(w.object())->load();
    w.frames(20);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
