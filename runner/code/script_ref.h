// Method objects (kind 3): a callable value. This is the least form the managed objects
// need: a method wraps a native handler, optionally bound to a self; script and
// compiled-function calls arrive with the compiled-code interface.
#pragma once

#include "code/object.h"
#include "code/value.h"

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

    void* compiledFunction = nullptr;        // the compiled function (compiled-code interface)
    void* script = nullptr;                  // the script record
    BuiltinHandler nativeHandler = nullptr;  // a native handler, or null
    RValue scope;                            // outer scope of interpreted calls (undefined)
    RValue boundSelf;                        // kind object when bound: every call uses it as self
    QBObjectBase* staticObject = nullptr;    // prototype given by `new`
};

// value := kind object holding a new method over handler, bound to self when self is
// not null (with the write barrier). The old content of value is released.
void Method_Create(RValue* value, BuiltinHandler handler, QBObjectBase* self);
// True only for an object value holding a method object.
bool JS_IsCallable(const RValue* value);
// Calls a method value with self and other (a bound self wins); 1 when value is no method
// (nothing called), else 0. result receives the method's result; it is not reset first, so
// a handler that writes nothing leaves the caller's value.
int Callback_Invoke(QBObjectBase* self, QBObjectBase* other, RValue* result, const RValue* value, int argc,
                    RValue* args);
// Callback_Invoke with self as both self and other.
int Callback_InvokeSelf(QBObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args);
