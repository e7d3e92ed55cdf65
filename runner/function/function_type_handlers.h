// The handlers of the type, method and weak-reference built-ins (BuiltinHandler form),
// shared between their sources and the registration tables. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

#define TYPE_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// Methods (function_type_method.cpp).
TYPE_HANDLER(F_Method);
TYPE_HANDLER(F_MethodGetIndex);
TYPE_HANDLER(F_MethodGetSelf);
TYPE_HANDLER(F_MethodCall);

// Weak references (function_type_weak.cpp).
TYPE_HANDLER(F_WeakRefCreate);
TYPE_HANDLER(F_WeakRefAlive);
TYPE_HANDLER(F_WeakRefAnyAlive);

#undef TYPE_HANDLER
