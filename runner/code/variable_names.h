// The load-time binding of variable names: the data file's variable table and the
// compiled code's references turn their names into ids here, once. A global variable's
// id is its index in the global-name list; a built-in variable's name gives its id; any
// other name the slot id of the member-name map (code/member_names.h), made when new.
// Older data files name instance variables through their own table instead
// (Variable_FindIdByName), and the new-layout flag says which table names an id.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/member_names.h"

// Starts a binding pass: the global-name list is emptied with room for globalCount names,
// the slot-name table is given room for slotNameCount names. Slot ids already given stay
// bound to their names (ids never change for the run). localsSlotCount is not used here.
void VariableNames_Init(int32_t globalCount, int32_t slotNameCount, int32_t localsSlotCount);
// Appends a global variable's name (a copy is kept) and gives its global index; -1 for
// null or when memory runs out.
int32_t VariableNames_AddGlobal(const char* name);
// Global names in the list, and the name of a global index (null outside the list).
int32_t VariableNames_GetGlobalCount();
const char* VariableNames_GetGlobalName(int32_t index);

// The id of a data-file or compiled-code variable: its global index when it is a global,
// else its member-name id, else its built-in variable id, else a new slot id at the end
// of the slot-name table. The kind is not used. -1 for null or when memory runs out.
int32_t VariableNames_Find(const char* name, int32_t kind);

// The id of a compiled-code reference of the older layout: the built-in variable id, else
// 100000 + its index in the instance-variable name table (appended when new); -1 for null
// or when memory runs out.
int32_t Variable_FindIdByName(const char* name);
// The name of instance-variable index (id - 100000); null outside the table.
const char* VariableNames_GetInstanceVariableName(uint32_t index);

// The remote debugger's watch lookup: the built-in variable id, else for kinds 0, 1, 2
// and 4 the member-name map's id or -1; -1 for every other kind.
int32_t Variable_GetIdForKind(const char* name, int32_t kind);

// The data file's new-layout flag (set by the loader from the header): with it, ids from
// 100000 are named by the slot-name table, without it by the instance-variable name
// table. On from the start.
void VariableNames_SetNewLayout(bool newLayout);
bool VariableNames_IsNewLayout();
