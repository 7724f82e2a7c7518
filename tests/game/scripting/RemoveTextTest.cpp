/*
 * Runs a label and a RemoveText on one object through simulated frames and measures the world time
 * at which the text becomes empty. The fixture spends one frame with an empty label first, so a
 * test that then sets a text starts from a known state. Two tests use the helper and one a
 * hand-written loop to compare that time with the moment the text was set.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/scripting/RemoveText.h"
#include "tests/support/TestWorld.h"

namespace {

struct RemoveTextTest : ::testing::Test {
    RemoveTextTest() { w.frame(); }
    /// Runs until the label is empty; returns the time it was cleared, or -1.
    double clearedAt(double limitSeconds) {
        // The limit is an absolute world time, not a duration. On a timeout the -1 makes the
        // callers' differences negative, so their 3.0 check fails.
        while (w.world.time().timeSinceStart < limitSeconds) {
            w.frame();
            if (label.text.empty()) {
                return w.world.time().timeSinceStart;
            }
        }
        return -1.0;
    }

    test::TestWorld w;
    engine::GameObject& object = w.object("message");
    engine::Text& label = object.addComponent<engine::Text>();
    RemoveText& remover = object.addComponent<RemoveText>();
};

TEST_F(RemoveTextTest, AMessageIsClearedThreeSecondsAfterItWasFirstSeen) {
    label.text = "Find the key";
    const double shown = w.world.time().timeSinceStart;
    EXPECT_NEAR(clearedAt(10.0) - shown, 3.0, 0.05);
}

TEST_F(RemoveTextTest, ALabelChangedEverySecondIsClearedAtTheFirstMessagesDeadline) {
    label.text = "message 0";
    const double shown = w.world.time().timeSinceStart;
    int next = 1;
    double cleared = -1.0;
    while (w.world.time().timeSinceStart < shown + 10.0) {
        if (w.world.time().timeSinceStart >= shown + next && next < 10) {
            label.text = "message " + std::to_string(next++);
        }
        w.frame();
        if (label.text.empty()) {
            cleared = w.world.time().timeSinceStart;
            break;
        }
    }
    EXPECT_NEAR(cleared - shown, 3.0, 0.05);
}

TEST_F(RemoveTextTest, AnEmptyFrameRestartsTheClock) {
    label.text = "first";
    w.run(2.0);
    label.text.clear();
    // Without this empty frame the clock of the first text would run on and clear the second one
    // about 1 second after it appears.
    w.frame();
    label.text = "second";
    const double shown = w.world.time().timeSinceStart;
    EXPECT_NEAR(clearedAt(10.0) - shown, 3.0, 0.05);
}

TEST_F(RemoveTextTest, WithoutALabelItDoesNothing) {
    test::TestWorld bare;
    bare.object("no label").addComponent<RemoveText>();
    bare.run(5.0);
    EXPECT_EQ(bare.log().errorCount(), 0u);
}

}  // namespace
