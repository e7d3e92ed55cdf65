/*
 * Turns a script value into the little-endian bytes of one buffer item and back. Forming a
 * fixed-width item runs through FixedBits, which picks the conversion for the type and yields up
 * to 64 bits, then StoreLittle, which keeps only the type's low bytes. Reading runs the other way:
 * LoadLittle gathers the bytes without sign, and the switch on the type restores sign and kind.
 * String and text items skip both steps and point straight at the value's own text. Nothing is
 * kept between calls.
 */
#include "buffer/buffer_item.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "buffer/buffer.h"
#include "buffer/half_float.h"
#include "code/value.h"

// The unsigned 32-bit conversion of buffer values: a negative real is truncated to a
// 32-bit integer, any other to 64 bits, and the low 32 bits are kept.
static uint32_t Value_ToUint32(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // The sign picks the path: -1.0 becomes the int32 -1 and so 0xFFFFFFFF, while
            // 4294967295.0 does not fit an int32 and needs the 64-bit conversion below.
            if (value->real < 0.0) return static_cast<uint32_t>(Value_GetInt32(value));
            return static_cast<uint32_t>(static_cast<uint64_t>(Value_GetInt64(value)));
        case VALUE_INT32:
            return static_cast<uint32_t>(value->i32);
        case VALUE_INT64:
        case VALUE_REF:
            return static_cast<uint32_t>(static_cast<uint64_t>(value->i64));
        default:
            return static_cast<uint32_t>(static_cast<uint64_t>(Value_GetInt64(value)));
    }
}

// The real as a float; beyond the float range it becomes the infinity of its sign.
static float Real_ToFloat(double real) {
    // The range is tested before the cast because C++ leaves the conversion of a double beyond
    // float's range undefined. A NaN fails both tests and stays a NaN.
    if (real > FLT_MAX) return INFINITY;
    if (real < -FLT_MAX) return -INFINITY;
    return static_cast<float>(real);
}

// Shifting, rather than copying memory, makes the result independent of the host's byte order:
// 0x1234 at width 2 is stored as 34 12. Bits above the width are dropped.
static void StoreLittle(unsigned char* out, uint64_t bits, int width) {
    for (int i = 0; i < width; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

static uint64_t LoadLittle(const unsigned char* bytes, int width) {
    uint64_t bits = 0;
    // Widened to 64 bits before the shift, since a byte would otherwise be promoted to int, where
    // a shift of 32 or more is undefined.
    for (int i = 0; i < width; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return bits;
}

// The fixed-width bits of value as type.
static uint64_t FixedBits(int32_t type, const RValue* value) {
    switch (type) {
        case BUFFER_U8:
        case BUFFER_S8:
        case BUFFER_S16:
        case BUFFER_S32:
            // The narrow types wrap rather than clamp, because StoreLittle later cuts these 32
            // bits to the width: 300 as u8 is 0x12C and is stored as 0x2C, which reads back as 44.
            return static_cast<uint32_t>(Value_GetInt32(value));
        case BUFFER_U16:
        case BUFFER_U32:
            return Value_ToUint32(value);
        case BUFFER_F16:
            return Half_FromFloat(Real_ToFloat(Value_GetReal(value)));
        case BUFFER_F32: {
            float f = Real_ToFloat(Value_GetReal(value));
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            return bits;
        }
        case BUFFER_F64: {
            double d = Value_GetReal(value);
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return bits;
        }
        case BUFFER_BOOL:
            return Value_GetBool(value) ? 1 : 0;
        default:  // BUFFER_U64
            return static_cast<uint64_t>(Value_GetInt64(value));
    }
}

bool BufferItem_IsType(int32_t type) {
    return type >= BUFFER_U8 && type <= BUFFER_TEXT;
}

bool BufferItem_Form(int32_t type, const RValue* value, BufferItem* item) {
    // This test comes first because FixedBits treats every type it does not list as a u64.
    // Whenever the result is false, item has not been touched.
    if (!BufferItem_IsType(type)) return false;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        if (Value_Kind(value) != VALUE_STRING || value->str == nullptr || value->str->text == nullptr)
            return false;
        const char* text = value->str->text;
        item->bytes = reinterpret_cast<const unsigned char*>(text);
        // A string item counts its terminator and a text item does not: "abc" takes 4 bytes as
        // BUFFER_STRING and 3 as BUFFER_TEXT.
        item->length = static_cast<int64_t>(std::strlen(text)) + (type == BUFFER_STRING ? 1 : 0);
        return true;
    }
    const int width = BufferDataType_Size(type);
    StoreLittle(item->scratch, FixedBits(type, value), width);
    item->bytes = item->scratch;
    item->length = width;
    return true;
}

void BufferItem_ToValue(int32_t type, const unsigned char* bytes, RValue* out) {
    // The old value is released before bytes is read, so bytes must not point into memory that
    // belongs to out.
    Value_Destroy(out);
    out->flags = 0;
    const uint64_t bits = LoadLittle(bytes, BufferDataType_Size(type));
    switch (type) {
        // The narrow integer types read as 32-bit integers (bool too: the byte itself).
        case BUFFER_U8:
        case BUFFER_BOOL:
        case BUFFER_U16:
            Value_InitInt32(out, static_cast<int32_t>(bits));
            break;
        case BUFFER_S8:
            // LoadLittle does not extend the sign, so the narrowing cast does: byte 0xFF arrives
            // as 255 and leaves as -1.
            Value_InitInt32(out, static_cast<int8_t>(bits));
            break;
        case BUFFER_S16:
            Value_InitInt32(out, static_cast<int16_t>(bits));
            break;
        case BUFFER_S32:
            Value_InitInt32(out, static_cast<int32_t>(bits));
            break;
        case BUFFER_U32:
        case BUFFER_U64:
            // An int32 could not hold a u32 above 2147483647. A u64 with its top bit set comes out
            // negative.
            Value_InitInt64(out, static_cast<int64_t>(bits));
            break;
        case BUFFER_F16:
            Value_InitReal(out, Half_ToFloat(static_cast<uint16_t>(bits)));
            break;
        case BUFFER_F32: {
            float f;
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(&f, &low, sizeof f);
            Value_InitReal(out, f);
            break;
        }
        case BUFFER_F64: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            Value_InitReal(out, d);
            break;
        }
        default:
            Value_InitReal(out, 0.0);
            break;
    }
}

void BufferItem_SetText(RValue* out, const unsigned char* text, int64_t n) {
    std::string copy;
    // The copy supplies the terminator that the n bytes may lack. Null text or an n of zero or
    // less gives the empty string.
    if (text != nullptr && n > 0) copy.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
    Value_SetString(out, copy.c_str());
}
