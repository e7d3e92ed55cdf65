// Script arrays: the shared, reference-counted array record (a managed object that the
// collector frees), its copy-on-write ownership, element reading and writing for
// compiled code and for the interpreter (nested arrays and property objects included),
// and the index-error record that the variable-access layer reports.
//
// Sharing rule: copying a value shares its array (count + 1). A writer that is not the
// array's owner gets a private copy the moment it writes into a shared array, so an
// array passed to a script behaves like a value once it is modified.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/object.h"
#include "code/value.h"

// The owner token for copy-on-write: a compiled function's self instance, or a
// constant of the code's choosing. Tokens are only compared; 0 means no owner.
using ArrayOwner = intptr_t;

// Bit of RefDynamicArrayOfRValue::arrayFlags: every write is refused.
constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;
// The index argument that means "no index given" (interpreter and property paths).
constexpr int32_t ARRAY_NO_INDEX = INT32_MIN;
// Array_Clone's count that means "the whole source".
constexpr int32_t ARRAY_ALL_ELEMENTS = INT32_MAX;

// A script array (object kind 5). The count says whether the array is shared; it never
// frees the array, which only the collector does.
struct RefDynamicArrayOfRValue : QBObjectBase {
    int32_t count = 0;           // values that refer to the array
    uint32_t arrayFlags = 0;     // ARRAY_FLAG_IMMUTABLE
    RValue* elements = nullptr;  // `length` values in a memory-manager block; null when empty
    ArrayOwner owner = 0;        // the owner for copy-on-write; 0 when none
    int32_t length = 0;          // number of elements

    // An empty, unregistered array with every field 0 (Array_Create registers it).
    RefDynamicArrayOfRValue();
    // The record's block, not cleared first: every field is set by the constructors (a
    // field added without an initial value would be caught by the array tests).
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;
    // Releases the elements still held and frees the element block.
    ~RefDynamicArrayOfRValue() override;
    // Marks the array and queues the objects and arrays its elements hold (collector).
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    // Main-thread release: weak references, members and elements, then deletes itself.
    void Free(bool keepMap) override;
    // Collector-thread release: string and array elements go to the batch for the main
    // thread, the block is freed, and the array waits on the batch to be deleted.
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;
};

// The index-error record: write and interpreter read paths fill it instead of raising
// at once; the variable-access layer reports it and clears pending.
struct ArrayIndexError {
    bool pending = false;
    int32_t index = 0;          // the offending index
    int32_t secondIndex = 0;    // always 0 here
    int32_t length = 0;         // the array's length (0 when the value held no array)
    int32_t secondLength = -1;  // always -1 here
};

// ---- Process-wide state (main thread) ------------------------------------------------

// The current array owner. Inline: every compiled call saves, sets and restores it.
inline ArrayOwner Array_GetCurrentOwner();
// Replaces the current array owner (compiled code saves and restores it around calls).
inline void Array_SetCurrentOwner(ArrayOwner owner);
// The copy-on-write switch (on by default; the options chunk sets it).
bool Array_GetCopyOnWrite();
void Array_SetCopyOnWrite(bool on);
// The index-error record.
ArrayIndexError& Array_GetIndexError();
// Marks the record as reported (pending false, other fields kept).
void Array_ClearIndexError();

// ---- The record ----------------------------------------------------------------------

// A new registered empty array: count 1, no owner.
RefDynamicArrayOfRValue* Array_Create();
// A new empty array owned by the current owner, stored in out (what out held released):
// the array a built-in or a conversion makes for its result before filling it.
RefDynamicArrayOfRValue* Array_CreateInValue(RValue* out);
// A new array (count 1, the given owner) holding n elements of source from start, with
// references taken; n = ARRAY_ALL_ELEMENTS means the source's length. The source's count
// falls by one (the copy replaces one reference to it). Null source gives null. A range
// outside the source is cut to the elements it has.
RefDynamicArrayOfRValue* Array_Clone(RefDynamicArrayOfRValue* source, ArrayOwner owner, int32_t start,
                                     int32_t n);
// The longest array a script can make: 2^26 elements (1 GiB of values). A write or
// resize past it fails like an allocation that fails, so a stray huge index is a script
// error instead of gigabytes of zeroes taken from the machine.
inline constexpr int32_t kArrayMaxLength = int32_t{1} << 26;
// Makes the array at least newLength long; new elements read as the number 0. False
// (nothing changed) when the block cannot be grown or newLength is negative or past
// kArrayMaxLength.
bool Array_Grow(RefDynamicArrayOfRValue* array, int32_t newLength);
// Takes one reference (count + 1, no other effect).
void Array_IncRef(RefDynamicArrayOfRValue* array);
// Drops one reference (count - 1); the array is not freed here.
void Array_DecRef(RefDynamicArrayOfRValue* array);
// The address of element index; no bounds check (callers check against the length).
RValue* Array_GetElementPtr(RefDynamicArrayOfRValue* array, int32_t index);
// The number of elements.
int32_t Array_GetLength(RefDynamicArrayOfRValue* array);
// Gives the array the current owner when it has none; otherwise nothing.
void Array_SetOwner(RefDynamicArrayOfRValue* array);

// ---- Element access ------------------------------------------------------------------

// Compiled-code write: makes value an array it may write into (a new one, or a private
// copy of a shared array it does not own), lengthens it to index + 1 when needed, and
// returns element index. Immutable arrays and negative indices raise script errors.
RValue* Array_MakeWritable(RValue* value, int32_t index);
// Array_MakeWritable, then pushes the value's array on the holder stack; the caller pops
// it (GCRoot_Pop(1)) after the write.
RValue* Value_ArrayWritableRef(RValue* value, int32_t index);
// Compiled-code read: element index; script errors for an index outside the array and for
// a value that holds no array.
RValue* Value_ArrayElementRef(RValue* value, int32_t index);
// Element index, or null when value holds no array or index is outside it; an unset value
// raises "ARRAY argument is unset".
RValue* Value_ArrayElementOrNull(RValue* value, int32_t index);
// Interpreter and extension access: reads element index into result (a property element
// through its getter) or, with write, gives result a ptr to the element (made an array
// for the nested write that follows). index ARRAY_NO_INDEX reads value itself. False
// (result the number 0, index-error record filled) when the index is outside the array.
bool Array_AccessElement(RValue* result, RValue* value, QBObjectBase* self, int32_t index, bool write,
                         bool grow);
// Stores source into element index of the array held by target (making target an array,
// copying a shared one on write, lengthening it); index ARRAY_NO_INDEX assigns the whole
// value. A negative index fills the index-error record and stores nothing.
void Array_SetElement(RValue* target, const RValue* source, QBObjectBase* self, int32_t index);
// Array_SetElement into an array value that is already writable (no copy on write).
void Array_SetElementAt(RValue* arrayValue, const RValue* source, QBObjectBase* self, int32_t index);
// destination := source, unless destination holds a property object: then its setter is
// called with source and index. Nothing when both are the same value.
void Value_SetViaProperty(RValue* destination, const RValue* source, QBObjectBase* self, int32_t index);

// ---- Inline definitions --------------------------------------------------------------------

// The current owner itself; read and written only through the two functions above and by
// array.cpp.
extern ArrayOwner g_ArrayCurrentOwner;

inline ArrayOwner Array_GetCurrentOwner() {
    return g_ArrayCurrentOwner;
}

inline void Array_SetCurrentOwner(ArrayOwner owner) {
    g_ArrayCurrentOwner = owner;
}
