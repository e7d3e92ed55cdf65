// Variable access through a target number: -3 every active instance of the room, -4 no
// instance, -5 the global struct, 0 to 99999 an object index (its instances and those of
// the objects derived from it), 100000 and above an instance id. Compiled code resolves
// self (-1) and other (-2) itself; any other negative number selects nothing.
//
// An instance is active when it is neither deleted nor deactivated; a lookup by id only
// skips deleted instances.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
struct QBObjectBase;
struct RValue;

// Target numbers with a meaning of their own.
constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
// First instance id; numbers below it (and from 0) are object indices.
constexpr int32_t TARGET_FIRST_INSTANCE_ID = 100000;

// ---- Reads -----------------------------------------------------------------------------

// Reads variable id of the instance (or global struct) target selects; a read that
// produced nothing raises the read error. -4 gives undefined; a missing or deleted
// instance id gives true with nothing read.
bool Variable_GetOnInstances(int32_t target, int32_t id, int32_t index, RValue* result, bool write = false,
                             bool grow = false);
// The unreported lookup: clears the "not found" flag, reads variable id of the first
// active instance target selects (-3, object index, live instance id); otherwise sets the
// flag (for numbers that select no instance) and answers false.
bool Variable_GetByTarget(int32_t target, int32_t id, int32_t index, RValue* result, bool write = false,
                          bool grow = false);
// Variable_GetByTarget, raising the read error when nothing was read.
bool Variable_GetOnInstancesChecked(int32_t target, int32_t id, int32_t index, RValue* result);

// ---- Writes ----------------------------------------------------------------------------

// Writes variable id on every instance target selects (-3 all active instances, an
// object index its and its descendants' active instances, an id that instance); "Unable
// to find any instance for object index ..." when none is found. True when the caller
// should raise nothing further.
bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value);
// Array_SetElement into variable id of every instance target selects (a missing or
// deleted instance id writes nothing and answers true; other negative targets false).
bool Variable_SetElementOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value);

// ---- Lookups ---------------------------------------------------------------------------

// The first active instance of an object index (or of a descendant), or the instance with
// an id; null with "Unable to find any instance for object index '%d' name '%s'".
CInstance* Instance_FindByIdOrObject(int32_t target);
// The first active instance of object index (its own and derived objects' instances, then
// the step's pending lists); null, with the "not found" flag set, when there is none.
CInstance* Instance_FirstActiveOfObject(int32_t objectIndex);
// The first active instance of the room's list (what -3 selects first), or null.
CInstance* Instance_FirstActiveInRoom();
// The first object target selects, self and other standing for -1 and -2: the first active
// instance of the room (-3) or of an object index, the global struct (-5), or the instance
// with an id unless it is deleted (a deactivated one counts); null when it selects nothing.
QBObjectBase* Object_FirstSelected(int32_t target, QBObjectBase* self, QBObjectBase* other);
// The name error reports show for what target names (an instance's object name,
// "accessor", "function", "struct", a class text), self and other standing for -1 and -2;
// "<unknown_object>" (and the "not found" flag) when it names nothing.
const char* Object_TypeName(int32_t target, QBObjectBase* self, QBObjectBase* other);

// ---- Error reports of reads ------------------------------------------------------------

// A pending index-error record of a failed read of target: raises "Variable Index [%d] out
// of range [%d] - %d.%d(%d,%d)", clears the record and answers true; false when none.
bool Variable_ReportIndexError(int32_t target, int32_t id, int32_t index);
// The error of a read of target that produced nothing: the pending index error, else (with
// the "not found" flag) "Unable to find any instance for object index '%d' name '%s'",
// else "Variable Get %d (%d, %d)".
void Variable_ReportReadError(int32_t target, int32_t id, int32_t index);

// ---- Instance walks (replaceable by tests) ----------------------------------------------

// The step's pending lists (instances whose object or activation changed this step):
// calls visit for each instance in them, in order (object changes, then activation
// changes). The step's own lists by default; tests may install another walker, and a
// null walker restores the step's.
using PendingInstanceVisitor = void (*)(CInstance* instance, void* context);
using PendingListsWalker = void (*)(PendingInstanceVisitor visit, void* context);
void Variable_SetPendingListsWalker(PendingListsWalker walker);
// The room's instance list, in room order, for -3: calls visit for each instance of the
// current room's active list (none without a current room). Tests may install another
// walker; a null walker restores the room's.
using RoomInstancesWalker = void (*)(PendingInstanceVisitor visit, void* context);
void Variable_SetRoomInstancesWalker(RoomInstancesWalker walker);
// Calls visit for each instance of the room's list (the installed walker), active or not.
void Variable_WalkRoomInstances(PendingInstanceVisitor visit, void* context);
// True for an instance that is neither deleted nor deactivated (flags 0x1, 0x2, 0x100000).
bool Instance_IsActive(const CInstance* instance);
