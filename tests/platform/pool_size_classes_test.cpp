// The pools past 512 bytes: which pool serves each size, the element lookup of sizes that
// are not a power of two, blocks freed on other threads, and four threads churning them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "platform/memory_internal.h"
#include "platform/memory_manager.h"
#include "platform/memory_stats.h"
#include "platform/pool_index.h"

namespace pool_size_classes_test {

namespace {

constexpr const char* kFile = "tests/platform/pool_size_classes_test";

size_t LowestBit(size_t value) {
    return value & (~value + 1);
}

class PoolSizeClassTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager::Enable(); }
};

// Each pool takes the sizes above the previous pool's element up to its own, whole and
// aligned; past the largest, blocks are tracked again.
TEST_F(PoolSizeClassTest, EachPoolServesTheSizesUpToItsElement) {
    for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
        const size_t element = kPoolElementSizes[slot];
        const size_t smallest = slot == 0 ? 1 : kPoolElementSizes[slot - 1] + 1;
        for (size_t size : {smallest, element}) {
            SCOPED_TRACE(testing::Message() << "size " << size);
            auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(size, kFile, __LINE__, false));
            ASSERT_NE(block, nullptr);
            const MemoryBlockInfo info = MemoryManager::Describe(block);
            EXPECT_EQ(info.kind, MemoryBlockKind::Pool);
            EXPECT_EQ(info.size, element);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % LowestBit(element), 0u);
            const PoolIndexEntry* entry = PoolIndex_Find(block);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->poolSlot, static_cast<uint32_t>(slot));
            std::memset(block, 0x5A, element);  // the whole element is the caller's
            MemoryManager::Free(block);
            EXPECT_FALSE(MemoryManager::IsManagedBlock(block));
        }
    }
    void* past = MemoryManager::Alloc(kLargestPoolElement + 1, kFile, __LINE__, false);
    EXPECT_EQ(MemoryManager::Describe(past).kind, MemoryBlockKind::Tracked);
    EXPECT_EQ(MemoryManager::Describe(past).size, kLargestPoolElement + 1);
    MemoryManager::Free(past);
}

// Sizes that are not a power of two find their element by multiplying: every element
// start of a real block maps to its index, and every other address on the elements'
// alignment or on 8 bytes maps to none.
TEST_F(PoolSizeClassTest, ElementLookupIsExactForEveryElementOfABlock) {
    for (int slot = 0; slot < kMemoryPoolCount; ++slot) {
        const size_t size = kPoolElementSizes[slot];
        if (LowestBit(size) == size) continue;
        SCOPED_TRACE(testing::Message() << "element size " << size);
        void* block = MemoryManager::Alloc(size, kFile, __LINE__, false);
        const PoolIndexEntry* entry = PoolIndex_Find(block);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->reciprocal, 0u);
        ASSERT_GT(entry->elementCount, 30u);
        const uintptr_t alignment = LowestBit(size);
        for (uintptr_t i = 0; i < entry->elementCount; ++i) {
            const uintptr_t start = i * size;
            ASSERT_EQ(entry->ElementIndex(start), static_cast<intptr_t>(i));
            ASSERT_EQ(entry->ElementIndex(start + 8), -1) << i;
            ASSERT_EQ(entry->ElementIndex(start + alignment), -1) << i;
            ASSERT_EQ(entry->ElementIndex(start + size - 8), -1) << i;
        }
        EXPECT_EQ(entry->ElementIndex(entry->payloadBytes), -1);
        EXPECT_EQ(entry->ElementIndex(uintptr_t{0} - size), -1);  // before the first element
        MemoryManager::Free(block);
    }
}

// Allocations of every pool past 512 bytes, each written whole, then freed on the given
// thread (or this one).
std::vector<void*> AllocLarge(int copies) {
    std::vector<void*> blocks;
    for (int copy = 0; copy < copies; ++copy) {
        for (int slot = 7; slot < kMemoryPoolCount; ++slot) {
            const size_t size = kPoolElementSizes[slot] - 100;
            auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(size, kFile, __LINE__, false));
            std::memset(block, slot, size);
            blocks.push_back(block);
        }
    }
    return blocks;
}

struct Counts {
    int64_t elementsInUse;
    int64_t used;
    int32_t trackedBlocks;
    bool operator==(const Counts&) const = default;
};

Counts Snapshot() {
    return Counts{MemoryManager::GetPoolElementsInUse(), MemoryStats_Compute().used,
                  MemoryManager::GetTrackedBlockCount()};
}

// Blocks of the larger pools freed by a thread other than the one that took them, both
// ways round and while both threads live: the statistics come back to what they were, and
// the freeing thread's cache holds them only until it ends.
TEST_F(PoolSizeClassTest, BlocksFreedOnAnotherThreadComeBackToTheStatistics) {
    // Every pool has made its blocks before the figures are taken.
    for (void* block : AllocLarge(8)) MemoryManager::Free(block);
    const Counts before = Snapshot();

    // Taken here, freed by a thread that then ends.
    std::vector<void*> mine = AllocLarge(3);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), before.elementsInUse + static_cast<int64_t>(mine.size()));
    std::thread([&mine] {
        for (void* block : mine) MemoryManager::Free(block);
    }).join();
    EXPECT_EQ(Snapshot(), before);

    // Taken by a live thread, freed here while it waits, then the thread ends.
    std::promise<std::vector<void*>> handed;
    std::promise<void> freed;
    std::thread owner([&] {
        handed.set_value(AllocLarge(3));
        freed.get_future().wait();
        // The thread takes the same sizes again: its cache and the shared pools stay sound.
        for (void* block : AllocLarge(2)) MemoryManager::Free(block);
    });
    std::vector<void*> theirs = handed.get_future().get();
    for (void* block : theirs) {
        EXPECT_EQ(MemoryManager::Describe(block).kind, MemoryBlockKind::Pool);
        MemoryManager::Free(block);
    }
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), before.elementsInUse);
    freed.set_value();
    owner.join();
    EXPECT_EQ(Snapshot(), before);
}

// Four threads take and free blocks of 513 B to 32 KiB (and some past the pools) at once,
// keeping a changing set alive and swapping a share of them through shared slots, so
// that many are freed by another thread.
// Every block keeps its owner's bytes until it is freed, and the statistics end where
// they began.
TEST(PoolSizeClassStress, FourThreadsChurnLargeBlocks) {
    MemoryManager::Enable();
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    constexpr int kLive = 64;
    for (void* block : AllocLarge(4)) MemoryManager::Free(block);
    const int64_t inUse = MemoryManager::GetPoolElementsInUse();
    // Pool blocks are tracked blocks too, and the churn may make some.
    auto systemBlocks = [] {
        return static_cast<int64_t>(MemoryManager::GetTrackedBlockCount()) - static_cast<int64_t>(PoolIndex_Count());
    };
    const int64_t system = systemBlocks();

    struct Handoff {
        std::atomic<unsigned char*> block{nullptr};
    };
    std::vector<Handoff> handoffs(8);
    std::atomic<int> failures{0};
    auto check = [&failures](const unsigned char* block) {
        // The first two bytes hold the size; the rest, up to 64 bytes and the last, the tag.
        const size_t size = block[0] | static_cast<size_t>(block[1]) << 8;
        const unsigned char tag = block[2];
        for (size_t i = 2; i < std::min<size_t>(size, 64); ++i)
            if (block[i] != tag) ++failures;
        if (block[size - 1] != tag) ++failures;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 1);
            std::vector<unsigned char*> live(kLive, nullptr);
            for (int round = 0; round < kRounds; ++round) {
                const size_t size = random() % 16 == 0 ? 33000 + random() % 20000 : 513 + random() % 32256;
                auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(size, kFile, __LINE__, false));
                if (block == nullptr) {
                    ++failures;
                    continue;
                }
                const auto tag = static_cast<unsigned char>(t * 50 + round % 50 + 1);
                block[0] = static_cast<unsigned char>(size & 0xFF);
                block[1] = static_cast<unsigned char>(size >> 8);
                std::memset(block + 2, tag, std::min<size_t>(size, 64) - 2);
                block[size - 1] = tag;
                unsigned char*& slot = live[random() % kLive];
                if (slot != nullptr) {
                    check(slot);
                    // Every fourth is swapped for whatever another thread left.
                    if (round % 4 == 0) slot = handoffs[random() % handoffs.size()].block.exchange(slot);
                    if (slot != nullptr) {
                        check(slot);
                        MemoryManager::Free(slot);
                    }
                }
                slot = block;
            }
            for (unsigned char* block : live) {
                if (block == nullptr) continue;
                check(block);
                MemoryManager::Free(block);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (Handoff& handoff : handoffs) {
        if (unsigned char* block = handoff.block.load()) {
            check(block);
            MemoryManager::Free(block);
        }
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(MemoryManager::GetPoolElementsInUse(), inUse);
    EXPECT_EQ(systemBlocks(), system);
}

}  // namespace

}  // namespace pool_size_classes_test
