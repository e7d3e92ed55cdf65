// The type, method and weak-reference built-ins of the "Math.." group: kind tests (is_*),
// typeof, instanceof, is_instanceof, making and taking apart method values, calling a
// method with an array of arguments, and weak references. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;

// Adds is_bool ... is_instanceof to the built-in table in their fixed order (their table
// indices are what compiled code calls).
void TypeFunctions_Register();
// Adds weak_ref_create, weak_ref_alive and weak_ref_any_alive, in that order; the group
// registers them later than TypeFunctions_Register's built-ins.
void TypeFunctions_RegisterWeakRefs();

// The function index of a method object: its script's index + 100000 (searching the
// scripts from the last), else the index of the built-in whose handler it holds (searching
// from the last entry); -1 when none matches or for anything that is no method object.
int32_t Method_GetIndex(QBObjectBase* method);
// The prototype shared by every method ("[[Method]]"), made on the first call.
QBObjectBase* Method_GetPrototype();
// Forgets the unbound methods cached per function index (shutdown, or when the script
// table is replaced: the cached methods refer to its records).
void TypeFunctions_ClearMethodCache();
