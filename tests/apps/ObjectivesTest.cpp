/*
 * Plays the campaign once with a fixed seed and checks the printed run: it ends cleared and
 * without engine errors, the listed steps come in order, and the lift button is pressed once.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/zsim/Session.h"

namespace {

// The autopilot plays the campaign the way a player follows the objectives: what it saw and did,
// in order, is in the printed run.
TEST(Objectives, TheAutopilotFollowsTheTutorialsChainRidesTheLiftAndOpensLevel2sFinalDoor) {
    zsim::RunOptions options;
    options.seed = 5;
    options.buildList = std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";
    options.maxSeconds = 600.0;
    std::ostringstream out;
    zsim::Session session(options, out);
    const zsim::RunResult result = session.run();
    const std::string shown = out.str();
    // Adds the whole printed run to any failure below.
    SCOPED_TRACE(shown);
    ASSERT_TRUE(result.cleared) << result.endReason;
    EXPECT_EQ(result.engineErrors, 0u);

    const std::vector<std::string> inOrder = {
        "scene Tutorial",
        "objective: Find the way to the lift",
        "door ExitDoor opened",
        "objective: Press the lift button",
        "press LiftButton (touch)",
        "objective: Upper floor",
        "objective: Reach the exit",
        "panel LevelClearPanel up",
        "scene Level2",
        "objective: The exit is open",
        "panel LevelClearPanel up",
    };
    // The search goes on behind the last match, so the two LevelClearPanel entries need two
    // separate lines, the second after Level2 has opened. Other lines may lie between the steps.
    std::size_t at = 0;
    for (const std::string& step : inOrder) {
        const std::size_t found = shown.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << step;
        at = found + step.size();
    }
    std::size_t presses = 0;
    // Leaves out "(touch)", so a press made in another way counts as well.
    for (std::size_t p = shown.find("press LiftButton"); p != std::string::npos;
         p = shown.find("press LiftButton", p + 1)) {
        ++presses;
    }
    EXPECT_EQ(presses, 1u) << "one press takes the lift up; a second would send it back";
}

}  // namespace
