#include "engine/core/TightList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using engine::TightList;

std::vector<int> valuesOf(const TightList<std::unique_ptr<int>>& list) {
    std::vector<int> out;
    for (const auto& item : list) {
        out.push_back(*item);
    }
    return out;
}

TEST(TightList, KeepsItsItemsInOrderAsItGrowsAndErasesThem) {
    TightList<std::unique_ptr<int>> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end()) << "an empty list reads as empty without a block";
    std::vector<int> expected;
    // Through several doublings of the room: 1, 2, 4, 8, 16, 32.
    for (int i = 0; i < 20; ++i) {
        list.push_back(std::make_unique<int>(i));
        expected.push_back(i);
        ASSERT_EQ(list.size(), expected.size());
        ASSERT_EQ(*list.back(), i);
    }
    EXPECT_EQ(valuesOf(list), expected) << "owned items are moved, not lost, as the room grows";
    EXPECT_EQ(*list.front(), 0);
    EXPECT_EQ(*list[7], 7);

    struct Erase {
        const char* what;
        int value;
    };
    for (const Erase& e : {Erase{"the first", 0}, Erase{"one inside", 9}, Erase{"the last", 19}}) {
        SCOPED_TRACE(e.what);
        auto* at =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return *p == e.value; });
        ASSERT_NE(at, list.end());
        auto* next = list.erase(at);
        expected.erase(std::find(expected.begin(), expected.end(), e.value));
        EXPECT_EQ(valuesOf(list), expected);
        EXPECT_EQ(next - list.begin(), at - list.begin()) << "the next item takes its place";
    }
    list.push_back(std::make_unique<int>(99));
    expected.push_back(99);
    EXPECT_EQ(valuesOf(list), expected);
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(std::make_unique<int>(5));
    EXPECT_EQ(valuesOf(list), std::vector<int>{5}) << "a cleared list takes items again";
}

TEST(TightList, DestroysEveryItemItHoldsExactlyOnce) {
    auto counter = std::make_shared<int>(0);
    {
        TightList<std::shared_ptr<int>> list;
        for (int i = 0; i < 9; ++i) {
            list.push_back(counter);
        }
        EXPECT_EQ(counter.use_count(), 10) << "moved on growth, never copied";
        list.erase(list.begin() + 3);
        EXPECT_EQ(counter.use_count(), 9);
    }
    EXPECT_EQ(counter.use_count(), 1) << "the list let go of every item";
}

}  // namespace
