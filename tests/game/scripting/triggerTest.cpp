/*
 * A counter listening to OnEnter shows that trigger fires once for each entry of the player, not
 * for each frame spent inside.
 */
#include <gtest/gtest.h>

#include "game/scripting/trigger.h"
#include "tests/game/scripting/PlayerVolumeFixture.h"

namespace {

struct TriggerVolume : ::testing::Test {
    TriggerVolume() { f.add<trigger>().OnEnter.addListener([this] { ++fired; }); }

    test::PlayerVolumeFixture f;
    int fired = 0;
};

TEST_F(TriggerVolume, FiresOnEveryEntryOfThePlayer) {
    f.w.frames(3);
    EXPECT_EQ(fired, 0);

    f.enter();
    EXPECT_EQ(fired, 1);
    f.w.frames(10);
    EXPECT_EQ(fired, 1) << "standing inside is not a new entry";

    f.leave();
    f.enter();
    EXPECT_EQ(fired, 2);
}

TEST_F(TriggerVolume, IgnoresBodiesNotTaggedPlayer) {
    // The tag must match exactly: another case or a trailing space is already a different tag.
    for (const char* tag : {"Untagged", "Zombie", "player", "PLAYER", "Player "}) {
        SCOPED_TRACE(tag);
        auto& other = f.body(tag);
        f.enter(other);
        f.leave(other);
    }
    EXPECT_EQ(fired, 0);
}

}  // namespace
