// Calling method objects: the call of a method object with its bound self (compiled
// function or native handler), the callback entry points that built-ins use for values
// that may or may not be methods, and the calls of accessor getters and setters.
//
// Each call answers a status: 0 done, 1 nothing called (Callback_Invoke of a value that is
// no method), 2 a script exception was unwinding when the call returned (the caller stops
// at once and passes 2 on). Main thread only.
#pragma once

#include "code/object.h"

struct RValue;
class CScriptRef;

// Calls function with self (its bound self when that holds an object) and other: the
// native handler as (result, self, other, argc, args), else the compiled function with an
// array of pointers to the arguments; self is on the holder stack meanwhile. result is not
// reset first. A method over a script whose code is bytecode runs in the interpreter; a
// method with none of these calls nothing.
int Method_Call(QBObjectBase* self, QBObjectBase* other, RValue* result, CScriptRef* function, int argc,
                RValue* args);
// Method_Call of the method that value holds; 1 (nothing called) when value is not an
// object value holding a method object. result is not reset first.
int Callback_Invoke(QBObjectBase* self, QBObjectBase* other, RValue* result, const RValue* value, int argc,
                    RValue* args);
// Callback_Invoke with self as both self and other.
int Callback_InvokeSelf(QBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args);
// Callback_InvokeSelf with no arguments, for the call's effect: the result is dropped.
int Callback_InvokeSelfForEffect(QBObjectBase* self, const RValue* value);

// Runs the getter of the accessor object that accessor holds with object as self and
// other and no argument; out := its result (old content released; undefined without a
// getter). A getter method with neither handler nor compiled function falls back to its
// "[[Call_Cpp_Builtin]]" pointer member, called as (object, 0, out). Nothing when accessor
// is no accessor value. Status 0 or 2.
int Accessor_CallGetter(QBObjectBase* object, RValue* out, const RValue* accessor);
// Runs the setter the same way with one argument, value; the result is dropped. Without a
// setter nothing is called. The pointer fallback is called as (object, 0, value). Status 0 or 2.
int Accessor_CallSetter(QBObjectBase* object, const RValue* value, const RValue* accessor);

// The form of a "[[Call_Cpp_Builtin]]" pointer member: (object, argument count, value).
using AccessorCppBuiltin = void (*)(QBObjectBase* object, int argc, RValue* value);
