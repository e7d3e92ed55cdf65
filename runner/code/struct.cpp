#include "code/struct.h"

#include "code/js_object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/script_ref.h"
#include "code/struct_text.h"
#include "code/value.h"

static QBObjectBase* s_plainPrototype = nullptr;

QBObjectBase* Struct_CreateObject() {
    // Members live in the member map; the slot count of the data file's variable chunk
    // arrives with the loader.
    return Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
}

void Struct_Create(RValue* value) {
    QBObjectBase* object = Struct_CreateObject();
    Value_Destroy(value);
    value->obj = object;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

void Object_InitPlainStruct(RValue* value) {
    if (Value_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return;
    if (s_plainPrototype == nullptr) {
        QBObjectBase* proto = Struct_CreateObject();
        proto->className = "[[Object]]";
        // Its own members ("toString") are seen through its own hook: it has no prototype.
        proto->getOwnProperty = JS_OrdinaryGetOwnProperty;
        RValue printer{};
        Method_Create(&printer, Object_ToString, nullptr);
        proto->AddValue("toString", &printer, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
        Value_Destroy(&printer);
        GCContainer_KeepForRun(proto);
        s_plainPrototype = proto;
    }
    QBObjectBase* object = value->obj;
    object->className = "Object";
    JS_SetOrdinaryHooks(object);
    // While the shared prototype has none of its own no link can close a loop, and the
    // walk that looks for one is skipped (every struct made comes through here).
    if (s_plainPrototype->prototype == nullptr && object != s_plainPrototype) {
        object->SetPrototype(s_plainPrototype);
        return;
    }
    JS_SetPrototype(object, s_plainPrototype);
}

QBObjectBase* Struct_GetPlainPrototype() {
    return s_plainPrototype;
}

void Struct_ForgetPlainPrototype() {
    s_plainPrototype = nullptr;
}
