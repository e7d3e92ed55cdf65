// Freeing dead objects: on the collector thread and on the main thread, with the
// releases of shared strings and arrays finished by the main thread.
#include <cstdlib>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/object_table.h"
#include "code/struct.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "gc_test_support.h"

namespace gc_thread_test {

namespace {

using gctest::CollectNow;
using gctest::EngineList;
using gctest::GcTest;
using gctest::TrackedObject;
using gctest::Tracker;

class GcThread : public GcTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GcTest::SetUp();
        GC_SetThreadedFreeingWanted(GetParam());
        if (GetParam()) GC_StartThread();
    }
};

// Dead objects hold the only references to shared strings and arrays but one: after the
// collection every count is back to that one, whichever thread freed the objects. The
// dead arrays lie below the structs in the table, so a sweep that freed an array before
// the struct holding it would read freed memory.
TEST_P(GcThread, FreeingReleasesSharedValuesExactlyOnce) {
    EXPECT_EQ(GC_IsThreadRunning(), GetParam());
    EngineList roots;
    RValue text{};
    Value_InitString(&text, "shared text");
    RefDynamicArrayOfRValue* shared = Array_Create();
    roots.Add(shared);
    RValue sharedValue{};
    sharedValue.arr = shared;
    sharedValue.kind = VALUE_ARRAY;

    for (int i = 0; i < 200; ++i) {
        RefDynamicArrayOfRValue* deadArray = Array_Create();
        ASSERT_TRUE(Array_Grow(deadArray, 2));
        Value_Assign(Array_GetElementPtr(deadArray, 0), &text);
        Value_Assign(Array_GetElementPtr(deadArray, 1), &sharedValue);
        RValue deadArrayValue{};
        deadArrayValue.arr = deadArray;
        deadArrayValue.kind = VALUE_ARRAY;
        QBObjectBase* object = i % 2 == 0 ? static_cast<QBObjectBase*>(Struct_CreateObject())
                                          : static_cast<QBObjectBase*>(new TrackedObject(10000 + i));
        object->AddValue("text", &text, 0);
        object->AddValue("shared", &sharedValue, 0);
        object->AddValue("array", &deadArrayValue, 0);
        Array_DecRef(deadArray);  // the struct's member holds the only reference now
    }
    EXPECT_EQ(text.str->count, 1 + 400);
    EXPECT_EQ(shared->count, 1 + 400);
    const int32_t parkedBefore = Object_FreeListCount(OBJECT_KIND_PLAIN);
    const int32_t cellsBefore = VarPool_FreeListCount();

    CollectNow(0);
    EXPECT_EQ(text.str->count, 1);
    EXPECT_EQ(shared->count, 1);
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_PLAIN), parkedBefore + 100);
    EXPECT_GE(VarPool_FreeListCount(), cellsBefore + 600);
    for (int i = 1; i < 200; i += 2) EXPECT_FALSE(Tracker::IsAlive(10000 + i));
    Value_Destroy(&text);
}

// A sweep over many steps frees its garbage in several batches. A dead array may be
// freed in an early batch while the dead struct holding it comes in a later one, whose
// release of that reference still reads the array: arrays are deleted only after every
// batch of their collection is finished.
TEST_P(GcThread, ArraysOutliveEveryBatchOfTheirCollection) {
    std::vector<RefDynamicArrayOfRValue*> arrays;
    for (int i = 0; i < 1000; ++i) {
        RefDynamicArrayOfRValue* array = Array_Create();
        ASSERT_TRUE(Array_Grow(array, 1));
        arrays.push_back(array);
    }
    for (RefDynamicArrayOfRValue* array : arrays) {
        RValue held{};
        held.arr = array;
        held.kind = VALUE_ARRAY;
        Struct_CreateObject()->AddValue("array", &held, 0);  // the struct sits above its array
        Array_DecRef(array);
    }
    // Each reading of the clock takes 100 microseconds and the budget is 0: a step
    // takes out a few dozen objects, and freeing follows step by step.
    Host_UseSteppedClock(true, 100);
    GC_SetTargetFrameTime(0);
    int steps = 0;
    do {
        GC_Collect(-1);
        ++steps;
    } while (GC_IsCollectionInProgress() && steps < 10000);
    Host_UseSteppedClock(false);
    GC_WaitForThread();
    EXPECT_GT(steps, 5) << "steps: " << steps;
    EXPECT_TRUE(GC_LastCallFinished());
}

// A dead struct is parked for reuse together with its member map when the map is still
// the small one (eight entries held in place), emptied, so that its next life makes no
// map; a map that grew is freed. Either way every cell goes back to the pool and the
// reused struct starts with no members.
TEST_P(GcThread, ParkedStructsKeepOnlyASmallMemberMapAndItIsEmpty) {
    struct Case {
        int members;
        bool mapKept;
    };
    const Case cases[] = {{1, true}, {5, true}, {6, false}, {12, false}};
    for (const Case& c : cases) {
        QBObjectBase* object = Struct_CreateObject();
        for (int i = 0; i < c.members; ++i) object->AddReal(("parked_" + std::to_string(i)).c_str(), i, 0);
        const int32_t cellsBefore = VarPool_FreeListCount();
        CollectNow(0);
        ASSERT_EQ(Object_FreeListHead(OBJECT_KIND_PLAIN), object) << c.members;
        EXPECT_EQ(VarPool_FreeListCount(), cellsBefore + c.members) << "every cell is returned";
        if (c.mapKept) {
            ASSERT_NE(object->members, nullptr) << c.members;
            EXPECT_EQ(object->members->count, 0u);
            EXPECT_EQ(object->members->capacity, 8u);
            for (uint32_t i = 0; i < object->members->capacity; ++i)
                EXPECT_EQ(object->members->entries[i].hash, 0u);
        } else {
            EXPECT_EQ(object->members, nullptr) << c.members;
        }

        QBObjectBase* reused = Struct_CreateObject();
        ASSERT_EQ(reused, object) << "parked and reused";
        EXPECT_EQ(reused->FindOwnVar(Variable_GetSlotId("parked_0")), nullptr);
        reused->AddReal("parked_1", 7.5, 0);
        const RValue* cell = reused->FindOwnVar(Variable_GetSlotId("parked_1"));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->real, 7.5);
        CollectNow(0);  // the reused struct is garbage again: the next case starts clean
    }
}

TEST_P(GcThread, ShutdownStopsAndJoinsTheThreadAndLoadMayStartItAgain) {
    new TrackedObject(20000);
    GC_Collect(0);  // hands a batch over when threaded
    GC_Shutdown();
    EXPECT_FALSE(GC_IsThreadRunning());
    EXPECT_FALSE(Tracker::IsAlive(20000));
    GC_StartThread();
    EXPECT_TRUE(GC_IsThreadRunning());
    new TrackedObject(20001);
    CollectNow(0);
    EXPECT_FALSE(Tracker::IsAlive(20001));
}

// The tick's collections never wait for the thread: a step that finds the last batch
// still out returns with the collection in progress, and a later one finishes it. Every
// 50 ticks the test lets the thread catch up (as the rest of a frame would) and checks
// that the garbage of those ticks is gone.
TEST_P(GcThread, CollectionsKeepUpWithChurnOverManyTicks) {
    EngineList roots;
    std::vector<int> rooted;
    int id = 30000;
    int checks = 0;
    for (int tick = 1; tick <= 400; ++tick) {
        for (int i = 0; i < 100; ++i) {
            auto* object = new TrackedObject(id++);
            object->AddString("name", "garbage", 0);
        }
        if (tick % 50 == 0) {
            rooted.push_back(id);
            roots.Add(new TrackedObject(id++));
        }
        GC_Collect(-1);
        if (tick % 50 != 0) continue;
        GC_WaitForThread();
        for (int step = 0; step < 100 && GC_IsCollectionInProgress(); ++step) {
            GC_Collect(-1);
            GC_WaitForThread();
        }
        CollectNow(0);
        EXPECT_LT(GCObjectTable_LiveCount(), 200 + static_cast<int32_t>(rooted.size())) << tick;
        ++checks;
    }
    EXPECT_EQ(checks, 8);
    GC_FullCollect();
    EXPECT_GE(Tracker::DeathCount(), 40000);
    for (int kept : rooted) EXPECT_TRUE(Tracker::IsAlive(kept));
}

INSTANTIATE_TEST_SUITE_P(Freeing, GcThread, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("CollectorThread") : std::string("MainThread");
                         });

// A process that exits with the thread still running (a fuzz target that never stopped it)
// ends: the thread is stopped at exit instead of being left waiting on a condition
// variable that exit destroys, which used to hang the process for ever.
TEST(GcThreadExit, ExitWithTheThreadRunningEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GC_StartThread();
            std::exit(GC_IsThreadRunning() ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace

}  // namespace gc_thread_test
