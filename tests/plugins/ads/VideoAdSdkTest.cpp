/*
 * Shows simulated video adverts and records each result with the frame it arrived in. The SDK must
 * be initialised before anything is ready, and a show reports through its callback in a later
 * frame, never inside the call. The simulator supplies the availability, the length and the
 * result; values from the command line take precedence over those of the scene. Tests that change
 * `settings` hand them to the simulator again before they use the SDK.
 */
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "plugins/ads/VideoAdSdk.h"
#include "tests/support/TestWorld.h"

namespace {

struct VideoAds : ::testing::Test {
    VideoAds() {
        settings.videoSeconds = 0.25;
        simulator().setSceneSettings(settings);
    }
    ads::AdSimulator& simulator() { return w.world.service<ads::AdSimulator>(); }
    ads::VideoAdSdk& sdk() { return w.world.service<ads::VideoAdSdk>(); }
    // Stores the frame number with the result, so that tests can tell a late report from one made
    // in the frame of the call.
    ads::ShowOptions recording() {
        return {[this](ads::AdResult r) { results.push_back({r, w.world.time().frameCount}); }};
    }

    struct Delivered {
        ads::AdResult result;
        std::uint64_t frame;
    };
    test::TestWorld w;
    ads::AdSimulation settings;
    std::vector<Delivered> results;
};

// Only the first initialisation takes effect, so the game id stays "game-1".
TEST_F(VideoAds, NothingIsReadyBeforeTheSdkIsInitialised) {
    w.frame();
    EXPECT_FALSE(sdk().isReady());
    sdk().initialize("game-1");
    EXPECT_TRUE(sdk().isReady());
    sdk().initialize("game-2");
    EXPECT_EQ(sdk().gameId(), "game-1") << "a second initialisation changes nothing";
}

TEST_F(VideoAds, TheResultArrivesInALaterFrameAfterTheVideoHasPlayed) {
    for (ads::AdResult configured :
         {ads::AdResult::Finished, ads::AdResult::Skipped, ads::AdResult::Failed}) {
        SCOPED_TRACE(static_cast<int>(configured));
        results.clear();
        settings.result = configured;
        simulator().setSceneSettings(settings);
        // Has an effect in the first round only; the SDK is already initialised in the later ones.
        sdk().initialize("game-1");
        const std::uint64_t shownIn = w.world.time().frameCount;
        sdk().show("video", recording());
        EXPECT_TRUE(results.empty()) << "never inside the show call";
        // At 60 frames a second 0.25 s is 15 frames, so 14 frames are too few and the 2 that
        // follow are enough.
        w.frames(14);
        EXPECT_TRUE(results.empty()) << "0.25 s have not passed";
        w.frames(2);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].result, configured);
        EXPECT_GT(results[0].frame, shownIn);
    }
    EXPECT_EQ(sdk().shown(), (std::vector<std::string>{"video", "video", "video"}));
}

/// Shows the default placement from its per-frame step, as the game does, once.
class ShowProbe : public engine::Component {
  public:
    std::function<void()> show;
    void onUpdate() override {
        if (show) {
            // The callback is emptied before it runs, so later frames find nothing to call and the
            // video is shown once.
            std::exchange(show, nullptr)();
        }
    }
};
const engine::Registration<ShowProbe> probeRegistration("VideoAdSdkTest.ShowProbe", nullptr);

// A video of zero length is over as soon as it is shown, and the SDK's own step still follows in
// the same frame. The result must wait all the same: shown in frame N, reported in frame N + 1.
TEST_F(VideoAds, EvenAnInstantVideoShownFromAFrameReportsInTheNextFrame) {
    settings.videoSeconds = 0.0;
    simulator().setSceneSettings(settings);
    sdk().initialize("game-1");
    std::uint64_t shownIn = 0;
    w.object().addComponent<ShowProbe>().show = [&] {
        shownIn = w.world.time().frameCount;
        // No placement is named here, so the SDK records its default one.
        sdk().show(recording());
    };
    w.frame();
    EXPECT_TRUE(results.empty()) << "the SDK's step after the per-frame steps waits a frame";
    w.frame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].frame, shownIn + 1);
    EXPECT_EQ(sdk().shown(),
              std::vector<std::string>{std::string(ads::VideoAdSdk::kDefaultPlacement)});
}

// The simulator is set to finish videos, but that result applies only to a video that plays. With
// nothing ready the callback gets Failed, and no placement is recorded as shown.
TEST_F(VideoAds, ShowingWhileNothingIsReadyShowsNothingAndReportsFailed) {
    settings.availability = ads::Availability::Never;
    settings.result = ads::AdResult::Finished;
    simulator().setSceneSettings(settings);
    sdk().initialize("game-1");
    EXPECT_FALSE(sdk().isReady());
    sdk().show("rewardedVideo", recording());
    w.frame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, ads::AdResult::Failed);
    EXPECT_TRUE(sdk().shown().empty());
}

TEST_F(VideoAds, AfterNSecondsCountsRealTimeSoAFrozenGameStillGetsItsAdvert) {
    settings.availability = ads::Availability::After;
    settings.availableAfterSeconds = 0.5;
    simulator().setSceneSettings(settings);
    sdk().initialize("game-1");
    // Game time stands still from here, so only real time can make the advert ready: not after 29
    // frames, but after 30, which is 0.5 s.
    w.world.setTimeScale(0.0f);
    w.frames(29);
    EXPECT_FALSE(sdk().isReady());
    w.frames(1);
    EXPECT_TRUE(sdk().isReady());
}

// The override sets the availability alone, so Ready replaces the scene's Never, while the result
// and the 3 seconds still come from the scene.
TEST_F(VideoAds, CommandLineOverridesWinOverTheSceneAndLeaveTheRest) {
    settings.availability = ads::Availability::Never;
    settings.result = ads::AdResult::Skipped;
    settings.videoSeconds = 3.0;
    simulator().setSceneSettings(settings);
    ads::AdSimulationOverrides overrides;
    overrides.availability = ads::Availability::Ready;
    simulator().setOverrides(overrides);
    const ads::AdSimulation used = simulator().settings();
    EXPECT_EQ(used.availability, ads::Availability::Ready);
    EXPECT_EQ(used.result, ads::AdResult::Skipped);
    EXPECT_EQ(used.videoSeconds, 3.0);

    settings.availability = ads::Availability::Never;
    simulator().setSceneSettings(settings);
    EXPECT_EQ(simulator().settings().availability, ads::Availability::Ready)
        << "a scene loaded later does not undo the command line";
}

}  // namespace
