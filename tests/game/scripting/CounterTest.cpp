/*
 * Checks a counter whose event fires three seconds after the third call and again after each later
 * one. The fixture records when each call was made and when each firing came, and the tests pair
 * the two lists.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/Counter.h"
#include "tests/support/TestWorld.h"

namespace {

struct CounterTest : ::testing::Test {
    CounterTest() {
        counter.OnCounterReachesZero.addListener(
            [this] { firedAt.push_back(w.world.time().timeSinceStart); });
    }
    // Takes a time since the start, not a delay, so calls must be given in rising order. The clock
    // is read back after the run because frames need not end exactly on the asked time.
    void decrementAt(double seconds) {
        w.run(seconds - w.world.time().timeSinceStart);
        calledAt.push_back(w.world.time().timeSinceStart);
        w.world.callOperation(counter, "decrement", {});
    }

    test::TestWorld w;
    Counter& counter = w.object("counter").addComponent<Counter>();
    std::vector<double> firedAt;
    std::vector<double> calledAt;
};

TEST_F(CounterTest, TheThirdCallFiresThreeSecondsLaterAndTheFirstTwoNever) {
    decrementAt(1.0);
    decrementAt(2.0);
    w.run(10.0);
    EXPECT_TRUE(firedAt.empty());
    decrementAt(13.0);
    w.run(2.9);
    EXPECT_TRUE(firedAt.empty());
    w.run(0.2);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_NEAR(firedAt[0], calledAt[2] + 3.0, 1.0 / 30);
}

TEST_F(CounterTest, EveryLaterCallSchedulesOneMoreFiringThreeSecondsAfterIt) {
    for (double at : {0.5, 1.0, 1.5, 2.0, 2.5, 6.0}) {
        decrementAt(at);
    }
    w.run(5.0);
    ASSERT_EQ(firedAt.size(), 4u) << "the third call and each of the three after it";
    // The first two calls fire nothing, so firing i belongs to call i + 2: firing 0 comes from the
    // call at 1.5 and is due at about 4.5.
    for (std::size_t i = 0; i < firedAt.size(); ++i) {
        EXPECT_NEAR(firedAt[i], calledAt[i + 2] + 3.0, 1.0 / 30) << "firing " << i;
    }
}

}  // namespace
