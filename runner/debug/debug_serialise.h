// The debugger's serialisers: script values, instances, object members, locals, globals,
// instance ids and the held state, in the link's byte format.
#pragma once

#include <cstdint>

#include "code/value.h"

class DebugWriter;
class CInstance;
struct QBObjectBase;

// Fields of an instance read-out before its value and its variables.
constexpr int32_t DEBUG_INSTANCE_FIELDS = 80;

// u32 kind word, then the payload by kind (see the serialisation tables).
void Debug_WriteValue(DebugWriter& out, const RValue* value);
// A self or other reference: u32 id for an instance, else u32 -1 and an object value.
void Debug_WriteSelfOther(DebugWriter& out, QBObjectBase* object);
// The 82-field instance layout.
void Debug_WriteInstance(DebugWriter& out, CInstance* instance);
// Placeholder count, then {slot id or -1 and name, value} per set variable.
void Debug_WriteInstanceVariables(DebugWriter& out, QBObjectBase* object);
// Placeholder count, then {slot id, value} per set member (when enabled and present).
void Debug_WriteStructMembers(DebugWriter& out, QBObjectBase* object, bool enabled);
// Placeholder count, then {name, value} per set member along the prototype chain.
void Debug_WriteObjectMembers(DebugWriter& out, QBObjectBase* object);
// Placeholder count, then {slot id - 100000, value} per set global (when enabled).
void Debug_WriteGlobals(DebugWriter& out, bool enabled);
// Placeholder count, then {id, object_index} per instance of the current room (when enabled).
void Debug_WriteInstanceIds(DebugWriter& out, bool enabled);
// The six data-structure table sizes.
void Debug_WriteDsCounts(DebugWriter& out);
// Script frames listed per run in a call stack.
constexpr int32_t DEBUG_CALL_STACK_FRAMES = 100;
// The call stack (u32 -1 when not asked for): u32 0 stack values, a frame count, then per
// frame {code address, position, self, other, arguments, locals}.
void Debug_WriteCallStack(DebugWriter& out, bool enabled);
// The held state (command 11 while paused) and the idle state.
void Debug_WriteState(DebugWriter& out, int32_t flags);
void Debug_WriteIdleState(DebugWriter& out, int32_t flags);
// The captured console text (emptied once sent).
void Debug_WriteConsoleText(DebugWriter& out);

// Names below this id are sent by id; others by name (100000 + the script count once the
// game data was sent, 0 before).
int32_t Debug_KnownNameLimit();
void Debug_SetKnownNameLimit(int32_t limit);
// The live object (or array) at a debugger address, or null: the address must be an
// object of the runner's object table.
QBObjectBase* Debug_FindObject(uint64_t address);
// Drops the address index (each request builds a fresh one: objects come and go).
void Debug_ForgetObjectIndex();
