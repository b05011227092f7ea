#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/SmallPool.h"

namespace engine {
namespace {

struct PoolCase {
    std::size_t size;
    std::size_t alignment;  // what a block of this size is promised
    std::size_t charged;    // bytes a block of this size counts in PoolUsed
};

// Blocks of one size, each filled with its own byte; a block that another overlaps loses its fill.
TEST(SmallPoolTest, BlocksOfEachSizeAreAlignedApartCountedAndGivenBack) {
    const PoolCase cases[] = {
        {1, 8, 8}, {8, 8, 8}, {17, 8, 24}, {24, 8, 24}, {40, 8, 40}, {64, 8, 64}, {65, 16, 80}, {200, 16, 208},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.size);
        constexpr int kBlocks = 600;  // more than one chunk of the pool
        const std::size_t before = detail::PoolUsed().inUse;
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            auto* block = static_cast<unsigned char*>(detail::SmallPoolAllocate(c.size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
            std::memset(block, i & 0xff, c.size);
            blocks.push_back(block);
        }
        for (int i = 0; i < kBlocks; ++i) {
            const unsigned char* block = blocks[static_cast<std::size_t>(i)];
            for (std::size_t k = 0; k < c.size; ++k) ASSERT_EQ(block[k], i & 0xff) << "block " << i << " byte " << k;
        }
        // Under a sanitizer the blocks come from the global heap and the pools count nothing.
        const std::size_t grown = detail::PoolUsed().inUse - before;
        if (grown != 0) {
            EXPECT_EQ(grown, c.charged * kBlocks);
        }
        for (unsigned char* block : blocks) detail::SmallPoolRelease(block, c.size);
        EXPECT_EQ(detail::PoolUsed().inUse, before);
        // A freed block is handed out again.
        void* again = detail::SmallPoolAllocate(c.size);
        if (grown != 0) {
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), again), blocks.end());
        }
        detail::SmallPoolRelease(again, c.size);
    }
}

}  // namespace
}  // namespace engine
