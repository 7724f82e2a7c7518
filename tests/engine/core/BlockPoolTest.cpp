/*
 * Exercises the block pool through its free functions: alignment, reuse by size class, blocks
 * carved among another class's blocks, and the numbers that stand for addresses. Blocks are filled
 * with patterns or compared by address, then given back with the size they were asked for. Tests
 * that depend on the pool's layout are skipped when pooling() says the build uses the global heap,
 * while alignment and overlap are checked in both kinds of build.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/BlockPool.h"

namespace {

namespace pool = engine::block_pool;

// Turns a pointer into an integer so that remainders and distances can be computed even between
// blocks that belong to no common array.
std::uintptr_t address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(BlockPool, BlocksAreAlignedForTheirSizeAndDoNotOverlap) {
    for (std::size_t size : {1u, 16u, 24u, 64u, 100u, 128u, 192u, 640u, 4096u, 5000u}) {
        SCOPED_TRACE(size);
        std::vector<void*> blocks;
        for (int i = 0; i < 50; ++i) {
            void* block = pool::allocate(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(address(block) % 16, 0u);
            if (size % 64 == 0) {
                EXPECT_EQ(address(block) % 64, 0u) << "a cache-line multiple starts on a line";
            }
            // Fills the whole requested size with the block's own index, which fits in a byte as
            // it stays below 50.
            std::memset(block, i, size);
            blocks.push_back(block);
        }
        // Runs after all 50 blocks are filled; checking inside the first loop would miss a later
        // block writing over an earlier one.
        for (int i = 0; i < 50; ++i) {
            const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
            EXPECT_EQ(bytes[0], i) << "written over by a later block";
            EXPECT_EQ(bytes[size - 1], i);
        }
        for (void* block : blocks) {
            pool::release(block, size);
        }
    }
}

TEST(BlockPool, AClassLiesInCreationOrderAndReusesFreedBlocks) {
    if (!pool::pooling()) {
        GTEST_SKIP() << "this build uses the global heap";
    }
    // Rounded up to a multiple of 16, 232 becomes 240, the distance looked for below. 228 rounds
    // to 240 as well and so may reuse the block, while 248 rounds to 256 and may not.
    constexpr std::size_t kSize = 232;  // between two size classes
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(pool::allocate(kSize));
    }
    // 100 blocks have 99 gaps, so up to four may differ where a new chunk begins.
    int strides = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        strides += address(blocks[i]) - address(blocks[i - 1]) == 240 ? 1 : 0;
    }
    EXPECT_GE(strides, 95) << "consecutive blocks, bar a new chunk";

    pool::release(blocks[40], kSize);
    EXPECT_EQ(pool::allocate(kSize - 4), blocks[40]) << "same size class";
    pool::release(blocks[41], kSize);
    EXPECT_NE(pool::allocate(kSize + 16), blocks[41]) << "another size class";
    // Block 40 was handed out again above and is live, so it is released here. Block 41 was
    // released and not handed out again; releasing it here would be a second time.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i != 41) {
            pool::release(blocks[i], kSize);
        }
    }
}

// Blocks carved among another class's lie between that class's blocks in the order asked for,
// never overlap them, are numbered like them, and come back, freed, to carvings of their own
// size only. A class of whole cache lines has nothing carved among its blocks.
TEST(BlockPool, BlocksCarvedAmongAnotherClassLieBetweenItsBlocks) {
    if (!pool::pooling()) {
        GTEST_SKIP() << "this build uses the global heap";
    }
    constexpr std::size_t kHost = 176;  // a class no other test uses
    constexpr std::size_t kCarved = 112;
    std::vector<void*> hosts;
    std::vector<void*> carved;
    for (int i = 0; i < 200; ++i) {
        hosts.push_back(pool::allocate(kHost));
        carved.push_back(pool::allocateAmong(kCarved, kHost));
        // Hosts get even values and carvings odd ones, so neighbours differ. memset keeps the low
        // byte, hence the % 256 below: for i = 150 the value 300 is stored as 44.
        std::memset(hosts.back(), 2 * i, kHost);
        std::memset(carved.back(), 2 * i + 1, kCarved);
    }
    int between = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(address(carved[i]) % 16, 0u);
        EXPECT_TRUE(pool::number(carved[i]).has_value()) << i;
        between += address(carved[i]) == address(hosts[i]) + kHost ? 1 : 0;
        EXPECT_EQ(static_cast<const unsigned char*>(hosts[i])[kHost - 1], 2 * i % 256);
        EXPECT_EQ(static_cast<const unsigned char*>(carved[i])[kCarved - 1], (2 * i + 1) % 256);
    }
    EXPECT_GE(between, 198) << "each right after the block before it, bar a new chunk";

    // The freed carving must be passed over by a plain request of its size and then returned to
    // the next carving of the same size and host. The freed host block gets the mirrored check.
    pool::releaseAmong(carved[50], kCarved, kHost);
    void* own = pool::allocate(kCarved);
    EXPECT_NE(own, carved[50]) << "not to the carved size's own class";
    pool::release(own, kCarved);
    EXPECT_EQ(pool::allocateAmong(kCarved, kHost), carved[50]);
    pool::release(hosts[60], kHost);
    void* next = pool::allocateAmong(kCarved, kHost);
    EXPECT_NE(next, hosts[60]) << "nor from the host's list";
    pool::releaseAmong(next, kCarved, kHost);
    EXPECT_EQ(pool::allocate(kHost), hosts[60]);
    // Carving 50 and host 60 were both handed out again above, so all 400 blocks are live and are
    // released once.
    for (int i = 0; i < 200; ++i) {
        pool::release(hosts[i], kHost);
        pool::releaseAmong(carved[i], kCarved, kHost);
    }

    // 192 is three lines of 64 bytes. A carving of 112 placed directly after such a block would
    // push the next one 48 bytes off a line.
    constexpr std::size_t kLines = 192;
    void* before = pool::allocate(kLines);
    void* among = pool::allocateAmong(kCarved, kLines);
    void* after = pool::allocate(kLines);
    EXPECT_EQ(address(before) % 64, 0u);
    EXPECT_EQ(address(after) % 64, 0u) << "still on a line after a carving was asked for";
    EXPECT_NE(address(among), address(before) + kLines);
    for (void* block : {before, after}) {
        pool::release(block, kLines);
    }
    pool::releaseAmong(among, kCarved, kLines);
}

}  // namespace

// Every block of a class, across several chunks (the first and last blocks of each included),
// reads back from its number; memory of the global heap is not numbered.
TEST(BlockPool, NumbersEveryBlockItHandsOutAndReadsItBack) {
    const auto heap = std::make_unique<std::uint64_t[]>(8);
    EXPECT_FALSE(pool::number(heap.get()).has_value()) << "the heap's, not the pool's";
    // An address inside the heap array, and a misaligned one, must be turned down too.
    EXPECT_FALSE(pool::number(reinterpret_cast<const char*>(heap.get()) + 1).has_value());
    if (!pool::pooling()) {
        GTEST_SKIP() << "this build uses the global heap";
    }
    for (std::size_t size : {16u, 144u, 400u, 4096u}) {
        SCOPED_TRACE(size);
        // Enough blocks for three chunks and a bit.
        const std::size_t count = 3 * (256 * 1024 / ((size + 15) / 16 * 16)) + 10;
        std::vector<void*> blocks;
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 0; i < count; ++i) {
            blocks.push_back(pool::allocate(size));
            const auto number = pool::number(blocks.back());
            ASSERT_TRUE(number.has_value()) << "block " << i;
            numbers.push_back(*number);
        }
        // Read back after all blocks exist, so a number must still lead to its block once later
        // chunks have been added.
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(pool::addressOf(numbers[i]), blocks[i]) << "block " << i;
        }
        // Sorting brings equal numbers side by side for adjacent_find.
        std::vector<std::uint32_t> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "two blocks share a number";
        for (void* block : blocks) {
            pool::release(block, size);
        }
    }
}
