/*
 * Checks the ds_map container in three layers: CDS_Map objects used directly, maps reached through
 * the shared index table, and the script built-ins called by name. Much of it rests on one rule: a
 * key's hash picks its bucket, and iteration runs bucket by bucket, in insertion order within a
 * bucket. Tests that vary the size keep their own list of bucket and key pairs, sort it stably by
 * bucket and compare it with what the map yields. The built-in tests assemble arguments with Args,
 * read results through CallReal or Call, and use ErrorOf to compare the text of a raised error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "code/array.h"
#include "networking/async_event.h"
#include "support/ds_async_service.h"
#include "support/ds_test_support.h"

namespace ds_map_test {

namespace {

using dstest::Args;
using dstest::CallReal;
using dstest::DsTest;
using dstest::ErrorOf;
using dstest::Held;
using dstest::Num;
using dstest::Text;
using dstest::TextOf;

using MapTest = DsTest;

// Sets the raw 64-bit payload and the kind separately, so a test can make a value of a kind that
// no ordinary constructor gives, including unknown kinds such as 16. The rest of the value stays
// zero.
RValue KindValue(uint32_t kind, int64_t payload) {
    RValue v{};
    v.i64 = payload;
    v.kind = kind;
    return v;
}

// Pins exact hash values, because the hash decides the order scripts see. The number 1 hashes
// alike as real, int32, int64 and bool, which lets these kinds name one key. The low eight bits
// pick among 256 buckets: 0xCADBBE3D ends in 3D, so "abc" goes to bucket 61, and 0x3807EC16 ends
// in 16, so 1 goes to bucket 22.
TEST_F(MapTest, KeyHashesAndBuckets) {
    Text abc("abc");
    Text empty("");
    struct Case {
        const char* name;
        RValue key;
        uint32_t hash;
    } cases[] = {
        {"string abc", abc.v, 0xCADBBE3Du},
        {"real 1", Num(1), 0x3807EC16u},
        {"undefined", KindValue(VALUE_UNDEFINED, 0), 0u},
        {"empty string", empty.v, 0xFFFFFFFFu},
        {"int32 1", KindValue(VALUE_INT32, 1), 0x3807EC16u},
        {"int64 1", KindValue(VALUE_INT64, 1), 0x3807EC16u},
    };
    for (const Case& c : cases) EXPECT_EQ(CDS_Map::HashKey(&c.key), c.hash) << c.name;
    RValue yes{};
    Value_InitBool(&yes, true);
    EXPECT_EQ(CDS_Map::HashKey(&yes), 0x3807EC16u);
    EXPECT_EQ(0xCADBBE3Du & 255, 61u);
}

// "abc" is added first but sits in bucket 61, while 1 sits in bucket 22, so 1 comes out first.
TEST_F(MapTest, IterationFollowsBucketsNotInsertion) {
    CDS_Map map;
    Text abc("abc");
    const RValue one = Num(1);
    map.Add(&abc.v, &one);
    map.Add(&one, &one);
    EXPECT_EQ(map.FindFirst()->key.real, 1.0);
    EXPECT_EQ(TextOf(map.FindLast()->key), "abc");
    EXPECT_EQ(TextOf(map.FindNext(&one)->key), "abc");
    EXPECT_EQ(map.FindNext(&abc.v), nullptr);
    EXPECT_EQ(map.FindPrevious(&one), nullptr);
    const RValue absent = Num(99);
    // A step starts by finding the given key, so an absent key gives null in both directions. A
    // walk therefore cannot go on from a key that has already been deleted.
    EXPECT_EQ(map.FindNext(&absent), nullptr);
    EXPECT_EQ(map.FindPrevious(&absent), nullptr);
}

// The order scripts iterate in is bucket by bucket, each bucket in insertion order, for any
// size: a few keys and hundreds (where the table switches to its bucket array), also after
// deletions and for a map with few buckets.
// Also for a map that reserved room for its keys first and took them without the lookup
// (as a JSON object's members are added): the same order, the same walks.
TEST_F(MapTest, IterationOrderIsBucketThenInsertionAtEverySize) {
    for (const bool reserved : {false, true}) {
        // With 4 buckets the 300 keys must share long chains, which tests the order inside a
        // bucket; 256 buckets mostly test the order between buckets.
        for (int32_t buckets : {256, 4}) {
            for (int n : {3, 32, 33, 300}) {
                SCOPED_TRACE(reserved ? "reserved" : "grown");
                CDS_Map map(buckets);
                if (reserved) map.Reserve(n);
                std::vector<std::pair<uint32_t, double>> model;  // (bucket, key) in insertion order
                for (int i = 0; i < n; ++i) {
                    RValue key = Num(i * 7 + 1);
                    if (reserved) {
                        RValue value = key;
                        // AddTakenAbsent does not look for the key, so the caller must know it is
                        // new and must supply its hash. Here i * 7 + 1 gives 1, 8, 15 and so on,
                        // with no repeats.
                        map.AddTakenAbsent(&key, &value, CDS_Map::HashKey(&key));
                        // The call took the key's contents, so it is made again before the model
                        // hashes and stores it.
                        key = Num(i * 7 + 1);
                    } else {
                        map.Add(&key, &key);
                    }
                    // The mask stands for a remainder only because both bucket counts are powers
                    // of two: 256 gives mask 255, and 4 gives mask 3.
                    model.emplace_back(CDS_Map::HashKey(&key) & static_cast<uint32_t>(buckets - 1), key.real);
                }
                // Removes every third key, beginning with the first: of 3 keys 2 remain, of 300
                // keys 200 remain. This takes entries from various places in the chains before the
                // order is checked.
                for (int i = 0; i < n; i += 3) {
                    const RValue key = Num(i * 7 + 1);
                    map.Delete(&key);
                    std::erase_if(model, [&](const auto& m) { return m.second == key.real; });
                }
                // The sort must be stable. Keys of one bucket compare equal here, and their
                // insertion order is part of what is being checked.
                std::stable_sort(model.begin(), model.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                std::vector<double> seen;
                map.ForEach([&](CDS_MapEntry* e) { seen.push_back(e->key.real); });
                ASSERT_EQ(seen.size(), model.size()) << buckets << " buckets, " << n << " keys";
                for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], model[i].second) << i;
                // Walking with FindNext from FindFirst, and back from FindLast, gives the same order.
                std::vector<double> walked;
                // Each step passes the current entry's key, not its address, so the walk also
                // exercises the lookup once per entry.
                for (CDS_MapEntry* e = map.FindFirst(); e != nullptr; e = map.FindNext(&e->key))
                    walked.push_back(e->key.real);
                EXPECT_EQ(walked, seen);
                std::vector<double> back;
                // Going backwards but inserting at the front rebuilds the forward order, so the
                // result can be compared with seen directly.
                for (CDS_MapEntry* e = map.FindLast(); e != nullptr; e = map.FindPrevious(&e->key))
                    back.insert(back.begin(), e->key.real);
                EXPECT_EQ(back, seen);
                EXPECT_EQ(map.GetCount(), static_cast<int32_t>(seen.size()));
                // Every key left is found through the table.
                for (const auto& [bucket, number] : model) {
                    const RValue key = Num(number);
                    ASSERT_NE(map.FindValue(&key), nullptr) << number;
                    EXPECT_EQ(map.FindValue(&key)->value.real, number);
                }
            }
        }
    }
}

// A map reserved for fewer entries than it gets carves the rest from later chunks; cleared,
// it starts over with no chunk at all. Through both, every entry has its own storage, is
// found again, and the order is the one of a map that reserved nothing.
TEST_F(MapTest, AReservedMapGrowsPastItsFirstChunkAndStartsOverWhenCleared) {
    CDS_Map reserved;
    CDS_Map plain;
    // The round number shifts the keys: the first round uses 0, 13, ... 637 and the second 1, 14,
    // ... 248. The two sets share no key, so an entry left over from before the clear could not
    // pass for a new one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "fresh" : "after a clear");
        // Only 3 places are reserved for 50 and then 20 entries, so both rounds outgrow the
        // reservation.
        reserved.Reserve(3);
        const int n = round == 0 ? 50 : 20;
        for (int i = 0; i < n; ++i) {
            RValue key = Num(i * 13 + round);
            RValue value = key;
            reserved.AddTakenAbsent(&key, &value, CDS_Map::HashKey(&key));
            const RValue again = Num(i * 13 + round);
            plain.Add(&again, &again);
        }
        std::vector<CDS_MapEntry*> entries;
        std::vector<double> order;
        std::vector<double> plainOrder;
        reserved.ForEach([&](CDS_MapEntry* e) {
            entries.push_back(e);
            order.push_back(e->key.real);
        });
        plain.ForEach([&](CDS_MapEntry* e) { plainOrder.push_back(e->key.real); });
        EXPECT_EQ(order, plainOrder);
        ASSERT_EQ(entries.size(), static_cast<size_t>(n));
        // Sorting the addresses puts equal ones side by side, so adjacent_find reports any two
        // entries that share storage.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(std::adjacent_find(entries.begin(), entries.end()), entries.end());
        for (int i = 0; i < n; ++i) {
            const RValue key = Num(i * 13 + round);
            ASSERT_NE(reserved.FindValue(&key), nullptr) << i;
            EXPECT_EQ(reserved.FindValue(&key)->value.real, key.real);
        }
        reserved.Clear();
        plain.Clear();
        EXPECT_TRUE(reserved.Empty());
        EXPECT_EQ(reserved.FindFirst(), nullptr);
    }
}

// Entries are handed out by address (FindValue, ForEach): deleting and adding others must
// neither move a live entry nor let a new one share a live one's storage, and the added
// entries take their place in the order (bucket by bucket, each bucket in insertion
// order). At every size: a few keys (all inside the table's own record), past the table's
// own places, and past the point where it makes its bucket array.
TEST_F(MapTest, EntriesKeepTheirAddressThroughDeletesAndReuse) {
    for (const int n : {6, 20, 40}) {
        SCOPED_TRACE(std::to_string(n) + " keys");
        CDS_Map map;
        // Holds the even keys with the address each entry had right after it was added. More keys
        // are added after that, so growth is covered as well as deletion.
        std::vector<std::pair<double, CDS_MapEntry*>> kept;
        std::vector<std::pair<uint32_t, double>> model;  // (bucket, key) in insertion order
        // Adds to the map and the model together. The mask 255 matches the 256 buckets of a map
        // made without a count.
        const auto add = [&](int i) {
            const RValue key = Num(i);
            map.Add(&key, &key);
            model.emplace_back(CDS_Map::HashKey(&key) & 255u, i);
        };
        for (int i = 0; i < n; ++i) {
            add(i);
            const RValue key = Num(i);
            if (i % 2 == 0) kept.emplace_back(i, map.FindValue(&key));
        }
        // Deletes the odd keys only, leaving gaps between the entries whose addresses were kept.
        // With n = 6, keys 1, 3 and 5 go, and the 6 keys added next find 3 freed places and need 3
        // more.
        for (int i = 1; i < n; i += 2) {
            const RValue key = Num(i);
            map.Delete(&key);
            std::erase_if(model, [&](const auto& m) { return m.second == i; });
        }
        for (int i = 100; i < 100 + n; ++i) add(i);  // reuses the deleted places, then needs new ones
        std::vector<CDS_MapEntry*> all;
        std::vector<double> order;
        map.ForEach([&](CDS_MapEntry* e) {
            all.push_back(e);
            order.push_back(e->key.real);
        });
        std::stable_sort(model.begin(), model.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(order.size(), model.size());
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], model[i].second) << i;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
        // The lookup must still return the old address, and the value there must still be the
        // key's own number. The first shows that the entry did not move, the second that no later
        // entry was written over it.
        for (const auto& [number, entry] : kept) {
            const RValue key = Num(number);
            EXPECT_EQ(map.FindValue(&key), entry) << number;
            EXPECT_EQ(entry->value.real, number);
        }
        for (int i = 100; i < 100 + n; ++i) {
            const RValue key = Num(i);
            ASSERT_NE(map.FindValue(&key), nullptr) << i;
            EXPECT_EQ(map.FindValue(&key)->value.real, i);
        }
    }
}

// AddTaken stores what it is given without a copy (the caller's values left undefined, the
// string's count unchanged) and, for a present key, takes nothing; objects and arrays go
// through the copying path and are released from the caller's side just the same.
TEST_F(MapTest, AddTakenMovesNewEntriesAndLeavesPresentKeysAlone) {
    CDS_Map map;
    Text key("k");
    Text value("v");
    // The counts are read before the hand-over. If they are the same afterwards, the map took over
    // the caller's reference and did not add one of its own.
    const int32_t keyCount = key.v.str->count;
    CountedString* valueRecord = value.v.str;
    const int32_t valueCount = valueRecord->count;
    EXPECT_TRUE(map.AddTaken(&key.v, &value.v));
    EXPECT_EQ(Value_Kind(&key.v), VALUE_UNDEFINED);
    EXPECT_EQ(Value_Kind(&value.v), VALUE_UNDEFINED);
    Text probe("k");
    CDS_MapEntry* entry = map.FindValue(&probe.v);
    ASSERT_NE(entry, nullptr);
    // The very same string record is now in the map, which a copy of the text would not give.
    EXPECT_EQ(entry->value.str, valueRecord);
    EXPECT_EQ(entry->value.str->count, valueCount);
    EXPECT_EQ(entry->key.str->count, keyCount);

    Text again("k");
    Text other("w");
    // For a present key the call returns false and both arguments keep their contents, so they
    // remain the caller's to release.
    EXPECT_FALSE(map.AddTaken(&again.v, &other.v));
    EXPECT_EQ(TextOf(again.v), "k");
    EXPECT_EQ(TextOf(other.v), "w");
    EXPECT_EQ(TextOf(map.FindValue(&probe.v)->value), "v");

    Held array;
    array.v.arr = Array_Create();
    array.v.kind = VALUE_ARRAY;
    // Counts the reference that this value holds, so that there is one to give up when the map
    // takes the array.
    ++array.v.arr->count;
    RValue arrayKey = Num(2);
    EXPECT_TRUE(map.AddTaken(&arrayKey, &array.v));
    EXPECT_EQ(Value_Kind(&array.v), VALUE_UNDEFINED);
    const RValue two = Num(2);
    ASSERT_NE(map.FindValue(&two), nullptr);
    EXPECT_EQ(Value_Kind(&map.FindValue(&two)->value), VALUE_ARRAY);
    // Storing an array gives the map a proxy. A map holding only numbers and strings has none, as
    // the CreateDsMap test below checks.
    EXPECT_NE(map.Proxy(), nullptr);  // the collector now sees the map's values
    EXPECT_EQ(map.GetCount(), 2);
}

// Add leaves a present key's value alone and returns false. Set overwrites and can hand back the
// old value, which is 10 here because the second Add changed nothing. Replace returns whether the
// key was present, but stores the value either way.
TEST_F(MapTest, AddKeepsTheFirstValueSetAndReplaceOverwrite) {
    CDS_Map map;
    const RValue key = Num(1);
    const RValue a = Num(10);
    const RValue b = Num(20);
    const RValue c = Num(30);
    EXPECT_TRUE(map.Add(&key, &a));
    EXPECT_FALSE(map.Add(&key, &b));
    EXPECT_EQ(map.FindValue(&key)->value.real, 10);
    Held old;
    map.Set(&key, &b, &old.v);
    EXPECT_EQ(old.v.real, 10);
    EXPECT_TRUE(map.Replace(&key, &c));
    EXPECT_EQ(map.FindValue(&key)->value.real, 30);
    const RValue other = Num(2);
    // False means that the key was new, not that nothing happened: the entry is added, and the
    // count becomes 2.
    EXPECT_FALSE(map.Replace(&other, &a));
    EXPECT_EQ(map.GetCount(), 2);
    map.Delete(&other);
    // Deleting a key that is already gone does nothing, so the count drops by one only.
    map.Delete(&other);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST_F(MapTest, NumbersOfEveryKindNameOneKeyButNearbyRealsDoNot) {
    CDS_Map map;
    const RValue value = Num(5);
    map.Add(&value, &value);
    const RValue one = Num(1);
    map.Add(&one, &value);
    RValue yes{};
    Value_InitBool(&yes, true);
    EXPECT_NE(map.FindValue(&yes), nullptr);
    const RValue i32 = KindValue(VALUE_INT32, 1);
    const RValue i64 = KindValue(VALUE_INT64, 1);
    EXPECT_FALSE(map.Add(&i32, &value));
    EXPECT_FALSE(map.Add(&i64, &value));
    // In doubles 0.1 + 0.2 is 0.30000000000000004, not 0.3. Both adds return true, so real keys
    // are compared exactly; with a tolerance the second would be refused as present.
    const RValue sum = Num(0.1 + 0.2);
    const RValue third = Num(0.3);
    EXPECT_TRUE(map.Add(&sum, &value));
    EXPECT_TRUE(map.Add(&third, &value));
}

TEST_F(MapTest, SetRefusesIllegalKeysButAddHashesThemByPayload) {
    CDS_Map map;
    const RValue value = Num(1);
    for (uint32_t kind :
         std::vector<uint32_t>{VALUE_VEC3, VALUE_NULL, VALUE_ACCESSOR, VALUE_ITERATOR, 16u, VALUE_UNSET}) {
        // Set raises the error before storing anything, so the count is still 0 after the loop.
        // The null third argument means the old value is not wanted.
        const RValue key = KindValue(kind, 0);
        EXPECT_EQ(ErrorOf([&] { map.Set(&key, &value, nullptr); }), "Illegal key type for ds_map") << kind;
    }
    EXPECT_EQ(map.GetCount(), 0);
    // Add has no such check on the kind: it accepts the key and keeps its payload bits unchanged.
    const RValue vec3 = KindValue(VALUE_VEC3, 0x1234);
    EXPECT_TRUE(map.Add(&vec3, &value));
    ASSERT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.FindFirst()->key.i64, 0x1234);
}

// Copy replaces what the destination held, so the stale key -1 disappears, but the destination
// keeps its own 16 buckets. The entries therefore have to be placed anew by hash and cannot keep
// the source's layout.
TEST_F(MapTest, CopyRehashesIntoOtherBucketsAndIgnoresItself) {
    CDS_Map source;
    for (int i = 0; i < 50; ++i) {
        const RValue k = Num(i);
        source.Add(&k, &k);
    }
    CDS_Map destination(16);
    const RValue stale = Num(-1);
    destination.Add(&stale, &stale);
    destination.Copy(&source);
    EXPECT_EQ(destination.GetCount(), 50);
    EXPECT_EQ(destination.BucketCount(), 16);
    EXPECT_EQ(destination.FindValue(&stale), nullptr);
    for (int i = 0; i < 50; ++i) {
        const RValue k = Num(i);
        ASSERT_NE(destination.FindValue(&k), nullptr) << i;
    }
    // Copying begins by dropping the destination's entries, which for a map copied onto itself
    // would lose the source too. The call must leave all 50 entries in place.
    source.Copy(&source);
    EXPECT_EQ(source.GetCount(), 50);
}

// Counts of zero or less become 1, and too large a count becomes DS_MAP_MAX_BUCKETS, so there is
// always a bucket to put a key in.
TEST_F(MapTest, BucketCountsAreClampedToAtLeastOne) {
    EXPECT_EQ(CDS_Map(0).BucketCount(), 1);
    EXPECT_EQ(CDS_Map(-5).BucketCount(), 1);
    EXPECT_EQ(CDS_Map(INT32_MAX).BucketCount(), DS_MAP_MAX_BUCKETS);
    CDS_Map one(0);
    for (int i = 0; i < 10; ++i) {
        const RValue k = Num(i);
        one.Add(&k, &k);
    }
    EXPECT_EQ(one.GetCount(), 10);
    // A single bucket iterates in insertion order.
    EXPECT_EQ(one.FindFirst()->key.real, 0);
    EXPECT_EQ(one.FindLast()->key.real, 9);
}

TEST_F(MapTest, CreateDsMapKeepsTheFirstTripleOfAKey) {
    const int32_t index = CreateDsMap(3, "status", 200.0, static_cast<const char*>(nullptr), "url", 0.0,
                                      "http://x", "status", 404.0, static_cast<const char*>(nullptr));
    CDS_Map* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetCount(), 2);
    Text status("status");
    Text url("url");
    EXPECT_EQ(map->FindValue(&status.v)->value.real, 200);
    EXPECT_EQ(TextOf(map->FindValue(&url.v)->value), "http://x");
    EXPECT_EQ(map->Proxy(), nullptr);
}

// Eight threads make 50 maps each and destroy none, so the table must end with 400 maps in slots 0
// to 399. Two threads given the same slot would lower the count. The exact figures need a table
// that is empty at the start.
TEST_F(MapTest, CreateDsMapFromManyThreadsGivesDistinctIndices) {
    std::vector<int32_t> indices(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&indices, t] {
            // Each thread writes only its own element of the vector, which therefore needs no
            // lock.
            for (int i = 0; i < 50; ++i) indices[t] = CreateDsMap(1, "k", static_cast<double>(t), nullptr);
        });
    }
    for (std::thread& t : threads) t.join();
    int32_t highest = 0;
    int32_t length = 0;
    EXPECT_EQ(DsTables_CountMaps(&highest, &length), 400);
    EXPECT_EQ(length, 400);
    EXPECT_EQ(highest, 399);
}

TEST_F(MapTest, CheckedAddsRefuseNullKeysAndMissingMaps) {
    const int32_t m = dstest::NewMap();
    EXPECT_FALSE(DsMap_AddBoolChecked(m, nullptr, true));
    EXPECT_FALSE(DsMap_AddBoolChecked(m + 1, "k", true));
    EXPECT_FALSE(DsMap_AddRealChecked(-1, "k", 1));
    EXPECT_TRUE(DsMap_AddBool(m, "flag", true));
    // True tells that the map and the key were acceptable, not that the number was stored: the
    // flag stays a bool with value 1, not 7.
    EXPECT_TRUE(DsMap_AddRealChecked(m, "flag", 7));  // present: true, old value kept
    Text flag("flag");
    const RValue& stored = DsMap_Get(m)->FindValue(&flag.v)->value;
    EXPECT_EQ(stored.kind, VALUE_BOOL);
    EXPECT_EQ(stored.real, 1.0);
}

TEST_F(MapTest, AsynchronousEventsBuildAndDestroyMapsThroughTheTable) {
    // The service must be installed first, since the asynchronous event functions reach the maps
    // through it.
    DsMap_InstallAsyncService();
    const int32_t index = AsyncEvent_CreateMap();
    ASSERT_NE(DsMap_Get(index), nullptr);
    AsyncEvent_MapAddReal(index, "id", 3);
    const AsyncMapService* service = AsyncEvent_GetMapService();
    service->addString(index, "result", "ok");
    // Event code and map code must lock the same mutex, or they would not exclude each other.
    EXPECT_EQ(service->dsMutex, DsMutex_Get());
    EXPECT_EQ(DsMap_Get(index)->GetCount(), 2);
    EXPECT_TRUE(service->destroy(index));
    EXPECT_FALSE(service->destroy(index));
    EXPECT_EQ(DsMap_Get(index), nullptr);
    // The service is global, so it is removed again before other tests run.
    AsyncEvent_SetMapService(nullptr);
}

TEST_F(MapTest, CheckedAddsFromAnotherThreadNeverMeetADestroyedMap) {
    // The worker's look-up and add happen under one hold of the lock, so the main thread's
    // destroy-and-recreate of the same index can never free the map between the two.
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    // The result is ignored because an add may fall between a destroy and the next create, when
    // the index has no map.
    std::thread worker([index] {
        for (int i = 0; i < 3000; ++i) DsMap_AddRealChecked(index, "k", i);
    });
    for (int i = 0; i < 3000; ++i) {
        DsMap_DestroyIndex(index);
        // Only this thread creates maps, so the slot just freed is the one handed out again and
        // the worker's index stays meaningful.
        EXPECT_EQ(DsMap_Create(DS_MAP_DEFAULT_BUCKETS), index);
    }
    worker.join();
    // The worker's last add may come before or after the final create, so the last map holds
    // either nothing or the single key "k".
    EXPECT_LE(DsMap_Get(index)->GetCount(), 1);
}

// ---- Built-ins ---------------------------------------------------------------------------

TEST_F(MapTest, AddSetReplaceResults) {
    const int32_t m = dstest::NewMap();
    Args add;
    add.Real(m).Text("k").Real(1);
    EXPECT_EQ(CallReal("ds_map_add", add), 1);
    EXPECT_EQ(CallReal("ds_map_add", add), 0);
    Args replace;
    replace.Real(m).Text("k").Real(2);
    EXPECT_EQ(CallReal("ds_map_replace", replace), 1);
    // ds_map_replace returns 0 for a new key yet still adds it. That is why the size at the end is
    // 3, for "k", "n" and "p".
    Args replaceNew;
    replaceNew.Real(m).Text("n").Real(3);
    EXPECT_EQ(CallReal("ds_map_replace", replaceNew), 0);
    // The post form returns the value the key had before, here 2 for "k". A new key has none, so
    // the value just given comes back, 4 for "p".
    Args postNew;
    postNew.Real(m).Text("p").Real(4);
    EXPECT_EQ(CallReal("ds_map_set_post", postNew), 4);
    Args postOld;
    postOld.Real(m).Text("k").Real(5);
    EXPECT_EQ(CallReal("ds_map_set_post", postOld), 2);
    Args pre;
    pre.Real(m + 7).Text("k").Real(6);
    Held preResult;
    EXPECT_EQ(ErrorOf([&] { dstest::Call("ds_map_set_pre", preResult, pre); }),
              "Data structure with index does not exist.");
    EXPECT_EQ(preResult.v.real, 6);  // set before the lookup
    Args size;
    size.Real(m);
    EXPECT_EQ(CallReal("ds_map_size", size), 3);
}

TEST_F(MapTest, NestedFormsCheckTheirIndex) {
    const int32_t m = dstest::NewMap();
    const int32_t l = dstest::NewList();
    // The two list forms differ on an int64 index: ds_map_add_list refuses it, while
    // ds_map_replace_list accepts it. The 0 it returns only says that the key was new.
    Args int64List;
    int64List.Real(m).Text("a").Int64(l);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_add_list", int64List); }), "Invalid list index for value");
    EXPECT_EQ(CallReal("ds_map_replace_list", int64List), 0);  // added
    Args isList;
    isList.Real(m).Text("a");
    EXPECT_EQ(CallReal("ds_map_is_list", isList), 1);
    EXPECT_EQ(CallReal("ds_map_is_map", isList), 0);
    Held plain;
    dstest::Call("ds_map_find_value", plain, isList);
    // The entry counts as a list for ds_map_is_list, but reading it gives the plain index in the
    // kind it was passed in.
    EXPECT_EQ(plain.v.kind, VALUE_INT64);

    // Replacing with the map's own index is an error, while adding it is allowed, so a map can
    // contain itself.
    Args self;
    self.Real(m).Text("me").Real(m);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_replace_map", self); }), "Unable to use same map for replace");
    EXPECT_EQ(CallReal("ds_map_add_map", self), 1);
    Args missing;
    missing.Real(m).Text("x").Real(40);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_add_map", missing); }), "Invalid map index for value");
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_replace_list", missing); }), "Invalid list index for value");
    // For an absent key the answer is undefined, not 0, so scripts can tell a missing key from a
    // value that is not a list.
    Args absent;
    absent.Real(m).Text("nothing");
    Held undefined;
    dstest::Call("ds_map_is_list", undefined, absent);
    EXPECT_EQ(Value_Kind(&undefined.v), VALUE_UNDEFINED);
}

// An empty map with no array given yields undefined, not an array of length 0.
TEST_F(MapTest, ExportsAppendToAGivenArrayOrMakeOne) {
    const int32_t m = dstest::NewMap();
    Args none;
    none.Real(m);
    Held empty;
    dstest::Call("ds_map_keys_to_array", empty, none);
    EXPECT_EQ(Value_Kind(&empty.v), VALUE_UNDEFINED);

    Args add;
    add.Real(m).Text("k").Real(9);
    CallReal("ds_map_add", add);
    Held keys;
    dstest::Call("ds_map_keys_to_array", keys, none);
    ASSERT_EQ(Value_Kind(&keys.v), VALUE_ARRAY);
    ASSERT_EQ(keys.v.arr->length, 1);
    EXPECT_EQ(TextOf(keys.v.arr->elements[0]), "k");

    Held given;
    given.v.kind = VALUE_ARRAY;
    given.v.arr = Array_Create();
    // The array starts with 3 elements and the map has one value, so the result has length 4 and
    // the value 9 stands at index 3, after what was already there.
    ASSERT_TRUE(Array_Grow(given.v.arr, 3));
    Args withArray;
    withArray.Real(m).Value(given.v);
    Held values;
    dstest::Call("ds_map_values_to_array", values, withArray);
    ASSERT_EQ(Value_Kind(&values.v), VALUE_ARRAY);
    ASSERT_EQ(values.v.arr->length, 4);
    EXPECT_EQ(values.v.arr->elements[3].real, 9);

    Args notArray;
    notArray.Real(m).Real(5);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_keys_to_array", notArray); }), "expected array got number\n");
}

// The built-ins follow the same bucket order as the container: "abc" is added first, but 1 is
// found first. An empty map gives undefined.
TEST_F(MapTest, FirstLastNextPreviousBuiltinsGiveKeysOrUndefined) {
    const int32_t m = dstest::NewMap();
    Args map;
    map.Real(m);
    Held first;
    dstest::Call("ds_map_find_first", first, map);
    EXPECT_EQ(Value_Kind(&first.v), VALUE_UNDEFINED);
    Args add1;
    add1.Real(m).Text("abc").Real(1);
    Args add2;
    add2.Real(m).Real(1).Real(2);
    CallReal("ds_map_add", add1);
    CallReal("ds_map_add", add2);
    EXPECT_EQ(CallReal("ds_map_find_first", map), 1);
    Held last;
    dstest::Call("ds_map_find_last", last, map);
    EXPECT_EQ(TextOf(last.v), "abc");
    Args next;
    next.Real(m).Real(1);
    Held after;
    dstest::Call("ds_map_find_next", after, next);
    EXPECT_EQ(TextOf(after.v), "abc");
}

// A count of 16 is used as given, 0 becomes 1, and no count means 256. Destroying an index twice
// raises nothing, but reading the size of a destroyed map does raise an error.
TEST_F(MapTest, CreateWithABucketCountAndDestroyTwice) {
    Args sixteen;
    sixteen.Real(16);
    const int32_t m = static_cast<int32_t>(CallReal("ds_map_create", sixteen));
    EXPECT_EQ(DsMap_Get(m)->BucketCount(), 16);
    Args zero;
    zero.Real(0);
    EXPECT_EQ(DsMap_Get(static_cast<int32_t>(CallReal("ds_map_create", zero)))->BucketCount(), 1);
    EXPECT_EQ(DsMap_Get(dstest::NewMap())->BucketCount(), 256);
    Args index;
    index.Real(m);
    CallReal("ds_map_destroy", index);
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_destroy", index); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { CallReal("ds_map_size", index); }), "Data structure with index does not exist.");
}

}  // namespace

}  // namespace ds_map_test
