// weak_ref_create, weak_ref_alive and weak_ref_any_alive.
#include "code/argument_check.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/weak_ref.h"
#include "function/function_string_support.h"
#include "function/function_type_handlers.h"

// The weak reference a value holds, or null.
static CWeakRef* WeakRefOf(const RValue* value) {
    // The kind tag is checked before obj is read, and objectKind before the cast below, since the
    // downcast to CWeakRef does no check of its own.
    if (Value_Kind(value) != VALUE_OBJECT || value->obj == nullptr ||
        value->obj->objectKind != OBJECT_KIND_WEAKREF)
        return nullptr;
    return static_cast<CWeakRef*>(value->obj);
}

void F_WeakRefCreate(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_create");
        return;
    }
    // An object value may still hold a null pointer, so the kind test alone does not show that
    // there is something to refer to.
    if (Value_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
        Runtime_Error("invalid argument passed to weak_ref_create");
        return;
    }
    CWeakRef* ref = WeakRef_Create(args[0].obj);
    // The old content of result must be released before its fields are overwritten, or what it
    // held would leak.
    Value_Destroy(result);
    result->obj = ref;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

void F_WeakRefAlive(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc != 1) {
        Runtime_Error("incorrect number of arguments to weak_ref_alive");
        return;
    }
    // An argument that is no weak reference raises no error and leaves result as the caller set
    // it.
    if (CWeakRef* ref = WeakRefOf(&args[0])) StringResult_SetBool(result, ref->GetTarget() != nullptr);
}

void F_WeakRefAnyAlive(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc < 1 || argc > 3) {
        Runtime_Error("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (Value_Kind(&args[0]) != VALUE_ARRAY) {
        Runtime_Error("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    // Null elements are accepted only with a length of 0; such an array then returns at the start
    // test below, with result untouched.
    if (array == nullptr || (array->elements == nullptr && array->length > 0)) {
        Runtime_Error("array passed to weak_ref_any_alive is invalid");
        return;
    }
    const int64_t length = array->length;
    const int64_t offset = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    const int64_t start = offset > 0 ? offset : 0;
    if (start >= length) return;
    int64_t l = argc > 2 ? Arg_GetInt32(args, 2) : length;
    // A negative offset shortens the window by the part lying before element 0: offset -2 and
    // length argument 4 leave 2, so elements 0 and 1 are tested.
    if (offset < 0) l += offset;
    // Clips the window to the end of the array: with 5 elements, start 3 and l 4, the count is 2.
    // The 64-bit sums cannot overflow from 32-bit arguments.
    const int64_t count = start + l < length ? l : length - start;
    if (count <= 0) return;
    StringResult_SetBool(result, false);
    bool anyAlive = false;
    for (int64_t i = start; i < start + count && i < array->length; ++i) {
        const CWeakRef* ref = WeakRefOf(&array->elements[i]);
        if (ref == nullptr) {
            // A value that is no weak reference makes the answer undefined for good.
            Value_Destroy(result);
            result->i64 = 0;
            result->kind = VALUE_UNDEFINED;
            return;
        }
        // The loop does not stop at the first live target, because a later element that is no weak
        // reference still has to turn the answer undefined.
        if (ref->GetTarget() != nullptr) anyAlive = true;
    }
    StringResult_SetBool(result, anyAlive);
}
