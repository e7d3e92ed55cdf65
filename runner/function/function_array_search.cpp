// Searches and tests: contains, get_index, find_index, any, all, equals.
#include "code/array.h"
#include "code/operators.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_compare.h"
#include "function/function_array_handlers.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"

// True when the element equals the value (the element is the first operand).
static bool Matches(const RValue* element, const RValue* value) {
    return Value_Compare(element, value, MathEpsilon, false) == 0;
}

// The index of the first element of the range equal to value, or -1.
static int32_t FindValue(RefDynamicArrayOfRValue* array, const ArrayRange& range, const RValue* value) {
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* element = Array_ElementIfPresent(array, range.At(k));
        if (element == nullptr) break;
        if (Matches(element, value)) return range.At(k);
    }
    return -1;
}

// The visit of find_index, any and all: the index of the first element of the range whose
// test by the method equals wanted, -1 when none; -2 when the visit was stopped by an
// exception unwinding or the method was refused.
static int32_t FindByMethod(int argc, RValue* args, QBObjectBase* self, QBObjectBase* other, bool wanted) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array == nullptr) return -2;
    ArrayCallback method(self, other);
    if (!method.Prepare(argc, args, 1)) return -2;
    const ArrayRange range = ArrayRange_FromArgs(array->length, argc, args, 2);
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t index = range.At(k);
        const RValue* element = Array_ElementIfPresent(array, index);  // the method may shrink it
        if (element == nullptr) break;
        CallbackArgs arguments;
        arguments.Add(element).AddReal(index);
        bool answer = false;
        if (!method.Test(arguments, &answer)) return -2;
        if (answer == wanted) return index;
    }
    return -1;
}

// ---- Handlers ------------------------------------------------------------------------------------------

FUNCTION_HANDLER(F_ArrayContains) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array == nullptr) return;
    const RValue* value = Builtin_Arg(argc, args, 1);
    const ArrayRange range = ArrayRange_FromArgs(array->length, argc, args, 2);
    Value_SetBool(result, FindValue(array, range, value) >= 0);
}
FUNCTION_HANDLER(F_ArrayContainsExt) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array == nullptr) return;
    RefDynamicArrayOfRValue* values = ArrayArg(argc, args, 1, false);
    if (values == nullptr) return;
    const bool all = argc > 2 && Arg_GetBool(args, 2);
    const ArrayRange range = ArrayRange_FromArgs(array->length, argc, args, 3);
    // With all: every one of the values must occur in the range; without: any one of them.
    bool answer = all;
    for (int32_t v = 0; v < values->length; ++v) {
        const bool found = FindValue(array, range, &values->elements[v]) >= 0;
        if (found != all) {
            answer = found;
            break;
        }
    }
    Value_SetBool(result, values->length == 0 || answer);
}
FUNCTION_HANDLER(F_ArrayGetIndex) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array == nullptr) return;
    const RValue* value = Builtin_Arg(argc, args, 1);
    const ArrayRange range = ArrayRange_FromArgs(array->length, argc, args, 2);
    Value_SetReal(result, FindValue(array, range, value));
}
FUNCTION_HANDLER(F_ArrayFindIndex) {
    const int32_t index = FindByMethod(argc, args, self, other, true);
    if (index != -2) Value_SetReal(result, index);
}
FUNCTION_HANDLER(F_ArrayAny) {
    const int32_t index = FindByMethod(argc, args, self, other, true);
    if (index != -2) Value_SetBool(result, index >= 0);
}
FUNCTION_HANDLER(F_ArrayAll) {
    const int32_t index = FindByMethod(argc, args, self, other, false);
    if (index != -2) Value_SetBool(result, index < 0);
}
FUNCTION_HANDLER(F_ArrayEquals) {
    if (argc != 2) {
        Runtime_ErrorText("array_equals :: takes 2 arguments");
        return;
    }
    RefDynamicArrayOfRValue* a = ArrayArg(argc, args, 0, false);
    if (a == nullptr) return;
    RefDynamicArrayOfRValue* b = ArrayArg(argc, args, 1, false);
    if (b == nullptr) return;
    Value_SetBool(result, Array_CompareDeep(a, b) == 0);
}
