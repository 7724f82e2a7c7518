/*
 * Plays the Tutorial scene for up to 90 seconds on autopilot and checks, from the printed output
 * alone, that the key, the doors and the markers play their parts in the right order.
 */
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/zsim/Session.h"

namespace {

TEST(DoorsAndMarkers, TheAutopilotFetchesTheKeyOpensTheLockedDoorAndClearsTheTutorial) {
    zsim::RunOptions options;
    options.buildList = std::filesystem::path(ZS_SOURCE_DIR) / "content/build.json";
    options.scene = "Tutorial";
    options.seconds = 90.0;
    std::ostringstream out;
    zsim::Session session(options, out);
    const zsim::RunResult result = session.run();
    const std::string shown = out.str();
    SCOPED_TRACE(shown);
    EXPECT_EQ(result.engineErrors, 0u);

    // What the player saw, in this order.
    const char* expected[] = {
        "marker \"Exit door\" shown (red)",
        "press OpenDoorButton",
        "marker \"Key\" shown (red)",
        "door ExitDoor is locked: \"Locked. Find the key: it is marked on your screen.\"",
        "door StoreDoor opened",
        "press DoorKey",
        "marker \"Exit door\" turns red",
        "marker \"Key\" hidden",
        "door ExitDoor unlocked",
        "marker \"Exit\" turns red",
        "marker \"Exit door\" hidden",
        "door ExitDoor opened",
        "door ExitDoor closed",
        "panel LevelClearPanel up",
    };
    std::size_t from = 0;
    for (const char* line : expected) {
        // Each search starts just after the beginning of the previous match, so the order is fixed
        // while other lines may come in between.
        const std::size_t at = shown.find(line, from);
        // Stops at the first missing line, since there is no position from which to look for the
        // rest.
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line;
        from = at + 1;
    }
}

}  // namespace
