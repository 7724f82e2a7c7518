// What a headless run shows of the adverts, and the command-line words that set them up.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/zsim/AdOptions.h"
#include "apps/zsim/Session.h"
#include "tests/support/TestPacks.h"

namespace {

// Declared ahead because warmCache() plays a campaign() run, while cachedCampaign() further down
// needs warmCache().
zsim::RunOptions campaign();

/// A content cache that already holds the level packs: how many frames a download takes is up
/// to the machine, so runs compared with each other take the packs from here.
const std::filesystem::path& warmCache() {
    // Static, so the directory outlives the tests that use the returned path. It must stand before
    // warmed, whose initialiser writes into it.
    static const test::TempDir cache;
    // The initialiser runs on the first call only, so one extra campaign is played however many
    // tests ask for the cache.
    static const bool warmed = [] {
        zsim::RunOptions options = campaign();
        options.cacheDir = cache.path();
        options.quiet = true;
        std::ostringstream out;
        return zsim::Session(options, out).run().levelsCleared > 0;
    }();
    (void)warmed;
    return cache.path();
}

zsim::RunOptions campaign() {
    zsim::RunOptions options;
    // A fixed seed lets separate runs be compared figure by figure.
    options.seed = 7;
    options.buildList = std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";
    options.maxSeconds = 600.0;
    return options;
}

zsim::RunOptions cachedCampaign() {
    zsim::RunOptions options = campaign();
    options.cacheDir = warmCache();
    return options;
}

/// The run's advert lines, without their time stamps.
std::vector<std::string> advertLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Cuts after the first "] ", so a line such as "[3.2] advert shown: video" becomes "advert
        // shown: video". Lines without that mark are skipped.
        const auto text = line.find("] ");
        if (text != std::string::npos && (line.find("advert shown") != std::string::npos ||
                                          line.find("interstitial") != std::string::npos)) {
            found.push_back(line.substr(text + 2));
        }
    }
    return found;
}

// Plays a whole run in its constructor and keeps the output and result after the session is gone.
// The members are initialised before the constructor's body, so out is ready when the session
// takes it.
struct PlayedRun {
    explicit PlayedRun(const zsim::RunOptions& options) {
        zsim::Session session(options, out);
        result = session.run();
    }
    std::ostringstream out;
    zsim::RunResult result;
};

TEST(AdvertsRun, TheMenuAdvertOnceThenOneVideoPerLevelClear) {
    const PlayedRun run(cachedCampaign());
    SCOPED_TRACE(run.out.str());
    // Stops here if the campaign was not cleared, since the list below holds the adverts of a full
    // run.
    ASSERT_TRUE(run.result.cleared);
    // Compares the whole list, so an extra, missing or reordered line fails: defaultVideo once,
    // between the interstitial's load and loaded lines, then video three times.
    EXPECT_EQ(advertLines(run.out.str()),
              (std::vector<std::string>{
                  "interstitial load: zs-sim-interstitial-placement", "advert shown: defaultVideo",
                  "interstitial loaded: zs-sim-interstitial-placement", "advert shown: video",
                  "advert shown: video", "advert shown: video"}));
}

TEST(AdvertsRun, WithNoAdvertsTheCampaignPlaysAsWithThem) {
    zsim::RunOptions never = cachedCampaign();
    ASSERT_EQ(zsim::applyAdsOption("never", never.adverts), "");
    const PlayedRun without(never);
    // Both runs share the seed and the warmed cache; the adverts setting is the only option that
    // differs.
    const PlayedRun with(cachedCampaign());
    SCOPED_TRACE(without.out.str());
    EXPECT_EQ(without.out.str().find("advert shown"), std::string::npos);
    EXPECT_EQ(without.out.str().find("interstitial shown"), std::string::npos);
    EXPECT_TRUE(without.result.cleared);
    EXPECT_EQ(without.result.levelsCleared, with.result.levelsCleared);
    EXPECT_EQ(without.result.kills, with.result.kills);
    // Compared exactly, without a tolerance: adverts must not change the time spent at all.
    EXPECT_EQ(without.result.timeSpentSeconds, with.result.timeSpentSeconds);
    EXPECT_EQ(without.result.engineErrors, 0u);
}

TEST(AdvertsRun, AdvertsReadyOnlyLaterShowTheMenuAdvertThen) {
    zsim::RunOptions late = cachedCampaign();
    ASSERT_EQ(zsim::applyAdsOption("after:5", late.adverts), "");
    const PlayedRun run(late);
    const std::string out = run.out.str();
    const auto menuAdvert = out.find("advert shown: defaultVideo");
    ASSERT_NE(menuAdvert, std::string::npos) << out;
    // Searching from one past the first match finds a second showing, which must not exist.
    EXPECT_EQ(out.find("advert shown: defaultVideo", menuAdvert + 1), std::string::npos);
    EXPECT_NE(out.find("scene Tutorial"), std::string::npos);
    // Positions in the log stand for order in time: the level's scene line must come before the
    // advert.
    EXPECT_LT(out.find("scene Tutorial"), menuAdvert) << "shown in the level, once ready";
}

TEST(AdOptions, ReadsTheWordsOfAdsAndAdResult) {
    // Case matters, and the seconds must be finite, not negative and free of trailing text. An
    // empty optional means the override stays unset.
    const struct {
        const char* text;
        bool ok;
        std::optional<ads::Availability> availability;
        std::optional<double> after;
    } ads[] = {
        {"ready", true, ads::Availability::Ready, {}},
        {"never", true, ads::Availability::Never, {}},
        {"after:0", true, ads::Availability::After, 0.0},
        {"after:2.5", true, ads::Availability::After, 2.5},
        {"after:", false, {}, {}},
        {"after:-1", false, {}, {}},
        {"after:3s", false, {}, {}},
        {"after:inf", false, {}, {}},
        {"Ready", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : ads) {
        SCOPED_TRACE(c.text);
        // Fresh overrides for each row, so a value set by an earlier word cannot hide a failure.
        ads::AdSimulationOverrides overrides;
        const std::string error = zsim::applyAdsOption(c.text, overrides);
        EXPECT_EQ(error.empty(), c.ok) << error;
        // For a refused word this checks that nothing was written despite the error.
        EXPECT_EQ(overrides.availability, c.availability);
        // "after:0" must store 0.0, which differs from the unset value that "ready" and "never"
        // leave.
        EXPECT_EQ(overrides.availableAfterSeconds, c.after);
    }
    const struct {
        const char* text;
        std::optional<ads::AdResult> result;
    } results[] = {{"finished", ads::AdResult::Finished},
                   {"skipped", ads::AdResult::Skipped},
                   {"failed", ads::AdResult::Failed},
                   {"Finished", {}},
                   {"2", {}}};
    for (const auto& c : results) {
        SCOPED_TRACE(c.text);
        ads::AdSimulationOverrides overrides;
        // The expected result doubles as the verdict: a row without one must be refused with a
        // message.
        EXPECT_EQ(zsim::applyAdResultOption(c.text, overrides).empty(), c.result.has_value());
        EXPECT_EQ(overrides.result, c.result);
    }
}

}  // namespace
