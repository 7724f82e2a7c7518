/*
 * Plays whole zsim sessions inside the test process and judges each by three things: the RunResult
 * from run(), the text the session printed to a string stream, and the log and services of its
 * world, which are read after the run has ended. The tests build their options with campaign(),
 * which sets a seed, a time limit and a cache folder, and then change what their case needs:
 * offline, a single scene, or standing still. The cache folder and the stream are declared before
 * the session that uses them, so they outlive it.
 */
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "apps/zsim/Session.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/shell/PrefKeys.h"
#include "tests/support/TestPacks.h"

namespace {

const std::filesystem::path kBuildList =
    std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";

// Each test's runs keep their downloaded packs in a cache of their own.
zsim::RunOptions campaign(const test::TempDir& cache, std::uint64_t seed = 7) {
    zsim::RunOptions options;
    options.seed = seed;
    options.buildList = kBuildList;
    options.maxSeconds = 600.0;
    // The options carry just the path, so the caller keeps its TempDir alive for as long as
    // sessions use them.
    options.cacheDir = cache.path();
    return options;
}

TEST(Campaign, TheAutopilotClearsEveryLevelAndComesBackToAnOpenMenu) {
    test::TempDir cache;
    std::ostringstream out;
    zsim::Session session(campaign(cache), out);
    const zsim::RunResult result = session.run();
    // The session's whole output is added to the message of any check that fails from here on.
    SCOPED_TRACE(out.str());
    EXPECT_TRUE(result.cleared) << result.endReason;
    // Three levels count here; the offline run below, which cannot get the downloadable one, ends
    // with 2.
    EXPECT_EQ(result.levelsCleared, 3);
    EXPECT_EQ(result.engineErrors, 0u);
    EXPECT_GT(result.timeSpentSeconds, 0.0);
    EXPECT_GT(result.kills, 0) << "the tutorial's zombies are in the way";

    engine::World& world = session.world();
    EXPECT_EQ(world.prefs().getInt(PrefKeys::TutorialCleard), 1);
    EXPECT_EQ(world.prefs().getInt(PrefKeys::Chracter), 0) << "the menu resets the choice";
    // Build index 0 is the menu, so the run ended where it would begin for a player.
    EXPECT_EQ(world.service<engine::SceneManager>().activeSceneBuildIndex(), 0);
    // The menu counts as open when the world no longer finds the lock object for Level2.
    EXPECT_EQ(world.find("Level2Lock"), nullptr);
    // What the player saw on the way: the character choice, the load bar, both level-clear
    // panels and the level-clear advert request.
    const std::string shown = out.str();
    EXPECT_NE(shown.find("press CarlosButton"), std::string::npos);
    EXPECT_NE(shown.find("panel LoadingScreen up"), std::string::npos);
    EXPECT_NE(shown.find("scene Level2"), std::string::npos);
    EXPECT_NE(shown.find("advert requested (adss_pause)"), std::string::npos);
    // The downloadable level: its pack fetched from zsim's own server, progress on the panel.
    EXPECT_NE(shown.find("scene Level3"), std::string::npos);
    EXPECT_NE(shown.find("download 0.00% 0/33 MB"), std::string::npos);
    EXPECT_TRUE(world.log().contains("Level3Streets"));
    EXPECT_NE(shown.find("player shot: health"), std::string::npos)
        << "Level2's armed enemies land a bullet, and the player sees it";
}

TEST(Campaign, ASecondRunTakesTheLevelPackFromTheCache) {
    test::TempDir cache;
    std::ostringstream first, second;
    // This session is a temporary, destroyed at the end of the statement, so it is gone before the
    // second one opens the same cache folder.
    zsim::Session(campaign(cache), first).run();
    zsim::Session session(campaign(cache), second);
    const zsim::RunResult result = session.run();
    SCOPED_TRACE(second.str());
    EXPECT_EQ(result.levelsCleared, 3);
    EXPECT_EQ(result.engineErrors, 0u);
    // A run that has to download prints lines such as "download 0.00% 0/33 MB", so the prefix
    // alone is enough to look for.
    EXPECT_EQ(second.str().find("download "), std::string::npos)
        << "a stored pack is there at the first look: no progress to show";
    EXPECT_TRUE(session.world().log().contains("Level3Streets"));
}

TEST(Campaign, OfflineTheDownloadableLevelShowsItsErrorPanelAndTheAutopilotGoesHome) {
    test::TempDir cache;
    zsim::RunOptions options = campaign(cache);
    options.offline = true;
    std::ostringstream out;
    zsim::Session session(options, out);
    const zsim::RunResult result = session.run();
    SCOPED_TRACE(out.str());
    EXPECT_EQ(result.levelsCleared, 2);
    EXPECT_FALSE(result.cleared);
    EXPECT_NE(result.endReason.find("could not be fetched"), std::string::npos);
    // A failed fetch is an outcome the game handles, not an engine error: this counter stays at 0
    // although the log has its one ERROR line.
    EXPECT_EQ(result.engineErrors, 0u);
    EXPECT_NE(out.str().find("panel ErrorPanel up"), std::string::npos);
    EXPECT_NE(out.str().find("press HomeButton"), std::string::npos);
    const engine::Log& log = session.world().log();
    EXPECT_EQ(log.count("ERROR"), 1u);
    EXPECT_EQ(log.count("ITS NULL"), 1u);
    EXPECT_FALSE(log.contains("Level3Streets"));
}

TEST(Campaign, TheAutopilotWaitsOutTheTutorialsOpeningCutsceneLikeAPlayer) {
    test::TempDir cache;
    zsim::RunOptions options = campaign(cache);
    options.scene = "Tutorial";
    options.seconds = 10.0;
    std::ostringstream out;
    zsim::Session session(options, out);
    session.run();
    SCOPED_TRACE(out.str());
    // Stays at -1 if the log never mentions the cutscene, which the ASSERT_GE below turns into a
    // failure.
    double cutsceneAt = -1.0;
    std::vector<double> hits;
    // Both kinds of line are compared whole, including the blank that ends "receive ", so a longer
    // line that merely starts the same way is not counted as a hit.
    for (const engine::LogLine& line : session.world().log().lines()) {
        if (line.text == "cutscene 'OpeningCutscene' playing") {
            cutsceneAt = line.timeSeconds;
        } else if (line.text == "receive ") {
            hits.push_back(line.timeSeconds);
        }
    }
    ASSERT_GE(cutsceneAt, 0.0);
    ASSERT_FALSE(hits.empty()) << "it fights once the cutscene is over";
    // Lines are logged in order, so the front is the earliest hit: with the cutscene at 1.0 s it
    // may not come before 4.0 s.
    EXPECT_GE(hits.front(), cutsceneAt + 3.0) << "no shot lands while the cutscene plays";
    const std::string shown = out.str();
    const auto countdown = shown.find("TIME LEFT 0");
    ASSERT_NE(countdown, std::string::npos);
    // "TIME LEFT 02:00" is 15 characters long, and with its digits padded by zeros the order of
    // the text is the order of the times: 01:59 passes, 02:10 fails.
    EXPECT_LE(shown.substr(countdown, 15), "TIME LEFT 02:00")
        << "the countdown starts from 02:00: no kill was made during the cutscene";
}

TEST(Campaign, StandingStillTheAutopilotIsBittenToDeathAndSeesTheGameOverSequence) {
    test::TempDir cache;
    zsim::RunOptions options = campaign(cache);
    options.standStill = true;
    std::ostringstream out;
    zsim::Session session(options, out);
    const zsim::RunResult result = session.run();
    SCOPED_TRACE(out.str());
    EXPECT_TRUE(result.died) << result.endReason;
    EXPECT_EQ(result.levelsCleared, 0);
    EXPECT_EQ(result.engineErrors, 0u);

    // Death, then the you-are-dead picture 5 s later and the panel 5 s after that.
    const engine::Log& log = session.world().log();
    double died = -1.0;
    for (const engine::LogLine& line : log.lines()) {
        if (line.text == "'Carlos' died") {
            died = line.timeSeconds;
        }
    }
    ASSERT_GE(died, 0.0);
    // Gives the time stamp of the first line that shows the panel: from the marker it goes back to
    // the nearest '[' and reads the number there. For "[12.3] panel urDeadImage up" stod stops at
    // the ']' and returns 12.3.
    auto shownAt = [&](const std::string& panel) {
        const std::string marker = "] panel " + panel + " up";
        const auto at = out.str().find(marker);
        EXPECT_NE(at, std::string::npos) << panel;
        const auto open = out.str().rfind('[', at);
        return std::stod(out.str().substr(open + 1));
    };
    // The reporter prints real time, the log scaled time; until the game-over freeze the time
    // scale stays 1, so the two agree.
    EXPECT_NEAR(shownAt("urDeadImage") - died, 5.0, 0.05);
    // Both delays count from the death, not from each other: after a death at 20.0 s the picture
    // is due between 24.95 and 25.05, the panel between 29.95 and 30.05.
    EXPECT_NEAR(shownAt("GameOverPanel") - died, 10.0, 0.05);
    EXPECT_NE(out.str().find("press RetryButton"), std::string::npos);
}

TEST(Campaign, TheSameSeedPlaysTheSameRun) {
    // How many frames a download takes is up to the network; with the pack in the cache a run
    // is decided by its seed alone.
    test::TempDir cache;
    {
        // This run just fills the cache; its own output may vary with the download and is not
        // compared.
        std::ostringstream out;
        zsim::Session(campaign(cache), out).run();
    }
    // Plays a fresh session on the filled cache and boils its formatted log and its printed output
    // down to one number.
    auto digest = [&](std::uint64_t seed) {
        std::ostringstream out;
        zsim::Session session(campaign(cache, seed), out);
        session.run();
        std::string log;
        for (const engine::LogLine& line : session.world().log().lines()) {
            log += engine::Log::format(line) + '\n';
        }
        // std::hash has to give equal results for equal text just within one execution of the
        // program, so digests can be compared here but not stored as expected values.
        return std::hash<std::string>{}(log) ^ std::hash<std::string>{}(out.str());
    };
    EXPECT_EQ(digest(3), digest(3));
}

}  // namespace
