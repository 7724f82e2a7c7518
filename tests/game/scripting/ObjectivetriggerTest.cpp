/*
 * Checks the entry and exit events of an objective volume and when its object is removed. The
 * fixture counts both events while a player body is moved in and out, and the volume is looked up
 * by name to see whether it still exists.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/Objectivetrigger.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

struct ObjectivetriggerTest : ::testing::Test {
    ObjectivetriggerTest() {
        objective.onTriggerEnter.addListener([this] { ++entries; });
        objective.onTriggerExit.addListener([this] { ++exits; });
    }
    bool volumeExists() { return f.w.world.find("volume") != nullptr; }

    test::PlayerVolumeFixture f;
    Objectivetrigger& objective = f.add<Objectivetrigger>();
    int entries = 0;
    int exits = 0;
};

TEST_F(ObjectivetriggerTest, WithoutDestroyOnTriggerFiresOnEveryEntryAndExit) {
    // The second round shows that the first entry has not used the volume up.
    for (int round = 1; round <= 2; ++round) {
        f.enter();
        EXPECT_EQ(entries, round);
        EXPECT_EQ(exits, round - 1);
        f.leave();
        EXPECT_EQ(exits, round);
    }
    EXPECT_TRUE(volumeExists());
}

TEST_F(ObjectivetriggerTest, DestroyOnTriggerRemovesTheObjectAfterTheEntryEvent) {
    objective.DestroyOnTrigger = true;
    bool existedWhenFired = false;
    // The lookup runs inside the event, so it records whether the object was still there at that
    // moment. By the time enter() returns, three frames have passed and the removal is done.
    objective.onTriggerEnter.addListener([&] { existedWhenFired = volumeExists(); });
    f.enter();
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(existedWhenFired) << "the object goes at the end of the frame";
    EXPECT_FALSE(volumeExists());
}

TEST_F(ObjectivetriggerTest, TriggerFiresTheEntryEventAndKeepsTheObjectEvenWithDestroyOnTrigger) {
    objective.DestroyOnTrigger = true;
    f.w.frame();
    ASSERT_TRUE(f.w.world.callOperation(objective, "trigger", {}));
    ASSERT_TRUE(f.w.world.callOperation(objective, "trigger", {}));
    // A removal takes effect at the end of a frame, so frames must pass before the object can be
    // said to have stayed.
    f.w.frames(2);
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(volumeExists());
    EXPECT_TRUE(f.volume.activeSelf());
}

}  // namespace
