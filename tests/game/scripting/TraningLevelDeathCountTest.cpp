/*
 * Calls CallOnDeath through the world with lists of thresholds and counts how often OnDeath fires.
 * A call adds one to the count before comparing, and fires when the count is at least the
 * threshold it was given.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/scripting/TraningLevelDeathCount.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(TraningLevelDeathCount, EachCallFiresOnceTheCountHasReachedItsThreshold) {
    struct Row {
        std::vector<int> thresholds;
        std::vector<bool> fires;
    };
    const Row rows[] = {
        {{0}, {true}},
        {{0, 0, 0}, {true, true, true}},
        {{3, 3, 3, 3, 3}, {false, false, true, true, true}},
        {{-5}, {true}},
        // Thresholds come with each call: a high one after a low one does not fire.
        {{2, 1, 5, 3}, {false, true, false, true}},
    };
    for (const Row& row : rows) {
        // A new world for each row, so that the count starts at zero.
        test::TestWorld w;
        auto& counter = w.object("deaths").addComponent<TraningLevelDeathCount>();
        int fired = 0;
        counter.OnDeath.addListener([&] { ++fired; });
        for (std::size_t i = 0; i < row.thresholds.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "call " << i + 1 << " with " << row.thresholds[i]);
            const int before = fired;
            ASSERT_TRUE(w.world.callOperation(counter, "CallOnDeath", row.thresholds[i]));
            // For thresholds 2, 1, 5, 3 the counts are 1, 2, 3, 4, so the second and fourth calls
            // fire.
            EXPECT_EQ(fired - before, row.fires[i] ? 1 : 0);
        }
    }
}

}  // namespace
