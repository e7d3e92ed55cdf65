/*
 * Checks the index tables behind lists and maps, the registered script functions that reach them,
 * the lock they share and the proxies that tie them to the garbage collector. Most tests create
 * structures through the helpers, which return the index, and look them up again by that index to
 * see whether they still live. A number carrying a mark bit names a nested structure, and the
 * cascade tests follow such marks when holders are cleared, copied over or destroyed. The
 * collector tests need a different fixture, which sets up the collector as well as empty tables.
 * Expected indices such as 0 rely on each test starting with empty tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "code/gc_test_support.h"
#include "function/function_ds_secure.h"
#include "function/function_registry.h"
#include "platform/mutex.h"
#include "support/ds_common.h"
#include "support/ds_test_support.h"

namespace ds_registry_test {

namespace {

using dstest::Args;
using dstest::CallReal;
using dstest::DsTest;
using dstest::ErrorOf;
using dstest::Num;

using RegistryTest = DsTest;

// The mark is a bit added to the kind, while the real part stays the index. Without it the same
// number is plain data and the cascade passes it by.
RValue Marked(double index, uint32_t mark) {
    RValue v = Num(index);
    v.kind |= mark;
    return v;
}

// Finding a destroyed index gives null, so this tells whether an index is in use, not whether it
// is still the same list; a reused index also answers true.
bool ListLives(int32_t index) {
    return DsList_Find(index) != nullptr;
}
bool MapLives(int32_t index) {
    return DsMap_Find(index) != nullptr;
}

TEST_F(RegistryTest, IndicesAreLowestFreeFirstAndTablesGrowBySixteen) {
    EXPECT_EQ(dstest::NewList(), 0);
    EXPECT_EQ(DsTables_Lists().Length(), 1);
    EXPECT_EQ(DsTables_Lists().Capacity(), 16);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(dstest::NewList(), i);
    // The seventeenth list no longer fits in 16 slots, so the table grows to 32.
    EXPECT_EQ(dstest::NewList(), 16);
    EXPECT_EQ(DsTables_Lists().Capacity(), 32);
    DsList_DestroyIndex(3);
    EXPECT_EQ(dstest::NewList(), 3);
    EXPECT_EQ(dstest::NewList(), 17);
    // Freed out of order: the lowest comes back first, then the next, then a new index.
    DsList_DestroyIndex(9);
    DsList_DestroyIndex(5);
    EXPECT_EQ(dstest::NewList(), 5);
    EXPECT_EQ(dstest::NewList(), 9);
    EXPECT_EQ(dstest::NewList(), 18);
    DsList_DestroyIndex(18);
    // Kinds count separately.
    EXPECT_EQ(dstest::NewMap(), 0);
    int32_t highest = 0;
    int32_t length = 0;
    DsList_DestroyIndex(17);
    // Indices 0 to 18 were handed out and 17 and 18 are now free, which leaves 17 live lists with
    // 16 as the highest. The length stays 19, since destroying does not shorten the table.
    EXPECT_EQ(DsTables_CountLists(&highest, &length), 17);
    EXPECT_EQ(highest, 16);
    EXPECT_EQ(length, 19);
}

TEST_F(RegistryTest, ExistsAnswersPerKindAndNeverRaises) {
    const int32_t map = dstest::NewMap();
    const int32_t list = dstest::NewList();
    // Created and destroyed at once, this list leaves index 1 freed but within the table's length,
    // for the destroyed case below.
    DsList_DestroyIndex(dstest::NewList());
    struct Case {
        double index;
        double kind;
        double expected;
    } cases[] = {
        {static_cast<double>(map), 1, 1}, {static_cast<double>(list), 2, 1}, {-1, 2, 0}, {0, 7, 0},
        {1, 2, 0} /* destroyed */,        {0, 3, 0} /* no stacks */,         {99, 1, 0},
    };
    for (const Case& c : cases) {
        Args args;
        args.Real(c.index).Real(c.kind);
        EXPECT_EQ(CallReal("ds_exists", args), c.expected) << c.index << " kind " << c.kind;
    }
    Args precision;
    // A negative precision is stored as its absolute value, so -0.5 becomes 0.5.
    precision.Real(-0.5);
    CallReal("ds_set_precision", precision);
    EXPECT_EQ(DsPrecision, 0.5);
}

TEST_F(RegistryTest, RegistrationKeepsEveryFamilyInItsPlace) {
    struct Case {
        const char* name;
        int32_t offset;
        int32_t argumentCount;
    } cases[] = {
        {"ds_set_precision", 0, 1}, {"ds_exists", 1, 2},           {"ds_stack_create", 2, 0},
        {"ds_queue_create", 13, 0}, {"ds_list_create", 25, 0},     {"ds_list_add", 31, -1},
        {"ds_list_set_pre", 47, 3}, {"ds_map_create", 48, 0},      {"ds_map_keys_to_array", 65, -1},
        {"ds_map_read", 75, 2},     {"ds_priority_create", 80, 0}, {"ds_grid_create", 96, 2},
        {"ds_grid_sort", 135, 3},
    };
    // The 136 functions match offsets 0 to 135 in the table, where ds_grid_sort comes last.
    EXPECT_EQ(Function_GetCount(), 136);
    // Ids are compared relative to the first function. A function added or dropped in one family
    // shifts all those after it: the stack family starts at 2 and the queue family at 13, so
    // eleven functions must lie between.
    int32_t base = -1;
    ASSERT_TRUE(Function_Find("ds_set_precision", &base));
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(id - base, c.offset) << c.name;
        int32_t count = 0;
        Function_GetInfo(id, nullptr, nullptr, &count);
        EXPECT_EQ(count, c.argumentCount) << c.name;
    }
    int32_t secure = -1;
    ASSERT_TRUE(Function_Find("ds_map_secure_save", &secure));
    // Finding the name is not enough here; the entry must also lead to this handler.
    EXPECT_EQ(Function_GetEntry(secure)->handler, &F_DsMapSecureSave);
}

// ---- The destruction cascade -----------------------------------------------------------

TEST_F(RegistryTest, DestroyingAMapTakesItsMarkedListAndFreesTheIndex) {
    const int32_t map = dstest::NewMap();
    const int32_t list = dstest::NewList();
    const int32_t kept = dstest::NewList();
    const RValue key = Num(1);
    const RValue nested = Marked(list, DS_MARK_LIST);
    const RValue plain = Num(kept);
    DsMap_Find(map)->Add(&key, &nested);
    const RValue key2 = Num(2);
    // The second entry holds a list's index without a mark, so that list must outlive the map.
    DsMap_Find(map)->Add(&key2, &plain);
    DsMap_DestroyIndex(map);
    EXPECT_FALSE(ListLives(list));
    EXPECT_TRUE(ListLives(kept));
    // The cascade must also give the index back: it is the lowest free one, so the next list gets
    // it.
    EXPECT_EQ(dstest::NewList(), list);
}

TEST_F(RegistryTest, ClearingTakesNestedStructuresButCopyingOverDoesNot) {
    const int32_t map = dstest::NewMap();
    const int32_t other = dstest::NewMap();
    const int32_t list = dstest::NewList();
    const RValue key = Num(1);
    const RValue nested = Marked(list, DS_MARK_LIST);
    DsMap_Find(map)->Add(&key, &nested);
    // Copying an empty map over this one drops the marked entry without following it, so the list
    // lives on with no holder.
    DsMap_Find(map)->Copy(DsMap_Find(other));
    EXPECT_TRUE(ListLives(list));
    // The copy removed the entry, so it is added again to let the clear below find the mark.
    DsMap_Find(map)->Add(&key, &nested);
    DsMap_Find(map)->Clear();
    EXPECT_FALSE(ListLives(list));
    EXPECT_TRUE(MapLives(map));
    EXPECT_EQ(DsMap_Find(map)->GetCount(), 0);
}

TEST_F(RegistryTest, MarksThatLeadBackEndWithoutDestroyingTwice) {
    // A list marked inside itself: clear keeps it, destroy frees it once.
    const int32_t self = dstest::NewList();
    const RValue selfMark = Marked(self, DS_MARK_LIST);
    DsList_Find(self)->Add(&selfMark);
    // Clearing meets a mark that names the very list being cleared. The entry goes, but the list
    // must stay usable at its index.
    DsList_Find(self)->Clear();
    EXPECT_TRUE(ListLives(self));
    EXPECT_EQ(DsList_Find(self)->GetCount(), 0);
    DsList_Find(self)->Add(&selfMark);
    // The same mark is met while its own list is being destroyed, and must not start a second
    // destruction.
    DsList_DestroyIndex(self);
    EXPECT_FALSE(ListLives(self));

    // A map that marks a list that marks the map.
    const int32_t map = dstest::NewMap();
    const int32_t list = dstest::NewList();
    const RValue key = Num(0);
    const RValue toList = Marked(list, DS_MARK_LIST);
    const RValue toMap = Marked(map, DS_MARK_MAP);
    DsMap_Find(map)->Add(&key, &toList);
    DsList_Find(list)->Add(&toMap);
    // The second mark back to the map makes the cascade meet it twice, once more than a simple
    // loop would.
    DsList_Find(list)->Add(&toMap);
    DsMap_DestroyIndex(map);
    EXPECT_FALSE(MapLives(map));
    EXPECT_FALSE(ListLives(list));

    // A mark naming a destroyed, negative or huge index is only released.
    const int32_t holder = dstest::NewList();
    const RValue stale = Marked(list, DS_MARK_LIST);
    const RValue negative = Marked(-4, DS_MARK_MAP);
    // 1e12 does not fit in a 32-bit index, so it has to be rejected before it is used to look up a
    // list.
    const RValue huge = Marked(1e12, DS_MARK_LIST);
    for (const RValue* v : {&stale, &negative, &huge}) DsList_Find(holder)->Add(v);
    DsList_Find(holder)->Clear();
    EXPECT_TRUE(ListLives(holder));
}

TEST_F(RegistryTest, ALongChainOfNestedListsIsDestroyedWithoutDeepRecursion) {
    const int32_t count = 20000;
    for (int32_t i = 0; i < count; ++i) dstest::NewList();
    // List i marks list i + 1, and the loop stops one short so that the last list marks nothing.
    for (int32_t i = 0; i + 1 < count; ++i) {
        const RValue next = Marked(i + 1, DS_MARK_LIST);
        DsList_Find(i)->Add(&next);
    }
    // One call must take all 20000 lists. A cascade that called itself for each nested list would
    // go 20000 levels deep and could exhaust the stack.
    DsList_DestroyIndex(0);
    int32_t highest = 0;
    EXPECT_EQ(DsTables_CountLists(&highest, nullptr), 0);
    // With no list left alive, the highest index is reported as -1, which cannot be mistaken for
    // index 0.
    EXPECT_EQ(highest, -1);
}

TEST_F(RegistryTest, ACopiedMarkKeepsTheNestedListUntilTheLastHolderGoes) {
    const int32_t source = dstest::NewList();
    const int32_t copy = dstest::NewList();
    const int32_t nested = dstest::NewList();
    const RValue mark = Marked(nested, DS_MARK_LIST);
    DsList_Find(source)->Add(&mark);
    Args copyArgs;
    // The target comes first and the source second. The mark is copied along with the number, so
    // both lists now claim the nested one.
    copyArgs.Real(copy).Real(source);
    CallReal("ds_list_copy", copyArgs);
    Args destroy;
    destroy.Real(copy);
    CallReal("ds_list_destroy", destroy);
    // The source still marks the nested list: it must survive, so that its index is not
    // handed to a new list that destroying the source would then take with it.
    EXPECT_TRUE(ListLives(nested));
    Args isList;
    isList.Real(source).Real(0);
    // The source's entry must keep its mark too, or destroying the source would no longer take the
    // nested list.
    EXPECT_EQ(CallReal("ds_list_is_list", isList), 1);
    Args destroySource;
    destroySource.Real(source);
    CallReal("ds_list_destroy", destroySource);
    // With its last holder gone, the nested list goes as well.
    EXPECT_FALSE(ListLives(nested));
}

// "DsMutex" taken again by its holder (a conversion making maps under its own hold) stays
// held until the outermost hold ends: another thread cannot enter in between, and can once
// it has ended.
TEST_F(RegistryTest, NestedHoldsOfTheLockEndWithTheOutermostOne) {
    // The probe runs on another thread because the holder may take the lock again, so trying from
    // the holding thread would prove nothing. It tries without waiting, as a blocking lock would
    // hang the join while the outer hold lasts.
    const auto otherThreadEnters = [] {
        bool entered = false;
        std::thread other([&entered] {
            entered = DsMutex_Get()->section->try_lock();
            // A successful probe gives the lock back at once, so it does not affect the checks
            // that follow.
            if (entered) DsMutex_Get()->section->unlock();
        });
        // Joining first makes sure the result has been written before it is read.
        other.join();
        return entered;
    };
    {
        DsMutexGuard outer;
        {
            DsMutexGuard inner;
            DsMutexGuard innermost;
        }
        EXPECT_FALSE(otherThreadEnters()) << "released by an inner hold";
        // The plain calls share the guards' nesting, so this pair must not end the outer hold
        // either.
        DsMutex_Lock();
        DsMutex_Unlock();
        EXPECT_FALSE(otherThreadEnters());
    }
    EXPECT_TRUE(otherThreadEnters()) << "still held after the outermost hold";
    // A hold on another thread counts on its own.
    std::thread holder([] {
        DsMutexGuard hold;
        DsMutexGuard again;
    });
    holder.join();
    // After two nested holds on the other thread, the lock must be free again, which shows that
    // its own outermost hold released it.
    EXPECT_TRUE(otherThreadEnters());
}

TEST_F(RegistryTest, FreeAllDestroysEverythingAndKeepsLengths) {
    for (int i = 0; i < 3; ++i) {
        dstest::NewList();
        dstest::NewMap();
    }
    DS_FreeAll();
    int32_t length = 0;
    EXPECT_EQ(DsTables_CountLists(nullptr, &length), 0);
    // Freeing empties the slots but keeps the tables at three entries each, and the next map still
    // starts from index 0.
    EXPECT_EQ(length, 3);
    EXPECT_EQ(DsTables_CountMaps(nullptr, &length), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(dstest::NewMap(), 0);
}

// ---- The collector proxy -----------------------------------------------------------------

class DsCollectorTest : public gctest::GcTest {
protected:
    void SetUp() override {
        gctest::GcTest::SetUp();
        // The tables are emptied once the collector is set up, and in teardown before it is taken
        // down, so proxies are dropped while the collector is still there.
        DsTables_ResetForTest();
    }
    void TearDown() override {
        DsTables_ResetForTest();
        gctest::GcTest::TearDown();
    }
};

TEST_F(DsCollectorTest, OnlyManagedValuesMakeAProxyAndClearDetachesIt) {
    CDS_List list;
    dstest::Text text("t");
    const RValue number = Num(1);
    list.Add(&number);
    list.Add(&text.v);
    // A string is counted by reference and needs no collector, so neither it nor the number makes
    // a proxy.
    EXPECT_EQ(list.Proxy(), nullptr);
    auto* object = new gctest::TrackedObject(501);
    const RValue objectValue = gctest::ObjectValue(object);
    list.Add(&objectValue);
    // Kept in a local because the list forgets its proxy on clear, while the checks below still
    // have to look at the detached one.
    DS_GCProxy* first = list.Proxy();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->DsKindOf(), DS_KIND_LIST);
    EXPECT_TRUE(GCRoots_IsRegistered(first));
    list.Clear();
    EXPECT_EQ(list.Proxy(), nullptr);
    // Detaching has two parts: the proxy no longer names a kind of structure, and it is no longer
    // registered as a root.
    EXPECT_EQ(first->DsKindOf(), DS_KIND_NONE);
    EXPECT_FALSE(GCRoots_IsRegistered(first));
    auto* again = new gctest::TrackedObject(502);
    const RValue againValue = gctest::ObjectValue(again);
    // A cleared list can go back to holding managed values, and the first one added makes a proxy
    // again.
    list.Add(&againValue);
    EXPECT_NE(list.Proxy(), nullptr);
}

TEST_F(DsCollectorTest, AStructHeldOnlyByAListOrMapSurvivesUntilItIsCleared) {
    const int32_t list = DsList_Create();
    const int32_t map = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    {
        // The values are local to this block, so after it only the list and the map refer to the
        // two structs.
        const RValue inList = gctest::ObjectValue(new gctest::TrackedObject(601));
        DsList_Find(list)->Add(&inList);
        const RValue key = Num(1);
        const RValue inMap = gctest::ObjectValue(new gctest::TrackedObject(602));
        DsMap_Find(map)->Add(&key, &inMap);
    }
    // Collecting at several generations checks that the proxies count as roots in each of these
    // runs and not just in the first.
    for (int32_t generation : {0, 1, 4}) {
        gctest::CollectNow(generation);
        EXPECT_TRUE(gctest::Tracker::IsAlive(601)) << generation;
        EXPECT_TRUE(gctest::Tracker::IsAlive(602)) << generation;
    }
    // A copy carries the proxy: the struct stays alive through the copy alone.
    const int32_t copy = DsList_Create();
    DsList_Find(copy)->Copy(DsList_Find(list));
    EXPECT_NE(DsList_Find(copy)->Proxy(), nullptr);
    // Destroying the source takes its proxy away, so the copy's own proxy is what must keep struct
    // 601 alive.
    DsList_DestroyIndex(list);
    gctest::CollectNow(4);
    EXPECT_TRUE(gctest::Tracker::IsAlive(601));
    // The last holders go in two ways, the list by being cleared and the map by being destroyed;
    // both must let go of their structs.
    DsList_Find(copy)->Clear();
    DsMap_DestroyIndex(map);
    // The structs are checked after another collection, since it is the collector that reclaims
    // them once nothing reaches them.
    gctest::CollectNow(4);
    EXPECT_FALSE(gctest::Tracker::IsAlive(601));
    EXPECT_FALSE(gctest::Tracker::IsAlive(602));
}

}  // namespace

}  // namespace ds_registry_test
