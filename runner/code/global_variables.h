// The game's global variables: the slots of the global struct, read and written by id,
// and the global flag table's query. An unset global whose name is a built-in function
// reads as a method value of that function, so a global can name a built-in.
//
// Compiled code reads and writes whole globals all the time; the common case of those
// (a plain value in the slot array) is inline, at the end of this header.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/array.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/property.h"
#include "code/value.h"

// The flags a global gets when it is written for the first time.
constexpr uint32_t GLOBAL_FIRST_WRITE_FLAGS = 7;

// Reads global id (element index) into result; with write the slot is prepared for a
// nested array write. Nothing (false) without a global struct or when it has no slots.
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* result, bool write = false, bool grow = false);
// Writes value into global id (element index); a global that was unset gets flags 7,
// one already set keeps its flags.
void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);
// Variable_GetGlobal of the whole value (no index, no write).
inline bool Variable_GetGlobalValue(int32_t id, RValue* result);
// Variable_SetGlobal of the whole value (no index).
inline void Variable_SetGlobalValue(int32_t id, const RValue* value);
// The global flag table's entry for a variable id (id - 100000); 0 outside the table.
int32_t Global_IsFlagged(int32_t id);

// ---- Inline definitions --------------------------------------------------------------------

// True when reading the whole cell is a plain copy: not an array (whose owner a read
// sets), not a property object (read through its getter) and not unset (which may name
// a built-in function).
inline bool Global_IsPlainRead(const RValue* cell) {
    switch (Value_Kind(cell)) {
        case VALUE_ARRAY:
        case VALUE_UNSET:
            return false;
        case VALUE_OBJECT:
            return !Value_IsPropertyObject(cell);
        default:
            return true;
    }
}

// True for a value whose store takes no reference the collector must hear of (its write
// barrier names the holder on top of the holder stack) and runs no setter: neither an
// array nor an object.
inline bool Global_IsPlainStore(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    return kind != VALUE_ARRAY && kind != VALUE_OBJECT;
}

// The slot-array cell of global id, or null (no global struct, or id not in the array).
inline RValue* Global_SlotCell(int32_t id) {
    QBObjectBase* global = GlobalStruct_Get();
    if (global == nullptr || global->slots == nullptr || id < 0) return nullptr;
    return static_cast<uint32_t>(id) < global->slotCount ? &global->slots[id] : nullptr;
}

inline bool Variable_GetGlobalValue(int32_t id, RValue* result) {
    const RValue* cell = Global_SlotCell(id);
    if (cell != nullptr && Global_IsPlainRead(cell)) {
        Value_Assign(result, cell);
        return true;
    }
    return Variable_GetGlobal(id, ARRAY_NO_INDEX, result);
}

inline void Variable_SetGlobalValue(int32_t id, const RValue* value) {
    RValue* cell = Global_SlotCell(id);
    if (cell != nullptr && value != nullptr && Global_IsPlainStore(cell) && Global_IsPlainStore(value)) {
        // A plain value over a plain value calls no setter and tells the collector nothing,
        // so it needs neither the holder stack nor a second lookup.
        const uint32_t flags = Value_Kind(cell) == VALUE_UNSET ? GLOBAL_FIRST_WRITE_FLAGS : cell->flags;
        Value_Assign(cell, value);
        cell->flags = flags;
        return;
    }
    Variable_SetGlobal(id, ARRAY_NO_INDEX, value);
}
