// Creating, copying, resizing, pushing, popping, inserting, deleting and concatenating.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array.h"
#include "function/function_array_handlers.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"

// Makes array at least n long (n within 32 bits), raising the growth error when it cannot.
static bool GrowTo(RefDynamicArrayOfRValue* array, int64_t n) {
    if (n > INT32_MAX || !Array_Grow(array, static_cast<int32_t>(n))) {
        Runtime_Error("Unable to grow array to %lld elements", static_cast<long long>(n));
        return false;
    }
    return true;
}

bool Array_Resize(RefDynamicArrayOfRValue* array, int32_t n) {
    if (array == nullptr) return false;
    if (n < 0) n = 0;
    if (n >= array->length) return Array_Grow(array, n);
    // The length drops first, so nothing reaches the released elements meanwhile.
    const int32_t old = array->length;
    array->length = n;
    for (int32_t i = n; i < old; ++i) Value_Destroy(&array->elements[i]);
    if (n == 0) {
        Code_Free(array->elements);
        array->elements = nullptr;
    } else if (void* shrunk = Code_Realloc(array->elements, sizeof(RValue) * static_cast<size_t>(n))) {
        array->elements = static_cast<RValue*>(shrunk);
    }
    return true;
}

// Removes count elements from index on (inside the array): released, the rest moved down.
static void RemoveElements(RefDynamicArrayOfRValue* array, int32_t index, int32_t count) {
    if (count <= 0) return;
    for (int32_t i = index; i < index + count; ++i) Value_Destroy(&array->elements[i]);
    const int32_t tail = array->length - index - count;
    std::memmove(static_cast<void*>(&array->elements[index]), &array->elements[index + count],
                 sizeof(RValue) * static_cast<size_t>(tail));
    // The moved-from end is dropped without a release: those records now live lower down.
    std::memset(static_cast<void*>(&array->elements[array->length - count]), 0,
                sizeof(RValue) * static_cast<size_t>(count));
    Array_Resize(array, array->length - count);
}

// ---- Creation -------------------------------------------------------------------------------------

FUNCTION_HANDLER(F_ArrayCreate) {
    const int32_t n = argc > 0 ? Builtin_Int32(argc, args, 0) : 0;
    RefDynamicArrayOfRValue* array = Result_NewArray(result, n);
    if (argc < 2) return;
    for (int32_t i = array->length - 1; i >= 0; --i) Array_StoreCopy(array, i, &args[1]);
}
FUNCTION_HANDLER(F_ArrayCreateExt) {
    const int32_t n = Builtin_Int32(argc, args, 0);
    ArrayCallback method(self, other);
    if (!method.Prepare(argc, args, 1)) return;
    RefDynamicArrayOfRValue* array = Result_NewArray(result, n);
    LocalValue out;
    for (int32_t i = array->length - 1; i >= 0; --i) {
        CallbackArgs arguments;
        arguments.AddReal(i);
        if (!method.Call(&out.value, arguments)) return;
        if (Array_ElementIfPresent(array, i) != nullptr) Array_StoreCopy(array, i, &out.value);
    }
}
FUNCTION_HANDLER(F_ArrayCopy) {
    if (argc != 5) {
        Runtime_ErrorText("array_copy :: takes 5 arguments");
        return;
    }
    RefDynamicArrayOfRValue* dest = ArrayArg(argc, args, 0, true);
    if (dest == nullptr) return;
    const int64_t destIndex = Arg_GetInt32(args, 1);
    RefDynamicArrayOfRValue* source = ArrayArg(argc, args, 2, false);
    if (source == nullptr) return;
    const int64_t sourceIndex = Arg_GetInt32(args, 3);
    const int32_t length = Arg_GetInt32(args, 4);
    // Only k with a source element can copy anything: a huge length costs nothing more.
    const int64_t high =
        std::min<int64_t>(static_cast<int64_t>(length) - 1, source->length - 1 - sourceIndex);
    const int64_t low = std::max<int64_t>(0, -sourceIndex);
    // From the last element down: a copy to a higher index within one array stays correct.
    for (int64_t k = high; k >= low; --k) {
        const int64_t from = sourceIndex + k;
        const int64_t to = destIndex + k;
        // A property setter in dest may have shrunk the source meanwhile.
        if (from >= source->length || to < 0 || to >= INT32_MAX) continue;
        LocalValue element;  // growing dest may move the block the source element lies in
        Value_Copy(&element.value, &source->elements[from]);
        Array_SetElementAt(&args[0], &element.value, self, static_cast<int32_t>(to));
        if (Array_GetIndexError().pending) {
            Array_ClearIndexError();
            Runtime_Error("Unable to grow array to %lld elements", static_cast<long long>(to + 1));
            return;
        }
    }
}
FUNCTION_HANDLER(F_ArrayResize) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr) return;
    const int32_t n = Builtin_Int32(argc, args, 1);
    if (!Array_Resize(array, n)) Runtime_Error("Unable to grow array to %d elements", n);
}
FUNCTION_HANDLER(F_ArrayConcat) {
    if (argc < 2) {
        Runtime_ErrorText("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    RefDynamicArrayOfRValue* out = Result_NewArray(result, 0);
    int64_t total = 0;
    for (int i = 0; i < argc; ++i) {
        const RefDynamicArrayOfRValue* array = ArrayArg(argc, args, i, false);
        if (array == nullptr) return;
        total += array->length;
    }
    if (!GrowTo(out, total)) return;
    // Filled from the last element to the first.
    int64_t at = total;
    for (int i = argc - 1; i >= 0; --i) {
        const RefDynamicArrayOfRValue* array = args[i].arr;
        for (int32_t k = array->length - 1; k >= 0; --k)
            Array_StoreCopy(out, static_cast<int32_t>(--at), &array->elements[k]);
    }
}

// ---- Growing and shrinking ---------------------------------------------------------------------------

FUNCTION_HANDLER(F_ArrayPush) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr || argc < 2) return;
    const int32_t base = array->length;
    if (!GrowTo(array, static_cast<int64_t>(base) + (argc - 1))) return;
    for (int i = argc - 1; i >= 1; --i) Array_StoreCopy(array, base + i - 1, &args[i]);
}
FUNCTION_HANDLER(F_ArrayPop) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr || array->length == 0) return;
    // The last record moves into the result whole; its slot is then dropped unreleased.
    Value_Destroy(result);
    RValue* last = &array->elements[array->length - 1];
    *result = *last;
    last->i64 = 0;
    last->flags = 0;
    last->kind = VALUE_NUMBER;
    Array_Resize(array, array->length - 1);
}
FUNCTION_HANDLER(F_ArrayInsert) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr) return;
    const int32_t index = Builtin_Int32(argc, args, 1);
    if (index < 0) {
        Runtime_ErrorText("array_insert :: base index cannot be negative");
        return;
    }
    const int32_t n = argc > 2 ? argc - 2 : 0;
    if (n == 0) return;
    const int32_t old = array->length;
    const int64_t base = index > old ? index : old;
    if (!GrowTo(array, base + n)) return;
    if (index < old) {
        // Elements from index on move up by n; the vacated slots are overwritten unreleased.
        std::memmove(static_cast<void*>(&array->elements[index + n]), &array->elements[index],
                     sizeof(RValue) * static_cast<size_t>(old - index));
        std::memset(static_cast<void*>(&array->elements[index]), 0, sizeof(RValue) * static_cast<size_t>(n));
    }
    for (int32_t i = n - 1; i >= 0; --i) Array_StoreCopy(array, index + i, &args[2 + i]);
}
FUNCTION_HANDLER(F_ArrayDelete) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, true);
    if (array == nullptr) return;
    const int32_t index = Builtin_Int32(argc, args, 1);
    const int32_t count = Builtin_Int32(argc, args, 2);
    if (index < 0) {
        Runtime_ErrorText("array_delete :: base index cannot be negative");
        return;
    }
    if (count < 0) {
        Runtime_ErrorText("array_delete :: count delete cannot be negative");
        return;
    }
    if (index > array->length) {
        Runtime_ErrorText("array_delete :: index is not within the array bounds");
        return;
    }
    RemoveElements(array, index, count < array->length - index ? count : array->length - index);
}
