#include "code/argument_check.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "code/array.h"
#include "code/compiled_call.h"
#include "code/internal_functions.h"
#include "code/js_convert.h"
#include "code/script_error.h"
#include "code/temp_arena.h"
#include "code/value.h"
#include "code/value_callable.h"
#include "code/value_convert.h"
#include "code/value_text.h"
#include "function/function_registry.h"

const char* CurrentBuiltinName = nullptr;

static const char* BuiltinName() {
    return CurrentBuiltinName != nullptr ? CurrentBuiltinName : "<unknown>";
}

// The argument, or an unset value when the array or index cannot name one.
static const RValue* Argument(const RValue* args, int index) {
    static const RValue kMissing = {{0}, 0, VALUE_UNSET};
    return args != nullptr && index >= 0 ? &args[index] : &kMissing;
}

// "%s argument %d incorrect type (%s) expecting a <what>".
static void RaiseExpecting(const RValue* arg, int index, const char* what) {
    Runtime_Error("%s argument %d incorrect type (%s) expecting a %s", BuiltinName(), index + 1,
                  Value_KindName(arg), what);
}

static int32_t LowInt32(const RValue* v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->i64)));
}

static int32_t LowInt32Of(int64_t i) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(i)));
}

// True for texts the argument checks read as numbers: a first character that is a digit,
// or (allowMinus) a "-" followed by a digit.
static bool IsNumericText(const RValue* v, bool allowMinus) {
    if (v->str == nullptr || v->str->text == nullptr) return false;
    const char* t = v->str->text;
    if (allowMinus && t[0] == '-') ++t;
    return t[0] >= '0' && t[0] <= '9';
}

// A digit-led text or an object as a number value (kind number or int64); false, with the
// number 0, when the argument is neither or the conversion fails.
static bool ThroughScriptNumber(const RValue* arg, bool allowMinus, bool prefer64, RValue* number) {
    Value_InitReal(number, 0.0);
    number->flags = 0;
    const uint32_t kind = Value_Kind(arg);
    if (!(kind == VALUE_OBJECT || (kind == VALUE_STRING && IsNumericText(arg, allowMinus)))) return false;
    if (JS_ToNumber(number, arg, prefer64) != JS_STATUS_OK) Value_SetReal(number, 0.0);
    if (Value_Kind(number) != VALUE_INT64 && Value_Kind(number) != VALUE_NUMBER) Value_SetReal(number, 0.0);
    return true;
}

// The real as a float; beyond the float range it becomes the infinity of its sign.
static float RealToFloat(double d) {
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}

bool Arg_ReadBool(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    switch (Value_Kind(arg)) {
        case VALUE_BOOL:
            return arg->real != 0.0;  // NaN is true
        case VALUE_NUMBER:
            return arg->real > 0.5;
        case VALUE_INT64:
            return arg->i64 > 0;
        case VALUE_INT32:
        case VALUE_REF:
            return LowInt32(arg) > 0;
        case VALUE_PTR:
        case VALUE_OBJECT:
            return arg->ptr != nullptr;
        case VALUE_UNDEFINED:
            return false;
        default:
            RaiseExpecting(arg, index, "Boolean (QBGB)");
            return false;
    }
}

// A number value of the kinds the numeric checks share as a double; false for others.
static bool CommonReal(const RValue* arg, double* out) {
    switch (Value_Kind(arg)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            *out = arg->real;
            return true;
        case VALUE_INT64:
            *out = static_cast<double>(arg->i64);
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            *out = LowInt32(arg);
            return true;
        default:
            return false;
    }
}

// The numeric checks' reading as a real: number kinds directly, digit-led texts and objects
// through the script-object rules; false when the argument is refused.
static bool ReadReal(const RValue* arg, bool allowMinus, double* out) {
    if (CommonReal(arg, out)) return true;
    RValue number{};
    if (!ThroughScriptNumber(arg, allowMinus, false, &number)) return false;
    return CommonReal(&number, out);
}

float Arg_ReadFloat(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    double d = 0.0;
    if (ReadReal(arg, true, &d)) return RealToFloat(d);
    RaiseExpecting(arg, index, "Number (QBGF)");
    return 0.0f;
}

double Arg_ReadReal(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    double d = 0.0;
    if (ReadReal(arg, false, &d)) return d;
    RaiseExpecting(arg, index, "Number (QBGR)");
    return 0.0;
}

// The 64-bit reading shared by the integer checks: reals truncated toward zero to 64 bits
// (NaN and out of range give INT64_MIN), integers sign-extended. False when refused.
static bool ReadInt64(const RValue* arg, bool prefer64, int64_t* out) {
    const RValue* source = arg;
    RValue number{};
    const uint32_t kind = Value_Kind(arg);
    if (kind == VALUE_STRING || kind == VALUE_OBJECT) {
        if (!ThroughScriptNumber(arg, false, prefer64, &number)) return false;
        source = &number;
    }
    switch (Value_Kind(source)) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            *out = Real_TruncToInt64(source->real);
            return true;
        case VALUE_INT64:
            *out = source->i64;
            return true;
        case VALUE_INT32:
        case VALUE_REF:
            *out = LowInt32(source);
            return true;
        default:
            return false;
    }
}

int32_t Arg_ReadInt32(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    int64_t i = 0;
    if (ReadInt64(arg, false, &i)) return LowInt32Of(i);
    RaiseExpecting(arg, index, "Number (QBGI32)");
    return 0;
}

uint32_t Arg_ReadUInt32(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    const uint32_t kind = Value_Kind(arg);
    // A negative real wraps through a signed 32-bit integer (so -1 gives 0xFFFFFFFF).
    if ((kind == VALUE_NUMBER || kind == VALUE_BOOL) && arg->real < 0.0)
        return static_cast<uint32_t>(Real_TruncToInt32(arg->real));
    int64_t i = 0;
    if (ReadInt64(arg, false, &i)) return static_cast<uint32_t>(static_cast<uint64_t>(i));
    RaiseExpecting(arg, index, "Number (QBGU32)");
    return 0;
}

int64_t Arg_GetNumber(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    int64_t i = 0;
    if (ReadInt64(arg, true, &i)) return i;
    RaiseExpecting(arg, index, "Number");
    return 0;
}

int64_t Arg_GetPtrOrNumber(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    switch (Value_Kind(arg)) {
        case VALUE_NUMBER:
            return Real_TruncToInt64(arg->real);
        case VALUE_PTR:
        case VALUE_INT64:
            return arg->i64;
        case VALUE_INT32:
        case VALUE_REF:
            return LowInt32(arg);
        default:
            RaiseExpecting(arg, index, "Number or Pointer");
            return -1;
    }
}

void* Arg_GetPointer(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    if (Value_Kind(arg) == VALUE_PTR) return arg->ptr;
    RaiseExpecting(arg, index, "Pointer");
    return nullptr;
}

// The value's text copied into the frame arena ("" when memory runs out).
static const char* FrameText(const RValue* arg) {
    TextBuffer text;
    TextBuffer_AppendValue(&text, arg);
    char* copy = text.text != nullptr
                     ? static_cast<char*>(TempArena_Alloc(static_cast<size_t>(text.length) + 1))
                     : nullptr;
    if (copy != nullptr) std::memcpy(copy, text.text, static_cast<size_t>(text.length) + 1);
    TextBuffer_Free(&text);
    return copy != nullptr ? copy : "";
}

const char* Arg_GetString(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    switch (Value_Kind(arg)) {
        case VALUE_STRING:
            return arg->str != nullptr && arg->str->text != nullptr ? arg->str->text : "";
        case VALUE_NUMBER:
        case VALUE_ARRAY:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            return FrameText(arg);
        default:
            RaiseExpecting(arg, index, "String (QBGS)");
            return "";
    }
}

QBObjectBase* Arg_GetStruct(const RValue* args, int index) {
    const RValue* arg = Argument(args, index);
    if (arg->kind == VALUE_OBJECT && arg->obj != nullptr && arg->obj->objectKind != OBJECT_KIND_INSTANCE)
        return arg->obj;
    Runtime_Error("%s argument %d incorrect type (%s) needs to be a struct", BuiltinName(), index + 1,
                  Value_KindName(arg));
    return nullptr;
}

RefDynamicArrayOfRValue* Arg_GetArray(const RValue* args, int index, bool forWriting) {
    const RValue* arg = Argument(args, index);
    if (Value_Kind(arg) != VALUE_ARRAY || arg->arr == nullptr) {
        Runtime_Error("%s :: argument %d is not an array", BuiltinName(), index);
        return nullptr;
    }
    if (forWriting && (arg->arr->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) {
        Runtime_Error("%s :: argument %d cannot be an immutable array", BuiltinName(), index);
        return nullptr;
    }
    return arg->arr;
}

// True for the kinds whose value names a function by its index.
static bool IsFunctionNumberKind(const RValue* value) {
    const uint32_t kind = Value_Kind(value);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The unbound method value of function index arg in a frame cell: made by the built-in
// method (undefined, index), which keeps one per index alive; by the runtime's own maker
// when that built-in is not registered. Null when no cell or method could be made.
static const RValue* MethodOfFunctionNumber(const RValue* arg, QBObjectBase* self, QBObjectBase* other) {
    RValue* cell = TempArena_AllocValue();
    if (cell == nullptr) return nullptr;
    int32_t methodId = -1;
    if (Function_Find("method", &methodId) && methodId < FUNCTION_ID_SCRIPT_BASE) {
        RValue unbound{};
        Value_InitUndefined(&unbound);
        RValue* callArgs[] = {&unbound, const_cast<RValue*>(arg)};
        Builtin_CallByIndex(self, other, cell, 2, methodId, callArgs);
    } else {
        InternalFunctions_MakeMethod(cell, Value_GetInt32(arg));
    }
    return Value_Kind(cell) == VALUE_OBJECT && cell->obj != nullptr ? cell : nullptr;
}

const RValue* Arg_GetCallable(const RValue* args, int index, QBObjectBase* self, QBObjectBase* other) {
    const RValue* arg = Argument(args, index);
    if (Value_IsCallable(arg)) {
        if (!IsFunctionNumberKind(arg)) return arg;
        if (const RValue* method = MethodOfFunctionNumber(arg, self, other)) return method;
    }
    Runtime_Error("%s :: argument %d is neither a method or a function", BuiltinName(), index);
    return nullptr;
}
