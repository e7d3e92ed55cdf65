/*
 * Checks that a script object gives back its slot values, member cells, member map and own memory
 * correctly, whichever path frees it. Two tests free objects through a GCFreeBatch, which gathers
 * the work and has effect on the shared free lists only once FinishBatch runs; one of them also
 * covers the mode that releases values immediately. The last test calls Release directly, with no
 * batch. Reference counts on a string and an array held by the test show when values are let go.
 * The free lists outlive each test, so their sizes are compared as differences, not absolute
 * numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "code/array.h"
#include "code/gc_free_batch.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"

namespace object_release_test {

namespace {

QBObjectBase* NewStruct() {
    return Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
}

// The main thread's part of a batch, as the collector does it: deferred releases, then
// the parked objects and the cells go back to their free lists.
void FinishBatch(GCFreeBatch* batch) {
    // Entries are released from last to first, and each holds its value itself, so this works even
    // when the object it came from is already deleted.
    for (auto it = batch->deferred.rbegin(); it != batch->deferred.rend(); ++it) Value_Free(&it->value);
    batch->deferred.clear();
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        Object_PushFreeList(kind, batch->kinds[kind].head, batch->kinds[kind].tail);
        // The parked objects now belong to the free list; resetting the entry keeps a second call
        // from pushing the same chain again.
        batch->kinds[kind] = GCKindBatchList{};
    }
    VarPool_PushFreeList(batch->cellHead, batch->cellTail, batch->cellCount);
    batch->cellHead = batch->cellTail = nullptr;
    batch->cellCount = 0;
}

TEST(ObjectRelease, TheCollectorThreadPathLeavesSharedCountsToTheMainThread) {
    RValue text{};
    Value_InitString(&text, "shared text");
    RValue array{};
    array.arr = Array_Create();
    array.kind = VALUE_ARRAY;
    QBObjectBase* other = NewStruct();

    // Two slots are allocated but only slot 0 is filled, so the unset slot 1 must add nothing to
    // the deferred list.
    QBObjectBase* object = Object_Alloc(2, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    Value_Copy(&object->slots[0], &text);
    object->AddValue("thread_text", &text, 0);
    object->AddValue("thread_array", &array, 0);
    object->AddReal("thread_real", 1.5, 0);
    object->AddObject("thread_object", other, 0);
    // The string is held by the local, slot 0 and one member, which makes 3; the array by the
    // local and one member, which makes 2.
    ASSERT_EQ(text.str->count, 3);
    ASSERT_EQ(array.arr->count, 2);

    // What the sweep does on the main thread before it hands the object over.
    object->ClearWeakRefs();
    GCObjectTable_Remove(object);
    GCFreeBatch batch;
    GC_ThreadFreeObject(object, &batch);

    EXPECT_EQ(text.str->count, 3) << "no string count is touched off the main thread";
    EXPECT_EQ(array.arr->count, 2) << "no array count is touched off the main thread";
    // Four members and one filled slot give only three entries, because the real and the object
    // member need no deferred release.
    EXPECT_EQ(batch.deferred.size(), 3u) << "slot string, member string, member array";
    EXPECT_EQ(batch.cellCount, 4) << "every member cell goes back through the batch";
    EXPECT_EQ(batch.kinds[OBJECT_KIND_PLAIN].head, object) << "kind 0 waits to be parked";
    EXPECT_EQ(object->slots, nullptr);
    EXPECT_EQ(object->members, nullptr);

    // Measured after the object was freed into the batch but before the batch is finished, so the
    // differences below come from FinishBatch alone.
    const int32_t freeCells = VarPool_FreeListCount();
    const int32_t parked = Object_FreeListCount(OBJECT_KIND_PLAIN);
    FinishBatch(&batch);
    EXPECT_EQ(text.str->count, 1);
    EXPECT_EQ(array.arr->count, 1);
    EXPECT_EQ(VarPool_FreeListCount(), freeCells + 4);
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_PLAIN), parked + 1);
    EXPECT_EQ(Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false), object) << "parked and reused";
    Value_Destroy(&text);
    Value_Destroy(&array);
}

// An owned pointer value that reports its destruction.
struct OwnedProbe : ValueOwnedObject {
    explicit OwnedProbe(bool* destroyed) : destroyed_(destroyed) {}
    // The result goes through a pointer because the probe no longer exists when the test looks;
    // the bool must therefore outlive the probe.
    ~OwnedProbe() override { *destroyed_ = true; }
    bool* destroyed_;
};

// When the main thread frees through the batch (the collector thread is off) the values
// the thread would defer are released at once; everything else the batch records is
// the same, so that once the batch is finished both ways end alike. Covers the member
// map kept for reuse, dropped because it grew, and dropped because it was not to be kept.
TEST(ObjectRelease, TheMainThreadsBatchReleasesSharedValuesAtOnceAndEndsLikeTheDeferredOne) {
    RValue text{};
    Value_InitString(&text, "released text");
    RValue array{};
    array.arr = Array_Create();
    array.kind = VALUE_ARRAY;
    struct Case {
        int reals;
        bool keepMap;
        bool mapKept;
    };
    // With the three fixed members, 1 real makes 4 members and 8 reals make 11. The larger map is
    // dropped even though keeping it was requested.
    const Case cases[] = {{1, true, true}, {1, false, false}, {8, true, false}};
    for (const Case& c : cases) {
        // Each pass ends with both counts back at 1, which lets all passes share the same text and
        // array.
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.reals << " reals, keep " << c.keepMap << ", at once " << atOnce);
            QBObjectBase* object = Object_Alloc(1, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
            Value_Copy(&object->slots[0], &text);
            object->AddValue("batch_text", &text, 0);
            object->AddValue("batch_array", &array, 0);
            for (int i = 0; i < c.reals; ++i)
                object->AddReal(("batch_real_" + std::to_string(i)).c_str(), i, 0);
            bool destroyed = false;
            RValue* owned = object->GetOwnVarRef(Variable_GetSlotId("batch_owned"));
            // The cast stores the address of the ValueOwnedObject base; flags and kind then mark
            // the cell as a pointer that the value owns.
            owned->ptr = static_cast<ValueOwnedObject*>(new OwnedProbe(&destroyed));
            owned->flags = VALUE_FLAG_OWNED;
            owned->kind = VALUE_PTR;
            // The 3 stands for the text, array and owned members, so the totals are 4 and 11.
            const int32_t members = 3 + c.reals;
            ASSERT_EQ(text.str->count, 3);
            ASSERT_EQ(array.arr->count, 2);

            GCObjectTable_Remove(object);
            GCFreeBatch batch;
            // Must be set before ThreadFree, which chooses between releasing and deferring while
            // it runs.
            batch.releaseAtOnce = atOnce;
            object->ThreadFree(c.keepMap, &batch);
            EXPECT_EQ(text.str->count, atOnce ? 1 : 3);
            EXPECT_EQ(array.arr->count, atOnce ? 1 : 2);
            EXPECT_EQ(destroyed, atOnce);
            // Reals are never deferred, so the figure stays at 4 however many the case adds.
            EXPECT_EQ(batch.deferred.size(), atOnce ? 0u : 4u) << "slot text, member text, array, owned";
            EXPECT_EQ(batch.cellCount, members) << "every member cell goes back through the batch";
            EXPECT_EQ(batch.kinds[OBJECT_KIND_PLAIN].head, object);
            if (c.mapKept) {
                ASSERT_NE(object->members, nullptr);
                EXPECT_EQ(object->members->count, 0u);
                // A zero count alone would not prove the entries were cleared; a leftover hash
                // could lead a later lookup to a cell already given back.
                for (uint32_t i = 0; i < object->members->capacity; ++i)
                    EXPECT_EQ(object->members->entries[i].hash, 0u);
            } else {
                EXPECT_EQ(object->members, nullptr);
            }

            // In both modes the cells are still in the batch here and reach the pool only through
            // FinishBatch.
            const int32_t freeCells = VarPool_FreeListCount();
            FinishBatch(&batch);
            EXPECT_EQ(text.str->count, 1);
            EXPECT_EQ(array.arr->count, 1);
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(VarPool_FreeListCount(), freeCells + members);
            ASSERT_EQ(Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false), object) << "parked and reused";
            // Passing false for the map keeps a retained one from carrying over into the next
            // pass.
            object->Release(false, false);
        }
    }
    Value_Destroy(&text);
    Value_Destroy(&array);
}

TEST(ObjectRelease, AMethodOnTheCollectorThreadDefersItsValuesAndIsDeleted) {
    RValue text{};
    Value_InitString(&text, "scope text");
    RValue method{};
    Method_Create(&method, nullptr, NewStruct());
    auto* ref = static_cast<CScriptRef*>(method.obj);
    // The scope is a value held outside slots and members; together with the member below it
    // brings the string count to 3.
    Value_Copy(&ref->scope, &text);
    ref->AddValue("method_member", &text, 0);
    GCObjectTable_Remove(ref);
    GCFreeBatch batch;
    GC_ThreadFreeObject(ref, &batch);  // deleted: the leak checker sees a miss
    EXPECT_EQ(text.str->count, 3);
    EXPECT_EQ(batch.deferred.size(), 2u);
    EXPECT_EQ(batch.kinds[OBJECT_KIND_METHOD].head, nullptr) << "method objects are not parked";
    // The method object is already gone, so the local that pointed to it is not destroyed
    // afterwards; only the text is.
    FinishBatch(&batch);
    EXPECT_EQ(text.str->count, 1);
    Value_Destroy(&text);
}

TEST(ObjectRelease, TheMainThreadReleasesValuesAndKeepsOnlySmallMapsWhenAsked) {
    RValue text{};
    Value_InitString(&text, "kept");
    struct Case {
        int members;
        bool keepMap;
        bool mapKept;
    };
    // Three members fit the map's capacity of 8, while ten force it to grow, so that map is
    // dropped despite the request.
    const Case cases[] = {{3, true, true}, {3, false, false}, {10, true, false}};
    for (const Case& c : cases) {
        QBObjectBase* object = Object_Alloc(1, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
        Value_Copy(&object->slots[0], &text);
        for (int i = 0; i < c.members; ++i)
            object->AddValue(("release_" + std::to_string(i)).c_str(), &text, 0);
        const int32_t freeCells = VarPool_FreeListCount();
        // Taken after the members were added, so only the cells returned by Release show up: at 16
        // bytes each, 48 for three members and 160 for ten.
        const size_t poolBytes = VarPool_GetBytes();
        object->Release(c.keepMap, false);
        EXPECT_EQ(VarPool_GetBytes(), poolBytes + 16u * c.members) << "returned cells count as pool bytes";
        // The count falls from 5 or 12 straight to the local's own 1, with no batch to finish.
        EXPECT_EQ(text.str->count, 1) << c.members;
        EXPECT_EQ(VarPool_FreeListCount(), freeCells + c.members);
        EXPECT_EQ(object->slots, nullptr);
        EXPECT_EQ(object->slotCount, 0u);
        if (c.mapKept) {
            ASSERT_NE(object->members, nullptr);
            EXPECT_EQ(object->members->count, 0u);
            EXPECT_EQ(object->members->capacity, 8u);
        } else {
            EXPECT_EQ(object->members, nullptr) << c.members;
        }
        // Reused, the object starts empty whichever way it was kept.
        QBObjectBase* reused = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
        ASSERT_EQ(reused, object);
        // Every case had a member of this name, so finding it would mean a kept map still held old
        // entries.
        EXPECT_EQ(reused->FindOwnVar(Variable_GetSlotId("release_0")), nullptr);
        reused->Release(false, false);
    }
    Value_Destroy(&text);
}

}  // namespace

}  // namespace object_release_test
