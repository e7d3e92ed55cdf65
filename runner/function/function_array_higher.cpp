// The higher-order built-ins: foreach, map, filter, copy_while, reduce. The method may change
// the array it visits, so every step reads the element again and stops at the array's
// current end; the method gets copies, never pointers into the element block.
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array.h"
#include "function/function_array_handlers.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"

namespace {

// What one higher-order call visits: the array, its method and its range.
struct Visit {
    RefDynamicArrayOfRValue* array = nullptr;
    ArrayRange range;
};

// Reads the array (argument 0, writable when inPlace), the method (argument 1) and the range
// (offset at offsetIndex). False after a raise that returned.
bool StartVisit(int argc, RValue* args, bool inPlace, int offsetIndex, ArrayCallback* method, Visit* visit) {
    visit->array = ArrayArg(argc, args, 0, inPlace);
    if (visit->array == nullptr || !method->Prepare(argc, args, 1)) return false;
    visit->range = ArrayRange_FromArgs(visit->array->length, argc, args, offsetIndex);
    return true;
}

// The method's result for (element, index) into out; false when the visit must stop (the
// element is gone or an exception is unwinding). element receives the copy passed.
bool CallOnElement(const Visit& visit, ArrayCallback& method, int32_t k, RValue* element, RValue* out) {
    const int32_t index = visit.range.At(k);
    const RValue* current = Array_ElementIfPresent(visit.array, index);
    if (current == nullptr) return false;
    Value_Assign(element, current);
    CallbackArgs arguments;
    arguments.Add(current).AddReal(index);
    return method.Call(out, arguments);
}

// The kept-element handlers: filter (stopAtFalse false) and copy_while (true). result := a new
// array of the visited elements the method accepted.
void CollectAccepted(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args,
                     bool stopAtFalse) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, false, 2, &method, &visit)) return;
    RefDynamicArrayOfRValue* out = Result_NewArray(result, visit.range.count);
    int32_t kept = 0;
    LocalValue element;
    LocalValue answer;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        if (!CallOnElement(visit, method, k, &element.value, &answer.value)) break;
        if (!Value_GetBool(&answer.value)) {
            if (stopAtFalse) break;
            continue;
        }
        if (kept < out->length) Array_StoreCopy(out, kept++, &element.value);
    }
    Array_Resize(out, kept);
}

}  // namespace

FUNCTION_HANDLER(F_ArrayForeach) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, false, 2, &method, &visit)) return;
    LocalValue element;
    LocalValue out;
    for (int32_t k = 0; k < visit.range.count; ++k)
        if (!CallOnElement(visit, method, k, &element.value, &out.value)) break;
}
FUNCTION_HANDLER(F_ArrayMap) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, false, 2, &method, &visit)) return;
    RefDynamicArrayOfRValue* out = Result_NewArray(result, visit.range.count);
    LocalValue element;
    LocalValue mapped;
    for (int32_t k = 0; k < visit.range.count && k < out->length; ++k) {
        if (!CallOnElement(visit, method, k, &element.value, &mapped.value)) break;
        Array_StoreCopy(out, k, &mapped.value);
    }
}
FUNCTION_HANDLER(F_ArrayMapExt) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, true, 2, &method, &visit)) return;
    LocalValue element;
    LocalValue mapped;
    int32_t visited = 0;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        if (!CallOnElement(visit, method, k, &element.value, &mapped.value)) break;
        ++visited;
        // Stored only while the slot still exists.
        if (Array_ElementIfPresent(visit.array, visit.range.At(k)) != nullptr)
            Array_StoreCopy(visit.array, visit.range.At(k), &mapped.value);
    }
    Value_SetReal(result, visited);
}
FUNCTION_HANDLER(F_ArrayFilter) {
    CollectAccepted(result, self, other, argc, args, false);
}
FUNCTION_HANDLER(F_ArrayCopyWhile) {
    CollectAccepted(result, self, other, argc, args, true);
}
FUNCTION_HANDLER(F_ArrayFilterExt) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, true, 2, &method, &visit)) return;
    LocalValue element;
    LocalValue answer;
    int32_t kept = 0;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        if (!CallOnElement(visit, method, k, &element.value, &answer.value)) break;
        if (!Value_GetBool(&answer.value)) continue;
        // The kept elements go to the range's first positions, in its direction.
        const int32_t to = visit.range.At(kept++);
        if (Array_ElementIfPresent(visit.array, to) != nullptr)
            Array_StoreCopy(visit.array, to, &element.value);
    }
    Value_SetReal(result, kept);
}
FUNCTION_HANDLER(F_ArrayReduce) {
    ArrayCallback method(self, other);
    Visit visit;
    if (!StartVisit(argc, args, false, 3, &method, &visit)) return;
    LocalValue accumulator;
    int32_t k = 0;
    if (argc > 2) {
        Value_Assign(&accumulator.value, &args[2]);
    } else {
        const RValue* first =
            visit.range.count > 0 ? Array_ElementIfPresent(visit.array, visit.range.At(0)) : nullptr;
        if (first == nullptr) {
            Runtime_ErrorText("array_reduce :: called with both empty array and no initial value");
            return;
        }
        Value_Assign(&accumulator.value, first);
        k = 1;
    }
    LocalValue next;
    for (; k < visit.range.count; ++k) {
        const int32_t index = visit.range.At(k);
        const RValue* element = Array_ElementIfPresent(visit.array, index);
        if (element == nullptr) break;
        CallbackArgs arguments;
        arguments.Add(&accumulator.value).Add(element).AddReal(index);
        if (!method.Call(&next.value, arguments)) break;
        Value_Assign(&accumulator.value, &next.value);
    }
    Value_Assign(result, &accumulator.value);
}
