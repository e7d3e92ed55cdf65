// The object table: every object record by its object index (a chained map of 512
// buckets), the object count (one more than the highest index in use, the internal object
// included), the internal object that the runner's own instances use, and what loading
// the objects found out for other parts (the sprite words' marker, whether any object is
// managed).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

struct CObjectKW;

// A new, empty table; object count 0, no internal object, marker and managed switch cleared.
// The records of the old table are freed.
void Object_InitTable();
// The same (the loader's name for it).
void Object_ResetTable();
// Frees every record and drops the table (shutdown).
void Object_FreeTable();
// Puts record in the table under its index (the table owns it), replacing and freeing
// a record already there; the object count grows to cover the index. Returns the record,
// or null for a null record or a negative index.
CObjectKW* Object_InsertRecord(std::unique_ptr<CObjectKW> record);
// The record of an object index, or null.
CObjectKW* Object_FindRecord(int32_t index);
// True when the table holds a record for index (false without a table).
bool Object_Exists(int32_t index);
// The object's name, or "<undefined>" when there is no table, no record or no name.
const char* Object_GetName(int32_t index);
// One more than the highest object index in use.
int32_t Object_GetCount();
// Sets the object count (the OBJT reader: its entry count).
void Object_SetCount(int32_t count);
// The number of records held.
int32_t Object_GetRecordCount();
// Logs "Preparing %d objects:" to the verbose log; true.
bool Object_Prepare();
// The index of the first record in bucket order whose name is text (case-sensitive), or -1.
int32_t Object_FindByName(const char* text);
// Whether a parent index on the way up from record (the record itself excluded) is index.
bool Object_IsAncestor(const CObjectKW* record, int32_t index);
// object_add: a new record "__QBInternalObject__<n>" at index n = the object count; the
// count grows by one. Returns n.
int32_t Object_Add();
// Removes and frees the record of index; nothing points at it afterwards (instances,
// children, handlers it defined that others inherited). True.
bool Object_Delete(int32_t index);
// Empties both instance lists of every object (before a saved game is loaded).
void Object_ClearAllInstanceLists();
// After loading: parents and children linked (parent indices 0..99999 with a record),
// handlers inherited, collision handlers expanded; the time taken is logged.
void Object_ResolveInheritance();
// Adds the internal object at index = the object count and remembers it; returns its index.
int32_t Object_AddInternal();
// The internal object's index, or -1.
int32_t Object_GetInternalIndex();
// The marker bits the OBJT sprite words carried (0x80000000 when one did).
uint32_t Object_GetSpriteMarker();
void Object_AddSpriteMarker(uint32_t bits);
// Whether some object is managed.
bool Object_AnyManaged();
void Object_SetAnyManaged();
// Calls f(record, context) for every record in bucket order.
void Object_ForEachRecord(void (*f)(CObjectKW& record, void* context), void* context);
