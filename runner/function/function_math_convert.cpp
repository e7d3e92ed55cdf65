// Conversions between values, numbers and characters: real, bool, int64, ptr, chr,
// ansi_char and ord.
#include <cstdint>

#include "code/value.h"
#include "function/function_math.h"
#include "function/function_math_args.h"
#include "function/function_math_handlers.h"
#include "support/utf8.h"

// Writes the UTF-8 form of code point c at out (1 byte below 0x80, 2 below 0x800, 3 below
// 0x10000, else 4 from the low 21 bits) and its NUL; code point 0 gives the empty text.
static void EncodeCodePoint(uint32_t c, char (&out)[5]) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        o[1] = 0;
    } else if (c < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        o[2] = 0;
    } else if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        o[3] = 0;
    } else {
        c &= 0x1FFFFF;
        o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        o[4] = 0;
    }
}

// ---- Handlers --------------------------------------------------------------------------------

FUNCTION_HANDLER(F_Real) {
    const RValue* v = Builtin_Arg(argc, args, 0);
    Value_SetReal(result, Value_Kind(v) == VALUE_NUMBER ? v->real : Value_GetReal(v));
}
FUNCTION_HANDLER(F_Bool) {
    Value_SetBool(result, Value_GetBool(Builtin_Arg(argc, args, 0)) ? 1 : 0);
}
FUNCTION_HANDLER(F_Int64) {
    Value_SetInt64(result, Value_GetInt64(Builtin_Arg(argc, args, 0)));
}
FUNCTION_HANDLER(F_Ptr) {
    void* pointer = Value_GetPtr(Builtin_Arg(argc, args, 0));
    Value_Destroy(result);
    result->ptr = pointer;
    result->flags = 0;
    result->kind = VALUE_PTR;
}
FUNCTION_HANDLER(F_Chr) {
    char text[5];
    EncodeCodePoint(static_cast<uint32_t>(Builtin_Int32(argc, args, 0)), text);
    Value_SetString(result, text);
}
FUNCTION_HANDLER(F_AnsiChar) {
    const char text[2] = {static_cast<char>(Builtin_Int32(argc, args, 0) & 0xFF), '\0'};
    Value_SetString(result, text);
}
FUNCTION_HANDLER(F_Ord) {
    const char* text = Builtin_String(argc, args, 0);
    Value_SetReal(result, static_cast<double>(UTF8_PeekChar(text)));
}
