/*
 * Takes an InterstitialAdScene through loading, showing, closing, clicking and destruction over
 * the simulated network. The component requests its first load in the start step; a show uses up
 * the loaded advert, and a click or a close requests the next. Tests choose how a shown advert
 * ends, step frames, then check the load count, the log and the disposal of adverts they hold on
 * to. The simulated times, 0.1 s to load and 0.5 s on screen, decide how many frames a check has
 * to wait.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/ads/AdsFixture.h"

namespace {

using Kind = ads::AdEvent::Kind;

struct InterstitialScene : ::testing::Test {
    InterstitialScene() : ads(w) {}
    /// The ads object, started and with its first interstitial loaded.
    void startLoaded() {
        ads.adsObject();
        // Eight frames cover the start step, which requests the load, and the 0.1 s the load
        // takes.
        w.frames(8);
        ASSERT_TRUE(ads.interstitials->isLoaded);
    }
    // Tests call this before startLoaded(), so the chosen exit is in place both when the advert
    // loads and when it is shown.
    void exitBy(ads::InterstitialExit exit) {
        ads.settings.interstitialExit = exit;
        ads.simulate();
    }

    test::TestWorld w;
    test::AdsFixture ads;
};

TEST_F(InterstitialScene, LoadsAtFirstActivationAndLogsIt) {
    ads.adsObject();
    // Adding the component requests nothing yet; the request comes with the first frame.
    EXPECT_EQ(ads.network().loadsRequested(), 0);
    w.frame();
    EXPECT_EQ(ads.network().loadsRequested(), 1);
    EXPECT_FALSE(ads.interstitials->isLoaded);
    w.frames(7);
    EXPECT_TRUE(ads.interstitials->isLoaded);
    EXPECT_FALSE(ads.interstitials->didClose);
    EXPECT_EQ(w.log().count("Interstitial ad loaded."), 1u);
    EXPECT_EQ(ads.placements(Kind::InterstitialLoadRequested),
              std::vector<std::string>{"test-placement"});
}

TEST_F(InterstitialScene, ShowingTwiceAfterOneLoadShowsOnce) {
    startLoaded();
    ads.interstitials->ShowInterstitial();
    // The flag drops inside ShowInterstitial itself, before any frame runs, so the second call in
    // the same frame finds nothing to show.
    EXPECT_FALSE(ads.interstitials->isLoaded);
    ads.interstitials->ShowInterstitial();
    w.frame();
    EXPECT_EQ(ads.count(Kind::InterstitialShown), 1u);
    EXPECT_EQ(w.log().count("Interstitial ad logged impression."), 1u);
}

TEST_F(InterstitialScene, ACloseDisposesOfTheShownOneAndLoadsAgain) {
    exitBy(ads::InterstitialExit::Close);
    startLoaded();
    // The extra shared_ptr keeps the advert object alive after the component has replaced it, so
    // its disposal can still be read and its address cannot be reused by the next one.
    const std::shared_ptr<ads::Interstitial> shown = ads.interstitials->interstitialAd;
    ads.interstitials->ShowInterstitial();
    // Long enough for the 0.5 s on screen and for the 0.1 s load that the close sets off.
    w.frames(40);
    EXPECT_EQ(w.log().count("Interstitial ad did close."), 1u);
    EXPECT_TRUE(shown->isDisposed());
    EXPECT_EQ(ads.network().loadsRequested(), 2);
    EXPECT_NE(ads.interstitials->interstitialAd, shown);
    EXPECT_TRUE(ads.interstitials->isLoaded) << "the next one has loaded";
    EXPECT_FALSE(ads.interstitials->didClose) << "its load clears the flag";
    EXPECT_FALSE(w.log().contains("without being closed"));
}

TEST_F(InterstitialScene, AClickThenACloseLoadTwiceAndDisposeOfTheClickedOne) {
    exitBy(ads::InterstitialExit::ClickThenClose);
    startLoaded();
    const std::shared_ptr<ads::Interstitial> clicked = ads.interstitials->interstitialAd;
    ads.interstitials->ShowInterstitial();
    // Stops between the click and the close: the clicked advert is still showing while its
    // successor has already been requested.
    w.frames(20);
    ASSERT_EQ(w.log().count("Interstitial ad clicked."), 1u);
    EXPECT_EQ(ads.network().loadsRequested(), 2);
    const std::shared_ptr<ads::Interstitial> loadedAtClick = ads.interstitials->interstitialAd;
    EXPECT_FALSE(clicked->isDisposed()) << "still on screen";

    w.frames(20);
    ASSERT_EQ(w.log().count("Interstitial ad did close."), 1u);
    // One load at the start, one at the click and one at the close. The close loads even though
    // the click already did, so the advert requested at the click is disposed of without having
    // been shown.
    EXPECT_EQ(ads.network().loadsRequested(), 3);
    EXPECT_TRUE(clicked->isDisposed());
    EXPECT_TRUE(loadedAtClick->isDisposed()) << "replaced by the load at the close";
    EXPECT_FALSE(ads.interstitials->interstitialAd->isDisposed());
    w.frames(10);
    EXPECT_TRUE(ads.interstitials->isLoaded);
}

TEST_F(InterstitialScene, LeavingWithoutACloseIsLoggedAndNothingReloads) {
    exitBy(ads::InterstitialExit::LeaveApp);
    startLoaded();
    ads.interstitials->ShowInterstitial();
    w.frames(40);
    EXPECT_EQ(w.log().count("Interstitial activity destroyed without being closed first."), 1u);
    EXPECT_EQ(w.log().count("Game should resume."), 1u);
    // The next load hangs on a click or a close. This exit brings no close, so the count stays at
    // the one load from the start step.
    EXPECT_EQ(ads.network().loadsRequested(), 1);
}

TEST_F(InterstitialScene, AFailedLoadIsOnlyLoggedAndNotRetried) {
    ads.settings.availability = ads::Availability::Never;
    ads.simulate();
    ads.adsObject();
    // Sixty frames are far more than a load needs, so a retry would show up in the load count.
    w.frames(60);
    EXPECT_EQ(w.log().count("Interstitial ad failed to load with error: No fill"), 1u);
    EXPECT_FALSE(ads.interstitials->isLoaded);
    EXPECT_EQ(ads.network().loadsRequested(), 1);
    ads.interstitials->ShowInterstitial();
    w.frame();
    EXPECT_EQ(ads.count(Kind::InterstitialShown), 0u);
}

TEST_F(InterstitialScene, ANewLoadWhileOneIsLoadedReplacesIt) {
    startLoaded();
    const std::shared_ptr<ads::Interstitial> old = ads.interstitials->interstitialAd;
    ads.interstitials->LoadInterstitial();
    // The old advert is disposed of within the call, before the new one is ready. Until that load
    // completes there is nothing to show, which is why the first show below has no effect.
    EXPECT_TRUE(old->isDisposed());
    EXPECT_FALSE(ads.interstitials->isLoaded) << "the new one is still loading";
    ads.interstitials->ShowInterstitial();
    w.frame();
    EXPECT_EQ(ads.count(Kind::InterstitialShown), 0u);
    w.frames(8);
    ads.interstitials->ShowInterstitial();
    w.frame();
    EXPECT_EQ(ads.count(Kind::InterstitialShown), 1u);
}

TEST_F(InterstitialScene, DestroyingDisposesOfWhatItHoldsAndSaysSo) {
    exitBy(ads::InterstitialExit::ClickThenClose);
    startLoaded();
    const std::shared_ptr<ads::Interstitial> shown = ads.interstitials->interstitialAd;
    ads.interstitials->ShowInterstitial();
    w.frames(20);  // clicked: a second one is loading, the first still on screen
    const std::shared_ptr<ads::Interstitial> loading = ads.interstitials->interstitialAd;
    // Two adverts are alive at this point, and the component has to dispose of both, not just the
    // one its interstitialAd member points to.
    w.world.destroy(ads.interstitials->gameObject());
    w.frame();
    EXPECT_TRUE(shown->isDisposed());
    EXPECT_TRUE(loading->isDisposed());
    EXPECT_EQ(w.log().count("InterstitialAdTest was destroyed!"), 1u);
    // Runs past the moment when the shown advert would have closed, so a callback still tied to
    // the destroyed component would leave its log line.
    w.frames(40);
    EXPECT_EQ(w.log().count("Interstitial ad did close."), 0u) << "nothing reaches it any more";
}

}  // namespace
