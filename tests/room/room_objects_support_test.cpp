// Object records for the room tests (this unit sees the object record; the room tests
// reach it through the functions declared in room_test_support.h).
#include <memory>

#include "object/object_record.h"
#include "object/object_table.h"

int32_t RoomTest_MakeObject(int32_t index, int32_t parentIndex, uint32_t extraFlags, int32_t sprite) {
    auto record = std::make_unique<CObjectKW>(index);
    record->parentIndex = parentIndex;
    record->parent = Object_FindRecord(parentIndex);
    record->flags |= extraFlags;
    record->spriteIndex = sprite;
    Object_InsertRecord(std::move(record));
    return index;
}

uint32_t RoomTest_ObjectFlags(int32_t index) {
    const CObjectKW* o = Object_FindRecord(index);
    return o != nullptr ? o->flags : 0;
}

bool RoomTest_ObjectListHolds(int32_t index, const CInstance* instance) {
    const CObjectKW* o = Object_FindRecord(index);
    return o != nullptr && o->instances.Contains(instance);
}

void RoomTest_SetObjectFlags(int32_t index, uint32_t flags) {
    CObjectKW* o = Object_FindRecord(index);
    if (o != nullptr) o->flags = flags;
}
