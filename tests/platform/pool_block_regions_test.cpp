#include "platform/pool_block_regions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/memory_pages.h"
#include "platform/bucket.h"
#include "platform/pool_index.h"

namespace pool_block_regions_test {

namespace {

constexpr size_t kChunk = kPoolIndexChunkBytes;

uintptr_t At(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

// Only whole pool index chunks are handed out; anything else is refused without a region.
TEST(PoolBlockRegions, RefusesSizesThatAreNoWholeChunks) {
    PoolBlockRegions regions;
    for (size_t bytes : {size_t{0}, size_t{1}, kChunk - 1, kChunk + 1, 3 * kChunk / 2, SIZE_MAX - kChunk + 1})
        EXPECT_EQ(regions.Alloc(bytes), nullptr) << bytes;
    int onStack = 0;
    EXPECT_FALSE(regions.Contains(&onStack));
    EXPECT_FALSE(regions.Free(&onStack, kChunk));
}

// Blocks are carved one after another from a region that starts on a huge page (the
// alignment the system needs to back it with them), each usable in full, and nothing
// outside the regions counts as theirs.
TEST(PoolBlockRegions, CarvesUsableBlocksFromAHugePageAlignedRegion) {
    PoolBlockRegions regions;
    std::vector<unsigned char*> blocks;
    for (size_t chunks : {1, 4, 64, 2}) {
        auto* block = static_cast<unsigned char*>(regions.Alloc(chunks * kChunk));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, chunks * kChunk);
        EXPECT_TRUE(regions.Contains(block));
        EXPECT_TRUE(regions.Contains(block + chunks * kChunk - 1));
        blocks.push_back(block);
    }
    EXPECT_EQ(At(blocks[0]) % kHostHugePageBytes, 0u);
    EXPECT_EQ(At(blocks[1]), At(blocks[0]) + kChunk);
    EXPECT_EQ(At(blocks[2]), At(blocks[1]) + 4 * kChunk);
    EXPECT_EQ(At(blocks[3]), At(blocks[2]) + 64 * kChunk);
    auto elsewhere = std::make_unique<unsigned char[]>(kChunk);
    EXPECT_FALSE(regions.Contains(elsewhere.get()));
    EXPECT_FALSE(regions.Free(elsewhere.get(), kChunk));
    EXPECT_FALSE(regions.Contains(blocks[0] - 1));
    EXPECT_FALSE(regions.Contains(blocks[0] + PoolBlockRegions::kRegionBytes));
}

// A freed block is the next block of its size, and freed neighbours join: once every block
// is back, the region holds a block of its whole size again instead of mapping another.
TEST(PoolBlockRegions, FreedBlocksAreReusedAndJoinAgain) {
    PoolBlockRegions regions;
    constexpr size_t kBlock = 8 * kChunk;
    void* a = regions.Alloc(kBlock);
    void* b = regions.Alloc(kBlock);
    void* c = regions.Alloc(kBlock);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    ASSERT_TRUE(regions.Free(b, kBlock));
    EXPECT_EQ(regions.Alloc(kBlock), b);
    ASSERT_TRUE(regions.Free(a, kBlock));
    ASSERT_TRUE(regions.Free(b, kBlock));
    EXPECT_EQ(regions.Alloc(2 * kBlock), a) << "two freed neighbours did not join";
    ASSERT_TRUE(regions.Free(a, 2 * kBlock));
    ASSERT_TRUE(regions.Free(c, kBlock));
    EXPECT_EQ(regions.Alloc(PoolBlockRegions::kRegionBytes), a) << "the region did not become whole again";
}

// A block larger than a region gets a region of its own, on a huge page and usable to its
// last byte.
TEST(PoolBlockRegions, ABlockLargerThanARegionGetsOneOfItsOwn) {
    PoolBlockRegions regions;
    void* small = regions.Alloc(kChunk);
    const size_t large = PoolBlockRegions::kRegionBytes + 3 * kChunk;
    auto* big = static_cast<unsigned char*>(regions.Alloc(large));
    ASSERT_TRUE(small != nullptr && big != nullptr);
    EXPECT_EQ(At(big) % kHostHugePageBytes, 0u);
    big[large - 1] = 1;
    EXPECT_TRUE(regions.Contains(big + large - 1));
    EXPECT_TRUE(regions.Contains(small));
}

// The allocator's pools: a pool's first block lies on ordinary memory, each further block
// in the shared regions, and its elements work the same in both.
TEST(PoolBlockRegions, APoolsBlocksAfterItsFirstLieInTheSharedRegions) {
    static CBucket<128, 16384, false> pool;
    std::vector<void*> first;
    while (first.size() < pool.ElementsPerBlock()) first.push_back(pool.Alloc(false));
    for (void* element : first) ASSERT_FALSE(PoolBlockRegions_Shared().Contains(element));
    std::vector<void*> later;
    for (int i = 0; i < 3 * static_cast<int>(pool.ElementsPerBlock()); ++i) {
        void* element = pool.Alloc(false);
        ASSERT_NE(element, nullptr);
        std::memset(element, 0x5C, 128);
        EXPECT_TRUE(PoolBlockRegions_Shared().Contains(element)) << "element " << i;
        later.push_back(element);
    }
    EXPECT_TRUE(pool.Validate());
    for (void* element : first) ASSERT_TRUE(pool.Free(element));
    for (void* element : later) ASSERT_TRUE(pool.Free(element));
    EXPECT_EQ(pool.HandedOut(), 0);
}

}  // namespace pool_block_regions_test
