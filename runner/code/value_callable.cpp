#include "code/value_callable.h"

#include "code/object.h"
#include "code/value.h"

bool Value_IsCallable(const RValue* value) {
    return value != nullptr && value->kind == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->objectKind == OBJECT_KIND_METHOD;
}
