// Script error objects of class "Error": what `new Error(...)` and the runtime's own
// thrown errors ("ReferenceError" and the like) make.
#pragma once

#include "code/object.h"

struct RValue;

// out := a new plain object of class text "Error" whose prototype is the given one (null:
// none), extensible, with members "message" (the first argument's text, "" without one),
// "name" (errorName) and "callstack" (""), all strings with flags 0; internal slot 0 holds
// a plain object whose "constructor" member (flags 6) is the error. out's old content is
// released.
void Error_Create(const char* errorName, QBObjectBase* prototype, RValue* out, int argc, const RValue* args);
