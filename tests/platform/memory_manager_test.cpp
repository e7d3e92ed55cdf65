#include "platform/memory_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "code/console.h"
#include "code/script_error.h"
#include "platform/bucket.h"
#include "platform/memory_internal.h"
#include "platform/memory_stats.h"
#include "platform/pool_index.h"
#include "platform/pool_thread_cache.h"

namespace memory_manager_test {

namespace {

constexpr const char* kFile = "tests/platform/memory_manager_test";

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager::Enable(); }
};

bool AllBytesAre(const void* block, size_t size, unsigned char value) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

TEST_F(MemoryManagerTest, RequestSizeChoosesPoolOrTrackedBlock) {
    struct Case {
        size_t size;
        MemoryBlockKind kind;
        size_t reportedSize;  // element size for pool blocks
    };
    const Case cases[] = {
        {1, MemoryBlockKind::Pool, 8},
        {5, MemoryBlockKind::Pool, 8},
        {8, MemoryBlockKind::Pool, 8},
        {9, MemoryBlockKind::Pool, 16},
        {17, MemoryBlockKind::Pool, 32},
        {100, MemoryBlockKind::Pool, 128},
        {512, MemoryBlockKind::Pool, 512},
        {513, MemoryBlockKind::Pool, 768},
        {768, MemoryBlockKind::Pool, 768},
        {769, MemoryBlockKind::Pool, 1024},
        {1025, MemoryBlockKind::Pool, 1536},
        {3073, MemoryBlockKind::Pool, 4096},
        {12288, MemoryBlockKind::Pool, 12288},
        {16383, MemoryBlockKind::Pool, 16384},
        {16384, MemoryBlockKind::Pool, 16384},
        {16385, MemoryBlockKind::Pool, 24576},
        {24577, MemoryBlockKind::Pool, 32768},
        {32768, MemoryBlockKind::Pool, 32768},
        {32769, MemoryBlockKind::Tracked, 32769},
        {100000, MemoryBlockKind::Tracked, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int32_t blocksBefore = MemoryManager::GetTrackedBlockCount();
        void* block = MemoryManager::Alloc(c.size, kFile, __LINE__, false);
        ASSERT_NE(block, nullptr);
        const MemoryBlockInfo info = MemoryManager::Describe(block);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.size, c.reportedSize);
        if (c.kind == MemoryBlockKind::Pool) {
            // Pool elements are aligned to the largest power of two dividing their size.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (c.reportedSize & (~c.reportedSize + 1)), 0u);
        } else {
            EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocksBefore + 1);
        }
        std::memset(block, 0x5A, c.size);  // the whole request is usable
        EXPECT_TRUE(MemoryManager::IsManagedBlock(block));
        MemoryManager::Free(block);
        EXPECT_FALSE(MemoryManager::IsManagedBlock(block));
        EXPECT_EQ(MemoryManager::Describe(block).kind, MemoryBlockKind::None);
    }
}

TEST_F(MemoryManagerTest, ZeroSizeAndNullAreHarmless) {
    EXPECT_EQ(MemoryManager::Alloc(0, kFile, __LINE__, true), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, kFile, __LINE__, true), nullptr);
    MemoryManager::Free(nullptr);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(nullptr));
    // Alignments that are not a power of two are refused.
    EXPECT_EQ(MemoryManager::AllocAligned(16, 0, kFile, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(16, 48, kFile, __LINE__, false), nullptr);
}

TEST_F(MemoryManagerTest, ClearZeroesRecycledMemory) {
    for (size_t size : {24u, 700u, 16384u}) {
        SCOPED_TRACE(size);
        void* dirty = MemoryManager::Alloc(size, kFile, __LINE__, false);
        std::memset(dirty, 0xAB, size);
        MemoryManager::Free(dirty);
        // Pools hand the last freed element out first, so this reuses the dirty bytes.
        void* clean = MemoryManager::Alloc(size, kFile, __LINE__, true);
        EXPECT_TRUE(AllBytesAre(clean, size, 0));
        MemoryManager::Free(clean);
        void* fromRealloc = MemoryManager::Realloc(nullptr, size, kFile, __LINE__);
        EXPECT_TRUE(AllBytesAre(fromRealloc, size, 0));
        MemoryManager::Free(fromRealloc);
    }
}

TEST_F(MemoryManagerTest, ReallocKeepsContentAndZeroFillsGrowth) {
    struct Case {
        size_t from;
        size_t to;
    };
    // Within the small pools, between them and the larger ones both ways, between the
    // larger ones both ways, into and out of tracked blocks, between tracked blocks.
    const Case cases[] = {{16, 40},     {100, 600},   {600, 20000},  {20000, 64},   {2000, 100},
                          {513, 512},   {9, 8},       {16384, 16385}, {600, 700},   {1500, 513},
                          {513, 1500},  {3000, 7000}, {7000, 3000},  {20000, 40000}, {40000, 20000},
                          {32768, 32769}, {32769, 32768}, {40000, 50000}, {50000, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(c.from, kFile, __LINE__, false));
        const size_t held = MemoryManager::Describe(block).size;  // a pool element holds its element size
        for (size_t i = 0; i < held; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
        auto* moved = static_cast<unsigned char*>(MemoryManager::Realloc(block, c.to, kFile, __LINE__));
        ASSERT_NE(moved, nullptr);
        const size_t kept = std::min(held, c.to);
        for (size_t i = 0; i < kept; ++i) {
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 1)) << i;
        }
        if (c.to > held) {
            EXPECT_TRUE(AllBytesAre(moved + held, c.to - held, 0));
        }
        EXPECT_GE(MemoryManager::Describe(moved).size, c.to);
        MemoryManager::Free(moved);
    }
}

TEST_F(MemoryManagerTest, ReallocGrowthBeyondOldSizeIsZero) {
    // A tracked block whose neighbour memory is dirty: the grown part must still be zero.
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(40000, kFile, __LINE__, false));
    std::memset(block, 0xEE, 40000);
    auto* grown = static_cast<unsigned char*>(MemoryManager::Realloc(block, 50000, kFile, __LINE__));
    EXPECT_TRUE(AllBytesAre(grown, 40000, 0xEE));
    EXPECT_TRUE(AllBytesAre(grown + 40000, 10000, 0));
    MemoryManager::Free(grown);

    // A pool element grows from its element size (a 10-byte request holds 16 bytes, a
    // 1,000-byte one 1,024).
    for (size_t asked : {10u, 1000u}) {
        SCOPED_TRACE(asked);
        auto* small = static_cast<unsigned char*>(MemoryManager::Alloc(asked, kFile, __LINE__, false));
        const size_t held = MemoryManager::Describe(small).size;
        std::memset(small, 0x11, held);
        auto* bigger = static_cast<unsigned char*>(MemoryManager::Realloc(small, held * 3, kFile, __LINE__));
        EXPECT_TRUE(AllBytesAre(bigger, held, 0x11));
        EXPECT_TRUE(AllBytesAre(bigger + held, held * 2, 0));
        MemoryManager::Free(bigger);
    }
}

TEST_F(MemoryManagerTest, ReallocIntoARecycledElementLeavesItsTailZero) {
    // A dirty 64-byte element waits in its pool; growing a 32-byte block to 48 bytes takes it.
    // Growing on to 64 bytes then keeps the element, so its last 16 bytes must already be zero.
    void* dirty = MemoryManager::Alloc(64, kFile, __LINE__, false);
    std::memset(dirty, 0xAB, 64);
    MemoryManager::Free(dirty);
    auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(32, kFile, __LINE__, true));
    std::memset(block, 0x11, 32);
    auto* grown = static_cast<unsigned char*>(MemoryManager::Realloc(block, 48, kFile, __LINE__));
    ASSERT_EQ(MemoryManager::Describe(grown).size, 64u);
    auto* again = static_cast<unsigned char*>(MemoryManager::Realloc(grown, 64, kFile, __LINE__));
    EXPECT_EQ(again, grown);
    EXPECT_TRUE(AllBytesAre(again, 32, 0x11));
    EXPECT_TRUE(AllBytesAre(again + 32, 32, 0));
    MemoryManager::Free(again);
}

TEST_F(MemoryManagerTest, ReallocToSameSizeOrZero) {
    void* element = MemoryManager::Alloc(10, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::Realloc(element, 16, kFile, __LINE__), element);  // same 16-byte element
    void* large = MemoryManager::Alloc(16385, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::Realloc(large, 24576, kFile, __LINE__), large);  // same 24,576-byte element
    void* moved = MemoryManager::Realloc(large, 24575, kFile, __LINE__);  // any other size moves
    EXPECT_NE(moved, large);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(large));
    MemoryManager::Free(moved);
    void* tracked = MemoryManager::Alloc(40000, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::Realloc(tracked, 40000, kFile, __LINE__), tracked);

    const int32_t blocks = MemoryManager::GetTrackedBlockCount();
    EXPECT_EQ(MemoryManager::Realloc(tracked, 0, kFile, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocks - 1);
    EXPECT_EQ(MemoryManager::Realloc(element, 0, kFile, __LINE__), nullptr);
    EXPECT_FALSE(MemoryManager::IsManagedBlock(element));

    void* holder = MemoryManager::Alloc(40, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::ReallocPtr(&holder, 0, kFile, __LINE__), nullptr);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(MemoryManagerTest, AlignedBlocksAtSeveralAlignments) {
    auto exercise = [] {
        for (size_t alignment : {1u, 8u, 16u, 64u, 256u, 4096u, 65536u}) {
            for (size_t size : {1u, 100u, 3000u, 20000u}) {
                SCOPED_TRACE(testing::Message() << "alignment " << alignment << " size " << size);
                auto* block = static_cast<unsigned char*>(
                    MemoryManager::AllocAligned(size, alignment, kFile, __LINE__, true));
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
                EXPECT_TRUE(AllBytesAre(block, size, 0));
                EXPECT_TRUE(MemoryManager::IsManagedBlock(block));
                const MemoryBlockInfo info = MemoryManager::Describe(block);
                if (info.kind == MemoryBlockKind::Aligned) {
                    EXPECT_EQ(info.size, size);
                    uint32_t marker = 0;
                    uint32_t offset = 0;
                    std::memcpy(&marker, block - 8, 4);
                    std::memcpy(&offset, block - 4, 4);
                    EXPECT_EQ(marker, 0x1234ABCDu);
                    EXPECT_NE(offset & 0x80000000u, 0u);
                    EXPECT_LT(offset & 0x7FFFFFFFu, alignment);
                }
                for (size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i);
                auto* moved =
                    static_cast<unsigned char*>(MemoryManager::Realloc(block, size * 2, kFile, __LINE__));
                ASSERT_NE(moved, nullptr);
                for (size_t i = 0; i < size; ++i) {
                    ASSERT_EQ(moved[i], static_cast<unsigned char>(i));
                }
                // A block whose start was already aligned is an ordinary block holding the
                // padded size; growth is zero beyond what the old block held.
                if (size * 2 > info.size) {
                    EXPECT_TRUE(AllBytesAre(moved + info.size, size * 2 - info.size, 0));
                }
                MemoryManager::Free(moved);

                void* again = MemoryManager::AllocAligned(size, alignment, kFile, __LINE__, false);
                MemoryManager::Free(again);
                EXPECT_FALSE(MemoryManager::IsManagedBlock(again));
            }
        }
    };
    exercise();  // the first pass makes the pool blocks it needs
    const int64_t trackedBefore = MemoryManager::GetTrackedBytes();
    const int64_t elementsBefore = MemoryManager::GetPoolElementsInUse();
    exercise();
    EXPECT_EQ(MemoryManager::GetTrackedBytes(), trackedBefore);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), elementsBefore);
}

TEST_F(MemoryManagerTest, StatisticsFollowAllocations) {
    const int64_t bytes = MemoryManager::GetTrackedBytes();
    const int32_t blocks = MemoryManager::GetTrackedBlockCount();
    void* tracked = MemoryManager::Alloc(100000, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::GetTrackedBytes(), bytes + 100000);
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocks + 1);
    EXPECT_GE(MemoryManager::GetPeakTrackedBytes(), bytes + 100000);
    MemoryManager::Free(tracked);
    EXPECT_EQ(MemoryManager::GetTrackedBytes(), bytes);
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), blocks);
    EXPECT_GE(MemoryManager::GetPeakTrackedBytes(), bytes + 100000);

    // Make sure the 64-byte pool has a block, then watch its free bytes.
    void* warm = MemoryManager::Alloc(64, kFile, __LINE__, false);
    const size_t poolBytes = MemoryManager::GetPoolBytes();
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    void* element = MemoryManager::Alloc(50, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes - 64);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse + 1);
    MemoryManager::Free(element);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    MemoryManager::Free(warm);
}

TEST_F(MemoryManagerTest, DumpStatsReportsKeysAndConsoleLines) {
    void* keep = MemoryManager::Alloc(64, kFile, __LINE__, false);  // pools hold free bytes now
    std::map<std::string, int64_t> reported;
    Console_BeginCapture();
    MemoryManager::DumpStats(
        [](void* user, const char* key, int64_t value) {
            (*static_cast<std::map<std::string, int64_t>*>(user))[key] = value;
        },
        &reported, false);
    const std::string text = Console_EndCapture();
    const MemoryStats stats = MemoryStats_Compute();
    ASSERT_EQ(reported.count("totalUsed"), 1u);
    ASSERT_EQ(reported.count("free"), 1u);
    ASSERT_EQ(reported.count("peakUsage"), 1u);
    EXPECT_EQ(reported["free"], stats.free);
    EXPECT_EQ(reported["peakUsage"], stats.peak);
    EXPECT_GE(reported["peakUsage"], reported["totalUsed"]);
    EXPECT_THAT(text, testing::ContainsRegex(
                          "Total memory used = [0-9]+ \\(0x[0-9a-f]+\\) bytes [0-9]+\\.[0-9][0-9]MB\n"));
    EXPECT_THAT(
        text, testing::ContainsRegex("Free memory = [0-9]+ \\(0x[0-9a-f]+\\) bytes [0-9]+\\.[0-9][0-9]MB\n"));
    EXPECT_THAT(text, testing::ContainsRegex(
                          "Peak memory used = [0-9]+ \\(0x[0-9a-f]+\\) bytes [0-9]+\\.[0-9][0-9]MB\n"));

    Console_BeginCapture();
    MemoryManager::DumpStats(nullptr, nullptr, true);
    EXPECT_EQ(Console_EndCapture(), "");
    MemoryManager::Free(keep);
}

struct FailureRecord {
    std::string text;
    bool fatal = false;
    int calls = 0;
};
FailureRecord g_Failure;

TEST_F(MemoryManagerTest, FailedAllocationReportsAndKeepsOldBlock) {
    g_Failure = FailureRecord{};
    MemoryManager::SetErrorHandler([](const char* text, bool fatal) {
        g_Failure.text = text;
        g_Failure.fatal = fatal;
        ++g_Failure.calls;
    });
    void* tracked = MemoryManager::Alloc(5000, kFile, __LINE__, false);  // so the figures are not 0
    const size_t impossible = SIZE_MAX - 8;  // size + header overflows: refused before the C heap
    Console_BeginCapture();
    EXPECT_EQ(MemoryManager::Alloc(impossible, kFile, __LINE__, false), nullptr);
    const std::string console = Console_EndCapture();
    EXPECT_EQ(g_Failure.calls, 1);
    EXPECT_TRUE(g_Failure.fatal);
    EXPECT_EQ(g_Failure.text,
              "Memory allocation failed: Attempting to allocate 18446744073709551607 bytes\n");
    EXPECT_THAT(console, testing::HasSubstr("Peak memory used = "));

    // No report for aligned requests; a failed realloc leaves the old block alone.
    EXPECT_EQ(MemoryManager::AllocAligned(impossible, 64, kFile, __LINE__, false), nullptr);
    EXPECT_EQ(g_Failure.calls, 1);
    auto* block = static_cast<char*>(MemoryManager::Alloc(30, kFile, __LINE__, false));
    std::strcpy(block, "still here");
    Console_BeginCapture();
    EXPECT_EQ(MemoryManager::Realloc(block, impossible, kFile, __LINE__), nullptr);
    Console_EndCapture();
    EXPECT_EQ(g_Failure.calls, 2);
    EXPECT_STREQ(block, "still here");
    EXPECT_TRUE(MemoryManager::IsManagedBlock(block));
    MemoryManager::Free(block);
    MemoryManager::Free(tracked);

    // The runner's handler raises the text as a runtime error.
    MemoryManager::SetErrorHandler(MemoryManager_ErrorCallback);
    Console_BeginCapture();
    EXPECT_THROW(MemoryManager::Alloc(impossible, kFile, __LINE__, false), QBQVLException);
    Console_EndCapture();
    MemoryManager::SetErrorHandler(nullptr);
}

TEST_F(MemoryManagerTest, IsManagedBlockNeverGuesses) {
    auto* element = static_cast<char*>(MemoryManager::Alloc(32, kFile, __LINE__, false));
    auto* tracked = static_cast<char*>(MemoryManager::Alloc(4000, kFile, __LINE__, false));
    int onStack = 0;
    void* foreign = std::malloc(64);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(element));
    EXPECT_TRUE(MemoryManager::IsManagedBlock(tracked));
    EXPECT_FALSE(MemoryManager::IsManagedBlock(element + 8));
    EXPECT_FALSE(MemoryManager::IsManagedBlock(tracked + 32));
    EXPECT_FALSE(MemoryManager::IsManagedBlock(&onStack));
    EXPECT_FALSE(MemoryManager::IsManagedBlock(foreign));
    std::free(foreign);
    MemoryManager::Free(element);
    MemoryManager::Free(tracked);
}

using MemoryManagerDeathTest = MemoryManagerTest;

TEST_F(MemoryManagerDeathTest, BadFreesStopTheProcessNamingTheAddress) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Alloc(16, kFile, __LINE__, false));
            MemoryManager::Free(p + 8);
        },
        "0x[0-9a-f]+ is inside a pool block but not the start of an element");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(16, kFile, __LINE__, false);
            MemoryManager::Free(p);
            MemoryManager::Free(p);
        },
        "0x[0-9a-f]+ is freed twice");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(5000, kFile, __LINE__, false);
            MemoryManager::Free(p);
            MemoryManager::Free(p);
        },
        "0x[0-9a-f]+ is freed twice");
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Alloc(5000, kFile, __LINE__, false));
            MemoryManager::Free(p + 2048);
        },
        "0x[0-9a-f]+ is inside a pool block but not the start of an element");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(50000, kFile, __LINE__, false);
            MemoryManager::Free(p);
            MemoryManager::Free(p);
        },
        "0x[0-9a-f]+ was not handed out by the memory manager or is already freed");
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Alloc(50000, kFile, __LINE__, false));
            MemoryManager::Free(p + 16);
        },
        "0x[0-9a-f]+ was not handed out by the memory manager");
    EXPECT_DEATH(
        {
            int local = 0;
            MemoryManager::Free(&local);
        },
        "was not handed out by the memory manager");
    EXPECT_DEATH(
        {
            auto* p =
                static_cast<unsigned char*>(MemoryManager::AllocAligned(50000, 4096, kFile, __LINE__, false));
            uint32_t offset = 0;
            std::memcpy(&offset, p - 4, 4);
            MemoryManager::Free(p - (offset & 0x7FFFFFFFu));  // the block under the aligned address
        },
        "holds an aligned block");
}

// A freed element may lie in this thread's cache, in another live thread's cache or back
// in the shared pool; a second free is caught in each case.
TEST_F(MemoryManagerDeathTest, DoubleFreesAreCaughtWhereverTheElementLies) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(100, kFile, __LINE__, false);
            std::thread([p] { MemoryManager::Free(p); }).join();  // that thread's cache went back
            MemoryManager::Free(p);
        },
        "0x[0-9a-f]+ is freed twice");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(24, kFile, __LINE__, false);
            std::promise<void> freed;
            std::promise<void> done;
            std::thread holder([&] {
                MemoryManager::Free(p);  // stays in this live thread's cache
                freed.set_value();
                done.get_future().wait();
            });
            freed.get_future().wait();
            MemoryManager::Free(p);
            done.set_value();
            holder.join();
        },
        "0x[0-9a-f]+ is freed twice");
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Alloc(16384, kFile, __LINE__, false));
            std::thread([p] { MemoryManager::Free(p + 4096); }).join();
        },
        "0x[0-9a-f]+ is inside a pool block but not the start of an element");
}

// Addresses that share a chunk of the address space with a pool block's elements but are
// no element: the block's own start, an element-sized step before the first element, one
// past the last element, the in-use flags behind the elements, and (for element sizes
// that are not a power of two) an address on the elements' alignment inside the second
// one. A free must stop on each (a fast path that trusted alignment alone would mark a
// flag out of range or free half an element instead).
TEST_F(MemoryManagerDeathTest, FreeOfAnAddressBesideThePoolElementsIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t size : {8, 64, 512, 768, 3072, 16384, 24576}) {
        SCOPED_TRACE(size);
        void* element = MemoryManager::Alloc(size, kFile, __LINE__, false);
        const PoolIndexEntry* entry = PoolIndex_Find(element);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->elementSize, size);
        const uintptr_t pastLast = entry->firstElement + entry->payloadBytes;
        ASSERT_EQ(pastLast, entry->firstElement + uintptr_t{entry->elementCount} * size);
        ASSERT_LE(pastLast, entry->last);
        const uintptr_t alignment = size & (~size + 1);
        const uintptr_t insideSecond = alignment < size ? entry->firstElement + size + alignment : entry->start;
        const uintptr_t beside[] = {entry->start, entry->firstElement - size, pastLast,
                                    reinterpret_cast<uintptr_t>(entry->inUse), insideSecond};
        for (uintptr_t address : beside) {
            if (address < entry->start) continue;  // the block's header: a foreign address
            EXPECT_DEATH(MemoryManager::Free(reinterpret_cast<void*>(address)),
                         "is inside a pool block but not the start of an element")
                << std::hex << address - entry->start;
        }
        EXPECT_DEATH(MemoryManager::Free(reinterpret_cast<void*>(entry->start - 8)),
                     "was not handed out by the memory manager");
        MemoryManager::Free(element);
    }
}

TEST_F(MemoryManagerDeathTest, ReallocOfUnknownBlockIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = static_cast<char*>(MemoryManager::Alloc(64, kFile, __LINE__, false));
            MemoryManager::Realloc(p + 4, 128, kFile, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
    EXPECT_DEATH(
        {
            void* p = MemoryManager::Alloc(3000, kFile, __LINE__, false);
            MemoryManager::Free(p);
            MemoryManager::Realloc(p, 128, kFile, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

// Runs in a fresh process: before Enable every block is a tracked system block, and
// such blocks stay valid (and are freed correctly) after the pools come on.
TEST(MemoryManagerStartupDeathTest, BlocksBeforeEnableAreTracked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* early = MemoryManager::Alloc(8, kFile, __LINE__, false);
            bool ok = MemoryManager::Describe(early).kind == MemoryBlockKind::Tracked;
            MemoryManager::Enable();
            void* late = MemoryManager::Alloc(8, kFile, __LINE__, false);
            ok = ok && MemoryManager::Describe(late).kind == MemoryBlockKind::Pool;
            const int32_t blocks = MemoryManager::GetTrackedBlockCount();
            MemoryManager::Free(early);
            ok = ok && MemoryManager::GetTrackedBlockCount() == blocks - 1;
            MemoryManager::Free(late);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(MemoryManagerTest, UntrackedPoolsServeTheirOwners) {
    void* cell = g_ValueCellPool.Alloc(true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 16, 0u);
    EXPECT_TRUE(AllBytesAre(cell, 16, 0));
    EXPECT_EQ(g_ValueCellPool.GetElementSize(), 16u);
    const int32_t freeCells = g_ValueCellPool.FreeCount();
    // An element of an allocator pool or a tracked block is not this pool's.
    void* other = MemoryManager::Alloc(16, kFile, __LINE__, false);
    EXPECT_FALSE(g_ValueCellPool.Free(other));
    MemoryManager::Free(other);
    EXPECT_TRUE(g_ValueCellPool.Free(cell));
    EXPECT_EQ(g_ValueCellPool.FreeCount(), freeCells + 1);
    EXPECT_TRUE(g_ValueCellPool.Validate());

    // The interpreter's stack pool counts in the pool bytes.
    void* stack = g_InterpreterStackPool.Alloc(false);
    const size_t poolBytes = MemoryManager::GetPoolBytes();
    EXPECT_TRUE(g_InterpreterStackPool.Free(stack));
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes + 32768);
}

// A pool whose free elements outnumber its first stack: random frees and allocations, one
// by one and in runs, against a set of the elements handed out. No element is handed out
// twice, every free one is found again (and freed once more without a fault), and no block
// is made while free elements remain.
TEST_F(MemoryManagerTest, PoolHandsBackEveryFreedElementOnce) {
    static CBucket<64, 16384, false> pool;  // 255 elements a block
    constexpr int kElements = 3 * 255;
    std::vector<void*> live;
    std::set<void*> seen;
    for (int i = 0; i < kElements; ++i) {
        live.push_back(pool.Alloc(false));
        ASSERT_NE(live.back(), nullptr);
        ASSERT_TRUE(seen.insert(live.back()).second);
    }
    std::mt19937 random(3);
    std::set<void*> handedOut(live.begin(), live.end());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Free most of what is live (all of it in the first round), in a random order.
        std::shuffle(live.begin(), live.end(), random);
        const size_t keep = round == 0 ? 0 : random() % (live.size() / 4 + 1);
        for (size_t i = keep; i < live.size(); ++i) {
            ASSERT_TRUE(pool.Free(live[i]));
            handedOut.erase(live[i]);
        }
        live.resize(keep);
        ASSERT_EQ(pool.FreeCount(), kElements - static_cast<int32_t>(live.size()));
        EXPECT_TRUE(pool.Validate());
        // Take every free element back, one at a time or (odd rounds) in runs of up to 40
        // that cross the batches of a run: each is one the pool made, and none is live.
        while (pool.FreeCount() > 0) {
            void* run[40];
            const bool inRuns = round % 2 == 1;
            const int wanted = inRuns ? std::min<int>(pool.FreeCount(), 1 + random() % 40) : 1;
            run[0] = inRuns ? nullptr : pool.Alloc(false);
            const int got = inRuns ? pool.AllocMany(run, wanted) : run[0] != nullptr;
            ASSERT_EQ(got, wanted);
            for (int i = 0; i < got; ++i) {
                ASSERT_TRUE(seen.count(run[i]) == 1) << run[i];
                ASSERT_TRUE(handedOut.insert(run[i]).second) << run[i];
                live.push_back(run[i]);
            }
        }
        ASSERT_EQ(live.size(), static_cast<size_t>(kElements));
    }
    for (void* element : live) ASSERT_TRUE(pool.Free(element));
    EXPECT_TRUE(pool.Validate());
}

// A new block is prepared as its elements are handed out: counts and validation hold part
// way through it, a freed element comes back before the rest is carved, and the block's
// elements are all distinct, aligned and inside one block before a second one is made.
TEST_F(MemoryManagerTest, ANewBlockIsHandedOutElementByElement) {
    static CBucket<64, 16384, false> pool;  // 255 elements a block
    std::set<void*> handed;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(handed.insert(pool.Alloc(false)).second);
    EXPECT_EQ(pool.FreeCount(), 245);
    EXPECT_TRUE(pool.Validate());
    void* back = *handed.begin();
    EXPECT_TRUE(pool.Free(back));
    EXPECT_EQ(pool.FreeCount(), 246);
    EXPECT_EQ(pool.Alloc(false), back);
    while (handed.size() < 255) {
        void* element = pool.Alloc(false);
        ASSERT_NE(element, nullptr);
        ASSERT_TRUE(handed.insert(element).second) << element;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(element) % 64, 0u);
    }
    EXPECT_EQ(pool.FreeCount(), 0);
    const auto low = reinterpret_cast<uintptr_t>(*handed.begin());
    const auto high = reinterpret_cast<uintptr_t>(*handed.rbegin());
    EXPECT_EQ(high - low, 254u * 64) << "one block, no element skipped";
    void* second = pool.Alloc(false);
    EXPECT_EQ(handed.count(second), 0u);
    EXPECT_EQ(pool.FreeCount(), 254);
    EXPECT_TRUE(pool.Free(second));
    for (void* element : handed) ASSERT_TRUE(pool.Free(element));
    EXPECT_EQ(pool.FreeCount(), 510);
    EXPECT_TRUE(pool.Validate());
}

TEST_F(MemoryManagerTest, CStyleEntries) {
    char* copy = Mem_StrDup("json text");
    EXPECT_STREQ(copy, "json text");
    EXPECT_EQ(Mem_StrDup(nullptr), nullptr);
    auto* zeros = static_cast<int*>(Mem_Calloc(50, sizeof(int)));
    EXPECT_TRUE(AllBytesAre(zeros, 50 * sizeof(int), 0));
    EXPECT_EQ(Mem_Calloc(SIZE_MAX / 2, 4), nullptr);  // count x size overflows
    copy = static_cast<char*>(Mem_Realloc(copy, 1000));
    EXPECT_STREQ(copy, "json text");
    Mem_Free(copy);
    Mem_Free(zeros);
    void* raw = Mem_Malloc(100);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(raw));
    Mem_Free(raw);
}

struct Record : MemoryManaged {
    int64_t a;
    double b;
    char name[40];
};

TEST_F(MemoryManagerTest, ManagedRecordsLiveInTheAllocator) {
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    Record* record = new Record;
    EXPECT_EQ(MemoryManager::Describe(record).kind, MemoryBlockKind::Pool);
    EXPECT_EQ(record->a, 0);  // records come cleared
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse + 1);
    delete record;
    auto* many = new Record[1000];  // past the largest pool element
    EXPECT_EQ(MemoryManager::Describe(many).kind, MemoryBlockKind::Tracked);
    delete[] many;
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
}

TEST_F(MemoryManagerTest, PoolIndexFindsOnlyAddressesInsidePoolBlocks) {
    void* element = MemoryManager::Alloc(64, kFile, __LINE__, false);
    const PoolIndexEntry* entry = PoolIndex_Find(element);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->owner, &MemoryManager_Pool(3));
    EXPECT_EQ(PoolIndex_Find(reinterpret_cast<void*>(entry->start)), entry);
    EXPECT_EQ(PoolIndex_Find(reinterpret_cast<void*>(entry->last)), entry);
    // The system header before the block shares its first chunk; the padding after it
    // shares its last one (or the next chunk holds another block).
    EXPECT_EQ(PoolIndex_Find(reinterpret_cast<void*>(entry->start - 1)), nullptr);
    EXPECT_NE(PoolIndex_Find(reinterpret_cast<void*>(entry->last + 1)), entry);
    EXPECT_EQ(PoolIndex_Find(nullptr), nullptr);
    EXPECT_EQ(PoolIndex_Find(reinterpret_cast<void*>(uintptr_t{1} << 60)), nullptr);
    void* tracked = MemoryManager::Alloc(40000, kFile, __LINE__, false);
    EXPECT_EQ(PoolIndex_Find(tracked), nullptr);
    MemoryManager::Free(tracked);
    MemoryManager::Free(element);
}

// While a thread lives, the free elements it caches count as free but are not on the
// shared free list; when it ends they go back there.
TEST_F(MemoryManagerTest, ThreadCacheGoesBackToThePoolWhenTheThreadEnds) {
    CBucketBase& pool32 = MemoryManager_Pool(2);
    MemoryManager::Free(MemoryManager::Alloc(32, kFile, __LINE__, false));  // the pool has a block
    ASSERT_GE(pool32.FreeCount(), 64);  // so the worker's refill makes no new block
    const size_t poolBytes = MemoryManager::GetPoolBytes();
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    const int32_t sharedBefore = pool32.FreeCount();
    std::promise<void> cached;
    std::promise<void> finish;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 20; ++i) blocks.push_back(MemoryManager::Alloc(20, kFile, __LINE__, false));
        for (void* block : blocks) MemoryManager::Free(block);
        cached.set_value();
        finish.get_future().wait();
    });
    cached.get_future().wait();
    const int32_t sharedWhileCached = pool32.FreeCount();
    EXPECT_LE(sharedWhileCached, sharedBefore - 20);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    finish.set_value();
    worker.join();
    EXPECT_EQ(pool32.FreeCount(), sharedBefore);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
}

// A thread that allocates, then frees, more than its cache holds grows that cache, so its
// bursts stop going through the shared pool; a thread that only frees what others made
// keeps the first limit (256 elements of 64 bytes).
TEST_F(MemoryManagerTest, AThreadCacheGrowsOnlyForAThreadThatTurnsBetweenRefillsAndDrains) {
    constexpr int kSlot = 3;  // 64-byte elements
    constexpr size_t kSize = 64;
    constexpr int kBurst = 600;
    const auto cachedNow = [] {
        RecursiveLockGuard guard(MemoryManager_Lock());
        return PoolThreadCache::CachedCount(kSlot);
    };
    const auto runAndMeasure = [&](auto body) {
        const int64_t before = cachedNow();
        std::promise<void> done;
        std::promise<void> finish;
        std::thread worker([&] {
            body();
            done.set_value();
            finish.get_future().wait();
        });
        done.get_future().wait();
        const int64_t held = cachedNow() - before;
        finish.set_value();
        worker.join();
        return held;
    };
    const int64_t turning = runAndMeasure([&] {
        std::vector<void*> blocks(kBurst);
        for (int round = 0; round < 3; ++round) {
            for (void*& block : blocks) block = MemoryManager::Alloc(kSize, kFile, __LINE__, false);
            for (void* block : blocks) MemoryManager::Free(block);
        }
    });
    EXPECT_GE(turning, kBurst) << "the whole burst stays in the thread's cache";

    std::vector<void*> others(kBurst);
    for (void*& block : others) block = MemoryManager::Alloc(kSize, kFile, __LINE__, false);
    const int64_t freeing = runAndMeasure([&] {
        for (void* block : others) MemoryManager::Free(block);
    });
    EXPECT_GT(freeing, 0);
    EXPECT_LE(freeing, 256) << "a thread that never refills keeps the first limit";
}

// Frees a block from a thread-local destructor that runs after the thread's cache has
// been returned (it was constructed before the cache started), then allocates again.
struct FreeAtThreadExit {
    void* block = nullptr;
    ~FreeAtThreadExit() {
        MemoryManager::Free(block);
        MemoryManager::Free(MemoryManager::Alloc(40, kFile, __LINE__, true));
    }
};

TEST_F(MemoryManagerTest, BlocksFreedAfterTheThreadCacheIsReturnedGoToThePool) {
    MemoryManager::Free(MemoryManager::Alloc(40, kFile, __LINE__, false));
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    const size_t poolBytes = MemoryManager::GetPoolBytes();
    std::thread([] {
        static thread_local FreeAtThreadExit holder;
        FreeAtThreadExit& early = holder;  // constructed before the first allocation
        early.block = MemoryManager::Alloc(40, kFile, __LINE__, false);
    }).join();
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes);
}

// Blocks allocated on one thread and freed on another, concurrently, in every pool and
// as system blocks; each block keeps its owner's bytes until it is freed.
TEST(MemoryManagerStress, ThreadsFreeEachOthersBlocks) {
    MemoryManager::Enable();
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    std::mutex exchangeLock;
    std::vector<unsigned char*> exchange;
    std::atomic<int> failures{0};
    auto run = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const size_t sizes[] = {8, 16, 30, 64, 100, 250, 500, 16384, 700, 5000, 40000};
                for (int i = 0; i < kRounds; ++i) {
                    const size_t size = sizes[(i + t) % std::size(sizes)];
                    auto* block =
                        static_cast<unsigned char*>(MemoryManager::Alloc(size, kFile, __LINE__, false));
                    block[0] = static_cast<unsigned char>(size & 0xFF);
                    std::memset(block + 1, t + 1, size - 1);
                    unsigned char* other = nullptr;
                    {
                        std::lock_guard<std::mutex> guard(exchangeLock);
                        exchange.push_back(block);
                        if (i % 2 == 1) {
                            other = exchange.front();
                            exchange.erase(exchange.begin());
                        }
                    }
                    if (other == nullptr) continue;
                    const size_t otherSize = MemoryManager::Describe(other).size;
                    if (otherSize == 0 || other[1] == 0 || other[1] > kThreads) ++failures;
                    MemoryManager::Free(other);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (unsigned char* block : exchange) MemoryManager::Free(block);
        exchange.clear();
    };
    run();  // makes the pool blocks the run needs
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    const size_t poolBytes = MemoryManager::GetPoolBytes();
    const int32_t trackedBlocks = MemoryManager::GetTrackedBlockCount();
    run();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    EXPECT_EQ(MemoryManager::GetPoolBytes(), poolBytes);
    EXPECT_EQ(MemoryManager::GetTrackedBlockCount(), trackedBlocks);
}

// More threads alive at once than there are thread cache ids: the threads left without
// a cache work on the shared pools, and blocks still move freely between all of them.
TEST(MemoryManagerStress, ThreadsBeyondTheCacheIdsUseTheSharedPools) {
    MemoryManager::Enable();
    constexpr int kThreads = 300;
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    std::vector<unsigned char*> blocks(kThreads);
    std::barrier allAllocated(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            blocks[t] = static_cast<unsigned char*>(MemoryManager::Alloc(48, kFile, __LINE__, false));
            std::memset(blocks[t], t & 0xFF, 48);
            allAllocated.arrive_and_wait();
            unsigned char* neighbour = blocks[(t + 1) % kThreads];
            if (neighbour[47] != ((t + 1) % kThreads & 0xFF)) ++failures;
            MemoryManager::Free(neighbour);
            MemoryManager::Free(MemoryManager::Alloc(48, kFile, __LINE__, false));
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
}

TEST(MemoryManagerStress, ThreadsAllocateAndFreeConcurrently) {
    MemoryManager::Enable();
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    const int64_t trackedBytes = MemoryManager::GetTrackedBytes();
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::vector<unsigned char*> live;
            for (int i = 0; i < kRounds; ++i) {
                const size_t size = static_cast<size_t>(1 + (i * 37 + t * 101) % 1200);
                auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(size, kFile, __LINE__, false));
                std::memset(block, t + 1, size);
                live.push_back(block);
                if (i % 3 == 2) {
                    unsigned char* old = live[live.size() / 2];
                    if (old[0] != t + 1) ++failures;  // another thread wrote into this block
                    live[live.size() / 2] =
                        static_cast<unsigned char*>(MemoryManager::Realloc(old, size + 40, kFile, __LINE__));
                }
                if (live.size() > 64) {
                    if (live.front()[0] != t + 1) ++failures;
                    MemoryManager::Free(live.front());
                    live.erase(live.begin());
                }
            }
            for (unsigned char* block : live) MemoryManager::Free(block);
        });
    }
    // The string lock is separate: holding it does not stop the allocating threads
    // (were it the allocator lock, this join would never return).
    StringLock_Enter();
    for (std::thread& thread : threads) thread.join();
    StringLock_Leave();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    // Pool blocks made during the run stay (they are never returned); everything else is back.
    EXPECT_GE(MemoryManager::GetTrackedBytes(), trackedBytes);
}

}  // namespace

}  // namespace memory_manager_test
