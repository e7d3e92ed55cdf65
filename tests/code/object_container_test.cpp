/*
 * Exercises the global struct and the object container it holds, whose map keeps registered
 * objects alive through collections. Creating the global struct also makes the container, and
 * clearing it takes the container away, so each test creates one before using the container. The
 * tests then follow objects as they are added, collected around and removed, and watch the map's
 * capacity fall as it empties.
 */
#include <gtest/gtest.h>

#include <vector>

#include "code/gc.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/ptr_hash_map.h"
#include "code/value.h"

namespace object_container_test {

namespace {

QBObjectBase* NewStruct() {
    return Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
}

// With 3 globals and 7 instance variables there are 7 slots, yet the global count stays 3. Slot 6
// is therefore the last one and must be initialised too.
TEST(GlobalStruct, HoldsTheGlobalsAndTheObjectContainer) {
    GC_SetCreationGeneration(4);
    QBObjectBase* global = GlobalStruct_Create(3, 7);
    GC_SetCreationGeneration(0);
    EXPECT_EQ(GlobalStruct_Get(), global);
    EXPECT_EQ(GlobalStruct_GetGlobalCount(), 3u);
    EXPECT_EQ(global->slotCount, 7u) << "max(global count, instance variable count)";
    EXPECT_EQ(global->slots[6].kind, static_cast<uint32_t>(VALUE_UNSET));
    EXPECT_EQ(global->prototype, nullptr);
    EXPECT_EQ(global->generation, 4);
    const RValue* member = global->FindOwnVar(Variable_GetSlotId("ObjectContainer"));
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(Value_Kind(member), VALUE_OBJECT);
    EXPECT_EQ(member->obj, GCContainer_Get());
    EXPECT_EQ(GCContainer_Get()->objectKind, OBJECT_KIND_CONTAINER);

    GlobalStruct_Clear();
    EXPECT_EQ(GlobalStruct_Get(), nullptr);
    EXPECT_EQ(GCContainer_Get(), nullptr);
    EXPECT_EQ(GlobalStruct_GetGlobalCount(), 0u);
    GCContainer_Add(NewStruct());  // no container: nothing, no crash
}

// The young collection and the full one are both tried, since an object could survive the first
// merely by being remembered. Removal alone frees nothing: the object goes at the next collection,
// when its index becomes -1.
TEST(ObjectContainer, KeepsObjectsThroughCollectionsUntilRemoved) {
    GC_SetCreationGeneration(4);
    GlobalStruct_Create(1, 1);
    GC_SetCreationGeneration(0);
    QBObjectBase* kept = NewStruct();
    const int32_t index = kept->tableIndex;
    GCContainer_Add(kept);
    GC_Collect(0);
    EXPECT_EQ(GCObjectTable_Get(index), kept);
    GC_Collect(4);
    EXPECT_EQ(GCObjectTable_Get(kept->tableIndex), kept) << "a full collection keeps it too";
    GCContainer_Remove(kept);
    EXPECT_FALSE(GCContainer_Get()->map->Contains(kept));
    GC_Collect(4);
    EXPECT_EQ(kept->tableIndex, -1) << "collected once the container let go";
}

TEST(ObjectContainer, RemovingShrinksAMostlyEmptyMap) {
    GlobalStruct_Create(1, 1);
    // This pointer is used across the resizes below, so shrinking must change the storage inside
    // the map and not replace the map.
    PtrHashMap* map = GCContainer_Get()->map;
    std::vector<QBObjectBase*> objects;
    for (int i = 0; i < 60; ++i) {
        objects.push_back(NewStruct());
        GCContainer_Add(objects.back());
    }
    ASSERT_EQ(map->count, 60u);
    ASSERT_EQ(map->capacity, 128u);
    // Down to 31 entries: 31 x 4 < 128, so the map shrinks to the next power of two at or
    // above max(8, int(31 x 1.6666666)) = 51, that is 64.
    while (map->count > 31) {
        GCContainer_Remove(objects.back());
        objects.pop_back();
    }
    EXPECT_EQ(map->capacity, 64u);
    for (QBObjectBase* object : objects) EXPECT_TRUE(map->Contains(object));
    // By the same rule the map drops to 32 at 15 entries, to 16 at 7 and to 8 at 3. There the
    // minimum of 8 holds it, even when empty.
    while (!objects.empty()) {
        GCContainer_Remove(objects.back());
        objects.pop_back();
    }
    EXPECT_EQ(map->count, 0u);
    EXPECT_EQ(map->capacity, 8u);
    GCContainer_Remove(NewStruct());  // not registered: nothing
}

}  // namespace

}  // namespace object_container_test
