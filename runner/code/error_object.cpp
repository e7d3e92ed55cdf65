#include "code/error_object.h"

#include <string>

#include "code/argument_check.h"
#include "code/gc.h"
#include "code/js_object.h"
#include "code/object_prototype.h"
#include "code/object_table.h"
#include "code/value.h"

// The "constructor" member of the error's record: configurable and writable.
static constexpr uint32_t kConstructorFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

void Error_Create(const char* errorName, QBObjectBase* prototype, RValue* out, int argc, const RValue* args) {
    // Taken before out is rewritten: the argument text may live in a frame temporary.
    const std::string message = argc > 0 && args != nullptr ? Arg_GetString(args, 0) : "";
    Object_CreatePlain(out);
    QBObjectBase* error = out->obj;
    GCRootScope hold(error);
    JS_SetPrototype(error, prototype);  // a new object: never refused
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->className = "Error";
    error->AddString("message", message.c_str(), 0);
    error->AddString("name", errorName != nullptr ? errorName : "", 0);
    error->AddString("callstack", "", 0);

    QBObjectBase* record = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    JS_SetPrototype(record, ObjectPrototype_Get());
    record->AddObject("constructor", error, kConstructorFlags);
    RValue held{};
    held.obj = record;
    held.kind = VALUE_OBJECT;
    JS_SetInternalSlot(error, JS_INTERNAL_SLOT_0, &held, kConstructorFlags);
}
