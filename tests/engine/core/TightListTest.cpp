/*
 * Exercises a list that keeps its items in one contiguous block, mostly with move-only unique_ptr
 * items so that growing or erasing has to move them. The tests mirror changes in a plain vector
 * and compare values, compare begin() to see whether the block was replaced, and count shared_ptr
 * owners to see that items are released.
 */
#include "engine/core/TightList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using engine::TightList;

// Copies out the pointed-to values, since the owning pointers themselves cannot be copied into an
// expected list.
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
    // The items are found by value because positions shift: once 0 is gone, 9 sits at index 8, and
    // once 9 is gone too, 19 sits at index 17.
    for (const Erase& e : {Erase{"the first", 0}, Erase{"one inside", 9}, Erase{"the last", 19}}) {
        SCOPED_TRACE(e.what);
        auto* at =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return *p == e.value; });
        ASSERT_NE(at, list.end());
        auto* next = list.erase(at);
        expected.erase(std::find(expected.begin(), expected.end(), e.value));
        EXPECT_EQ(valuesOf(list), expected);
        // Only positions are compared, so this holds for the last item as well, where next equals
        // end().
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

TEST(TightList, PushesIntoTheRoomReservedKeepTheBlockAndItsItemsInPlace) {
    struct Case {
        const char* what;
        std::size_t before;   // items pushed before the reserve
        std::size_t reserve;  // the count reserved
        bool newBlock;        // whether the reserve must move the items to a larger block
    };
    // Room doubles as items are pushed, so 3 items have room for 4 and reserving 8 needs a new
    // block, while 6 items have room for 8 and 4 items exactly fill theirs.
    for (const Case c :
         {Case{"reserved while empty", 0, 5, true}, Case{"reserved with items", 3, 8, true},
          Case{"reserving less than it holds", 6, 2, false},
          Case{"reserving what it holds", 4, 4, false}}) {
        SCOPED_TRACE(c.what);
        TightList<std::unique_ptr<int>> list;
        std::vector<int> expected;
        int next = 0;
        for (std::size_t i = 0; i < c.before; ++i) {
            list.push_back(std::make_unique<int>(next));
            expected.push_back(next++);
        }
        const std::unique_ptr<int>* before = list.begin();
        list.reserve(c.reserve);
        EXPECT_EQ(valuesOf(list), expected) << "reserving moves the items, never drops one";
        if (!c.newBlock) {
            EXPECT_EQ(list.begin(), before) << "a list with the room already keeps its block";
            continue;
        }
        // Read after the reserve, which may have replaced the block; the pushes below must not
        // replace it again.
        const std::unique_ptr<int>* first = list.begin();
        while (list.size() < c.reserve) {
            list.push_back(std::make_unique<int>(next));
            expected.push_back(next++);
            EXPECT_EQ(list.begin(), first) << "item " << list.size() << " within the room";
        }
        EXPECT_EQ(valuesOf(list), expected);
    }
}

TEST(TightList, DestroysEveryItemItHoldsExactlyOnce) {
    auto counter = std::make_shared<int>(0);
    {
        TightList<std::shared_ptr<int>> list;
        for (int i = 0; i < 9; ++i) {
            // Nine copies plus the local counter make 10 owners. The ninth push outgrows a room of
            // 8, so items have been moved by then.
            list.push_back(counter);
        }
        EXPECT_EQ(counter.use_count(), 10) << "moved on growth, never copied";
        // The items behind the gap shift down by moves, so the count falls by exactly one.
        list.erase(list.begin() + 3);
        EXPECT_EQ(counter.use_count(), 9);
    }
    EXPECT_EQ(counter.use_count(), 1) << "the list let go of every item";
}

}  // namespace
