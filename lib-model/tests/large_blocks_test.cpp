#include "lib_model/graph/large_blocks.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace large_blocks_test {

using lib_model::graph::kLargeBlockBytes;
using lib_model::graph::kLargePageBytes;
using lib_model::graph::LargeBlockAllocator;

// Blocks from just below to well above the large size: each is writable over its whole
// length and freed with the size it was asked for; the large ones start on a large
// page.
TEST(LargeBlocks, LargeBlocksStartOnALargePageAndEveryBlockIsWholeAndFreed) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kLargeBlockBytes - 8, kLargeBlockBytes,
                                    kLargeBlockBytes + 12, 3 * kLargeBlockBytes + 4096}) {
        LargeBlockAllocator<std::uint64_t> allocator;
        const std::size_t count = (bytes + 7) / 8;
        std::uint64_t* block = allocator.allocate(count);
        ASSERT_NE(block, nullptr) << bytes;
        if (count * 8 >= kLargeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePageBytes, 0u) << bytes;
        }
        for (std::size_t i = 0; i < count; ++i) block[i] = i * 3 + 1;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) sum += block[i] - i * 3;
        EXPECT_EQ(sum, count) << bytes;
        allocator.deallocate(block, count);
    }
}

// A container grows from small blocks to large ones and back (a copy of its first
// elements), keeping every element.
TEST(LargeBlocks, AContainerKeepsItsElementsAcrossTheLargeSize) {
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> values;
    const std::size_t count = 3 * kLargeBlockBytes / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<std::uint32_t>(i ^ 0x5A5A5A5Au));
    for (std::size_t i = 0; i < count; i += 4099) ASSERT_EQ(values[i], static_cast<std::uint32_t>(i ^ 0x5A5A5A5Au));
    std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> small(values.begin(), values.begin() + 100);
    values = small;
    values.shrink_to_fit();
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values, small);
    EXPECT_TRUE(LargeBlockAllocator<int>() == LargeBlockAllocator<double>());
}

}  // namespace large_blocks_test
