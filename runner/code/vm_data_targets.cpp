// Variable access through values on the interpreter's stack: a value naming an instance or
// struct (scope -9), and a container with a key (scope -10: array elements and members
// by name), with their deletes.
#include <cstdio>
#include <string>

#include "code/array.h"
#include "code/js_convert.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/value_convert.h"
#include "code/variable_access.h"
#include "code/vm_internal.h"
#include "function/function_event.h"
#include "object/instance.h"

namespace {

bool IsNumberLike(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

bool IsObject(const RValue* value) {
    return Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr;
}

// The text of a kind that cannot name anything, for the unresolved-reference message.
const char* MissingText(const RValue* value) {
    return Value_Kind(value) == VALUE_UNSET ? "unset" : "undefined";
}

// A reference through an undefined or unset value: an unset one is a script ReferenceError,
// an undefined one an interpreter error; with bad references ignored it reads as undefined.
// Returns only when the access goes on with undefined.
void Unresolved(const RValue* target, int32_t id, int32_t index) {
    if (!DebugEvent_BadRefsFatal()) return;
    char text[256];
    std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", MissingText(target),
                  VM_VariableName(id), id, index);
    if (Value_Kind(target) == VALUE_UNSET) JS_ThrowReferenceError(text);
    VM_Error("%s", text);
}

// The key's text for a member access; the runtime error when it has none.
bool KeyText(const RValue* key, std::string* out) {
    LocalValue text;
    if (JS_ToString(&text.value, key) != 0 || Value_Kind(&text.value) != VALUE_STRING) {
        Runtime_Error("could not convert array-style access key to a string");
        return false;
    }
    *out = text.value.str != nullptr && text.value.str->text != nullptr ? text.value.str->text : "";
    return true;
}

// The instance a number container names, or the error "Unable to get object for index".
QBObjectBase* ObjectOfNumber(const RValue* value) {
    const int32_t target = Value_GetInt32(value);
    QBObjectBase* object = Instance_FindByIdOrObject(target);
    if (object == nullptr) VM_Error("Unable to get object for index %d\n", target);
    return object;
}

// Element key of an array container, as its index.
int32_t ElementIndex(const RValue* key) {
    return Value_GetInt32(key);
}

}  // namespace

bool VM_ReadStackTarget(const RValue* target, int32_t id, int32_t index, RValue* result) {
    const uint32_t kind = Value_Kind(target);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        Unresolved(target, id, index);
        Value_SetUndefined(result);
        return true;
    }
    if (kind == VALUE_STRING) {
        // A text names instances by the number it holds.
        RValue number{};
        Value_InitReal(&number, Value_GetInt32(target));
        return Variable_GetOnValue(&number, id, index, result);
    }
    if (kind == VALUE_OBJECT || IsNumberLike(kind)) return Variable_GetOnValue(target, id, index, result);
    return Object_GetVar(ObjectOfNumber(target), id, index, result);
}

bool VM_WriteStackTarget(const RValue* target, int32_t id, int32_t index, const RValue* value) {
    const uint32_t kind = Value_Kind(target);
    if (kind == VALUE_OBJECT || IsNumberLike(kind)) return Variable_SetOnValue(target, id, index, value);
    Unresolved(target, id, index);
    return true;
}

bool VM_ReadContainer(QBObjectBase* self, const RValue* container, const RValue* key, RValue* result) {
    const uint32_t kind = Value_Kind(container);
    if (kind == VALUE_ARRAY) {
        RValue held = *container;
        return Array_AccessElement(result, &held, self, ElementIndex(key), false, false);
    }
    if (IsObject(container)) return JS_GetElement(container, key, result);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        Unresolved(container, -1, ElementIndex(key));
        Value_SetUndefined(result);
        return true;
    }
    std::string name;
    if (!KeyText(key, &name)) return false;
    QBObjectBase* object = ObjectOfNumber(container);
    const int32_t id = Variable_FindSlotId(object, name.c_str());
    return id >= 0 && Object_GetVar(object, id, ARRAY_NO_INDEX, result);
}

bool VM_WriteContainer(QBObjectBase* self, const RValue* container, const RValue* key, const RValue* value) {
    const uint32_t kind = Value_Kind(container);
    if (kind == VALUE_ARRAY && container->arr != nullptr) {
        const int32_t index = ElementIndex(key);
        if (index < 0) return false;
        // The container is the array itself, not a copy: the store lands in it.
        RValue held = *container;
        Array_SetElementAt(&held, value, self, index);
        return true;
    }
    if (IsObject(container)) {
        std::string name;
        if (!KeyText(key, &name)) return true;
        return JS_Put(container->obj, value, name.c_str(), false) != 1;
    }
    if (DebugEvent_BadRefsFatal()) {
        LocalValue keyText;
        const char* text = JS_ToString(&keyText.value, key) == 0 && Value_Kind(&keyText.value) == VALUE_STRING &&
                                   keyText.value.str != nullptr
                               ? keyText.value.str->text
                               : "?";
        VM_Error("Variable %s[%s](%d, %d) cannot be resolved.", MissingText(container), text, -1,
                 ElementIndex(key));
    }
    return true;
}

bool VM_DeleteThrough(const RValue* target, const RValue* key, int32_t id, QBObjectBase* self) {
    if (Value_Kind(target) == VALUE_UNSET) JS_ThrowReferenceError("Cannot find variable to delete");
    std::string name;
    if (key != nullptr) {
        if (!IsObject(target)) {
            // An array element or a member of a numbered instance becomes undefined.
            RValue undefined{};
            Value_InitUndefined(&undefined);
            return VM_WriteContainer(self, target, key, &undefined);
        }
        if (!KeyText(key, &name)) return true;
    } else {
        if (!IsObject(target)) {
            RValue undefined{};
            Value_InitUndefined(&undefined);
            return VM_WriteStackTarget(target, id, ARRAY_NO_INDEX, &undefined);
        }
        name = VM_VariableName(id);
    }
    LocalValue deleted;
    JS_Delete(target->obj, &deleted.value, name.c_str(), false);
    return true;
}
