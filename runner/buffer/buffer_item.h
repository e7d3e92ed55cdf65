// The bytes of one typed buffer item: forming them from a value (with the runtime's
// checked conversions) and turning them back into a value.
#pragma once

#include <cstdint>

struct RValue;

// The bytes of one item. bytes points into scratch or into the value's text, so the item
// is used where it was formed and not copied.
struct BufferItem {
    const unsigned char* bytes = nullptr;
    int64_t length = 0;
    unsigned char scratch[8] = {};
};

// True when type is a data type code (1 to 13).
bool BufferItem_IsType(int32_t type);
// Forms value as type (little-endian). False for an unknown type and for a string or text
// item whose value holds no text; a value of the wrong kind raises the conversion's error.
bool BufferItem_Form(int32_t type, const RValue* value, BufferItem* item);
// out (released first) becomes the value of the fixed-width type's bytes: an int32 for
// u8, s8, u16, s16, s32 and bool (the byte), a number for the reals, an int64 for u32 and
// u64.
void BufferItem_ToValue(int32_t type, const unsigned char* bytes, RValue* out);
// out (released first) becomes a string of the n bytes at text (no terminator needed).
void BufferItem_SetText(RValue* out, const unsigned char* text, int64_t n);
