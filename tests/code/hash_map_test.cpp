/*
 * Exercises three hash maps, keyed by id, by text and by pointer, through their public fields as
 * well as their calls, so table layout, count and growth are checked along with lookups. The
 * directed tests pick keys that collide, hash to zero or wrap round the table's end; the random
 * ones run the same operations on a map and on a standard container and compare as they go. Both
 * callbacks record their last arguments in globals and share one call counter, so a test zeroes
 * that counter shortly before the step it measures.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "code/ptr_hash_map.h"
#include "code/str_hash_map.h"
#include "code/value.h"
#include "code/var_hash_map.h"

namespace hash_map_test {

namespace {

// Distinct fake cells: the maps only store the pointers.
RValue g_cells[64];

int g_callbackCalls = 0;
int32_t g_callbackId = 0;
// On a replacement or a removal this is the cell that leaves the map, so a test can compare it
// with the one it stored earlier.
RValue* g_callbackCell = nullptr;

void CountVarCallback(int32_t id, RValue* cell) {
    ++g_callbackCalls;
    g_callbackId = id;
    g_callbackCell = cell;
}

// Key and value of the last pointer-map callback, untyped because PtrHashMap deals in void
// pointers on both sides.
void* g_callbackKey = nullptr;
void* g_callbackValue = nullptr;
void CountPtrCallback(void* key, void* value) {
    ++g_callbackCalls;
    g_callbackKey = key;
    g_callbackValue = value;
}

// The multiplicative inverse of an odd number modulo 2^32 (Newton's iteration).
uint32_t InverseMod32(uint32_t a) {
    // An odd a is its own inverse modulo 8, so the starting value already has three correct low
    // bits.
    uint32_t x = a;
    // A step doubles the number of correct bits: 3, 6, 12, 24, then past 32. For a = 3 the first
    // step gives 3 * (2 - 9) = -21, and 3 * -21 = -63 is 1 modulo 64. Unsigned wrap-around does
    // the reduction modulo 2^32.
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}

// Ids with the same home entry in a map of the given mask.
std::vector<int32_t> IdsWithHome(uint32_t home, uint32_t mask, int n) {
    std::vector<int32_t> ids;
    // Tries ids upward from 100000, so the result is distinct and ascending. Inserted in that
    // order into an empty map of this mask, they take the home entry and the ones right after it.
    for (int32_t id = 100000; static_cast<int>(ids.size()) < n; ++id)
        if ((VarHashMap_HashOf(id) & mask) == home) ids.push_back(id);
    return ids;
}

// Entry index of id in the map, or -1.
int64_t EntryOf(const VarHashMap& map, int32_t id) {
    // Scans the raw table instead of probing, so the answer does not depend on Find. Hash 0 marks
    // a free entry, whose id must not be looked at.
    for (uint32_t i = 0; i < map.capacity; ++i)
        if (map.entries[i].hash != 0 && map.entries[i].id == id) return i;
    // The signed 64-bit result has room for any 32-bit index as well as -1.
    return -1;
}

TEST(VarHashMap, ThresholdAndGrowthFollowSixtyPercentInSinglePrecision) {
    // 8 x 0.6 = 4.8 and 32 x 0.6 = 19.2 lose their fraction in the same way as the case of 16.
    EXPECT_EQ(HashMap_Threshold(8), 4u);
    EXPECT_EQ(HashMap_Threshold(16), 9u);  // 16 x 0.6 = 9.6, truncated
    EXPECT_EQ(HashMap_Threshold(32), 19u);

    VarHashMap map(16);
    ASSERT_EQ(map.capacity, 16u);
    // Growth is decided before an insertion and needs a count strictly above the threshold, so a
    // map can hold threshold + 1 entries: ten here, with a threshold of 9.
    for (int32_t i = 0; i < 10; ++i) map.Insert(100000 + i, &g_cells[i]);
    EXPECT_EQ(map.capacity, 16u) << "count 9 before the tenth insertion is not above the threshold";
    EXPECT_EQ(map.count, 10u);
    map.Insert(100010, &g_cells[10]);  // finds the count (10) above 9: grows first
    EXPECT_EQ(map.capacity, 32u);
    EXPECT_EQ(map.growThreshold, 19u);
    EXPECT_EQ(map.count, 11u);
    // A larger mask gives many ids another home entry, so growth has to place the entries anew for
    // these lookups to hit.
    for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(map.Find(100000 + i), &g_cells[i]) << i;
}

TEST(VarHashMap, ReplacingAnIdCallsTheCallbackOnceAndKeepsTheCount) {
    VarHashMap map(8);
    map.callback = CountVarCallback;
    map.Insert(100001, &g_cells[0]);
    map.Insert(100002, &g_cells[1]);
    // Zeroed after the two first insertions, so the call counted below can come from the
    // replacement alone.
    g_callbackCalls = 0;
    map.Insert(100001, &g_cells[2]);
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(g_callbackId, 100001);
    EXPECT_EQ(g_callbackCell, &g_cells[0]) << "the callback sees the replaced cell";
    EXPECT_EQ(map.count, 2u);
    EXPECT_EQ(map.Find(100001), &g_cells[2]);
    EXPECT_EQ(map.Find(100002), &g_cells[1]);
}

TEST(VarHashMap, IdsSharingAHashAreTwoMembers) {
    // Clearing the top bit folds k and k + 2^31 onto one stored hash.
    const int32_t a = 100005;
    // Added as unsigned because the sum exceeds the int32_t range; the resulting id is negative.
    const int32_t b = static_cast<int32_t>(static_cast<uint32_t>(a) + 0x80000000u);
    ASSERT_EQ(VarHashMap_HashOf(a), VarHashMap_HashOf(b));

    VarHashMap map(8);
    map.Insert(a, &g_cells[0]);
    EXPECT_EQ(map.Find(b), nullptr) << "a different id with the same hash is not a hit";
    map.Insert(b, &g_cells[1]);
    EXPECT_EQ(map.count, 2u) << "the second id is a new member, not a replacement";
    EXPECT_EQ(map.Find(a), &g_cells[0]);
    EXPECT_EQ(map.Find(b), &g_cells[1]);
    // Both ids share a home entry and b sits behind a. Removing a must not cut the probe path that
    // leads to b.
    EXPECT_TRUE(map.Remove(a));
    EXPECT_EQ(map.Find(a), nullptr);
    EXPECT_EQ(map.Find(b), &g_cells[1]);
}

TEST(VarHashMap, AnIdWhoseHashComputesToZeroIsStoredAndFound) {
    // 1 - k x C = 0 (mod 2^32) for k = C^-1; with the top bit folded also k + 2^31.
    const uint32_t inverse = InverseMod32(0x61C8864Fu);
    // Adding 2^31 to k changes the product with an odd constant in its top bit alone, and the mask
    // drops that bit, so both ids end at zero.
    const int32_t ids[] = {static_cast<int32_t>(inverse), static_cast<int32_t>(inverse + 0x80000000u)};
    for (const int32_t id : ids) {
        ASSERT_EQ(Hash_Int(static_cast<uint32_t>(id)) & 0x7FFFFFFFu, 0u);
        // A stored hash of 0 means a free entry. An id hashing to 0 therefore needs a nonzero
        // substitute, or its entry would look empty to lookups and be dropped on growth.
        EXPECT_NE(VarHashMap_HashOf(id), 0u);
        VarHashMap map(8);
        map.Insert(id, &g_cells[0]);
        for (int32_t i = 0; i < 20; ++i) map.Insert(200000 + i, &g_cells[1 + i]);  // grows twice
        EXPECT_EQ(map.count, 21u);
        EXPECT_EQ(map.Find(id), &g_cells[0]) << "the entry must survive growth";
        EXPECT_TRUE(map.Remove(id));
        EXPECT_EQ(map.Find(id), nullptr);
        EXPECT_EQ(map.count, 20u);
    }
}

TEST(VarHashMap, RemoveShiftsTheFollowingEntriesBackAcrossTheWrap) {
    struct Case {
        uint32_t home;
        int removed;  // which of the three same-home ids is removed
    };
    // With eight entries, home 2 fills 2, 3, 4 without wrapping, home 7 fills 7, 0, 1 and home 6
    // fills 6, 7, 0, so the wrap falls at different points of the run.
    const Case cases[] = {{2, 0}, {2, 1}, {2, 2}, {7, 0}, {7, 1}, {6, 0}};
    for (const Case& c : cases) {
        VarHashMap map(8);
        map.callback = CountVarCallback;
        const std::vector<int32_t> ids = IdsWithHome(c.home, map.mask, 3);
        // Three entries stay below the growth limit of a map of 8, so the mask used to choose the
        // ids still holds.
        for (int i = 0; i < 3; ++i) map.Insert(ids[i], &g_cells[i]);
        g_callbackCalls = 0;
        ASSERT_TRUE(map.Remove(ids[c.removed])) << c.home;
        EXPECT_EQ(g_callbackCalls, 1);
        EXPECT_EQ(g_callbackCell, &g_cells[c.removed]);
        EXPECT_EQ(map.count, 2u);
        EXPECT_FALSE(map.Remove(ids[c.removed])) << "a second removal finds nothing";
        // The two left occupy the home entry and the next one, with no gap.
        int placed = 0;
        for (int i = 0; i < 3; ++i) {
            if (i == c.removed) continue;
            EXPECT_EQ(map.Find(ids[i]), &g_cells[i]);
            // For home 7 with the first id removed, the second id must move to entry 7 and the
            // third to (7 + 1) & 7 = 0, keeping their order.
            EXPECT_EQ(EntryOf(map, ids[i]), (c.home + placed) & map.mask) << "home " << c.home << " id " << i;
            ++placed;
        }
        // For home 7 this is entry (7 + 2) & 7 = 1. A stale hash left there would still count as
        // an occupied entry.
        EXPECT_EQ(map.entries[(c.home + 2) & map.mask].hash, 0u) << "the last moved-from entry is cleared";
    }
}

TEST(VarHashMap, RandomOperationsAgreeWithAStandardMap) {
    // The fixed seed makes a failing step come back on the next run.
    std::mt19937 random(1234);
    VarHashMap map(8);
    std::unordered_map<int32_t, RValue*> expected;
    const uint32_t inverse = InverseMod32(0x61C8864Fu);
    // A small id space with hash twins and the zero-hash ids, so probes collide a lot.
    std::vector<int32_t> idSpace;
    // Forty pairs of ids plus the two zero-hash ids make 82 keys, few enough that insertions often
    // replace and removals often hit.
    for (int32_t i = 0; i < 40; ++i) {
        idSpace.push_back(100000 + i);
        idSpace.push_back(static_cast<int32_t>(static_cast<uint32_t>(100000 + i) + 0x80000000u));
    }
    idSpace.push_back(static_cast<int32_t>(inverse));
    idSpace.push_back(static_cast<int32_t>(inverse + 0x80000000u));
    for (int step = 0; step < 20000; ++step) {
        const int32_t id = idSpace[random() % idSpace.size()];
        RValue* cell = &g_cells[random() % 64];
        switch (random() % 3) {
            case 0:
                map.Insert(id, cell);
                expected[id] = cell;
                break;
            case 1:
                // The standard erase returns 1 if the id was present and 0 otherwise, which is
                // what Remove has to report as a bool.
                EXPECT_EQ(map.Remove(id), expected.erase(id) == 1);
                break;
            default: {
                const auto found = expected.find(id);
                EXPECT_EQ(map.Find(id), found == expected.end() ? nullptr : found->second);
            }
        }
        ASSERT_EQ(map.count, expected.size()) << "step " << step;
    }
    for (const auto& [id, cell] : expected) EXPECT_EQ(map.Find(id), cell);
    size_t visited = 0;
    // The loop above proves that nothing is missing; this walk proves that nothing is extra, since
    // at() throws for an id the standard map lacks and the visit count must match.
    map.ForEach([&](int32_t id, RValue* cell) {
        ++visited;
        EXPECT_EQ(expected.at(id), cell);
    });
    EXPECT_EQ(visited, expected.size());
}

TEST(VarHashMap, InsertNewAndDrainKeepTheMapUsable) {
    // Enough ids to grow out of the eight entries kept in place, then back to a drained map.
    struct Case {
        int ids;
        uint32_t capacity;
    };
    // The thresholds are 4 for 8 entries and 9 for 16. The fifth insertion sees a count of 4 and
    // stays, the sixth sees 5 and grows to 16, and the eleventh sees 10 and grows to 32.
    const Case cases[] = {{3, 8u}, {5, 8u}, {6, 16u}, {11, 32u}};
    for (const Case& c : cases) {
        VarHashMap map(8);
        map.callback = CountVarCallback;
        for (int32_t i = 0; i < c.ids; ++i) ASSERT_TRUE(map.InsertNew(100000 + i * 7, &g_cells[i]));
        EXPECT_EQ(map.capacity, c.capacity) << c.ids;
        EXPECT_EQ(map.count, static_cast<uint32_t>(c.ids));
        for (int32_t i = 0; i < c.ids; ++i) EXPECT_EQ(map.Find(100000 + i * 7), &g_cells[i]) << c.ids;

        g_callbackCalls = 0;
        std::map<int32_t, RValue*> drained;
        // The callback searches the map while the drain is running, so an entry has to be cleared
        // before it is handed over, not after.
        map.Drain([&](int32_t id, RValue* cell) {
            EXPECT_EQ(map.Find(id), nullptr) << "an entry is out of the map when handed over";
            EXPECT_TRUE(drained.emplace(id, cell).second) << "each entry once";
        });
        EXPECT_EQ(g_callbackCalls, 0) << "draining is no removal";
        EXPECT_EQ(drained.size(), static_cast<size_t>(c.ids));
        // Indexing would add a null cell for a missing id, which then fails the comparison; the
        // size was checked before that could change it.
        for (int32_t i = 0; i < c.ids; ++i) EXPECT_EQ(drained[100000 + i * 7], &g_cells[i]);
        EXPECT_EQ(map.count, 0u);
        EXPECT_EQ(map.capacity, c.capacity) << "the capacity stays";
        for (uint32_t i = 0; i < map.capacity; ++i) EXPECT_EQ(map.entries[i].hash, 0u) << i;

        map.Insert(100001, &g_cells[40]);
        EXPECT_EQ(map.Find(100001), &g_cells[40]);
        EXPECT_EQ(map.count, 1u);
    }
}

// The walk over a map about to be deleted stops once it has seen the count: it must
// still reach an entry in the very last position, see each entry once in entry order,
// and leave the map as it was.
TEST(VarHashMap, ForEachBeforeDeleteSeesEveryEntryOnceInOrderAndChangesNothing) {
    std::mt19937 random(12345);
    int lastPositionSeen = 0;
    for (int round = 0; round < 300; ++round) {
        VarHashMap map(8);
        // Zero is among the possible values, so empty maps are walked too. Ids drawn from 5000 may
        // repeat, which is why the count is compared with the walk and not with this number.
        const int ids = static_cast<int>(random() % 24);
        for (int i = 0; i < ids; ++i)
            map.Insert(static_cast<int32_t>(random() % 5000), &g_cells[static_cast<size_t>(i) % 64]);
        std::vector<std::pair<int32_t, RValue*>> expected;
        map.ForEach([&](int32_t id, RValue* cell) { expected.emplace_back(id, cell); });
        // The table is copied between the two walks, so a difference found below can come from the
        // second one alone.
        const std::vector<VarHashEntry> before(map.entries, map.entries + map.capacity);
        if (map.entries[map.capacity - 1].hash != 0) ++lastPositionSeen;

        std::vector<std::pair<int32_t, RValue*>> seen;
        map.ForEachBeforeDelete([&](int32_t id, RValue* cell) { seen.emplace_back(id, cell); });
        ASSERT_EQ(seen, expected) << round;
        ASSERT_EQ(map.count, expected.size());
        for (uint32_t i = 0; i < map.capacity; ++i) {
            ASSERT_EQ(map.entries[i].hash, before[i].hash) << i;
            ASSERT_EQ(map.entries[i].cell, before[i].cell) << i;
        }
    }
    // Without this the comparison could pass even if no round ever had an entry in the last
    // position, the one where stopping early matters.
    EXPECT_GT(lastPositionSeen, 5) << "the rounds include maps whose last entry is in use";
}

// A run of lent cells is one number for the same ids in the same order, another for any
// other sequence, and none for what no run can be; the table keeps each run's ids.
TEST(VarHashMap, LentRunsAreNumberedByTheirIdsInOrder) {
    const int32_t run[] = {910001, 910002, 910003, 910004, 910005, 910006};
    const int32_t reversed[] = {910006, 910005, 910004, 910003, 910002, 910001};
    const uint32_t number = VarHashMap_LentRunOf(run, 6);
    ASSERT_NE(number, 0u);
    EXPECT_EQ(VarHashMap_LentRunOf(run, 6), number) << "the same run, the same number";
    // In turn: the run without its last id, the same ids backwards, and the run without its first
    // id. The first and third have equal length but differ in content.
    const uint32_t others[] = {VarHashMap_LentRunOf(run, 5), VarHashMap_LentRunOf(reversed, 6),
                               VarHashMap_LentRunOf(run + 1, 5)};
    for (uint32_t other : others) {
        EXPECT_NE(other, 0u);
        EXPECT_NE(other, number);
    }
    EXPECT_NE(others[0], others[2]);
    EXPECT_EQ(g_varHashLentRuns[number].count, 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_varHashLentRuns[number].ids[i], run[i]) << i;
    const int32_t nine[] = {910001, 910002, 910003, 910004, 910005, 910006, 910007, 910008, 910009};
    const int32_t withZero[] = {910001, 0, 910003};
    const int32_t withNegative[] = {910001, -5};
    EXPECT_EQ(VarHashMap_LentRunOf(run, 0), 0u) << "empty";
    EXPECT_EQ(VarHashMap_LentRunOf(nine, 9), 0u) << "more ids than a map lends cells";
    EXPECT_EQ(VarHashMap_LentRunOf(withZero, 3), 0u) << "an id of 0";
    EXPECT_EQ(VarHashMap_LentRunOf(withNegative, 2), 0u) << "a negative id";
    // Run 0 is the answer for a refused list. Since an id of 0 is refused as well, its zeros
    // cannot be mistaken for a member.
    for (int32_t id : g_varHashLentRuns[0].ids) EXPECT_EQ(id, 0) << "run 0 names no member";
}

TEST(StrHashMap, NamesMatchByHashAndTextAndReplacingNeverGrows) {
    // Two names of one hash (MurmurHash3 with the top bit cleared) are two keys.
    const char* a = "name_4098";
    const char* b = "name_102701";
    ASSERT_EQ(String_Hash(a), String_Hash(b));
    StrHashMap map(8);
    ASSERT_TRUE(map.Insert(a, 1));
    int32_t value = 0;
    EXPECT_FALSE(map.Find(b, &value)) << "the same hash with other text is not a hit";
    ASSERT_TRUE(map.Insert(b, 2));
    EXPECT_EQ(map.count, 2u);
    ASSERT_TRUE(map.Find(a, &value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(map.Find(b, &value));
    EXPECT_EQ(value, 2);
    const std::string copy = a;  // equal text at another address is the same key
    ASSERT_TRUE(map.Find(copy.c_str(), &value));
    EXPECT_EQ(value, 1);

    // Fill up to the grow threshold (count 5 in 8 entries), then replace: no growth.
    const char* more[] = {"m1", "m2", "m3"};
    for (const char* name : more) ASSERT_TRUE(map.Insert(name, 3));
    ASSERT_EQ(map.count, 5u);
    ASSERT_EQ(map.capacity, 8u);
    // The count of 5 is already above the threshold of 4, so an insertion that tested for growth
    // first would double the table without adding a key.
    EXPECT_TRUE(map.Insert(copy.c_str(), 9));
    EXPECT_EQ(map.capacity, 8u) << "a replacement finds its key before any growth";
    EXPECT_EQ(map.count, 5u);
    ASSERT_TRUE(map.Find(a, &value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(map.Insert("m4", 4));  // a new key with the count above the threshold grows
    EXPECT_EQ(map.capacity, 16u);
    EXPECT_EQ(map.growThreshold, 9u);

    // A null name is refused on both calls, and the count of 6 below shows that nothing was
    // stored.
    EXPECT_FALSE(map.Insert(nullptr, 1));
    EXPECT_FALSE(map.Find(nullptr, &value));
    EXPECT_EQ(map.count, 6u);
}

TEST(StrHashMap, ManyNamesAgreeWithAStandardMap) {
    std::mt19937 random(7);
    StrHashMap map(8);
    std::vector<std::string> names;  // the map does not own its keys: they live here
    // The list is complete before the first insertion. Appending later could reallocate the vector
    // and move the characters of short strings, leaving the map with dangling keys.
    for (int i = 0; i < 3000; ++i) names.push_back("slot_" + std::to_string(i));
    std::unordered_map<std::string, int32_t> expected;
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = names[random() % names.size()];
        if (random() % 2 == 0) {
            const int32_t value = static_cast<int32_t>(random() % 100000);
            ASSERT_TRUE(map.Insert(name.c_str(), value));
            expected[name] = value;
        } else {
            int32_t value = -1;
            const auto found = expected.find(name);
            EXPECT_EQ(map.Find(name.c_str(), &value), found != expected.end());
            if (found != expected.end()) {
                EXPECT_EQ(value, found->second);
            }
        }
        ASSERT_EQ(map.count, expected.size()) << "step " << step;
    }
    EXPECT_EQ(map.capacity & (map.capacity - 1), 0u) << "a power of two";
    // The test for growth comes before the insertion, so a count of threshold + 1 is allowed, for
    // example 10 entries in 16.
    EXPECT_LE(map.count, map.growThreshold + 1) << "grown before passing 60 %";
}

TEST(PtrHashMap, InsertReplaceRemoveAndClearCallTheCallbackAsDocumented) {
    PtrHashMap map(8);
    map.callback = CountPtrCallback;
    // Left uninitialised because the addresses serve as keys and the contents are not read.
    int keys[3];
    map.Insert(&keys[0], &g_cells[0]);
    map.Insert(&keys[1], &g_cells[1]);
    g_callbackCalls = 0;
    map.Insert(&keys[0], &g_cells[2]);
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(g_callbackKey, &keys[0]);
    EXPECT_EQ(g_callbackValue, &g_cells[0]);
    EXPECT_EQ(map.count, 2u);
    EXPECT_EQ(map.Find(&keys[0]), &g_cells[2]);
    EXPECT_FALSE(map.Contains(&keys[2]));

    g_callbackCalls = 0;
    EXPECT_TRUE(map.Remove(&keys[1]));
    EXPECT_FALSE(map.Remove(&keys[1]));
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(map.count, 1u);

    map.Insert(&keys[2], &g_cells[3]);
    g_callbackCalls = 0;
    map.Clear(false);
    EXPECT_EQ(g_callbackCalls, 0);
    EXPECT_EQ(map.count, 0u);
    // Inserting new keys makes no callback, so the counter is still 0 when the clear begins and
    // ends at exactly the two live entries.
    map.Insert(&keys[0], &g_cells[0]);
    map.Insert(&keys[1], &g_cells[1]);
    map.Clear(true);
    EXPECT_EQ(g_callbackCalls, 2) << "a clear with callbacks visits every live entry";
    EXPECT_EQ(map.capacity, 8u);
}

TEST(PtrHashMap, RebuildKeepsEveryEntryAndRefusesACapacityTooSmall) {
    PtrHashMap map(8);
    // Sized once and never extended, so the element addresses used as keys stay valid.
    std::vector<int> keys(100);
    for (int& key : keys) map.Insert(&key, &key);
    EXPECT_EQ(map.count, 100u);
    // The thresholds for 64 and 128 are 38 and 76, so the map passes 128 once it holds 77 entries;
    // at 256 the limit is 153, well above 100.
    EXPECT_EQ(map.capacity, 256u);
    for (int i = 0; i < 90; ++i) EXPECT_TRUE(map.Remove(&keys[i]));
    EXPECT_FALSE(map.Rebuild(8)) << "10 entries do not fit a capacity of 8 with room to probe";
    EXPECT_EQ(map.capacity, 256u);
    // The next power of two from 17 is 32, whose threshold of 19 leaves room for the ten remaining
    // entries.
    EXPECT_TRUE(map.Rebuild(HashMap_NextPowerOfTwo(17)));
    EXPECT_EQ(map.capacity, 32u);
    EXPECT_EQ(map.growThreshold, 19u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(map.Find(&keys[i]), i < 90 ? nullptr : &keys[i]) << i;
}

TEST(PtrHashMap, RandomOperationsAgreeWithAStandardMap) {
    std::mt19937 random(99);
    PtrHashMap map(8);
    std::unordered_map<void*, void*> expected;
    // Keys 64 bytes apart: the pointer hash drops the low 6 bits, so neighbours are apart.
    alignas(64) static char space[64 * 200];
    for (int step = 0; step < 20000; ++step) {
        // Gives 400 possible keys in 200 pairs. The two keys of a pair lie in one 64-byte block
        // and share a hash, so the map has to tell them apart by the pointer itself.
        void* key = &space[64 * (random() % 200) + (random() % 2) * 8];  // 8 apart: same hash
        void* value = &g_cells[random() % 64];
        switch (random() % 3) {
            case 0:
                map.Insert(key, value);
                expected[key] = value;
                break;
            case 1:
                EXPECT_EQ(map.Remove(key), expected.erase(key) == 1);
                break;
            default: {
                const auto found = expected.find(key);
                EXPECT_EQ(map.Find(key), found == expected.end() ? nullptr : found->second);
            }
        }
        ASSERT_EQ(map.count, expected.size()) << "step " << step;
    }
}

}  // namespace

}  // namespace hash_map_test
