/*
 * Checks that trying a door fires one event while it is locked and another once it is unlocked.
 * Each event adds a letter to a string, which records order as well as number.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/OpenFinalDOor.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(OpenFinalDOor, ALockedDoorFiresOnlyDoorLockedUntilUnlockedThenOnlyDoorOpend) {
    test::TestWorld w;
    auto& door = w.object("final door").addComponent<OpenFinalDOor>();
    door.IsLocked = true;
    std::string fired;
    door.DoorLocked.addListener([&] { fired += 'L'; });
    door.DoorOpend.addListener([&] { fired += 'O'; });
    for (int i = 0; i < 3; ++i) {
        w.world.callOperation(door, "OpenDoor", {});
    }
    EXPECT_EQ(fired, "LLL");
    EXPECT_TRUE(door.IsLocked) << "trying does not unlock";
    w.world.callOperation(door, "UnclockDoor", {});
    w.world.callOperation(door, "OpenDoor", {});
    // Unlocking a second time must leave the door open: if the call toggled the lock, the last
    // letter would be L.
    w.world.callOperation(door, "UnclockDoor", {});
    w.world.callOperation(door, "OpenDoor", {});
    EXPECT_EQ(fired, "LLLOO");
}

}  // namespace
