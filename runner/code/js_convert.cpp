#include "code/js_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "code/js_object.h"
#include "code/js_utf8.h"
#include "code/js_white_space.h"
#include "code/method_call.h"
#include "code/number_text.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/string_parse.h"
#include "code/value.h"
#include "object/instance.h"

// The parser's NaN: every bit set but the sign.
static double ParserNaN() {
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool JS_IsPrimitiveKind(uint32_t kind) {
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_REF:
            return true;
        default:
            return false;
    }
}

bool JS_IsNumberKind(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF;
}

// The signed low 32 bits of an int32 or ref payload.
static int32_t LowInt32(const RValue* value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->i64)));
}

double JS_NumberAsReal(const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return value->real;
        case VALUE_INT32:
        case VALUE_REF:
            return LowInt32(value);
        case VALUE_INT64:
            return static_cast<double>(value->i64);
        default:
            return 0.0;
    }
}

static void SetNull(RValue* out) {
    Value_Destroy(out);
    out->i64 = 0;
    out->flags = 0;
    out->kind = VALUE_NULL;
}

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    const uint32_t kind = Value_Kind(value);
    if (JS_IsPrimitiveKind(kind)) {
        Value_Assign(out, value);
        return JS_STATUS_OK;
    }
    if (kind == VALUE_OBJECT) {
        if (value->obj == nullptr) {
            SetNull(out);
            return JS_STATUS_OK;
        }
        return JS_DefaultValue(value->obj, out, hint);
    }
    Runtime_Error("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return JS_STATUS_FAILED;
}

// Result of trying one member in JS_DefaultValue: a status, or "nothing given".
static constexpr int kNothing = -1;

// Calls the member name of object when it holds a method (the object as self and other, no
// arguments); a primitive result goes to out. Getters of accessor members run first.
static int TryMember(QBObjectBase* object, const char* name, RValue* out) {
    LocalValue member;
    if (JS_Get(object, &member.value, name) == JS_STATUS_UNWINDING) return JS_STATUS_UNWINDING;
    const uint32_t kind = Value_Kind(&member.value);
    const bool callable = kind == VALUE_OBJECT && member.value.obj != nullptr &&
                          member.value.obj->objectKind == OBJECT_KIND_METHOD;
    if (!callable) {
        // Objects that are no methods, primitives and absent members are passed over.
        if (kind != VALUE_OBJECT && kind != VALUE_UNSET && !JS_IsPrimitiveKind(kind)) {
            Runtime_Error("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
        }
        return kNothing;
    }
    LocalValue result;
    auto* method = static_cast<CScriptRef*>(member.value.obj);
    if (Method_Call(object, object, &result.value, method, 0, nullptr) == JS_STATUS_UNWINDING) {
        return JS_STATUS_UNWINDING;
    }
    if (!JS_IsPrimitiveKind(Value_Kind(&result.value))) return kNothing;
    Value_Assign(out, &result.value);
    return JS_STATUS_OK;
}

int JS_DefaultValue(QBObjectBase* object, RValue* out, int hint) {
    const bool numberHint = hint == 0 || hint == 7 || hint == 10;
    const bool isDate = object->className != nullptr && std::strcmp(object->className, "Date") == 0;
    if (hint == JS_HINT_STRING || (!numberHint && isDate)) {
        int status = TryMember(object, "toString", out);
        if (status == kNothing) status = TryMember(object, "valueOf", out);
        return status == kNothing ? JS_STATUS_FAILED : status;
    }
    const int status = TryMember(object, "valueOf", out);
    if (status != kNothing) return status;
    Value_SetReal(out, ParserNaN());
    return JS_STATUS_OK;
}

bool JS_ToBoolean(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF: {
            const double d = JS_NumberAsReal(value);
            return d != 0.0 && !std::isnan(d);
        }
        case VALUE_BOOL:
            return value->real != 0.0;
        case VALUE_STRING:
            return String_Length(value->str) != 0;
        case VALUE_OBJECT:
            return value->obj != nullptr;  // a null object reads as null, as in F_JS_ToPrimitive
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return false;
        default:
            Runtime_Error("unhandled type (%d) for JS_ToBoolean", static_cast<int>(kind));
            return false;
    }
}

// ---- The number parser --------------------------------------------------------------

static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static const char* SkipWhiteSpace(const char* p) {
    while (*p != '\0') {
        const char* next = p;
        if (!JS_IsWhiteSpace(UTF8_DecodeNext(&next))) break;
        p = next;
    }
    return p;
}

// Reads "0x..." digits at p (the prefix included) into out; the end, or null when no
// hexadecimal digit follows the prefix.
static const char* ReadHexNumber(const char* p, bool int64Flag, RValue* out) {
    p += 2;
    if (HexDigitValue(*p) < 0) return nullptr;
    uint64_t bits = 0;
    for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) bits = bits * 16 + static_cast<uint64_t>(digit);
    const auto value = static_cast<int64_t>(bits);
    if (!int64Flag && value >= INT32_MIN && value <= INT32_MAX) {
        Value_SetReal(out, static_cast<double>(value));
    } else {
        Value_SetInt64(out, value);
    }
    return p;
}

// The number at p (past leading white space): the end of what was taken, p itself when
// nothing was, null when the text is already known to be no number.
static const char* ReadNumber(const char* p, bool int64Flag, RValue* out) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return ReadHexNumber(p, int64Flag, out);
    if (p[0] == 'I') {
        if (std::strncmp(p, "Infinity", 8) != 0) return p;
        Value_SetReal(out, HUGE_VAL);
        return p + 8;
    }
    if ((p[0] == '-' || p[0] == '+') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        Value_SetReal(out, p[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        return p + 9;
    }
    const bool numberStart = p[0] == '-' || p[0] == '+' || p[0] == '.' || (p[0] >= '0' && p[0] <= '9');
    if (!numberStart) return p;
    double value = 0.0;
    const char* end = Text_ReadReal(p, &value);
    // Every NaN of the parser has one bit pattern, also one spelt out ("-nan").
    Value_SetReal(out, std::isnan(value) ? ParserNaN() : value);
    return end;
}

// The text parser of the number conversion (text may be null).
static void ParseNumberText(RValue* out, const char* text, bool int64Flag) {
    Value_SetReal(out, 0.0);
    if (text == nullptr) return;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return;
    const char* end = ReadNumber(p, int64Flag, out);
    if (end == nullptr || end == p || *SkipWhiteSpace(end) != '\0') Value_SetReal(out, ParserNaN());
}

// ---- Number and string conversions ------------------------------------------------------

// out := the number of an object: an instance its id, any other object its primitive's.
static int ObjectToNumber(RValue* out, const RValue* value, bool int64Flag) {
    if (value->obj != nullptr && value->obj->objectKind == OBJECT_KIND_INSTANCE) {
        Value_SetReal(out, static_cast<CInstance*>(value->obj)->id);
        return JS_STATUS_OK;
    }
    LocalValue primitive;
    const int status = F_JS_ToPrimitive(&primitive.value, value, JS_HINT_NUMBER);
    if (status != JS_STATUS_OK) return status;
    // A primitive is never an object, so this second step cannot recurse further.
    return JS_ToNumber(out, &primitive.value, int64Flag) == JS_STATUS_OK ? JS_STATUS_OK : JS_STATUS_FAILED;
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64Flag) {
    // Built in a value of its own, so out may be value itself.
    LocalValue result;
    int status = JS_STATUS_OK;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            Value_SetReal(&result.value, JS_NumberAsReal(value));
            break;
        case VALUE_STRING:
            ParseNumberText(&result.value, String_Length(value->str) != 0 ? value->str->text : nullptr,
                            int64Flag);
            break;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            Value_SetReal(&result.value, 0.0);
            break;
        case VALUE_OBJECT:
            status = ObjectToNumber(&result.value, value, int64Flag);
            break;
        default:
            return JS_STATUS_OK;
    }
    if (status == JS_STATUS_OK) Value_Assign(out, &result.value);
    return status;
}

// out := the shortest round-trip text of d ("NaN", "Infinity", "-Infinity", zeros "0").
static void SetNumberText(RValue* out, double d) {
    char text[40];
    if (d == 0.0) {
        Value_SetString(out, "0");
    } else if (Real_ToShortestText(text, &d, 0, sizeof text) != nullptr) {
        Value_SetString(out, text);
    } else {
        Value_SetString(out, "NaN");  // unreachable: 40 bytes hold every double's text
    }
}

int JS_ToString(RValue* out, const RValue* value) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            SetNumberText(out, JS_NumberAsReal(value));
            return JS_STATUS_OK;
        case VALUE_STRING:
            Value_Assign(out, value);
            return JS_STATUS_OK;
        case VALUE_UNDEFINED:
            Value_SetString(out, "undefined");
            return JS_STATUS_OK;
        case VALUE_NULL:
            Value_SetString(out, "null");
            return JS_STATUS_OK;
        case VALUE_BOOL:
            Value_SetString(out, value->real == 0.0 ? "false" : "true");
            return JS_STATUS_OK;
        case VALUE_OBJECT: {
            LocalValue primitive;
            const int status = F_JS_ToPrimitive(&primitive.value, value, JS_HINT_STRING);
            // A primitive always has a text, so only the step to it can fail.
            if (status == JS_STATUS_OK) return JS_ToString(out, &primitive.value);
            Value_Destroy(out);
            Value_InitUnset(out);  // the conversion leaves out unset when it gives no text
            return status;
        }
        default:
            Value_SetString(out, "[[unknown]]");
            return JS_STATUS_OK;
    }
}

// ---- 32-bit integer conversions ----------------------------------------------------------

// The low 32 bits of the number truncated toward zero; NaN, the infinities, zero and
// numbers beyond the 64-bit range give 0.
static uint32_t Low32Bits(const RValue* number) {
    const double d = std::trunc(JS_NumberAsReal(number));
    // 2^63 itself is beyond the range; -2^63 is its last number.
    if (std::isnan(d) || d >= 0x1p63 || d < -0x1p63) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

int JS_ToInt32(RValue* out, const RValue* value) {
    LocalValue number;
    const int status = JS_ToNumber(&number.value, value, false);
    if (status != JS_STATUS_OK) return status;
    Value_SetReal(out, static_cast<int32_t>(Low32Bits(&number.value)));
    return JS_STATUS_OK;
}

int JS_ToUint32(RValue* out, const RValue* value) {
    LocalValue number;
    const int status = JS_ToNumber(&number.value, value, false);
    if (status != JS_STATUS_OK) return status;
    Value_SetReal(out, Low32Bits(&number.value));
    return JS_STATUS_OK;
}
