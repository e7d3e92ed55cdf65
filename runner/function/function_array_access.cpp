// Length and shape, element reading and writing (also of arrays nested in arrays), the first
// and last element, the owner token, and compiled code's Array_Get and Array_Set.
#include <cinttypes>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array.h"
#include "function/function_array_handlers.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"

namespace {

// Makes an array's own owner the current owner for one scope, so that element stores into
// it make no copy-on-write copy; the previous owner comes back at the end.
class OwnerScope {
public:
    explicit OwnerScope(ArrayOwner owner) : saved_(Array_GetCurrentOwner()) { Array_SetCurrentOwner(owner); }
    ~OwnerScope() { Array_SetCurrentOwner(saved_); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    ArrayOwner saved_;
};

// The array a value holds (kind exactly array), or null. A pointer value is never followed:
// a script can make one from any number.
RefDynamicArrayOfRValue* HeldArray(const RValue* v) {
    return Value_Kind(v) == VALUE_ARRAY ? v->arr : nullptr;
}

// Reports a pending index error of the last store with message (index, length) and clears
// it; false when none was pending.
bool ReportIndexError(const char* message) {
    ArrayIndexError& error = Array_GetIndexError();
    if (!error.pending) return false;
    const int32_t index = error.index;
    const int32_t length = error.length;
    Array_ClearIndexError();
    Runtime_Error(message, index, length);
    return true;
}

// result := a copy of the element, read through a property element's getter.
void ReadElement(RValue* result, RValue* arrayValue, QBObjectBase* self, int32_t index) {
    LocalValue out;
    Array_AccessElement(&out.value, arrayValue, self, index, false, false);
    Value_Assign(result, &out.value);
}

// Messages of one member of the array_set family.
struct SetMessages {
    const char* notArray;
    const char* argumentCount;
    const char* index;
};
constexpr SetMessages kSet{"array_set :: argument 0 is not an array", "array_set :: takes 3 arguments",
                           "array_set :: variable Index [%d] out of range [%d]"};
constexpr SetMessages kSetPre{"array_set_pre :: argument 0 is not an array",
                              "array_set_pre :: takes 3 arguments",
                              "array_set_pre :: variable Index [%d] out of range [%d]"};

// The store of array_set and array_set_pre: true when value was stored.
bool SetElement(const SetMessages& messages, QBObjectBase* self, int argc, RValue* args) {
    const RValue* first = Builtin_Arg(argc, args, 0);
    if (argc != 3 || HeldArray(first) == nullptr) {
        Runtime_ErrorText(Value_Kind(first) == VALUE_ARRAY ? messages.argumentCount : messages.notArray);
        return false;
    }
    const int32_t index = Arg_GetInt32(args, 1);
    if (index < 0) {
        Runtime_Error(messages.index, index, args[0].arr->length);
        return false;
    }
    Array_SetElementAt(&args[0], &args[2], self, index);
    return !ReportIndexError(messages.index);
}

// Messages of one member of the array_set_2D family.
struct Set2DMessages {
    const char* argumentCount;
    const char* notArray;
    const char* notNested;
    const char* index;
    const char* noArrayHeld;  // an array value holding no array; null: do nothing
};
constexpr Set2DMessages kSet2D{"array_set_2d :: takes 4 arguments",
                               "array_set_2d :: argument 0 is not an array",
                               "array_set_2D :: first referenced entry is not an array",
                               "array_set_2d :: variable Index [%d] out of range [%d]", nullptr};
constexpr Set2DMessages kSet2DPre{"array_set_2d_pre :: takes 4 arguments",
                                  "array_set_2d_pre :: argument 0 is not an array",
                                  "array_set_2D_pre :: first referenced entry is not an array",
                                  "array_set_2d_pre :: variable Index [%d] out of range [%d]", nullptr};
constexpr Set2DMessages kSet2DPost{
    "array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
    "array_set_2D_post :: first referenced entry is not an array",
    "array_set_2d_post :: variable Index [%d] out of range [%d]", "array_set_2d_post :: takes 4 arguments"};

// The store of the array_set_2D family; old receives the old element j (undefined when j was
// past the inner array's end) when not null. True when value was stored.
bool SetElement2D(const Set2DMessages& messages, QBObjectBase* self, int argc, RValue* args, RValue* old) {
    if (argc != 4) {
        Runtime_ErrorText(messages.argumentCount);
        return false;
    }
    if (Value_Kind(&args[0]) != VALUE_ARRAY) {
        Runtime_ErrorText(messages.notArray);
        return false;
    }
    RefDynamicArrayOfRValue* outer = args[0].arr;
    if (outer == nullptr) {
        if (messages.noArrayHeld != nullptr) Runtime_ErrorText(messages.noArrayHeld);
        return false;
    }
    const int32_t i = Arg_GetInt32(args, 1);
    const int32_t j = Arg_GetInt32(args, 2);
    if (i < 0) {
        Runtime_Error(messages.index, i, outer->length);
        return false;
    }
    LocalValue slot;
    {
        // Element i for writing: grown to, made an array, with no copy of a.
        OwnerScope owner(outer->owner);
        Array_AccessElement(&slot.value, &args[0], self, i, true, true);
    }
    if (ReportIndexError(messages.index)) return false;
    RValue* element = Value_Kind(&slot.value) == VALUE_PTR ? static_cast<RValue*>(slot.value.ptr) : nullptr;
    RefDynamicArrayOfRValue* inner = element != nullptr ? HeldArray(element) : nullptr;
    if (inner == nullptr) {
        Runtime_ErrorText(messages.notNested);
        return false;
    }
    if (j < 0) {
        Runtime_Error(messages.index, j, inner->length);
        return false;
    }
    if (old != nullptr && j < inner->length) Value_Assign(old, &inner->elements[j]);
    Array_SetElementAt(element, &args[3], self, j);
    return !ReportIndexError(messages.index);
}

// Array_Get with the caller's self (for a property element's getter).
void GetElement(RValue* result, RValue* value, QBObjectBase* self, int32_t index, bool byReference) {
    RefDynamicArrayOfRValue* array = value != nullptr ? HeldArray(value) : nullptr;
    if (array == nullptr) {
        Value_Destroy(result);
        result->i64 = 0;
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        return;
    }
    if (index < 0 || index >= array->length) {
        Runtime_Error("array_get :: Index [%d] out of range [%d]", index, array->length);
        return;
    }
    if (byReference) {
        Array_AccessElement(result, value, self, index, true, false);
        return;
    }
    ReadElement(result, value, self, index);
}

}  // namespace

// ---- Entry points --------------------------------------------------------------------------------

void Array_Get(RValue* result, RValue* value, int32_t index, bool byReference) {
    GetElement(result, value, nullptr, index, byReference);
}

void Array_Set(RValue* arrayValue, int32_t index, const RValue* newValue) {
    if (Value_Kind(arrayValue) != VALUE_ARRAY) {
        Runtime_ErrorText(kSet.notArray);
        return;
    }
    if (arrayValue->arr == nullptr) {
        Runtime_ErrorText(kSet.argumentCount);
        return;
    }
    if (index < 0) {
        Runtime_Error(kSet.index, index, arrayValue->arr->length);
        return;
    }
    Array_SetElementAt(arrayValue, newValue, nullptr, index);
    ReportIndexError(kSet.index);
}

// ---- Length and shape ---------------------------------------------------------------------------

FUNCTION_HANDLER(F_ArrayLength) {
    const RefDynamicArrayOfRValue* array = HeldArray(Builtin_Arg(argc, args, 0));
    if (array != nullptr) Value_SetReal(result, array->length);
}
FUNCTION_HANDLER(F_ArrayLength2D) {
    Value_SetReal(result, 0.0);
    const RefDynamicArrayOfRValue* array = HeldArray(Builtin_Arg(argc, args, 0));
    if (array == nullptr) return;
    const int32_t i = Builtin_Int32(argc, args, 1);
    if (i < 0 || i >= array->length) return;
    const RefDynamicArrayOfRValue* inner = HeldArray(&array->elements[i]);
    if (inner != nullptr) Value_SetReal(result, inner->length);
}
FUNCTION_HANDLER(F_ArrayHeight2D) {
    const RefDynamicArrayOfRValue* array = argc == 1 ? HeldArray(&args[0]) : nullptr;
    Value_SetReal(result, array != nullptr ? array->length : 0);
}
FUNCTION_HANDLER(F_ArraySetOwner) {
    Array_SetCurrentOwner(static_cast<ArrayOwner>(Builtin_Number(argc, args, 0)));
}

// ---- Reading and writing -------------------------------------------------------------------------

FUNCTION_HANDLER(F_ArrayGet) {
    const RValue* first = Builtin_Arg(argc, args, 0);
    if (Value_Kind(first) != VALUE_ARRAY) {
        Runtime_Error("array_get :: argument 0 is not an array %d(%08x)", static_cast<int>(first->kind),
                      first->kind);
        return;
    }
    if (first->arr == nullptr) {
        Runtime_ErrorText("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = Builtin_Int32(argc, args, 1);
    const bool byReference = argc > 2 && Arg_GetBool(args, 2);
    GetElement(result, &args[0], self, index, byReference);
}
FUNCTION_HANDLER(F_ArraySet) {
    SetElement(kSet, self, argc, args);
}
FUNCTION_HANDLER(F_ArraySetPre) {
    if (SetElement(kSetPre, self, argc, args)) Value_Assign(result, &args[2]);
}
FUNCTION_HANDLER(F_ArraySetPost) {
    // The count is not tested: missing arguments read as undefined.
    const RValue* first = Builtin_Arg(argc, args, 0);
    const char* const kIndex = "array_set_post :: variable Index [%d] out of range [%d]";
    if (HeldArray(first) == nullptr) {
        Runtime_ErrorText("array_set_post :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = first->arr;
    const int32_t index = Builtin_Int32(argc, args, 1);
    if (index < 0 || index >= array->length) {
        Runtime_Error(kIndex, index, array->length);
        return;
    }
    LocalValue old;
    Value_Copy(&old.value, &array->elements[index]);
    Array_SetElementAt(&args[0], Builtin_Arg(argc, args, 2), self, index);
    if (!ReportIndexError(kIndex)) Value_Assign(result, &old.value);
}
FUNCTION_HANDLER(F_ArrayGet2D) {
    const RValue* first = Builtin_Arg(argc, args, 0);
    if (argc != 3 || HeldArray(first) == nullptr) {
        Runtime_ErrorText(Value_Kind(first) == VALUE_ARRAY ? "array_get_2D :: takes 3 arguments"
                                                           : "array_get_2D :: argument 0 is not an array");
        return;
    }
    const char* const kIndex = "array_get_2d :: variable Index [%d] out of range [%d]";
    RefDynamicArrayOfRValue* outer = args[0].arr;
    const int32_t i = Arg_GetInt32(args, 1);
    const int32_t j = Arg_GetInt32(args, 2);
    if (i < 0 || i >= outer->length) {
        Runtime_Error(kIndex, i, outer->length);
        return;
    }
    RValue* element = &outer->elements[i];
    const RefDynamicArrayOfRValue* inner = HeldArray(element);
    if (inner == nullptr) {
        Runtime_ErrorText("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (j < 0 || j >= inner->length) {
        Runtime_Error(kIndex, j, inner->length);
        return;
    }
    ReadElement(result, element, self, j);
}
FUNCTION_HANDLER(F_ArraySet2D) {
    SetElement2D(kSet2D, self, argc, args, nullptr);
}
FUNCTION_HANDLER(F_ArraySet2DPre) {
    if (SetElement2D(kSet2DPre, self, argc, args, nullptr)) Value_Assign(result, &args[3]);
}
FUNCTION_HANDLER(F_ArraySet2DPost) {
    LocalValue old;
    old.value.kind = VALUE_UNDEFINED;
    if (SetElement2D(kSet2DPost, self, argc, args, &old.value)) Value_Assign(result, &old.value);
}
FUNCTION_HANDLER(F_ArrayFirst) {
    const RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array != nullptr && array->length > 0) Value_Assign(result, &array->elements[0]);
}
FUNCTION_HANDLER(F_ArrayLast) {
    const RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 0, false);
    if (array != nullptr && array->length > 0) Value_Assign(result, &array->elements[array->length - 1]);
}
