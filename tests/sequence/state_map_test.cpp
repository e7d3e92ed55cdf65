// The per-track state maps: paths hashed and compared whole, robin-hood runs kept findable
// across removals and growth, replacement keeping the count, and the release callback.
#include "timeline/state_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "timeline/sequence_stack.h"

namespace state_map_test {

namespace {

QBObjectBase* Fake(uintptr_t address) {
    return reinterpret_cast<QBObjectBase*>(address);
}

TEST(PathKeyTest, HashFollowsTheShiftRuleAndNeverGivesZero) {
    // One entry at index 0: s = 7, (w << 24) | (w >> 7).
    const uint32_t w = 0x12345678u;
    const uint32_t expected = ((w << 24) | (w >> 7)) & 0x7FFFFFFFu;
    EXPECT_EQ(PathKey_Hash(PathKey{{Fake(w)}}), expected);
    // The same pointers in another order hash differently; an empty path is remapped to 1.
    EXPECT_NE(PathKey_Hash(PathKey{{Fake(0x1000), Fake(0x2000)}}), PathKey_Hash(PathKey{{Fake(0x2000), Fake(0x1000)}}));
    EXPECT_EQ(PathKey_Hash(PathKey{}), 1u);
}

TEST(PathKeyTest, StackCopiesAreIndependentOfLaterPushes) {
    SequenceStack_Reset();
    {
        SequenceStackScope a(Fake(0x10));
        SequenceStackScope b(Fake(0x20));
        const PathKey key = PathKey_FromStack();
        SequenceStack_Push(Fake(0x30));
        EXPECT_EQ(key.items.size(), 2u);
        EXPECT_FALSE(PathKey_Equal(key.items, SequenceStack_View()));
        SequenceStack_Pop();
        EXPECT_TRUE(PathKey_Equal(key.items, SequenceStack_View()));
    }
    EXPECT_EQ(SequenceStack_Count(), 0);
    SequenceStack_Pop();  // popping an empty stack stays at 0
    EXPECT_EQ(SequenceStack_Count(), 0);
}

// Integer keys whose hashes land in the same home slot of an 8-slot map, so they form one
// probe run.
std::vector<int32_t> KeysWithHome(uint32_t home, size_t count) {
    std::vector<int32_t> keys;
    for (int32_t k = 0; keys.size() < count; ++k)
        if ((StateMap_IntHash(k) & 7u) == home) keys.push_back(k);
    return keys;
}

TEST(StateMapTest, RemovingFromTheMiddleOfARunKeepsEveryEntryFindable) {
    // Two colliding runs that overlap (home 3 and home 4), so the backward shift moves
    // entries of both.
    std::vector<int32_t> keys = KeysWithHome(3, 3);
    for (int32_t k : KeysWithHome(4, 1)) keys.push_back(k);
    for (size_t removed = 0; removed < keys.size(); ++removed) {
        StateMap<int32_t, int32_t> map(8);
        for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<int32_t>(i) * 10);
        ASSERT_EQ(map.Used(), 4);
        map.Remove(keys[removed]);
        EXPECT_EQ(map.Used(), 3);
        EXPECT_EQ(map.Find(keys[removed]), -1);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i == removed) continue;
            const int32_t* value = map.FindValue(keys[i]);
            ASSERT_NE(value, nullptr) << "lost key " << keys[i] << " after removing " << keys[removed];
            EXPECT_EQ(*value, static_cast<int32_t>(i) * 10);
        }
    }
}

TEST(StateMapTest, ReplacingKeepsTheCountAndReleasesTheOldValue) {
    std::vector<int32_t> released;
    StateMap<PathKey, int32_t> map(8);
    map.SetRelease([&](StateMap<PathKey, int32_t>::Entry& e) { released.push_back(e.value); });
    const PathKey a{{Fake(0x100), Fake(0x200)}};
    map.Insert(a, 1);
    map.Insert(a, 2);
    EXPECT_EQ(map.Used(), 1);
    EXPECT_EQ(*map.FindValue(a), 2);
    EXPECT_EQ(released, std::vector<int32_t>{1});
    map.Remove(a);
    map.Remove(a);  // a missing key releases nothing more
    EXPECT_EQ(released, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(map.Used(), 0);
}

TEST(StateMapTest, GrowsPastTheThresholdAndFindsEveryPath) {
    StateMap<PathKey, int32_t> map(8);
    std::vector<PathKey> keys;
    for (int32_t i = 0; i < 100; ++i) {
        keys.push_back(PathKey{{Fake(0x1000), Fake(0x2000 + 16 * static_cast<uintptr_t>(i % 10)),
                                Fake(0x9000 + 16 * static_cast<uintptr_t>(i / 10))}});
        map.Insert(keys.back(), i);
    }
    EXPECT_EQ(map.Used(), 100);
    EXPECT_GE(map.Capacity(), 256);  // 100 / 0.6 needs more than 128 slots
    for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(*map.FindValue(keys[static_cast<size_t>(i)]), i);
    // Removing every other one keeps the rest.
    for (int32_t i = 0; i < 100; i += 2) map.Remove(keys[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_EQ(map.Find(keys[static_cast<size_t>(i)]) >= 0, i % 2 == 1) << i;
}

TEST(StateMapTest, LookupsWithTheLiveStackNeedNoCopy) {
    SequenceStack_Reset();
    StateMap<PathKey, int32_t> map(8);
    SequenceStackScope outer(Fake(0x40));
    {
        SequenceStackScope first(Fake(0x50));
        map.Insert(PathKey_FromStack(), 7);
    }
    SequenceStackScope second(Fake(0x60));
    const auto view = SequenceStack_View();
    EXPECT_EQ(map.FindHashed(PathKey_Hash(view), view), -1);  // a different path
    SequenceStack_Pop();
    SequenceStack_Push(Fake(0x50));
    const auto again = SequenceStack_View();
    const int32_t slot = map.FindHashed(PathKey_Hash(again), again);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(map.At(slot).value, 7);
}

}  // namespace

}  // namespace state_map_test
