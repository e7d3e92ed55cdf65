// The objects the script-object view makes once and keeps for the run: the default Object
// prototype (whose "toString" prints structs) and the method prototype "[[Method]]"; plain
// objects over the default prototype, and function objects over native handlers.
#pragma once

#include <cstdint>

#include "code/js_object.h"
#include "code/object.h"

struct RValue;

// A new default Object prototype: a struct with no prototype, class text "Object",
// extensible, the three ordinary hooks, and "toString" (flags 6) holding a function object
// over Object_ToString.
QBObjectBase* ObjectPrototype_Create();
// The default Object prototype of the run, made (and kept alive for the run) when missing.
QBObjectBase* ObjectPrototype_Get();
// Forgets the default Object prototype (collector shutdown; the collector frees it).
void ObjectPrototype_Forget();

// The method prototype of the run: a struct with no prototype, class text "[[Method]]",
// extensible, the ordinary own-member hook, and "toString" (flags 6) holding a function
// object over Method_ToString. Made when missing and kept alive for the run.
QBObjectBase* MethodPrototype_Get();
// Forgets the method prototype (collector shutdown; the collector frees it).
void MethodPrototype_Forget();

// out := a new plain object: class text "Object", extensible, the default Object prototype
// (with the write barrier), the three ordinary hooks. out's old content is released.
void Object_CreatePlain(RValue* out);

// A new function object over a native handler: class text "Function", prototype the method
// prototype, extensible, the three ordinary hooks, has-instance hook JS_HasInstance, member
// "length" (flags 0) and, with isConstructor, the constructor flag and a construct hook
// that makes a plain object.
QBObjectBase* Function_CreateObject(BuiltinHandler handler, int32_t length, bool isConstructor);
