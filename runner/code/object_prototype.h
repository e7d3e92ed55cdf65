// The script-object view's plain objects, as far as the runtime makes them today: the
// default Object prototype with its "toString" (the struct printer of code/struct_text.h),
// plain objects over it, function objects over native handlers, and the ordinary
// own-member lookup. The member operations that the interpreter's script-object mode needs (define,
// delete, put, has-instance, construct) arrive with that mode.
#pragma once

#include <cstdint>

#include "code/object.h"

struct RValue;

// A new default Object prototype: a struct with no prototype, class text "Object",
// extensible, the ordinary own-member lookup, and "toString" (flags 6) holding a function
// object over Object_ToString.
QBObjectBase* ObjectPrototype_Create();
// The default Object prototype of the run, made (and kept alive for the run) when missing.
QBObjectBase* ObjectPrototype_Get();
// Forgets the default Object prototype (collector shutdown; the collector frees it).
void ObjectPrototype_Forget();

// out := a new plain object: class text "Object", extensible, the default Object prototype
// (with the write barrier), the ordinary own-member lookup. out's old content is released.
void Object_CreatePlain(RValue* out);

// A new function object (class text "Function", extensible) over a native handler, with
// member "length" (flags 0) and, with isConstructor, the constructor flag.
QBObjectBase* Function_CreateObject(BuiltinHandler handler, int32_t length, bool isConstructor);

// The ordinary own-member hook: out := a raw copy of the member named name (no reference
// taken), or unset when the object has no such member.
void JS_OrdinaryGetOwnProperty(QBObjectBase* object, RValue* out, const char* name);
