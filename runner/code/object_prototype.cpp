#include "code/object_prototype.h"

#include "code/gc.h"
#include "code/member_names.h"
#include "code/object_container.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/struct_text.h"
#include "code/value.h"
#include "code/var_hash_map.h"

// Member flags of "toString": configurable and writable, not enumerable.
static constexpr uint32_t kHiddenMemberFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

static QBObjectBase* s_defaultPrototype = nullptr;

void JS_OrdinaryGetOwnProperty(QBObjectBase* object, RValue* out, const char* name) {
    Value_InitUnset(out);
    if (object == nullptr || object->members == nullptr) return;
    const RValue* cell = object->members->Find(Variable_GetSlotId(name));
    if (cell != nullptr) *out = *cell;
}

QBObjectBase* Function_CreateObject(BuiltinHandler handler, int32_t length, bool isConstructor) {
    RValue made{};
    Method_Create(&made, handler, nullptr);
    QBObjectBase* function = made.obj;
    function->className = "Function";
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    if (isConstructor) function->flags |= OBJECT_FLAG_CONSTRUCTOR;
    function->getOwnProperty = JS_OrdinaryGetOwnProperty;
    function->AddReal("length", length, 0);
    return function;
}

QBObjectBase* ObjectPrototype_Create() {
    QBObjectBase* prototype = Struct_CreateObject();
    prototype->className = "Object";
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->getOwnProperty = JS_OrdinaryGetOwnProperty;
    prototype->AddObject("toString", Function_CreateObject(Object_ToString, 0, false), kHiddenMemberFlags);
    return prototype;
}

QBObjectBase* ObjectPrototype_Get() {
    if (s_defaultPrototype == nullptr) {
        s_defaultPrototype = ObjectPrototype_Create();
        GCContainer_KeepForRun(s_defaultPrototype);
        GC_AddShutdownHook(ObjectPrototype_Forget);
    }
    return s_defaultPrototype;
}

void ObjectPrototype_Forget() {
    s_defaultPrototype = nullptr;
}

void Object_CreatePlain(RValue* out) {
    QBObjectBase* prototype = ObjectPrototype_Get();
    Struct_Create(out);
    QBObjectBase* object = out->obj;
    object->SetPrototype(prototype);
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    object->getOwnProperty = JS_OrdinaryGetOwnProperty;
}
