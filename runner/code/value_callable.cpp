/*
 * Tests the kind first and only then converts to a number, so values of other kinds are refused
 * without a conversion.
 */
#include "code/value_callable.h"

#include "code/object.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "script/script.h"

bool Value_IsCallable(const RValue* value) {
    if (value == nullptr) return false;
    // Compares the whole kind word: an object with marks in its upper 8 bits falls to the switch
    // and is refused.
    if (value->kind == VALUE_OBJECT)
        return value->obj != nullptr && value->obj->objectKind == OBJECT_KIND_METHOD;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            break;
        default:
            return false;
    }
    const int32_t id = Value_GetInt32(value);
    if (id >= 0 && id < Function_GetCount()) return true;
    return id >= FUNCTION_ID_SCRIPT_BASE && Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
}
