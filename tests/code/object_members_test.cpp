#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/gc_free_batch.h"
#include "code/gc_roots.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/property.h"
#include "code/ptr_hash_map.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/temp_arena.h"
#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "function/function_variable.h"

namespace object_members_test {

namespace {

int32_t Id(const char* name) {
    return Variable_GetSlotId(name);
}

QBObjectBase* NewStruct(uint32_t defaultKind = VALUE_UNSET) {
    return Object_Alloc(0, defaultKind, OBJECT_KIND_PLAIN, false);
}

TEST(MemberNames, EachNameHasOneSlotIdComparedByText) {
    const int32_t a = Variable_GetSlotId("members_alpha");
    std::string copy = "members_alpha";  // different storage, same text
    EXPECT_EQ(Variable_GetSlotId(copy.c_str()), a);
    EXPECT_GE(a, VARIABLE_SLOT_BASE);
    EXPECT_NE(Variable_GetSlotId("members_beta"), a);
    EXPECT_STREQ(Variable_GetNameById(a), "members_alpha");
    EXPECT_EQ(Variable_FindSlotId("members_never_used"), -1);
    EXPECT_STREQ(Variable_GetNameById(VARIABLE_SLOT_BASE + 1000000), "<unknown variable>");
    EXPECT_STREQ(Variable_GetNameById(-5), "<unknown variable>");
    EXPECT_EQ(Variable_GetSlotId(nullptr), -1);
}

TEST(ObjectMembers, LookupFindsThePrototypesCellAndMakesAbsentMembersOnTheStructItself) {
    QBObjectBase* grand = NewStruct();
    QBObjectBase* proto = NewStruct();
    QBObjectBase* object = NewStruct(VALUE_UNDEFINED);
    proto->SetPrototype(grand);
    object->SetPrototype(proto);
    grand->AddReal("lookup_g", 3.0, 0);
    proto->AddReal("lookup_p", 5.0, 0);

    RValue* fromProto = object->GetVarRef(Id("lookup_p"));
    EXPECT_EQ(fromProto, proto->FindOwnVar(Id("lookup_p")));
    EXPECT_EQ(fromProto->real, 5.0);
    EXPECT_EQ(object->GetVarRef(Id("lookup_g")), grand->FindOwnVar(Id("lookup_g")));
    EXPECT_EQ(object->FindOwnVar(Id("lookup_p")), nullptr) << "reading through the chain makes nothing";

    RValue* made = object->GetVarRef(Id("lookup_absent"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, object->FindOwnVar(Id("lookup_absent")));
    EXPECT_EQ(Value_Kind(made), VALUE_UNDEFINED) << "the struct's default member kind";
    EXPECT_EQ(proto->FindOwnVar(Id("lookup_absent")), nullptr);
    EXPECT_EQ(grand->FindOwnVar(Id("lookup_absent")), nullptr);
    // GetOwnVarRef ignores the chain.
    RValue* own = object->GetOwnVarRef(Id("lookup_p"));
    EXPECT_NE(own, fromProto);
    EXPECT_EQ(Value_Kind(own), VALUE_UNDEFINED);
}

TEST(ObjectMembers, NewMembersTakeTheDefaultKindOfTheirObject) {
    const uint32_t kinds[] = {VALUE_UNSET, VALUE_UNDEFINED, VALUE_NUMBER, VALUE_NULL};
    for (const uint32_t kind : kinds) {
        QBObjectBase* object = NewStruct(kind);
        RValue* cell = object->GetOwnVarRef(Id("default_kind"));
        EXPECT_EQ(cell->kind, kind);
        EXPECT_EQ(cell->i64, 0);
        // A slot array takes the default kind too, undefined included.
        QBObjectBase* slotted = Object_Alloc(4, kind, OBJECT_KIND_PLAIN, true);
        ASSERT_EQ(slotted->slotCount, 4u);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(slotted->slots[i].kind, kind) << kind << " slot " << i;
    }
}

TEST(ObjectMembers, APrototypeCycleEndsTheLookupInsteadOfHanging) {
    QBObjectBase* a = NewStruct();
    QBObjectBase* b = NewStruct();
    a->SetPrototype(b);
    b->SetPrototype(a);
    RValue* cell = a->GetVarRef(Id("cycle_missing"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell, a->FindOwnVar(Id("cycle_missing")));
    EXPECT_EQ(b->FindOwnVar(Id("cycle_missing")), nullptr);
}

TEST(ObjectMembers, FindOrAllocSlotUsesTheSlotArrayOnlyForIdsInsideIt) {
    QBObjectBase* object = Object_Alloc(3, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    EXPECT_EQ(object->FindOrAllocSlot(0), &object->slots[0]);
    EXPECT_EQ(object->FindOrAllocSlot(2), &object->slots[2]);
    // Outside the slot array (a member name's id, a bad id): the member map, never out of bounds.
    const int32_t ids[] = {3, -1, Id("slot_outside")};
    for (const int32_t id : ids) {
        RValue* cell = object->FindOrAllocSlot(id);
        ASSERT_NE(cell, nullptr) << id;
        EXPECT_EQ(cell, object->FindOwnVar(id)) << id;
    }
    QBObjectBase* mapOnly = NewStruct();
    RValue* cell = mapOnly->FindOrAllocSlot(0);
    EXPECT_EQ(cell, mapOnly->FindOwnVar(0));
}

// Filling an object with distinct ids without the lookup leaves the same member map as
// FindOrAllocSlot would: every id found at its cell, in the same order, at the same
// capacity (through the map's growth), each cell new and of the default kind; ids inside a
// slot array still give the array's entries.
TEST(ObjectMembers, AllocAbsentSlotBuildsTheMapFindOrAllocSlotBuilds) {
    for (const int count : {1, 5, 6, 40}) {
        QBObjectBase* looked = NewStruct(VALUE_UNDEFINED);
        QBObjectBase* absent = NewStruct(VALUE_UNDEFINED);
        std::vector<RValue*> cells;
        for (int i = 0; i < count; ++i) {
            const int32_t id = Id(("absent_member_" + std::to_string(i * 7 % count)).c_str());
            looked->FindOrAllocSlot(id);
            RValue* cell = absent->AllocAbsentSlot(id);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(Value_Kind(cell), VALUE_UNDEFINED);
            EXPECT_EQ(std::find(cells.begin(), cells.end(), cell), cells.end()) << "a cell handed out twice";
            cells.push_back(cell);
            EXPECT_EQ(absent->FindOwnVar(id), cell) << count << " members, id " << id;
        }
        ASSERT_NE(absent->members, nullptr);
        EXPECT_EQ(absent->members->count, static_cast<uint32_t>(count));
        EXPECT_EQ(absent->members->capacity, looked->members->capacity) << count << " members";
        std::vector<int32_t> lookedOrder;
        std::vector<int32_t> absentOrder;
        looked->members->ForEach([&](int32_t id, RValue*) { lookedOrder.push_back(id); });
        absent->members->ForEach([&](int32_t id, RValue*) { absentOrder.push_back(id); });
        EXPECT_EQ(absentOrder, lookedOrder) << count << " members";
    }
    QBObjectBase* slotted = Object_Alloc(3, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    EXPECT_EQ(slotted->AllocAbsentSlot(1), &slotted->slots[1]);
    RValue* outside = slotted->AllocAbsentSlot(Id("absent_outside"));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(slotted->FindOwnVar(Id("absent_outside")), outside);
}

// The member map of an object as its entries lie: (id, cell) in entry order, and the
// sizes that decide where later insertions go.
struct MapPicture {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t threshold = 0;
    std::vector<int32_t> order;
};

MapPicture Picture(const QBObjectBase* object) {
    MapPicture picture;
    if (object->members == nullptr) return picture;
    picture.capacity = object->members->capacity;
    picture.count = object->members->count;
    picture.threshold = object->members->growThreshold;
    object->members->ForEach([&](int32_t id, RValue*) { picture.order.push_back(id); });
    return picture;
}

// Checks that cells[i] is a new cell of the default kind found under ids[i], each cell once.
void ExpectCellsFound(QBObjectBase* object, const std::vector<int32_t>& ids,
                      const std::vector<RValue*>& cells, uint32_t defaultKind, const std::string& where) {
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_NE(cells[i], nullptr) << where << " id " << ids[i];
        EXPECT_EQ(object->FindOwnVar(ids[i]), cells[i]) << where << " id " << ids[i];
        EXPECT_EQ(cells[i]->kind, defaultKind) << where;
        EXPECT_EQ(cells[i]->i64, 0) << where;
        EXPECT_EQ(std::count(cells.begin(), cells.end(), cells[i]), 1) << where << " a cell handed out twice";
    }
}

// Random sequences of distinct member ids (lengths 1 to 24: maps of 8, 16 and 32 entries,
// and past what a layout holds), each made twice (the second time from the remembered
// layout) on new structs and on parked ones reused: the member map is the one insertions
// one by one build, entry for entry. Seventy sequences also overflow the layouts kept, so
// a sequence whose slot another one took is worked out again, not mistaken for it.
TEST(ObjectMembers, AllocAbsentSlotsBuildsTheMapThatInsertionsOneByOneBuild) {
    std::vector<int32_t> pool;
    for (int i = 0; i < 30; ++i) pool.push_back(Id(("layout_member_" + std::to_string(i)).c_str()));
    std::mt19937 random(1234);
    std::vector<std::vector<int32_t>> sequences;
    for (int n = 0; n < 70; ++n) {
        std::shuffle(pool.begin(), pool.end(), random);
        const size_t length = 1 + random() % 24;
        sequences.emplace_back(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t n = 0; n < sequences.size(); ++n) {
            const std::vector<int32_t>& ids = sequences[n];
            const std::string where = "sequence " + std::to_string(n) + " round " + std::to_string(round);
            QBObjectBase* reference = NewStruct(VALUE_UNDEFINED);
            for (const int32_t id : ids) reference->AllocAbsentSlot(id);
            // A struct parked with a small map kept (three members in its earlier life) or
            // with none (ten members), then reused; and a new one.
            for (const int earlier : {-1, 3, 10}) {
                QBObjectBase* object = NewStruct(VALUE_UNDEFINED);
                if (earlier >= 0) {
                    for (int i = 0; i < earlier; ++i) object->AllocAbsentSlot(pool[static_cast<size_t>(i)]);
                    object->Release(true, false);
                    ASSERT_EQ(NewStruct(VALUE_UNDEFINED), object) << "the parked struct is reused";
                }
                std::vector<RValue*> cells(ids.size(), nullptr);
                object->AllocAbsentSlots(ids.data(), static_cast<uint32_t>(ids.size()), cells.data());
                const MapPicture made = Picture(object);
                const MapPicture expected = Picture(reference);
                EXPECT_EQ(made.capacity, expected.capacity) << where << " earlier " << earlier;
                EXPECT_EQ(made.count, expected.count) << where << " earlier " << earlier;
                EXPECT_EQ(made.threshold, expected.threshold) << where << " earlier " << earlier;
                EXPECT_EQ(made.order, expected.order) << where << " earlier " << earlier;
                ExpectCellsFound(object, ids, cells, VALUE_UNDEFINED, where);
            }
        }
    }
}

// Where no layout applies the ids are taken one by one, with AllocAbsentSlot's results: a
// negative id gets no cell (the others still do), an object that holds members already
// places the new ones after them, and ids inside a slot array give its entries.
TEST(ObjectMembers, AllocAbsentSlotsFallsBackToOneByOneWhereNoLayoutApplies) {
    const int32_t a = Id("fallback_a");
    const int32_t b = Id("fallback_b");
    const int32_t c = Id("fallback_c");
    {
        QBObjectBase* object = NewStruct();
        const int32_t ids[] = {a, -1, b};
        RValue* cells[3] = {};
        object->AllocAbsentSlots(ids, 3, cells);
        EXPECT_EQ(cells[1], nullptr);
        ExpectCellsFound(object, {a, b}, {cells[0], cells[2]}, VALUE_UNSET, "negative id");
        EXPECT_EQ(object->members->count, 2u);
    }
    for (int held = 1; held <= 6; ++held) {
        QBObjectBase* reference = NewStruct();
        QBObjectBase* object = NewStruct();
        std::vector<int32_t> ids;
        for (int i = 0; i < held; ++i) {
            const int32_t id = Id(("fallback_held_" + std::to_string(i)).c_str());
            reference->AllocAbsentSlot(id);
            object->AllocAbsentSlot(id);
        }
        for (const int32_t id : {a, b, c}) {
            reference->AllocAbsentSlot(id);
            ids.push_back(id);
        }
        std::vector<RValue*> cells(3, nullptr);
        object->AllocAbsentSlots(ids.data(), 3, cells.data());
        EXPECT_EQ(Picture(object).order, Picture(reference).order) << held << " members held";
        EXPECT_EQ(Picture(object).capacity, Picture(reference).capacity) << held << " members held";
        ExpectCellsFound(object, ids, cells, VALUE_UNSET, "after held members");
    }
    QBObjectBase* slotted = Object_Alloc(3, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    const int32_t ids[] = {1, a};
    RValue* cells[2] = {};
    slotted->AllocAbsentSlots(ids, 2, cells);
    EXPECT_EQ(cells[0], &slotted->slots[1]);
    EXPECT_EQ(slotted->FindOwnVar(a), cells[1]);
    ASSERT_NE(cells[1], nullptr);
}

// Gives a batch's cells and parked plain objects back, as the main thread's end of a
// batch does.
static void SpliceBatch(GCFreeBatch& batch) {
    VarPool_PushFreeList(batch.cellHead, batch.cellTail, batch.cellCount);
    Object_PushFreeList(OBJECT_KIND_PLAIN, batch.kinds[OBJECT_KIND_PLAIN].head,
                        batch.kinds[OBJECT_KIND_PLAIN].tail, batch.kinds[OBJECT_KIND_PLAIN].count);
    VarHashMap_RecycleMany(batch.maps.data(), batch.maps.size());
    batch.maps.clear();
}

// A struct of 6 to 9 members has a map of 16, which is not kept when it is released: it
// waits spare for the next such struct instead of going back to the memory manager. A
// struct given a spare map must get the map a new one would be: empty, nothing of the
// earlier struct's members left, the same entry order. Only the main thread keeps spares,
// and only so many: a release into a batch of the collector thread leaves the map, emptied,
// in the batch, and the main thread's part of the batch makes it spare.
TEST(ObjectMembers, AMapOfSixteenFreedOnTheMainThreadIsReusedEmpty) {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    for (int i = 0; i < 7; ++i) first.push_back(Id(("spare_first_" + std::to_string(i)).c_str()));
    for (int i = 0; i < 6; ++i) second.push_back(Id(("spare_second_" + std::to_string(i)).c_str()));
    const auto fill = [](QBObjectBase* object, const std::vector<int32_t>& ids) {
        std::vector<RValue*> cells(ids.size(), nullptr);
        object->AllocAbsentSlots(ids.data(), static_cast<uint32_t>(ids.size()), cells.data());
        return cells;
    };
    QBObjectBase* reference = NewStruct(VALUE_UNDEFINED);
    for (const int32_t id : second) reference->AllocAbsentSlot(id);
    ASSERT_EQ(Picture(reference).capacity, kVarHashMapSpareCapacity);

    VarHashMap_DeleteSpares();
    QBObjectBase* released = NewStruct(VALUE_UNDEFINED);
    std::vector<RValue*> cells = fill(released, first);
    Value_InitString(cells[0], "a member value released with the struct");
    VarHashMap* map = released->members;
    ASSERT_EQ(map->capacity, kVarHashMapSpareCapacity);
    released->Release(true, false);
    EXPECT_EQ(VarHashMap_SpareCount(), 1);

    for (int round = 0; round < 2; ++round) {
        QBObjectBase* object = NewStruct(VALUE_UNDEFINED);
        cells = fill(object, second);
        EXPECT_EQ(object->members, map) << "round " << round << ": the spare map is taken";
        EXPECT_EQ(VarHashMap_SpareCount(), 0);
        EXPECT_EQ(Picture(object).order, Picture(reference).order) << "round " << round;
        EXPECT_EQ(Picture(object).count, Picture(reference).count) << "round " << round;
        ExpectCellsFound(object, second, cells, VALUE_UNDEFINED, "spare map");
        for (const int32_t id : first) EXPECT_EQ(object->FindOwnVar(id), nullptr) << "left over: " << id;
        // The collector's path with the thread off (values released at once) keeps it too.
        GCObjectTable_Remove(object);
        GCFreeBatch batch;
        batch.releaseAtOnce = true;
        object->ThreadFree(true, &batch);
        EXPECT_EQ(object->members, nullptr);
        EXPECT_EQ(VarHashMap_SpareCount(), 1);
        SpliceBatch(batch);
    }

    // The collector thread's release leaves the map in its batch (the spares are the main
    // thread's), emptied; spliced, it is spare and the next struct of 16 takes it.
    QBObjectBase* threaded = NewStruct(VALUE_UNDEFINED);
    cells = fill(threaded, first);
    Value_InitString(cells[1], "a member value the main thread releases");
    VarHashMap* threadedMap = threaded->members;
    EXPECT_EQ(VarHashMap_SpareCount(), 0);
    GCObjectTable_Remove(threaded);
    {
        GCFreeBatch batch;
        threaded->ThreadFree(true, &batch);
        EXPECT_EQ(threaded->members, nullptr);
        EXPECT_EQ(VarHashMap_SpareCount(), 0);
        ASSERT_EQ(batch.maps.size(), 1u);
        EXPECT_EQ(batch.maps[0], threadedMap);
        EXPECT_EQ(batch.maps[0]->count, 0u);
        EXPECT_EQ(batch.deferred.size(), 1u) << "the string waits for the main thread";
        for (GCDeferredValue& d : batch.deferred) Value_Free(&d.value);
        batch.deferred.clear();
        SpliceBatch(batch);
    }
    EXPECT_EQ(VarHashMap_SpareCount(), 1);
    QBObjectBase* after = NewStruct(VALUE_UNDEFINED);
    cells = fill(after, second);
    EXPECT_EQ(after->members, threadedMap);
    EXPECT_EQ(Picture(after).order, Picture(reference).order);
    ExpectCellsFound(after, second, cells, VALUE_UNDEFINED, "map from the collector thread");
    for (const int32_t id : first) EXPECT_EQ(after->FindOwnVar(id), nullptr) << "left over: " << id;

    // A batch takes at most as many maps as the spares hold, and deletes those nobody took
    // (the sanitized build reports a map lost instead).
    {
        GCFreeBatch full;
        for (int32_t i = 0; i < kVarHashMapMaxSpares; ++i) full.maps.push_back(VarHashMap_New(kVarHashMapSpareCapacity));
        QBObjectBase* over = NewStruct(VALUE_UNDEFINED);
        fill(over, second);
        GCObjectTable_Remove(over);
        over->ThreadFree(true, &full);
        EXPECT_EQ(over->members, nullptr);
        EXPECT_EQ(full.maps.size(), static_cast<size_t>(kVarHashMapMaxSpares));
        SpliceBatch(full);
    }
    QBObjectBase* dropped = NewStruct(VALUE_UNDEFINED);
    fill(dropped, second);
    const int32_t spares = VarHashMap_SpareCount();
    GCObjectTable_Remove(dropped);
    {
        GCFreeBatch unfinished;
        dropped->ThreadFree(true, &unfinished);
        EXPECT_EQ(unfinished.maps.size(), 1u);
    }
    EXPECT_EQ(VarHashMap_SpareCount(), spares) << "an unfinished batch's maps are deleted, not made spare";
    VarHashMap_DeleteSpares();

    // Bounded; maps of other capacities and maps still holding entries are deleted.
    std::vector<VarHashMap*> maps;
    for (int32_t i = 0; i <= kVarHashMapMaxSpares; ++i)
        maps.push_back(VarHashMap_New(kVarHashMapSpareCapacity));
    for (VarHashMap* m : maps) VarHashMap_Recycle(m);
    EXPECT_EQ(VarHashMap_SpareCount(), kVarHashMapMaxSpares);
    VarHashMap_DeleteSpares();
    RValue held{};
    VarHashMap* holding = VarHashMap_New(kVarHashMapSpareCapacity);
    ASSERT_TRUE(holding->InsertNew(first[0], &held));
    VarHashMap_Recycle(holding);
    VarHashMap_Recycle(VarHashMap_New(8));
    VarHashMap_Recycle(VarHashMap_New(32));
    EXPECT_EQ(VarHashMap_SpareCount(), 0);
}

// A run of at most 8 members into a map of 16 takes the cells the map lends from its unused
// in-place entries: one after another inside the map, none from the pool. However such a
// cell is freed, it must stay out of the pool's free list (it goes with the map) and its
// value must still be released; cells the map gets later are the pool's, as before.
TEST(ObjectMembers, ARunIntoAMapOfSixteenTakesCellsTheMapLendsAndTheyGoWithTheMap) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(Id(("lent_" + std::to_string(i)).c_str()));
    const auto run = [&ids](QBObjectBase* object) {
        std::vector<RValue*> cells(ids.size(), nullptr);
        object->AllocAbsentSlots(ids.data(), static_cast<uint32_t>(ids.size()), cells.data());
        return cells;
    };
    RValue text{};
    Value_InitString(&text, "a value held by lent cells");
    VarHashMap_DeleteSpares();

    const int32_t poolFree = VarPool_FreeListCount();
    const size_t poolBytes = VarPool_GetBytes();
    QBObjectBase* object = NewStruct(VALUE_UNDEFINED);
    std::vector<RValue*> cells = run(object);
    VarHashMap* map = object->members;
    ASSERT_EQ(map->capacity, 16u);
    EXPECT_EQ(VarPool_FreeListCount(), poolFree) << "no cell of the pool's free list taken";
    EXPECT_EQ(VarPool_GetBytes(), poolBytes) << "nor of its bucket";
    ExpectCellsFound(object, ids, cells, VALUE_UNDEFINED, "lent");
    const auto* mapBytes = reinterpret_cast<const char*>(map);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(map->LendsCell(cells[i])) << i;
        EXPECT_EQ(cells[i], cells[0] + i) << "one after another";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cells[i]) % alignof(RValue), 0u) << i;
        EXPECT_GE(reinterpret_cast<const char*>(cells[i]), mapBytes + sizeof(VarHashMapHead)) << i;
        EXPECT_LE(reinterpret_cast<const char*>(cells[i] + 1), mapBytes + sizeof(VarHashMap)) << i;
    }

    // A cell of the run freed alone (its member removed): the value is released, the cell
    // is not given to the pool, the other members keep theirs.
    Value_Copy(cells[2], &text);
    ASSERT_EQ(text.str->count, 2);
    RValue target{};
    target.kind = VALUE_OBJECT;
    target.obj = object;
    RValue name{};
    Value_InitString(&name, "lent_2");
    Variable_StructRemove(object, object, &target, &name);
    Value_Free(&name);
    EXPECT_EQ(object->FindOwnVar(ids[2]), nullptr);
    EXPECT_EQ(text.str->count, 1);
    EXPECT_EQ(VarPool_FreeListCount(), poolFree);

    // The map grown past the run (to 32): later members take pool cells, the lent ones stay
    // where they were with their values.
    Value_InitReal(cells[0], 7.5);
    std::vector<RValue*> pooled;
    for (int i = 0; i < 12; ++i) {
        pooled.push_back(object->FindOrAllocSlot(Id(("lent_later_" + std::to_string(i)).c_str())));
        EXPECT_FALSE(map->LendsCell(pooled.back())) << i;
    }
    ASSERT_EQ(object->members, map);
    EXPECT_EQ(map->capacity, 32u);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i == 2) continue;  // removed above
        EXPECT_EQ(object->FindOwnVar(ids[i]), cells[i]) << i;
    }
    EXPECT_EQ(cells[0]->real, 7.5);

    // Freed on the main thread: the pool gets back its 12 cells and no more.
    Value_Copy(cells[1], &text);
    const int32_t beforeRelease = VarPool_FreeListCount();
    object->Release(true, false);
    EXPECT_EQ(VarPool_FreeListCount(), beforeRelease + 12);
    EXPECT_EQ(text.str->count, 1);

    // Freed into a batch of the collector thread: a lent cell does not join the batch's cell
    // list, and its string goes to the main thread as a copy (the map is deleted before).
    QBObjectBase* threaded = NewStruct(VALUE_UNDEFINED);
    cells = run(threaded);
    ASSERT_TRUE(threaded->members->LendsCell(cells[3]));
    Value_Copy(cells[3], &text);
    RValue* pool = threaded->FindOrAllocSlot(Id("lent_pooled"));
    ASSERT_FALSE(threaded->members->LendsCell(pool));
    Value_Copy(pool, &text);
    ASSERT_EQ(text.str->count, 3);
    GCObjectTable_Remove(threaded);
    GCFreeBatch batch;
    threaded->ThreadFree(true, &batch);
    EXPECT_EQ(batch.cellCount, 1);
    EXPECT_EQ(batch.cellHead, static_cast<void*>(pool));
    ASSERT_EQ(batch.deferred.size(), 2u);
    EXPECT_EQ(text.str->count, 3) << "released by the main thread only";
    for (GCDeferredValue& d : batch.deferred) Value_Free(&d.value);
    EXPECT_EQ(text.str->count, 1);
    SpliceBatch(batch);
    Value_Free(&text);
}

TEST(ObjectMembers, AddSettersStoreACopyWithTheGivenFlags) {
    QBObjectBase* object = NewStruct();
    QBObjectBase* child = NewStruct();
    RValue text{};
    Value_InitString(&text, "shared");
    object->AddString("add_string", "hello", 7);
    object->AddValue("add_value", &text, 6);
    object->AddInt("add_int", -4, 1);
    object->AddReal("add_real", 2.5, 2);
    object->AddObject("add_object", child, 4);
    object->AddInt64("add_int64", INT64_C(1) << 40, 0);
    object->AddBool("add_bool", true, 3);
    int pointed = 0;
    object->AddPointer("add_pointer", &pointed, 5);
    // An owned flag would make releasing the member delete a stack variable.
    object->AddPointer("add_pointer_unowned", &pointed, VALUE_FLAG_OWNED | 1);

    struct Expect {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    };
    const Expect expected[] = {{"add_string", VALUE_STRING, 7},      {"add_value", VALUE_STRING, 6},
                               {"add_int", VALUE_NUMBER, 1},         {"add_real", VALUE_NUMBER, 2},
                               {"add_object", VALUE_OBJECT, 4},      {"add_int64", VALUE_INT64, 0},
                               {"add_bool", VALUE_BOOL, 3},          {"add_pointer", VALUE_PTR, 5},
                               {"add_pointer_unowned", VALUE_PTR, 1}};
    for (const Expect& e : expected) {
        const RValue* cell = object->FindOwnVar(Id(e.name));
        ASSERT_NE(cell, nullptr) << e.name;
        EXPECT_EQ(Value_Kind(cell), e.kind) << e.name;
        EXPECT_EQ(cell->flags, e.flags) << e.name;
    }
    EXPECT_STREQ(object->FindOwnVar(Id("add_string"))->str->text, "hello");
    EXPECT_EQ(object->FindOwnVar(Id("add_int"))->real, -4.0);
    EXPECT_EQ(object->FindOwnVar(Id("add_int64"))->i64, INT64_C(1) << 40);
    EXPECT_EQ(object->FindOwnVar(Id("add_bool"))->real, 1.0);
    EXPECT_EQ(object->FindOwnVar(Id("add_object"))->obj, child);
    EXPECT_EQ(object->FindOwnVar(Id("add_pointer"))->ptr, &pointed);
    EXPECT_EQ(text.str->count, 2) << "AddValue takes a reference";
    EXPECT_EQ(object->FindOwnVar(Id("add_value"))->str, text.str);

    // Replacing a string with its own text; the old record is released, not leaked.
    object->AddString("add_string", object->FindOwnVar(Id("add_string"))->str->text, 7);
    EXPECT_STREQ(object->FindOwnVar(Id("add_string"))->str->text, "hello");
    object->AddInt("add_value", 1, 0);
    EXPECT_EQ(text.str->count, 1) << "overwriting a member releases what it held";
    object->AddInt("add_pointer_unowned", 2, 0);  // releases the pointer member: nothing deleted
    EXPECT_EQ(pointed, 0);
    Value_Destroy(&text);
}

TEST(ObjectMembers, AnObjectThatIsNotExtensibleTakesNoMembersFromTheSetters) {
    QBObjectBase* object = NewStruct();
    object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    object->AddInt("sealed_int", 1, 0);
    object->AddString("sealed_string", "x", 0);
    EXPECT_EQ(object->FindOwnVar(Id("sealed_int")), nullptr);
    EXPECT_EQ(object->FindOwnVar(Id("sealed_string")), nullptr);
}

TEST(ObjectMembers, HasVarAndNameLookupsNeverCreateForUnknownNames) {
    QBObjectBase* object = NewStruct();
    object->AddInt("hasvar_set", 1, 0);
    object->GetOwnVarRef(Id("hasvar_unset"));  // made with the default kind: unset
    EXPECT_TRUE(object->HasVar("hasvar_set"));
    EXPECT_FALSE(object->HasVar("hasvar_unset"));
    EXPECT_FALSE(object->HasVar("hasvar_name_never_seen"));
    EXPECT_EQ(Variable_FindSlotId("hasvar_name_never_seen"), -1) << "HasVar does not register names";
    EXPECT_EQ(object->FindVarRefByName("findvar_name_never_seen"), nullptr);
    EXPECT_EQ(object->GetVarRefByName("hasvar_set"), object->FindOwnVar(Id("hasvar_set")));
}

int g_getterCalls = 0;
QBObjectBase* g_getterSelf = nullptr;
void CountingGetter(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    ++g_getterCalls;
    g_getterSelf = self;
    Value_SetString(result, std::to_string(g_getterCalls).c_str());
}

TEST(ObjectMembers, APropertyMemberIsReadThroughItsGetterOnEveryLookup) {
    QBObjectBase* proto = NewStruct();
    QBObjectBase* object = NewStruct();
    object->SetPrototype(proto);
    proto->AddObject("computed", Property_Create(nullptr, CountingGetter, nullptr), 0);
    g_getterCalls = 0;

    RValue* first = object->GetVarRef(Id("computed"));
    RValue* second = object->GetVarRef(Id("computed"));
    EXPECT_EQ(g_getterCalls, 2);
    EXPECT_EQ(g_getterSelf, object) << "an unbound property calls with the self of the access";
    ASSERT_EQ(Value_Kind(first), VALUE_STRING);
    EXPECT_STREQ(first->str->text, "1");
    EXPECT_STREQ(second->str->text, "2");
    EXPECT_NE(first, proto->FindOwnVar(Id("computed"))) << "the result lives in a temporary cell";
    EXPECT_TRUE(Value_IsPropertyObject(proto->FindOwnVar(Id("computed"))));
    TempArena_Reset();  // releases the two strings (the leak checker sees it otherwise)
}

void SelfNameGetter(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    Value_SetString(result, self != nullptr && self->className != nullptr ? self->className : "");
}

TEST(ObjectMembers, InitManagedSharesOnePrototypeOfPropertiesPerClass) {
    static QBObjectBase* cache = nullptr;
    const ObjectPropertySpec properties[] = {{"managed_name", SelfNameGetter, nullptr}};
    QBObjectBase* a = NewStruct();
    QBObjectBase* b = NewStruct();
    a->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    a->InitManaged(&cache, "Thing", "[[Thing]]", properties, 1);
    b->InitManaged(&cache, "Thing", "[[Thing]]", properties, 1);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(a->prototype, cache);
    EXPECT_EQ(b->prototype, cache) << "the prototype is made once";
    EXPECT_STREQ(a->className, "Thing");
    EXPECT_STREQ(cache->className, "[[Thing]]");
    EXPECT_NE(a->flags & OBJECT_FLAG_EXTENSIBLE, 0u);
    EXPECT_TRUE(Value_IsPropertyObject(cache->FindOwnVar(Id("managed_name"))));
    const bool kept =
        GCContainer_Get() != nullptr ? GCContainer_Get()->map->Contains(cache) : GCRoots_IsRegistered(cache);
    EXPECT_TRUE(kept) << "the prototype lives for the run";

    RValue* name = a->GetVarRef(Id("managed_name"));
    ASSERT_EQ(Value_Kind(name), VALUE_STRING);
    EXPECT_STREQ(name->str->text, "Thing") << "the getter runs with the object as self";
    TempArena_Reset();

    QBObjectBase* plain = NewStruct();
    plain->InitManaged(nullptr, "NoCache", nullptr, nullptr, 0);
    EXPECT_STREQ(plain->className, "NoCache");
    EXPECT_EQ(plain->prototype, nullptr);
}

int g_disposeCalls = 0;
QBObjectBase* g_disposeSelf = nullptr;
void CountingDispose(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    ++g_disposeCalls;
    g_disposeSelf = self;
}

void RaisingDispose(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Runtime_Error("dispose failed");
}

TEST(ObjectMembers, GetDisposeMethodGivesOnlyAnObjectMemberWhileTheGameRuns) {
    QBObjectBase* object = NewStruct();
    EXPECT_EQ(object->GetDisposeMethod(), nullptr);
    object->AddInt("@@Dispose@@", 3, 0);
    EXPECT_EQ(object->GetDisposeMethod(), nullptr) << "a number is no dispose method";
    RValue method{};
    Method_Create(&method, CountingDispose, nullptr);
    object->AddValue("@@Dispose@@", &method, 0);
    EXPECT_EQ(object->GetDisposeMethod(), object->FindOwnVar(Id("@@Dispose@@")));
    Object_SetGameRunning(false);
    EXPECT_EQ(object->GetDisposeMethod(), nullptr);
    Object_SetGameRunning(true);
}

TEST(ObjectMembers, ReleaseCallsTheDisposeMemberOnceAndOnlyWhenAsked) {
    RValue method{};
    Method_Create(&method, CountingDispose, nullptr);
    QBObjectBase* proto = NewStruct();
    proto->AddValue("dispose", &method, 0);

    QBObjectBase* object = NewStruct();
    object->SetPrototype(proto);
    EXPECT_EQ(object->GetReleaseDisposeMethod(), proto->FindOwnVar(Id("dispose")))
        << "found through the chain";
    g_disposeCalls = 0;
    object->Release(false);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, object);

    QBObjectBase* quiet = NewStruct();
    quiet->SetPrototype(proto);
    quiet->Release(false, false);
    EXPECT_EQ(g_disposeCalls, 1) << "the collector's release calls no script code";

    QBObjectBase* done = NewStruct();
    done->SetPrototype(proto);
    done->flags |= OBJECT_FLAG_DISPOSED;
    done->Release(false);
    EXPECT_EQ(g_disposeCalls, 1) << "a dispose already called is not called again";

    // A dispose that raises a script error: the object is still released, then the error goes on.
    RValue raising{};
    Method_Create(&raising, RaisingDispose, nullptr);
    QBObjectBase* failing = NewStruct();
    failing->AddValue("dispose", &raising, 0);
    // Empty the free lists first: raising the error makes objects, and with parked ones
    // waiting (left by earlier tests in this process) those would come off the list.
    Object_DeleteParked();
    const int32_t parked = Object_FreeListCount(OBJECT_KIND_PLAIN);
    EXPECT_THROW(failing->Release(false), QBQVLException);
    EXPECT_EQ(failing->tableIndex, -1);
    EXPECT_EQ(Object_FreeListCount(OBJECT_KIND_PLAIN), parked + 1);

    // Only plain objects without a slot array look for it.
    QBObjectBase* slotted = Object_Alloc(2, VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    slotted->SetPrototype(proto);
    EXPECT_EQ(slotted->GetReleaseDisposeMethod(), nullptr);
}

}  // namespace

}  // namespace object_members_test
