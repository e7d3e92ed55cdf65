// The game's global variables: the slots of the global struct, read and written by id,
// and the global flag table's query. An unset global whose name is a built-in function
// reads as a method value of that function, so a global can name a built-in.
//
// Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// Reads global id (element index) into result; with write the slot is prepared for a
// nested array write. Nothing (false) without a global struct or when it has no slots.
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* result, bool write = false, bool grow = false);
// Writes value into global id (element index); a global that was unset gets flags 7,
// one already set keeps its flags.
void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);
// The global flag table's entry for a variable id (id - 100000); 0 outside the table.
int32_t Global_IsFlagged(int32_t id);
