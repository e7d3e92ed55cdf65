#include "code/js_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "code/js_white_space.h"
#include "code/member_read.h"
#include "code/number_text.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/string_parse.h"
#include "code/value.h"
#include "support/utf8.h"

// The parser's NaN: every bit set but the sign.
static double ParserNaN() {
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

static bool IsPrimitiveKind(uint32_t kind) {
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

static void SetNull(RValue* out) {
    Value_Destroy(out);
    out->i64 = 0;
    out->flags = 0;
    out->kind = VALUE_NULL;
}

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    const uint32_t kind = Value_Kind(value);
    if (IsPrimitiveKind(kind)) {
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

// Calls member name of object when it holds a method; a primitive result goes to out.
static int TryMember(QBObjectBase* object, const char* name, RValue* out) {
    RValue member{};
    Value_InitUnset(&member);
    if (!Object_ReadMember(object, name, &member)) return kNothing;
    const uint32_t kind = Value_Kind(&member);
    int status = kNothing;
    if (JS_IsCallable(&member)) {
        RValue result{};
        Value_InitUnset(&result);
        Callback_InvokeSelf(object, &result, &member, 0, nullptr);
        if (IsPrimitiveKind(Value_Kind(&result))) {
            Value_Assign(out, &result);
            status = JS_STATUS_OK;
        }
        Value_Destroy(&result);
    } else if (kind != VALUE_OBJECT && kind != VALUE_UNSET && !IsPrimitiveKind(kind)) {
        Runtime_Error("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    }
    Value_Destroy(&member);
    return status;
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

static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static const char* SkipWhiteSpace(const char* p) {
    while (*p != '\0') {
        const char* next = p;
        if (!JS_IsWhiteSpace(UTF8_GetChar(&next))) break;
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
    double value = 0.0;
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
    const char* end = Text_ReadReal(p, &value);
    Value_SetReal(out, value);
    return end;
}

// The text parser of the number conversion.
static void ParseNumberText(RValue* out, const char* text, bool int64Flag) {
    Value_SetReal(out, 0.0);
    if (text == nullptr) return;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return;
    const char* end = ReadNumber(p, int64Flag, out);
    if (end == nullptr || *SkipWhiteSpace(end) != '\0') Value_SetReal(out, ParserNaN());
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64Flag) {
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            Value_SetReal(out, value->real);
            return JS_STATUS_OK;
        case VALUE_STRING:
            ParseNumberText(out, value->str != nullptr ? value->str->text : nullptr, int64Flag);
            return JS_STATUS_OK;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            Value_SetReal(out, 0.0);
            return JS_STATUS_OK;
        case VALUE_INT32:
        case VALUE_REF:
            Value_SetReal(out,
                          static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->i64))));
            return JS_STATUS_OK;
        case VALUE_INT64:
            Value_SetReal(out, static_cast<double>(value->i64));
            return JS_STATUS_OK;
        case VALUE_OBJECT: {
            RValue primitive{};
            Value_InitUnset(&primitive);
            int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
            // A primitive is never an object, so this second step cannot recurse further.
            if (status == JS_STATUS_OK) status = JS_ToNumber(out, &primitive, int64Flag);
            Value_Destroy(&primitive);
            return status;
        }
        default:
            return JS_STATUS_OK;
    }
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
            SetNumberText(out, value->real);
            return JS_STATUS_OK;
        case VALUE_INT32:
        case VALUE_REF:
            SetNumberText(out,
                          static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->i64))));
            return JS_STATUS_OK;
        case VALUE_INT64:
            SetNumberText(out, static_cast<double>(value->i64));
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
            RValue primitive{};
            Value_InitUnset(&primitive);
            int status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
            if (status == JS_STATUS_OK) status = JS_ToString(out, &primitive);
            Value_Destroy(&primitive);
            return status;
        }
        default:
            Value_SetString(out, "[[unknown]]");
            return JS_STATUS_OK;
    }
}
