// The instance slab: slots handed out lowest first, so instances made in order lie in
// order; freed slots reused before new ones, cleared; foreign, interior and repeated frees
// refused; empty chunks given back but one; frees from another thread; chunks of any slot
// count, and chunks as big as a huge page placed on one, asked to be huge pages only once a
// second chunk is needed. And the instances themselves: the
// fields the walks over a room read share one cache line, the event passes' and a sprite
// draw's the next,
// instances lie an odd number of lines apart, and a destroyed instance's slot goes to the
// next instance made.
#include "object/instance_slab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/memory_pages.h"
#include "instance_test_support.h"
#include "object/instance_commands.h"
#include "object/instance_prefetch.h"
#include "room/room.h"
#include "room/room_state.h"

namespace instance_slab_test {

namespace {

using insttest::CollectAll;
using insttest::InstanceTest;

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Whether the mapping holding address is advised to be backed by huge pages ("hg" among its
// VmFlags in /proc/self/smaps).
bool AdvisedHuge(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = Address(address) >= start && Address(address) < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

TEST(SlotSlabTest, SlotsAreWholeCacheLinesHandedOutOneAfterAnotherAcrossChunks) {
    struct Case {
        size_t asked;
        size_t slot;
    } cases[] = {{1, 64}, {64, 64}, {65, 128}, {488, 512}, {512, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SlotSlab slab(c.asked);
        EXPECT_EQ(slab.SlotBytes(), c.slot);
        // Two chunks and a bit: within a chunk each slot follows the previous one.
        std::vector<void*> slots;
        for (int32_t i = 0; i < 2 * SlotSlab::kDefaultSlotsPerChunk + 3; ++i) slots.push_back(slab.Alloc());
        EXPECT_EQ(slab.ChunkCount(), 3);
        EXPECT_EQ(slab.UsedSlots(), 2 * SlotSlab::kDefaultSlotsPerChunk + 3);
        for (size_t i = 0; i < slots.size(); ++i) {
            ASSERT_NE(slots[i], nullptr);
            EXPECT_EQ(Address(slots[i]) % 64, 0u);
            if (i % SlotSlab::kDefaultSlotsPerChunk != 0) {
                EXPECT_EQ(Address(slots[i]) - Address(slots[i - 1]), c.slot) << "slot " << i;
            }
        }
        for (void* slot : slots) EXPECT_TRUE(slab.Free(slot));
    }
}

TEST(SlotSlabTest, TheLowestFreedSlotIsReusedFirstAndComesBackCleared) {
    SlotSlab slab(100);
    std::vector<void*> slots;
    for (int32_t i = 0; i < SlotSlab::kDefaultSlotsPerChunk + 10; ++i) slots.push_back(slab.Alloc());
    for (void* slot : slots) std::memset(slot, 0xAB, slab.SlotBytes());
    // Freed out of order, in two chunks.
    constexpr size_t kSecond = SlotSlab::kDefaultSlotsPerChunk;  // the first slot of the second chunk
    const size_t freed[] = {kSecond + 4, 70, 5};
    for (size_t i : freed) ASSERT_TRUE(slab.Free(slots[i]));
    EXPECT_EQ(slab.UsedSlots(), SlotSlab::kDefaultSlotsPerChunk + 7);

    // The lowest chunk with room first, lowest slot first, then the next chunk. Which chunk
    // lies lower is the system's choice: when the first does, its two freed slots come first,
    // then the second chunk's; when the second does, its freed slot and then its room never
    // used come before anything of the first.
    const bool lowFirst = Address(slots[0]) < Address(slots[SlotSlab::kDefaultSlotsPerChunk]);
    std::vector<size_t> expected = {kSecond + 4};
    if (lowFirst) expected = {5, 70, kSecond + 4};
    for (size_t i = 0; i < expected.size(); ++i) {
        void* again = slab.Alloc();
        EXPECT_EQ(again, slots[expected[i]]) << "reuse " << i;
        const auto* bytes = static_cast<const unsigned char*>(again);
        for (size_t b = 0; b < slab.SlotBytes(); ++b) ASSERT_EQ(bytes[b], 0) << "byte " << b;
    }
    void* fresh = slab.Alloc();
    EXPECT_EQ(Address(fresh) - Address(slots.back()), slab.SlotBytes()) << "then the first never used";
    slots.push_back(fresh);
    for (void* slot : slots) slab.Free(slot);
}

TEST(SlotSlabTest, EveryAllocationAfterMixedFreesTakesTheLowestFreeSlot) {
    // Three chunks of 200 slots (bitmap words of 64, the last one partly no slot), all made
    // first, so every later slot comes from them; then frees and allocations in a fixed
    // pseudo-random order, each allocation checked against the lowest free address.
    constexpr int32_t kPerChunk = 200, kSlots = 3 * kPerChunk;
    SlotSlab slab(64, kPerChunk);
    std::vector<char*> all;
    for (int32_t i = 0; i < kSlots; ++i) all.push_back(static_cast<char*>(slab.Alloc()));
    ASSERT_EQ(slab.ChunkCount(), 3);
    std::sort(all.begin(), all.end());
    std::vector<bool> used(kSlots, true);
    uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int32_t round = 0; round < 4000; ++round) {
        const int32_t pick = static_cast<int32_t>(next() >> 8) % kSlots;
        if (used[pick] && next() % 3 != 0) {
            ASSERT_TRUE(slab.Free(all[pick]));
            used[pick] = false;
            continue;
        }
        const auto lowest = std::find(used.begin(), used.end(), false);
        if (lowest == used.end()) continue;
        void* slot = slab.Alloc();
        ASSERT_EQ(slot, all[lowest - used.begin()]) << "round " << round;
        *lowest = true;
    }
    for (int32_t i = 0; i < kSlots; ++i) {
        if (used[i]) {
            EXPECT_TRUE(slab.Free(all[i]));
        }
    }
    EXPECT_EQ(slab.UsedSlots(), 0);
}

TEST(SlotSlabTest, FreeRefusesAddressesThatAreNotSlotsInUse) {
    SlotSlab slab(128);
    void* a = slab.Alloc();
    void* b = slab.Alloc();
    int outside = 0;
    EXPECT_FALSE(slab.Free(static_cast<char*>(a) + 8)) << "interior";
    EXPECT_FALSE(slab.Free(&outside)) << "foreign";
    EXPECT_FALSE(slab.Free(static_cast<char*>(a) + 128 * SlotSlab::kDefaultSlotsPerChunk))
        << "past the chunk";
    EXPECT_TRUE(slab.Free(a));
    EXPECT_FALSE(slab.Free(a)) << "twice";
    EXPECT_FALSE(slab.Holds(a));
    EXPECT_TRUE(slab.Holds(b));
    EXPECT_FALSE(slab.Holds(static_cast<char*>(b) + 64));
    EXPECT_EQ(slab.UsedSlots(), 1);
    EXPECT_TRUE(slab.Free(b));
}

TEST(SlotSlabTest, EmptyChunksAreGivenBackButOne) {
    SlotSlab slab(64);
    std::vector<void*> slots;
    for (int32_t i = 0; i < 4 * SlotSlab::kDefaultSlotsPerChunk; ++i) slots.push_back(slab.Alloc());
    ASSERT_EQ(slab.ChunkCount(), 4);
    for (void* slot : slots) ASSERT_TRUE(slab.Free(slot));
    EXPECT_EQ(slab.ChunkCount(), 1) << "one empty chunk kept";
    EXPECT_EQ(slab.UsedSlots(), 0);
    // Still usable after its chunks went: a full chunk and one more slot.
    slots.clear();
    for (int32_t i = 0; i <= SlotSlab::kDefaultSlotsPerChunk; ++i) slots.push_back(slab.Alloc());
    EXPECT_EQ(slab.ChunkCount(), 2);
    EXPECT_EQ(slab.UsedSlots(), SlotSlab::kDefaultSlotsPerChunk + 1);
    for (void* slot : slots) ASSERT_TRUE(slab.Free(slot));
}

TEST(SlotSlabTest, SlotsFreedOnAnotherThreadWhileTheFirstAllocatesAreAllAccountedFor) {
    SlotSlab slab(256);
    constexpr int32_t kRounds = 4000;
    std::vector<void*> first;
    for (int32_t i = 0; i < kRounds; ++i) first.push_back(slab.Alloc());
    std::atomic<bool> go{false};
    std::thread freer([&] {
        while (!go.load()) std::this_thread::yield();
        for (void* slot : first) EXPECT_TRUE(slab.Free(slot));
    });
    go = true;
    std::vector<void*> second;
    for (int32_t i = 0; i < kRounds; ++i) {
        void* slot = slab.Alloc();
        ASSERT_NE(slot, nullptr);
        std::memset(slot, 1, slab.SlotBytes());
        second.push_back(slot);
    }
    freer.join();
    EXPECT_EQ(slab.UsedSlots(), kRounds);
    std::sort(second.begin(), second.end());
    EXPECT_EQ(std::unique(second.begin(), second.end()), second.end()) << "no slot handed out twice";
    for (void* slot : second) EXPECT_TRUE(slab.Free(slot));
    EXPECT_EQ(slab.UsedSlots(), 0);
}

TEST(SlotSlabTest, ChunksHoldTheirSlotCountEvenWhenItIsNotAWholeBitmapWord) {
    // 100 slots: the chunk's last bitmap word has 28 bits that are no slot.
    SlotSlab slab(64, 100);
    EXPECT_FALSE(slab.UsesHugePages());
    std::vector<void*> slots;
    for (int32_t i = 0; i < 101; ++i) slots.push_back(slab.Alloc());
    EXPECT_EQ(slab.ChunkCount(), 2) << "slot 101 starts a second chunk";
    for (int32_t i = 1; i < 100; ++i) EXPECT_EQ(Address(slots[i]) - Address(slots[i - 1]), 64u);
    // Past the last slot (unless the second chunk happens to start right there).
    char* past = static_cast<char*>(slots[0]) + 100 * 64;
    if (past != slots[100]) {
        EXPECT_FALSE(slab.Holds(past));
        EXPECT_FALSE(slab.Free(past)) << "past the chunk's last slot";
    }
    for (void* slot : slots) EXPECT_TRUE(slab.Free(slot));
    EXPECT_EQ(slab.UsedSlots(), 0);
}

TEST(SlotSlabTest, SpreadSlotsAreAnOddNumberOfLinesAndAHugePageHoldsWholeOnes) {
    struct Case {
        size_t asked;
        size_t spread;
        int32_t perHugePage;  // of spread slots
    } cases[] = {{1, 64, 32768},   {64, 64, 32768},  {65, 192, 10922}, {500, 576, 3640},
                 {512, 576, 3640}, {577, 704, 2978}, {640, 704, 2978}, {3 << 20, (3 << 20) + 64, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(SlotSlab_SpreadSlotBytes(c.asked), c.spread);
        EXPECT_EQ(SlotSlab::SlotsPerHugePage(c.spread), c.perHugePage);
    }
}

// Run in a fresh process, so that no memory advised by an earlier slab is handed out again.
TEST(SlotSlabDeathTest, HugePagesAreAskedForOnlyOnceASecondChunkIsNeeded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int32_t perChunk = SlotSlab::SlotsPerHugePage(576);
            SlotSlab slab(576, perChunk);
            std::vector<void*> slots{slab.Alloc()};
            // One chunk: a room of a few instances keeps to the pages it writes.
            if (AdvisedHuge(slots[0])) std::_Exit(1);
            for (int32_t i = 0; i < perChunk; ++i) slots.push_back(slab.Alloc());
            if (slab.ChunkCount() != 2) std::_Exit(2);
            // Two: both chunks are asked for, the first one too.
            if (!AdvisedHuge(slots[0]) || !AdvisedHuge(slots.back())) std::_Exit(3);
            for (void* slot : slots) slab.Free(slot);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SlotSlabTest, AChunkOfAHugePageLiesOnOneAndItsUnusedTailIsNoSlot) {
    // 576-byte slots leave 512 bytes of the page after the last slot.
    const int32_t perChunk = SlotSlab::SlotsPerHugePage(576);
    SlotSlab slab(576, perChunk);
    ASSERT_TRUE(slab.UsesHugePages());
    std::vector<void*> slots;
    for (int32_t i = 0; i <= perChunk; ++i) slots.push_back(slab.Alloc());
    ASSERT_EQ(slab.ChunkCount(), 2);
    // Chunks may come in either address order; each one starts a huge page.
    for (void* first : {slots[0], slots[perChunk]}) EXPECT_EQ(Address(first) % kHostHugePageBytes, 0u);
    for (int32_t i = 1; i < perChunk; ++i) ASSERT_EQ(Address(slots[i]) - Address(slots[i - 1]), 576u) << i;
    char* tail = static_cast<char*>(slots[0]) + static_cast<size_t>(perChunk) * 576;
    EXPECT_FALSE(slab.Holds(tail));
    EXPECT_FALSE(slab.Free(tail)) << "the page's tail after the last slot";
    EXPECT_EQ(slab.UsedSlots(), perChunk + 1);
    // The last slot of the first chunk is whole and usable.
    std::memset(slots[perChunk - 1], 0x5A, slab.SlotBytes());
    for (void* slot : slots) EXPECT_TRUE(slab.Free(slot));
    EXPECT_EQ(slab.ChunkCount(), 1) << "one empty chunk kept";
}

// ---- Instances in the slab ------------------------------------------------------------------

using InstanceSlabTest = InstanceTest;

// Where a field lies from the start of its instance.
template <class Field>
size_t At(const CInstance* instance, const Field& field) {
    return Address(&field) - Address(instance);
}

TEST_F(InstanceSlabTest, TheWalkFieldsShareOneCacheLineAndTheEventAndDrawFieldsTheNext) {
    auto* instance = new CInstance(0, 0, 1, -1, false);
    ASSERT_TRUE(InstanceSlab().Holds(instance));
    ASSERT_EQ(Address(instance) % 64, 0u);
    // What the previous-position and image pass and the motion pass read of every instance.
    const size_t walk[] = {
        At(instance, instance->next),        At(instance, instance->pathTimeLine),
        At(instance, instance->x),           At(instance, instance->y),
        At(instance, instance->xprevious),   At(instance, instance->yprevious),
        At(instance, instance->hspeed),      At(instance, instance->vspeed),
        At(instance, instance->friction),    At(instance, instance->gravity),
        At(instance, instance->imageIndex),  At(instance, instance->imageSpeed),
        At(instance, instance->spriteIndex), At(instance, instance->instanceFlags),
    };
    // What the event passes read besides the flags, the rest of motion, and what a draw of
    // the instance's sprite reads besides the walk line (its skeleton pointer and the frame
    // count seen, read and written by every draw).
    const size_t events[] = {
        At(instance, instance->creationStamp),  At(instance, instance->objectIndex),
        At(instance, instance->speed),          At(instance, instance->direction),
        At(instance, instance->gravityDirection), At(instance, instance->object),
        At(instance, instance->imageXScale),    At(instance, instance->imageYScale),
        At(instance, instance->imageAngle),     At(instance, instance->imageAlpha),
        At(instance, instance->imageBlend),     At(instance, instance->skeleton),
        At(instance, instance->frameCountSeen),
    };
    const size_t line = At(instance, instance->next);
    EXPECT_EQ(line % 64, 0u) << "starts a line";
    for (size_t offset : walk) {
        EXPECT_GE(offset, line);
        EXPECT_LT(offset, line + 64) << "walk field at " << offset;
    }
    for (size_t offset : events) {
        EXPECT_GE(offset, line + 64);
        EXPECT_LT(offset, line + 128) << "event field at " << offset;
    }
}

TEST_F(InstanceSlabTest, InstancesLieAnOddNumberOfLinesApartWhereTheWalksLookAhead) {
    EXPECT_EQ(InstanceSlab().SlotBytes(), kInstanceSlotStride) << "the walks read ahead at the slab's stride";
    EXPECT_EQ(kInstanceSlotStride % 64, 0u);
    EXPECT_EQ(kInstanceSlotStride / 64 % 2, 1u);
    EXPECT_GE(kInstanceSlotStride, sizeof(CInstance));
    ASSERT_TRUE(InstanceSlab().UsesHugePages());
    CRoom room;
    g_CurrentRoom = &room;
    // Chunks start on a huge page, so every instance lies a whole number of strides into one.
    for (int i = 0; i < 3; ++i) {
        const CInstance* instance = room.CreateInstance(0, 0, -1);
        EXPECT_EQ(Address(instance) % kHostHugePageBytes % kInstanceSlotStride, 0u) << i;
    }
    room.FreeActiveInstances();
    g_CurrentRoom = nullptr;
    CollectAll();
}

TEST_F(InstanceSlabTest, ADestroyedInstancesSlotGoesToTheNextInstanceMade) {
    CollectAll();  // instances an earlier test dropped would free slots during this one
    CRoom room;
    g_CurrentRoom = &room;
    const int32_t usedBefore = InstanceSlab().UsedSlots();
    const int32_t chunksBefore = InstanceSlab().ChunkCount();
    CInstance* made[4];
    for (CInstance*& instance : made) instance = room.CreateInstance(0, 0, -1);
    // Where the slots lie is only known while no new chunk (which may lie lower) was needed.
    const bool sameChunks = InstanceSlab().ChunkCount() == chunksBefore;
    if (sameChunks) {
        for (int i = 1; i < 4; ++i) EXPECT_GT(Address(made[i]), Address(made[i - 1]));
    }
    EXPECT_EQ(InstanceSlab().UsedSlots(), usedBefore + 4);

    const uintptr_t freedAt = Address(made[1]);
    Instance_DestroyWithEvents(made[1], false);
    room.RemoveMarkedInstances(false);
    CollectAll();
    EXPECT_EQ(InstanceSlab().UsedSlots(), usedBefore + 3);

    CInstance* next = room.CreateInstance(0, 0, -1);
    if (sameChunks) {
        EXPECT_EQ(Address(next), freedAt);
    }
    EXPECT_EQ(next->id, made[3]->id + 1) << "a new instance, whatever its address";
    EXPECT_EQ(next->x, 0.0f);
    EXPECT_EQ(next->instanceFlags & INSTANCE_FLAG_DELETED, 0u) << "nothing of the destroyed one";
    EXPECT_EQ(room.activeList.last, next) << "the walk order stays the order of creation";

    room.FreeActiveInstances();
    g_CurrentRoom = nullptr;
    CollectAll();
    EXPECT_EQ(InstanceSlab().UsedSlots(), usedBefore);
}

}  // namespace

}  // namespace instance_slab_test
