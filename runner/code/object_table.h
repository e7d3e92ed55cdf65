// The process-wide object table (an object's index is its bit in the collector's mark
// bitmap), the per-kind free lists of released objects awaiting reuse, and the
// allocation of plain managed objects. Main thread only, but for GC_ThreadFreeObject.
#pragma once

#include <cstdint>

#include "code/object.h"

// The table record (read-only view for diagnostics and tests).
struct GCObjectTable {
    QBObjectBase** slots = nullptr;  // capacity entries; null marks an empty slot
    uint32_t capacity = 0;           // 128 at start
    uint32_t liveCount = 0;
    uint32_t searchHint = 0;          // where the forward scans for an empty slot start
    uint32_t* freeIndices = nullptr;  // the free-index stack, sized to the capacity
    uint32_t freeCount = 0;
};

// The table (made with 128 empty slots on first use; the stack holds 127 down to 0).
const GCObjectTable& GCObjectTable_State();
// Slots in the table, and registered objects.
int32_t GCObjectTable_Capacity();
int32_t GCObjectTable_LiveCount();
// The object at index, or null (outside the table or empty).
QBObjectBase* GCObjectTable_Get(int32_t index);
// Registers the object in an empty slot outside the index range being collected
// (GC_GetCollectedRange; the table grows when needed); stores the index in the object
// and returns it.
int32_t GCObjectTable_Add(QBObjectBase* object);
// Takes a registered object out: slot cleared, index pushed on the free-index stack,
// hint lowered, live count - 1, its index -1. Unregistered objects are ignored.
void GCObjectTable_Remove(QBObjectBase* object);
// Moves the object at from into the empty slot to (compaction); updates its index.
// Nothing when from is empty or to is taken or either is outside the table.
void GCObjectTable_Move(int32_t from, int32_t to);
// Empties the free-index stack (after compaction the scans find free slots).
void GCObjectTable_ClearFreeIndexStack();
// Test seam: replaces where GCObjectTable_Add reads the collected range (null: the
// collector's GC_GetCollectedRange).
using GCCollectedRangeSource = void (*)(int32_t* start, int32_t* end);
void GCObjectTable_SetRangeSourceForTest(GCCollectedRangeSource source);

// ---- Per-kind free lists of parked objects (kinds 0, 2 and 4) -------------------------

// Parks an emptied object at the head of its kind's free list.
void Object_ParkOnFreeList(QBObjectBase* object);
// Puts a chain head..tail (linked through nextFree/prevFree, head first) in front of
// kind's free list. Nothing for an empty chain or a kind out of range.
void Object_PushFreeList(int32_t kind, QBObjectBase* head, QBObjectBase* tail);
// The same for a chain whose length the caller knows (no walk over the chain).
void Object_PushFreeList(int32_t kind, QBObjectBase* head, QBObjectBase* tail, int32_t count);
// The head of kind's free list (null when empty or kind is out of range).
QBObjectBase* Object_FreeListHead(int32_t kind);
// Number of objects parked on kind's free list.
int32_t Object_FreeListCount(int32_t kind);
// Deletes up to n parked objects (idle time of the frame loop); returns how many.
int32_t Object_DeleteSomeParked(int32_t n);
// Deletes every parked object and empties the 26 lists (shutdown).
void Object_DeleteParked();

// A plain managed object of the given kind (0, 2 or 4 reuse a parked one): slotCount
// slots (a slot array when withSlotArray, each slot of the default kind), registered,
// generation = the creation generation, flags 1 (extensible).
QBObjectBase* Object_Alloc(uint32_t slotCount, uint32_t defaultMemberKind, int32_t kind, bool withSlotArray);

// Collector thread: releases one dead object (already out of the table) into the batch.
void GC_ThreadFreeObject(QBObjectBase* object, GCFreeBatch* batch);
