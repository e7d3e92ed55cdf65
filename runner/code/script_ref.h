// Method objects (kind 3): a callable value. A method calls a compiled function, a native
// handler or a script run by the interpreter, optionally bound to a self; as a
// script-object function it also carries a has-instance hook (instanceof) and a construct
// hook (`new` of native functions). The calls themselves are in code/method_call.h.
#pragma once

#include <cstddef>

#include "code/method_call.h"
#include "code/object.h"
#include "code/value.h"

// The script record a method runs through the interpreter (code/script records).
struct CScript;

// A compiled script body: (self, other, result, argument count, argument pointers); it
// returns result.
using CompiledFunction = RValue* (*)(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                                     RValue** args);
// instanceof: (function, value) -> 0 not an instance, 1 instance, 2 the function's internal
// slot 0 holds no object.
using ScriptRefHasInstanceHook = int (*)(QBObjectBase* function, RValue* value);
// `new` through the function: (result, function, other, argument count, arguments).
using ScriptRefConstructHook = void (*)(RValue* result, QBObjectBase* function, QBObjectBase* other, int argc,
                                        RValue* args);

class CScriptRef : public QBObjectBase {
public:
    // A registered, empty method object (no callee, undefined values).
    CScriptRef();
    // Releases the two values and the members (main thread).
    ~CScriptRef() override;

    // Marks the method and queues its scope, bound self and static object.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    CompiledFunction compiledFunction = nullptr;     // the compiled function, or null
    CScript* script = nullptr;                       // the script record (interpreted calls), or null
    BuiltinHandler nativeHandler = nullptr;          // a native handler, or null
    RValue scope;                                    // outer scope of interpreted calls (undefined)
    RValue boundSelf;                                // kind object when bound: every call uses it as self
    QBObjectBase* staticObject = nullptr;            // prototype given by `new`
    ScriptRefHasInstanceHook hasInstance = nullptr;  // instanceof; null: not a function for it
    ScriptRefConstructHook construct = nullptr;      // `new` of native functions; null: none
};

// value := kind object holding a new method over handler, bound to self when self is
// not null (with the write barrier). The old content of value is released.
void Method_Create(RValue* value, BuiltinHandler handler, QBObjectBase* self);
// value := kind object holding a new method over a compiled function, bound to self when
// self is not null (with the write barrier). When function is a script's, the method
// runs that script: it takes the script's constructor flag and static object. The old
// content of value is released.
void Method_Create(RValue* value, CompiledFunction function, QBObjectBase* self);
// A method without callee (calling it does nothing); the old content is released.
void Method_Create(RValue* value, std::nullptr_t function, QBObjectBase* self);
// Method_Create on fresh storage (nothing released).
void Value_InitMethod(RValue* value, CompiledFunction function, QBObjectBase* self);
// value := kind object holding a new empty method object. The old content is released.
void CScriptRef_Make(RValue* value);
// True for a method object (object kind 3); false for null.
bool Object_IsScriptRef(const QBObjectBase* object);
// True only for an object value holding a method object.
bool JS_IsCallable(const RValue* value);
