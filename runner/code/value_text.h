// Values as text: the text of any value as the `string` built-in and error messages show
// it (whole numbers without decimals, other reals with two, nested arrays and structs
// with their strings quoted and recursion cut short), the growable text buffer that
// collects such texts, the kind names used by messages and by `typeof`, and the set of
// arrays and structs being converted that the struct printers consult.
//
// Number text never depends on the process locale. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

// ---- Value to text ------------------------------------------------------------------

// Appends the value's text at *end inside the memory-manager block *start of *capacity
// bytes (all three owned by the caller; a null block with capacity 0 is allocated here).
// The text always ends with a NUL at the new *end; when it needs more room the block is
// reallocated to max(2 x capacity, what is needed). An unset value raises "STRING argument
// is unset". If memory runs out the text stops where it was.
void Value_ToString(char** start, size_t* capacity, char** end, const RValue* value);

// A growable text in a memory-manager block: {text, capacity, length}, all zero when empty.
struct TextBuffer {
    char* text = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
};
// Makes room for n more bytes and a terminator; false (nothing changed) when the text
// would pass 2^31 - 1 bytes or memory runs out.
bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
// Appends text (a null text appends nothing).
void TextBuffer_Append(TextBuffer* buffer, const char* text, size_t length);
// Appends the value's text (Value_ToString, started in a 256-byte block).
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value);
// Frees the text and clears pointer, capacity and length.
void TextBuffer_Free(TextBuffer* buffer);

// ---- Kind names ---------------------------------------------------------------------

// The kind's name for messages: "number", "string", "array", "ptr", "vec3", "undefined",
// "method" (an object value holding a method object) or "struct", "int32", "vec4",
// "vec44", "int64", "accessor", "null", "bool", "iterator", "ref"; "unknown" otherwise.
const char* Value_KindName(const RValue* value);
// The `typeof` name: "number", "string", "undefined", "function", "object", "boolean",
// or "[[unknown]]".
const char* Value_TypeOfName(const RValue* value);

// ---- The set of arrays and structs being converted ----------------------------------

// True while the object (an array record or struct) encloses the value being converted.
bool ValueText_IsVisited(const void* object);
// The depth of nested conversions (0 outside any).
int32_t ValueText_Depth();
