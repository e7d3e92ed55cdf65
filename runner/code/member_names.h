// Member names and their slot ids, the run-time side of the variable-name tables: every
// name used as a member gets one id for the whole run, whatever object uses it. A name
// that is a built-in variable's name gets that variable's id (below 10000); any other
// name a slot id from 100000 upward (id - 100000 indexes the slot-name table). Names
// are compared by hash and text, never by hash alone. The load-time binding of the data
// file's and the compiled code's names is in code/variable_names.h.
//
// Main thread only (load and scripts); the tables take no lock.
#pragma once

#include <cstdint>

struct QBObjectBase;

// First slot id of a member name.
constexpr int32_t VARIABLE_SLOT_BASE = 100000;
// Ids below this are built-in variables.
constexpr int32_t VARIABLE_BUILTIN_LIMIT = 10000;

// ---- Run-time lookups --------------------------------------------------------------------

// The id of name, made for a new name (a built-in variable's name gives its id); -1 for
// null or when memory runs out.
int32_t Variable_GetSlotId(const char* name);
// The same; the object is not used (every object shares the one name table).
int32_t Variable_GetSlotId(QBObjectBase* object, const char* name);
// The id of name when it has one (a built-in variable's id included), else -1; nothing made.
int32_t Variable_FindSlotId(const char* name);
// The same; the object is not used.
int32_t Variable_FindSlotId(QBObjectBase* object, const char* name);
// Same as Variable_FindSlotId.
int32_t Variable_LookupSlotId(const char* name);

// Binds name to a slot id that compiled code already holds (id 100000 or more). True when
// the name now has that id; false, nothing changed, for a null name, an id below 100000,
// an id held by another name, or a name that already has another id (either would give
// two names one slot or one name two slots).
bool Variable_RegisterName(const char* name, int32_t id);

// The name of an id: below 100000 the built-in variable's name ("<unknown built-in
// variable>" outside the built-in table; a negative id is no variable at all: "<unknown
// variable>"); from 100000 the slot's name, or "<unknown variable>" for an id never given.
// Never null.
const char* Variable_GetNameById(int32_t id);
// The same; the object is not used.
const char* Variable_GetNameById(QBObjectBase* object, int32_t id);

// A count that grows whenever a name may have gained an id (a new slot name, a built-in
// variable added or the built-in table emptied); a failed lookup need not be repeated
// until it changes.
int32_t Variable_NameCount();

// ---- The member-name map and slot-name table, for the load-time binding -----------------

// The member-name map's id for name, or -1 (built-in variables are not in the map).
int32_t MemberNames_FindInMap(const char* name);
// A new slot at the end of the slot-name table for name (a copy is kept for the run) and
// its id; -1 for null or when memory runs out. The caller knows the name is new.
int32_t MemberNames_AddAtEnd(const char* name);
// Makes room for at least count slot names (the names kept stay); false when memory runs out.
bool MemberNames_Reserve(uint32_t count);
// Slot names in use (ids 100000 to 100000 + count - 1) and the table's room.
uint32_t MemberNames_GetSlotCount();
uint32_t MemberNames_GetSlotCapacity();
// The name of slot index (id - 100000); null beyond the count or where no name was given.
const char* MemberNames_GetSlotName(uint32_t index);
