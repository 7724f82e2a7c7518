/*
 * Checks that each press of a lift button fires one of two events, chosen by the flag, and then
 * flips the flag.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/Lift.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(Lift, PressesAlternateBetweenUpAndDownStartingFromIsUp) {
    for (bool startUp : {true, false}) {
        SCOPED_TRACE(startUp ? "IsUp" : "not IsUp");
        test::TestWorld w;
        auto& lift = w.object("lift button").addComponent<Lift>();
        lift.IsUp = startUp;
        // Collects one letter per event. A question mark would mean that a listener saw the flag
        // already flipped.
        std::string fired;
        // The flag flips after the event: a listener still sees the value that chose it.
        lift.LiftUp.addListener([&] { fired += lift.IsUp ? 'U' : '?'; });
        lift.LiftDown.addListener([&] { fired += lift.IsUp ? '?' : 'D'; });
        for (int i = 0; i < 4; ++i) {
            w.world.callOperation(lift, "LiftButton", {});
        }
        EXPECT_EQ(fired, startUp ? "UDUD" : "DUDU");
        // Four presses flip the flag an even number of times, so it ends where it began.
        EXPECT_EQ(lift.IsUp, startUp);
    }
}

}  // namespace
