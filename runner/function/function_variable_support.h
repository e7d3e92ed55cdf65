// What the variable and struct built-ins share: the global variables by name (declared
// globals live in the global struct's slot array at their global index, any other global
// in its member map under the name's slot id), the check of internal names and the
// resolution of a target argument. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// True when global name is set (a global built-in: its getter gives a value that is not
// unset; an instance built-in never is).
bool GlobalByName_Exists(const char* name);
// result := global name (undefined for an instance built-in, a name never used, or unset).
void GlobalByName_Get(const char* name, RValue* result);
// Stores value into global name (a global built-in through its setter; an instance
// built-in is ignored); the member is made for a new name.
void GlobalByName_Set(const char* name, const RValue* value);

// False, after raising "illegal to use internal names (names that start with @@)", for a
// name that begins with "@@"; true for any other.
bool VariableName_CheckSettable(const char* name);
// Prototype links a walk of a chain follows at most: a longer chain can only be a loop.
uint32_t Variable_PrototypeLinkLimit();
// The object a target argument names: a struct or instance value itself; any other value
// as a number through the instance iterator with self and other (its first object). Null
// when it names nothing.
QBObjectBase* Variable_ResolveTarget(const RValue* target, QBObjectBase* self, QBObjectBase* other);
