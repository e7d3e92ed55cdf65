// The saved form of values and the globals section of a saved game, written through a
// binary buffer's typed writes, and the global flag table (the ids the interpreter
// treats as global variables).
//
// Saved form: the whole kind word (u32), then by kind: number and bool an f64; string
// its text as a buffer string; array an s32 length and that many values in this form;
// ptr, int64 and ref a u64; int32 an s32. Every other kind is its kind word alone. An
// object or accessor value is saved as its kind word and reads back as undefined, so
// no reader ever sees an object value without an object.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

// Writes value's saved form at the buffer's position. An array that contains itself
// (directly or deeper) is written as an empty array where it repeats. False when the
// buffer refused a write (a full fixed buffer).
bool Value_Serialise(const RValue* value, IBuffer* buffer);
// Reads a saved form into value (released first). False, with value undefined, when the
// bytes end early or hold an impossible length; nothing partial is left behind.
bool Value_Deserialise(RValue* value, IBuffer* buffer);

// Writes the globals section: the global variable count, each global in the saved form
// in slot order, then the global flag table (length, one s32 per entry). False when the
// buffer refused a write.
bool Globals_WriteToBuffer(IBuffer* buffer);
// Reads a globals section into the global struct's slots and the flag table. A count
// that differs from the game's raises "Save game format has changed" and reads nothing;
// a damaged section gives false and changes nothing.
bool Globals_ReadFromBuffer(IBuffer* buffer);

// "Variable_Global_Init()": the global flag table becomes 10,000 entries of 0.
void Variable_Global_Init();
// True when the table marks variable id (from 100000 upward) as a global variable.
bool Variable_IsGlobalId(int32_t id);
// Entries in the global flag table.
int32_t Variable_GetGlobalFlagCount();
