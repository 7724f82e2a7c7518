#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/BlockPool.h"

namespace {

namespace pool = engine::block_pool;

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
            std::memset(block, i, size);
            blocks.push_back(block);
        }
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
    constexpr std::size_t kSize = 232;  // between two size classes
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(pool::allocate(kSize));
    }
    int strides = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        strides += address(blocks[i]) - address(blocks[i - 1]) == 240 ? 1 : 0;
    }
    EXPECT_GE(strides, 95) << "consecutive blocks, bar a new chunk";

    pool::release(blocks[40], kSize);
    EXPECT_EQ(pool::allocate(kSize - 4), blocks[40]) << "same size class";
    pool::release(blocks[41], kSize);
    EXPECT_NE(pool::allocate(kSize + 16), blocks[41]) << "another size class";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i != 41) {
            pool::release(blocks[i], kSize);
        }
    }
}

}  // namespace

// Every block of a class, across several chunks (the first and last blocks of each included),
// reads back from its number; memory of the global heap is not numbered.
TEST(BlockPool, NumbersEveryBlockItHandsOutAndReadsItBack) {
    const auto heap = std::make_unique<std::uint64_t[]>(8);
    EXPECT_FALSE(pool::number(heap.get()).has_value()) << "the heap's, not the pool's";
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
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(pool::addressOf(numbers[i]), blocks[i]) << "block " << i;
        }
        std::vector<std::uint32_t> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "two blocks share a number";
        for (void* block : blocks) {
            pool::release(block, size);
        }
    }
}
