/*
 * Drives an AdsManager through integer preference flags. A test picks an ad company for a kind of
 * request, raises that request by setting its flag to 1, runs a frame, then reads back the flags
 * and the placements the simulated networks recorded. The reward request also answers through a
 * flag, RewardAd, which some tests read after further frames because a video takes time to end.
 * Changed simulation settings are handed over with simulate(), so that call stands before the step
 * that depends on them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "game/shell/PrefKeys.h"
#include "tests/game/ads/AdsFixture.h"

namespace {

using Company = AdsManager::AdCompany;
using Placements = std::vector<std::string>;
using Kind = ads::AdEvent::Kind;

struct AdsManaging : ::testing::Test {
    // The frame here gets the start step over with. That step drops requests already raised, so
    // without it the first flag a test raises would be lost.
    AdsManaging() : ads(w) {
        ads.adsObject();
        ads.sdk().initialize("test-game");
        w.frame();  // the start steps
    }
    void raise(std::string_view flag) { ads.prefs().setInt(flag, 1); }
    int flag(std::string_view key) { return ads.prefs().getInt(key); }

    // Declared before ads because members are built in declaration order and ads keeps a reference
    // to w. Teardown runs the other way, so the world outlives the fixture that points into it.
    test::TestWorld w;
    test::AdsFixture ads;
};

// The pause flag is raised first, yet the clear video comes first. The two companies lead to
// different placements, "video" for clear and "rewardedVideo" for pause, so the list shows which
// request was served when.
TEST_F(AdsManaging, ClearAndPauseRaisedBeforeOneStepAreBothServedThereClearFirst) {
    ads.manager->levelClearAd = Company::AdmobInter;
    ads.manager->pauseAd = Company::UnityRewardVideo;
    raise(PrefKeys::AdPause);
    raise(PrefKeys::AdClear);
    w.frame();
    EXPECT_EQ(ads.videos(), (Placements{"video", "rewardedVideo"}));
    EXPECT_EQ(flag(PrefKeys::AdPause), 0);
    EXPECT_EQ(flag(PrefKeys::AdClear), 0);
}

// The companies alternate, so neighbours in the serving order have different placements and a swap
// between them would show. The flags are raised in the reverse of the expected order: game over,
// clear, pause, reward.
TEST_F(AdsManaging, AllFourRequestsAreServedInOneStepInTheFixedOrder) {
    ads.manager->gameOverAd = Company::UnityRewardVideo;
    ads.manager->levelClearAd = Company::AdmobInter;
    ads.manager->pauseAd = Company::UnityRewardVideo;
    ads.manager->rewardVideo = Company::AdmobInter;
    for (auto key :
         {PrefKeys::AdRewardVideo, PrefKeys::AdPause, PrefKeys::AdClear, PrefKeys::AdGameOver}) {
        raise(key);
    }
    w.frame();
    EXPECT_EQ(ads.videos(), (Placements{"rewardedVideo", "video", "rewardedVideo", "video"}));
}

TEST_F(AdsManaging, ARequestIsShownOnceHoweverLongTheGameRuns) {
    raise(PrefKeys::AdPause);
    w.frames(120);
    EXPECT_EQ(ads.videos(), Placements{"video"});
    // A flag is a value and not a counter: writing 1 over 1 leaves a single request, so the total
    // goes from one video to two, not three.
    raise(PrefKeys::AdPause);
    raise(PrefKeys::AdPause);
    w.frames(120);
    EXPECT_EQ(ads.videos(), (Placements{"video", "video"})) << "raising twice is one request";
}

TEST_F(AdsManaging, AFlagHoldingAnythingButOneIsNeitherServedNorCleared) {
    for (int value : {2, -1, 7}) {
        SCOPED_TRACE(value);
        for (auto key : {PrefKeys::AdGameOver, PrefKeys::AdClear, PrefKeys::AdPause,
                         PrefKeys::AdRewardVideo}) {
            ads.prefs().setInt(key, value);
        }
        w.frames(30);
        for (auto key : {PrefKeys::AdGameOver, PrefKeys::AdClear, PrefKeys::AdPause,
                         PrefKeys::AdRewardVideo}) {
            EXPECT_EQ(flag(key), value) << key;
        }
        EXPECT_EQ(ads.count(Kind::VideoShown) + ads.count(Kind::InterstitialShown), 0u);
    }
    // A served reward request would report here, with 1 for a watched video or 2 when nothing was
    // ready, so 0 shows that none was started.
    EXPECT_EQ(flag(PrefKeys::RewardAd), 0);
}

TEST_F(AdsManaging, ServesWhileTheGameStandsStill) {
    // With a time scale of 0 scaled game time stands still, but the frame's steps still run, and
    // serving a request depends only on those.
    w.world.setTimeScale(0.0f);
    raise(PrefKeys::AdPause);
    w.frame();
    EXPECT_EQ(ads.videos(), Placements{"video"});
}

// The ads object of the test class has already started, so a second world is needed to raise flags
// ahead of the start step. Ten frames leave room for a request that was merely postponed to show
// itself.
TEST_F(AdsManaging, RequestsRaisedBeforeTheStartStepAreDropped) {
    test::TestWorld fresh;
    test::AdsFixture late(fresh);
    late.sdk().initialize("test-game");
    for (auto key :
         {PrefKeys::AdGameOver, PrefKeys::AdClear, PrefKeys::AdPause, PrefKeys::AdRewardVideo}) {
        late.prefs().setInt(key, 1);
    }
    late.adsObject();
    fresh.frames(10);
    EXPECT_TRUE(late.videos().empty());
    EXPECT_EQ(late.prefs().getInt(PrefKeys::RewardAd), 0) << "no reward request was served";
}

TEST_F(AdsManaging, ARewardedVideoWithNothingReadyReportsTwoInTheSameFrame) {
    ads.manager->rewardVideo = Company::UnityRewardVideo;
    ads.settings.availability = ads::Availability::Never;
    ads.simulate();
    raise(PrefKeys::AdRewardVideo);
    w.frame();
    // The 2 is written in the frame that serves the request, since there is no video whose end has
    // to be awaited.
    EXPECT_EQ(flag(PrefKeys::RewardAd), 2);
    EXPECT_EQ(flag(PrefKeys::AdRewardVideo), 0);
    w.frames(60);
    EXPECT_EQ(ads.count(Kind::VideoShown) + ads.count(Kind::InterstitialShown), 0u);
}

TEST_F(AdsManaging, OnlyAVideoWatchedToTheEndReportsOneFramesLater) {
    const struct {
        ads::AdResult result;
        int rewardAfter;
    } cases[] = {
        {ads::AdResult::Finished, 1}, {ads::AdResult::Skipped, 5}, {ads::AdResult::Failed, 5}};
    // The marker 5 used below is neither 1 nor 2, so an untouched RewardAd can be told from either
    // report.
    ads.manager->rewardVideo = Company::UnityRewardVideo;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        ads.settings.result = c.result;
        ads.simulate();
        // Whatever the requester left there stays unless the video was watched.
        ads.prefs().setInt(PrefKeys::RewardAd, 5);
        raise(PrefKeys::AdRewardVideo);
        w.frame();
        EXPECT_EQ(flag(PrefKeys::AdRewardVideo), 0);
        EXPECT_EQ(flag(PrefKeys::RewardAd), 5) << "the video is still playing";
        // Ten frames outlast the 0.1 s video, so its result has arrived before the check and
        // before the next pass raises the flag again.
        w.frames(10);
        EXPECT_EQ(flag(PrefKeys::RewardAd), c.rewardAfter);
    }
    EXPECT_EQ(ads.videos(), (Placements{"rewardedVideo", "rewardedVideo", "rewardedVideo"}));
}

TEST_F(AdsManaging, WhenNoVideoIsReadyOnlyUnityVideoFallsBackToTheInterstitial) {
    ads.settings.availability = ads::Availability::Never;
    ads.simulate();
    // The interstitial loaded at the start step found no fill; load one that will.
    ads.settings.availability = ads::Availability::Ready;
    ads.simulate();
    ads.interstitials->LoadInterstitial();
    w.frames(10);
    ASSERT_TRUE(ads.interstitials->isLoaded);
    // Back to Never before any request is raised: no video is ready from here on, while the
    // interstitial loaded above can still be shown.
    ads.settings.availability = ads::Availability::Never;
    ads.simulate();

    ads.manager->pauseAd = Company::AdmobInter;
    raise(PrefKeys::AdPause);
    w.frame();
    EXPECT_EQ(ads.count(Kind::InterstitialShown), 0u) << "AdmobInter has no fallback";
    EXPECT_EQ(flag(PrefKeys::AdPause), 0);

    ads.manager->pauseAd = Company::UnityVideo;
    raise(PrefKeys::AdPause);
    w.frame();
    EXPECT_EQ(ads.placements(Kind::InterstitialShown), Placements{"test-placement"});
    EXPECT_TRUE(ads.videos().empty());
}

TEST_F(AdsManaging, ACompanyOutsideTheEnumerationLogsErrorAndIsStillCleared) {
    ads.manager->gameOverAd = static_cast<Company>(3);
    raise(PrefKeys::AdGameOver);
    w.frame();
    EXPECT_EQ(w.log().count("Error"), 1u);
    // Clearing the flag even though no advert could be chosen keeps the same request from logging
    // its error again in the next frame.
    EXPECT_EQ(flag(PrefKeys::AdGameOver), 0);
    EXPECT_TRUE(ads.videos().empty());
}

TEST_F(AdsManaging, TheTestButtons) {
    auto& label = w.object("status").addComponent<engine::Text>();
    ads.manager->statusLabel = &label;
    ads.settings.availability = ads::Availability::Never;
    ads.simulate();
    ads.manager->showUnityTest();
    EXPECT_EQ(label.text, "click unity ads") << "whatever happened";
    w.frames(5);
    EXPECT_TRUE(ads.videos().empty());

    // Compared with a count taken just before, because the start step has already requested a load
    // of its own.
    const int loads = ads.network().loadsRequested();
    ads.manager->showFbAds();
    EXPECT_EQ(ads.network().loadsRequested(), loads + 1);

    // This button only raises the pause request. No frame runs afterwards, so the flag can still
    // be read as 1.
    ads.manager->showTestAds();
    EXPECT_EQ(flag(PrefKeys::AdPause), 1);
}

// The fixture adds InterstitialAdScene after AdsManager, so a lookup made while AdsManager was
// being added would come too early. By the start step both are in place.
TEST_F(AdsManaging, TheStartStepFindsTheInterstitialOnItsOwnObject) {
    EXPECT_EQ(ads.manager->interstitialAdScene.get(), ads.interstitials);
}

}  // namespace
