/*
 * Gives array built-ins their common steps: resolving an array argument, building a result array,
 * turning an offset and length into a range to visit, and calling a script method for an element.
 * An ArrayCallback has to be prepared before Call or Test, and both take their arguments from a
 * CallbackArgs. Script code runs inside such a call and may resize the array, so
 * Array_ElementIfPresent checks the index again against the current length.
 */
#include "function/function_array_support.h"

#include <cmath>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/internal_functions.h"
#include "code/method_call.h"
#include "code/script_error.h"
#include "function/function_math_args.h"

// ---- Arguments and results -------------------------------------------------------------------

RefDynamicArrayOfRValue* ArrayArg(int argc, const RValue* args, int i, bool forWriting) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    return Arg_GetArray(ref.list, ref.index, forWriting);
}

RefDynamicArrayOfRValue* Result_NewArray(RValue* result, int32_t n) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    // If the raise returns, the caller still gets the array, only empty, so it must check the
    // length before writing elements.
    if (n > 0 && !Array_Grow(array, n)) Runtime_Error("Unable to grow array to %d elements", n);
    return array;
}

void Array_StoreCopy(RefDynamicArrayOfRValue* array, int32_t index, const RValue* source) {
    GCRootScope holder(array);
    Value_Assign(&array->elements[index], source);
}

// ---- The visited range ------------------------------------------------------------------------

ArrayRange ArrayRange_Make(int32_t len, bool hasOffset, double offset, bool hasLength, double length) {
    ArrayRange range;
    if (len <= 0) return range;
    double o = hasOffset ? offset : 0.0;
    // Limited below, then above; written so that NaN takes the lower limit.
    if (!(o >= -static_cast<double>(len))) o = -static_cast<double>(len);
    if (o > len - 1) o = len - 1;
    // The limits above keep o within [-len, len - 1], so the cast cannot overflow. Truncation
    // comes before the wrap: with len 5, -1.5 becomes -1 and then 4, while -0.5 becomes 0 and
    // stays at the first element.
    auto start = static_cast<int32_t>(std::trunc(o));
    if (start < 0) start += len;
    range.first = start;
    const double l = hasLength ? length : static_cast<double>(len);
    if (l < 0) {
        // Going backwards, at most start + 1 elements remain, index 0 included. With start 3,
        // length -10 visits 3, 2, 1, 0 and length -2 visits 3, 2.
        const double n = std::fmin(-l, static_cast<double>(start) + 1.0);
        range.count = static_cast<int32_t>(std::trunc(n));
        range.step = -1;
        return range;
    }
    double end = static_cast<double>(start) + l;
    if (!(end < static_cast<double>(len))) end = len;  // also NaN
    // The end is truncated, not the length: start 1 and length 2.7 give end 3.7, so 3 - 1 = 2
    // elements.
    range.count = static_cast<int32_t>(std::trunc(end)) - start;
    range.step = 1;
    return range;
}

ArrayRange ArrayRange_FromArgs(int32_t len, int argc, const RValue* args, int offsetIndex) {
    const bool hasOffset = argc > offsetIndex;
    const bool hasLength = argc > offsetIndex + 1;
    const double offset = hasOffset ? Arg_GetReal(args, offsetIndex) : 0.0;
    const double length = hasLength ? Arg_GetReal(args, offsetIndex + 1) : 0.0;
    return ArrayRange_Make(len, hasOffset, offset, hasLength, length);
}

// ---- Calling a method per element --------------------------------------------------------------

CallbackArgs::~CallbackArgs() {
    for (int i = 0; i < count; ++i) Value_Destroy(&values[i]);
}

CallbackArgs& CallbackArgs::Add(const RValue* v) {
    // There is room for three values and no check here, so callers must not add more.
    Value_Copy(&values[count++], v);
    return *this;
}

CallbackArgs& CallbackArgs::AddReal(double d) {
    values[count].flags = 0;
    Value_InitReal(&values[count++], d);
    return *this;
}

bool ArrayCallback::Prepare(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    const RValue* callable = Arg_GetCallable(ref.list, ref.index, self_, other_);
    if (callable == nullptr) return false;
    if (Value_Kind(callable) == VALUE_OBJECT) {
        Value_Assign(&method_.value, callable);
        return true;
    }
    // A number naming a script or built-in: an unbound method over it.
    return InternalFunctions_MakeMethod(&method_.value, Value_GetInt32(callable));
}

bool ArrayCallback::Call(RValue* out, CallbackArgs& arguments) {
    // out must already hold a valid value. It is reset to undefined so that no stale content
    // remains if the method sets no result.
    Value_Destroy(out);
    out->i64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    return Callback_Invoke(self_, other_, out, &method_.value, arguments.count, arguments.values) != 2;
}

bool ArrayCallback::Test(CallbackArgs& arguments, bool* answer) {
    LocalValue out;
    if (!Call(&out.value, arguments)) return false;
    *answer = Value_GetBool(&out.value);
    return true;
}

RValue* Array_ElementIfPresent(RefDynamicArrayOfRValue* array, int32_t index) {
    if (array == nullptr || index < 0 || index >= array->length) return nullptr;
    return &array->elements[index];
}
