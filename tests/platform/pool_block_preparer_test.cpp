#include "platform/pool_block_preparer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/bucket.h"
#include "platform/memory_internal.h"
#include "platform/memory_manager.h"

namespace pool_block_preparer_test {

namespace {

// Waits up to ten seconds for the pool's spare to arrive.
bool WaitForSpare(CBucketBase& pool) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pool.HasSpare()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A pool that makes a block has the memory of its next one made ahead of need. The spare
// counts as no tracked block while it waits, and the pool's next block is made of it: the
// block count rises by one only then, and the new elements lie in the spare's memory.
TEST(PoolBlockPreparer, ThePoolsNextBlockIsMadeAheadAndCountsOnceTaken) {
    static CBucket<64, 16384, false> pool;  // 255 elements a block
    std::vector<void*> handed;
    // The first block asks for no spare; the second, made when the first is used up, does.
    while (handed.size() <= pool.ElementsPerBlock()) handed.push_back(pool.Alloc(false));
    ASSERT_TRUE(WaitForSpare(pool)) << "no spare arrived";
    const auto spare = reinterpret_cast<uintptr_t>(pool.Spare());
    const size_t span = MemoryManager_RawPoolBlockSpan(pool.BlockBytes());
    const int32_t blocks = MemoryManager::GetTrackedBlockCount();
    while (handed.size() < 2 * pool.ElementsPerBlock()) handed.push_back(pool.Alloc(false));
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocks) << "the spare counts nowhere until taken";

    void* next = pool.Alloc(false);  // the second block is used up
    ASSERT_NE(next, nullptr);
    handed.push_back(next);
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocks + 1);
    const auto at = reinterpret_cast<uintptr_t>(next);
    EXPECT_TRUE(at >= spare && at + 64 <= spare + span) << "the new block is not the spare";
    std::memset(next, 0x5A, 64);
    EXPECT_TRUE(pool.Validate());
    // The pool asks again for the block after that.
    EXPECT_TRUE(WaitForSpare(pool));
    EXPECT_NE(reinterpret_cast<uintptr_t>(pool.Spare()), spare);
    for (void* element : handed) ASSERT_TRUE(pool.Free(element));
    EXPECT_EQ(pool.HandedOut(), 0);
}

// A block made without a spare (the pool's second, here, with the thread already running
// for another pool) has its pages written in by the thread while the pool carves it, and
// what the pool wrote meanwhile stays as it was. A pool's first block is left to fault in
// as it is carved.
TEST(PoolBlockPreparer, ABlockMadeWithoutASpareIsWrittenInBehindThePool) {
    static CBucket<96, 65536, false> starter;
    std::vector<void*> started;
    while (started.size() <= starter.ElementsPerBlock()) started.push_back(starter.Alloc(false));
    ASSERT_TRUE(WaitForSpare(starter));  // the thread runs from here on
    static CBucket<96, 65536, false> pool;
    std::vector<void*> firstBlock;
    while (firstBlock.size() < pool.ElementsPerBlock()) firstBlock.push_back(pool.Alloc(false));
    const size_t before = PoolBlockPreparer_PrefaultedCount();
    auto* element = static_cast<unsigned char*>(pool.Alloc(false));
    ASSERT_NE(element, nullptr);
    std::memset(element, 0x3C, 96);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PoolBlockPreparer_PrefaultedCount() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(PoolBlockPreparer_PrefaultedCount(), before);
    for (int i = 0; i < 96; ++i) ASSERT_EQ(element[i], 0x3C) << "byte " << i;
    EXPECT_TRUE(pool.Validate());
    ASSERT_TRUE(pool.Free(element));
    for (void* e : firstBlock) ASSERT_TRUE(pool.Free(e));
    for (void* e : started) ASSERT_TRUE(starter.Free(e));
}

// Stopping the thread drops what it has not started; a later block asks it to start again.
TEST(PoolBlockPreparer, StopsAndStartsAgainOnTheNextRequest) {
    static CBucket<128, 8192, false> pool;  // 63 elements a block
    PoolBlockPreparer_Stop();
    std::vector<void*> handed;
    while (handed.size() <= pool.ElementsPerBlock()) handed.push_back(pool.Alloc(false));
    EXPECT_TRUE(WaitForSpare(pool));
    PoolBlockPreparer_Stop();
    for (void* element : handed) ASSERT_TRUE(pool.Free(element));
}

}  // namespace

}  // namespace pool_block_preparer_test
