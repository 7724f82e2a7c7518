#include <cstdint>
#include <cstring>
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
