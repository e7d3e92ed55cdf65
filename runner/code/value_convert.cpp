/*
 * Turns a script value into a plain bool, integer, double or pointer by switching on its kind, and
 * also hashes values and decodes them from raw bytecode data. Payloads that already hold a number
 * are read directly, texts go through a parser for the wanted type, and kinds with no sensible
 * meaning raise a script error followed by a neutral return. The integer and real getters hand an
 * object to ObjectAsNumber and then run themselves once more on the number it gives. The truth and
 * pointer getters never convert an object; they use its pointer as it stands. The functions keep
 * no state of their own between calls.
 */
#include "code/value_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "code/array.h"
#include "code/crc32.h"
#include "code/js_convert.h"
#include "code/script_error.h"
#include "code/string_parse.h"
#include "code/value.h"
#include "code/value_text.h"

// The text of a string value, or null when it has no record or no text.
static const char* StringText(const RValue* v) {
    return v->str != nullptr ? v->str->text : nullptr;
}

// The low 32 bits of the payload, signed (int32 and ref values).
static int32_t LowInt32(const RValue* v) {
    // Goes through unsigned types so that the upper half is dropped and only then is the sign
    // applied: a payload of 0x00000001FFFFFFFF reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->i64)));
}

// An object value as a number through the script-object rules; the result is a number or
// an int64 value, and a failed conversion reads as the number 0.
static RValue ObjectAsNumber(const RValue* v) {
    RValue number{};
    Value_InitUnset(&number);
    const int status = JS_ToNumber(&number, v, false);
    const uint32_t kind = Value_Kind(&number);
    // Forcing any other kind to 0 is what ends the recursion in the getters: they call themselves
    // on this result, and a number or int64 is answered without coming back here.
    if (status != 0 || (kind != VALUE_NUMBER && kind != VALUE_INT64)) Value_SetReal(&number, 0.0);
    return number;
}

// Undefined is quietly false here, whereas the integer, real and pointer getters raise an error
// for it.
bool Value_GetBool(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return v->real > 0.5;  // NaN compares false
        case VALUE_STRING: {
            const char* text = StringText(v);
            // A string without text is false without an error; only text that fails to parse
            // raises one.
            if (text == nullptr) return false;
            bool result = false;
            if (String_ParseBool(text, &result)) return result;
            Runtime_Error("unable to convert string \"%s\" to bool", text);
            return false;
        }
        case VALUE_INT32:
        case VALUE_REF:
            // Positive means true, so -1 is false, unlike the C rule that any nonzero integer is
            // true.
            return LowInt32(v) > 0;
        case VALUE_INT64:
            // Tested at full width: 4294967296 is true, although its low 32 bits are 0.
            return v->i64 > 0;
        case VALUE_PTR:
        case VALUE_OBJECT:
            // Only presence counts for an object; its numeric value is not asked for, so an object
            // that would convert to 0 is still true.
            return v->ptr != nullptr;
        case VALUE_UNDEFINED:
            return false;
        case VALUE_ARRAY:
            Runtime_Error("bool argument is array");
            return false;
        case VALUE_UNSET:
            Runtime_Error("bool argument is unset");
            return false;
        default:
            Runtime_Error("bool argument incorrect type %d", static_cast<int>(kind));
            return false;
    }
}

// Integer kinds wrap and reals do not: the int64 4294967301 keeps its low half and gives 5, while
// the real 4294967301.0 is out of range and gives INT32_MIN.
int32_t Value_GetInt32(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return Real_TruncToInt32(v->real);
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (text == nullptr) return 0;
            int32_t result = 0;
            if (String_ParseInt32(text, &result)) return result;
            Runtime_Error("unable to convert string \"%s\" to integer", text);
            return 0;
        }
        case VALUE_PTR:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return LowInt32(v);
        case VALUE_OBJECT: {
            const RValue number = ObjectAsNumber(v);
            return Value_GetInt32(&number);
        }
        case VALUE_ARRAY:
            Runtime_Error("I32 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I32 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I32 argument is unset");
            return 0;
        default:
            Runtime_Error("I32 argument incorrect type %d", static_cast<int>(kind));
            return 0;
    }
}

// The 64-bit value conversion's own real rule: NaN gives 0 and the infinities saturate,
// other reals follow the common rule.
static int64_t RealToInt64Saturating(double d) {
    if (std::isnan(d)) return 0;
    // Has to come before the common rule, which would turn positive infinity into INT64_MIN. A
    // finite real that is too large, such as 1e19, is not caught here and does give INT64_MIN.
    if (d == HUGE_VAL) return INT64_MAX;
    return Real_TruncToInt64(d);  // -infinity gives INT64_MIN here
}

int64_t Value_GetInt64(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return RealToInt64Saturating(v->real);
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (text == nullptr) return 0;
            int64_t result = 0;
            if (String_ParseInt64(text, &result)) return result;
            Runtime_Error("unable to convert string \"%s\" to int64", text);
            return 0;
        }
        case VALUE_PTR:
        case VALUE_INT64:
            return v->i64;
        case VALUE_INT32:
        case VALUE_REF:
            // The low half is widened with its sign, so a stored int32 of -1 comes back as -1 and
            // not as 4294967295.
            return LowInt32(v);
        case VALUE_OBJECT: {
            const RValue number = ObjectAsNumber(v);
            return Value_GetInt64(&number);
        }
        case VALUE_ARRAY:
            Runtime_Error("INT64 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I64 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I64 argument is unset");
            return 0;
        default:
            Runtime_Error("I64 argument incorrect type %d", static_cast<int>(kind));
            return 0;
    }
}

// Pointers have no case here and are refused along with arrays and undefined, although the integer
// getters accept a pointer.
double Value_GetReal(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            return v->real;
        case VALUE_INT64:
            // Integers beyond 2^53 in magnitude may be rounded to the nearest double.
            return static_cast<double>(v->i64);
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<double>(LowInt32(v));
        case VALUE_STRING: {
            const char* text = StringText(v);
            if (text == nullptr) return 0.0;
            double result = 0.0;
            if (String_ParseReal(text, &result)) return result;
            Runtime_Error("unable to convert string \"%s\" to number", text);
            return 0.0;
        }
        case VALUE_OBJECT: {
            const RValue number = ObjectAsNumber(v);
            return Value_GetReal(&number);
        }
        case VALUE_UNSET:
            Runtime_Error("REAL argument is unset");
            return 0.0;
        default:
            Runtime_Error("REAL argument incorrect type %s", Value_KindName(v));
            return 0.0;
    }
}

// An integer as an address (only ever compared or handed back, never dereferenced here).
static void* AsPointer(int64_t bits) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
}

void* Value_GetPtr(const RValue* v) {
    const uint32_t kind = Value_Kind(v);
    switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            // Uses the common real rule, not the saturating one of Value_GetInt64: NaN becomes the
            // bit pattern of INT64_MIN here, not null.
            return AsPointer(Real_TruncToInt64(v->real));
        case VALUE_STRING: {
            uint64_t bits = 0;
            Text_ReadHex(StringText(v), &bits);
            return reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            return v->ptr;
        case VALUE_INT32:
        case VALUE_REF:
            // Sign extension applies before the cast, so on a 64-bit platform -1 becomes an
            // address with all bits set.
            return AsPointer(LowInt32(v));
        case VALUE_UNDEFINED:
            Runtime_Error("PTR argument is undefined");
            return nullptr;
        case VALUE_UNSET:
            Runtime_Error("PTR argument is unset");
            return nullptr;
        default:
            Runtime_Error("PTR argument incorrect type %d", static_cast<int>(kind));
            return nullptr;
    }
}

uint32_t Value_Hash(const RValue* v) {
    // Taken before the kind is known because several kinds share it. For small non-negative
    // integers it agrees with the number case: the int64 5 and the real 5.0 both hash to 5.
    const auto lowPayload = static_cast<uint32_t>(static_cast<uint64_t>(v->i64));
    switch (Value_Kind(v)) {
        case VALUE_NUMBER:
            // Different numbers may share a hash, as 2.0 and 2.9 both give 2, so a match still
            // needs a real comparison. NaN and reals outside the int32 range all land on
            // 2147483648.
            return static_cast<uint32_t>(Real_TruncToInt32(v->real));
        case VALUE_STRING:
            return v->str != nullptr ? CRC32_String(v->str->text) : 0;
        case VALUE_ARRAY:
            // Depends on where the elements are stored, not on what they are: the hash changes if
            // the block is moved, for instance by growing the array.
            return v->arr != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->arr->elements))
                                     : 0;
        case VALUE_UNDEFINED:
            return 1;
        case VALUE_UNSET:
            Runtime_Error("HASH argument is unset");
            return lowPayload;
        default:
            return lowPayload;
    }
}

// Reads a T stored at data without any alignment requirement.
template <class T>
static T Load(const uint8_t* data) {
    // Copying bytes avoids the undefined behaviour of dereferencing a misaligned pointer; T must
    // be trivially copyable, and the bytes are taken in the machine's own order.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The destination's old payload is overwritten without being released, so the caller must not pass
// a value that still owns something. With a null destination the data pointer is returned without
// advancing, so the item is not skipped.
const uint8_t* Value_ReadTyped(RValue* destination, int32_t dataType, const uint8_t* data) {
    if (destination == nullptr || data == nullptr) return data;
    switch (dataType) {
        case VALUE_DATA_DOUBLE:
            destination->real = Load<double>(data);
            destination->kind = VALUE_NUMBER;
            return data + 8;
        case VALUE_DATA_FLOAT:
            destination->real = Load<float>(data);
            destination->kind = VALUE_NUMBER;
            return data + 4;
        case VALUE_DATA_INT32:
            destination->real = Load<int32_t>(data);
            destination->kind = VALUE_NUMBER;
            return data + 4;
        case VALUE_DATA_INT64:
            // The result is a number, not an int64 value, so precision is lost beyond 2^53:
            // 9007199254740993 becomes 9007199254740992.
            destination->real = static_cast<double>(Load<int64_t>(data));
            destination->kind = VALUE_NUMBER;
            return data + 8;
        case VALUE_DATA_BOOL:
            // A bool takes four bytes in the data but is held as a real, which is the member the
            // getters read for VALUE_BOOL. It is not reduced to 0 or 1: a stored 7 stays 7.0.
            destination->real = Load<int32_t>(data);
            destination->kind = VALUE_BOOL;
            return data + 4;
        case VALUE_DATA_VALUE:
            // The record is copied bit for bit, so a string or array inside it is shared with the
            // source and its reference count does not go up.
            std::memcpy(static_cast<void*>(destination), data, sizeof(RValue));
            return data + sizeof(RValue);
        case VALUE_DATA_STRING:
            // The data holds the address of the string record, not its characters, so that record
            // must outlive the use of destination.
            destination->str = Load<CountedString*>(data);
            destination->kind = VALUE_STRING;
            return data + sizeof(CountedString*);
        case VALUE_DATA_UNDEFINED:
            destination->i64 = 0;
            destination->kind = VALUE_UNDEFINED;
            // Undefined has no payload in the data, so nothing is skipped. An unknown type returns
            // the same pointer, and the caller cannot tell the two apart by it.
            return data;
        default:
            return data;
    }
}
