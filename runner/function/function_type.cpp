/*
 * Implements the script-side type queries: the is_* tests, typeof, instanceof and is_instanceof,
 * and registers them with the method and weak-reference handlers declared elsewhere. The simple
 * tests are generated by one macro around a null-checked first argument. instanceof turns an
 * object into a display name, while is_instanceof turns its second argument into a function name
 * and matches that against the object. Both class queries therefore work on names and not on
 * identities. Registration is split into two calls, and the order of the rows is part of the
 * contract with compiled code.
 */
#include "function/function_type.h"

#include <cstring>
#include <string>

#include "code/global_struct.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_callable.h"
#include "code/value_text.h"
#include "function/function_registry.h"
#include "function/function_string_support.h"
#include "function/function_type_handlers.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "script/script.h"

namespace {

// Prototypes is_instanceof walks at most (far beyond any chain a game builds).
constexpr int kMaxPrototypeChain = 100000;

// Argument 0, or null when the caller passed none.
const RValue* FirstArg(int argc, const RValue* args) {
    // Lets the tests treat a missing argument as a plain false instead of reading past the
    // argument list.
    return args != nullptr && argc > 0 ? &args[0] : nullptr;
}

// The kind tests compare the whole kind word, so marked values never pass.
bool HasKind(int argc, const RValue* args, uint32_t kind) {
    const RValue* v = FirstArg(argc, args);
    return v != nullptr && v->kind == kind;
}

// Generates a complete handler from one expression, which may use v, argc and args by name. The
// null test is evaluated first, so the expression can dereference v freely.
#define KIND_TEST(name, test)                                                         \
    void name(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) { \
        const RValue* v = FirstArg(argc, args);                                       \
        StringResult_SetBool(result, v != nullptr && (test));                         \
        (void)v;                                                                      \
    }

// The first eight demand one exact kind. is_numeric is wider: it goes through Value_Kind and also
// takes bools and references, so a bool is numeric but not real. is_struct accepts any object kind
// except an instance, and is_callable, unlike is_method, does not require an object.
KIND_TEST(F_IsBool, HasKind(argc, args, VALUE_BOOL))
KIND_TEST(F_IsReal, HasKind(argc, args, VALUE_NUMBER))
KIND_TEST(F_IsString, HasKind(argc, args, VALUE_STRING))
KIND_TEST(F_IsArray, HasKind(argc, args, VALUE_ARRAY))
KIND_TEST(F_IsUndefined, HasKind(argc, args, VALUE_UNDEFINED))
KIND_TEST(F_IsInt32, HasKind(argc, args, VALUE_INT32))
KIND_TEST(F_IsInt64, HasKind(argc, args, VALUE_INT64))
KIND_TEST(F_IsPtr, HasKind(argc, args, VALUE_PTR))
KIND_TEST(F_IsNumeric, Value_Kind(v) == VALUE_NUMBER || Value_Kind(v) == VALUE_INT32 ||
                           Value_Kind(v) == VALUE_INT64 || Value_Kind(v) == VALUE_BOOL ||
                           Value_Kind(v) == VALUE_REF)
KIND_TEST(F_IsStruct,
          v->kind == VALUE_OBJECT && v->obj != nullptr && v->obj->objectKind != OBJECT_KIND_INSTANCE)
KIND_TEST(F_IsMethod, v->kind == VALUE_OBJECT && JS_IsCallable(v))
KIND_TEST(F_IsCallable, Value_IsCallable(v))

#undef KIND_TEST

void F_TypeOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const RValue* v = FirstArg(argc, args);
    // A missing argument and an unset value raise the same error, so script gets a kind name only
    // for a value that was really given.
    if (v == nullptr || Value_Kind(v) == VALUE_UNSET) {
        Runtime_Error("typeof : argument is unset");
        return;
    }
    StringResult_SetText(result, Value_KindName(v));
}

// The name instanceof gives a struct from its class text (its prototype's, else its own).
const char* StructClassName(QBObjectBase* object) {
    // When a prototype exists its text decides alone: if that is null, the object's own className
    // is not tried and the name falls to "global" or "<unknown>". The pointer returned is a
    // literal or lies inside the object's text, so it is not the caller's to free.
    const char* text = object->prototype != nullptr ? object->prototype->className : object->className;
    if (text == nullptr) return object == GlobalStruct_Get() ? "global" : "<unknown>";
    // The prefix is skipped before the literal test below, so a hidden constructor's name is
    // recognised with or without it. The 12 there is the length of "___struct___", which makes it
    // a prefix comparison that ignores whatever follows.
    if (std::strncmp(text, SCRIPT_NAME_PREFIX, SCRIPT_NAME_PREFIX_LENGTH) == 0)
        text += SCRIPT_NAME_PREFIX_LENGTH;
    // Structs made by a literal carry the name of the literal's hidden constructor.
    if (std::strncmp(text, "___struct___", 12) == 0) return "struct";
    return text;
}

void F_InstanceOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (args == nullptr || argc != 1) {
        Runtime_Error("too many arguments to instanceof");
        return;
    }
    const RValue* v = &args[0];
    // A value that is not an object has no class, and neither does an object kind outside the
    // switch; in both cases the result is left unwritten.
    if (Value_Kind(v) != VALUE_OBJECT || v->obj == nullptr) return;
    switch (v->obj->objectKind) {
        case OBJECT_KIND_PLAIN:
            StringResult_SetText(result, StructClassName(v->obj));
            return;
        case OBJECT_KIND_INSTANCE:
            StringResult_SetText(result, "instance");
            return;
        case OBJECT_KIND_ACCESSOR:
            StringResult_SetText(result, "accessor");
            return;
        case OBJECT_KIND_METHOD:
            StringResult_SetText(result, "function");
            return;
        case OBJECT_KIND_WEAKREF:
            StringResult_SetText(result, "weakref");
            return;
        default:
            return;
    }
}

// The script a method runs (its record, else the script bound to its compiled function).
const CScript* MethodScript(const CScriptRef* method) {
    // The result is null when the method has neither a script nor a compiled function, so callers
    // must test it.
    if (method->script != nullptr) return method->script;
    if (method->compiledFunction != nullptr) return Script_FindByFunction(method->compiledFunction);
    return nullptr;
}

// The name is_instanceof compares: a method's script name, or the name of the built-in or
// script a number indexes; null when the value names no function.
const char* FunctionName(const RValue* function) {
    if (Value_Kind(function) == VALUE_OBJECT) {
        // This test must precede the cast below, which treats the object as a CScriptRef.
        if (!JS_IsCallable(function)) return nullptr;
        const CScript* script = MethodScript(static_cast<const CScriptRef*>(function->obj));
        return script != nullptr ? script->name : nullptr;
    }
    const uint32_t kind = Value_Kind(function);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return nullptr;
    const int32_t index = Value_AsInt32(function);
    // The bit is tested before the ranges, so an index carrying it names nothing wherever it
    // falls. Small negative numbers such as -2 have that bit set in two's complement and are
    // refused here too.
    if (index == -1 || (index & 0x1000000) != 0) return nullptr;
    // Scripts and built-ins share one number space: from the base upwards the remainder indexes
    // the scripts, so base + 3 is script 3, and anything lower is a row of the built-in table.
    if (index >= FUNCTION_ID_SCRIPT_BASE) {
        const CScript* script = Script_GetByIndex(index - FUNCTION_ID_SCRIPT_BASE);
        return script != nullptr ? script->name : nullptr;
    }
    const BuiltinFunction* entry = Function_GetEntry(index);
    return entry != nullptr ? entry->name : nullptr;
}

// Whether object is an instance of the function called name, by is_instanceof's rules.
bool IsInstanceOfName(QBObjectBase* object, const char* name) {
    switch (object->objectKind) {
        case OBJECT_KIND_PLAIN: {
            // The chain is finite as built; the bound only guards against a cycle.
            int steps = 0;
            // The walk starts at the prototype, so the object's own className is not compared. Any
            // ancestor may match, which makes a struct an instance of its parent constructors as
            // well.
            for (QBObjectBase* p = object->prototype; p != nullptr && steps < kMaxPrototypeChain;
                 p = p->prototype, ++steps) {
                // Compares the full text, without the prefix stripping that StructClassName does,
                // so name must come unstripped from FunctionName.
                if (p->className != nullptr && std::strcmp(p->className, name) == 0) return true;
            }
            return false;
        }
        case OBJECT_KIND_INSTANCE: {
            // Only the instance's own object definition is compared, and a missing definition or
            // name counts as no match.
            const CObjectKW* definition = static_cast<CInstance*>(object)->object;
            return definition != nullptr && definition->GetName() != nullptr &&
                   std::strcmp(definition->GetName(), name) == 0;
        }
        case OBJECT_KIND_ACCESSOR:
            // These three names must stay equal to the ones F_InstanceOf returns for the same
            // kinds.
            return std::strcmp(name, "accessor") == 0;
        case OBJECT_KIND_METHOD:
            return std::strcmp(name, "function") == 0;
        case OBJECT_KIND_WEAKREF:
            return std::strcmp(name, "weakref") == 0;
        default:
            return false;
    }
}

void F_IsInstanceOf(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Set first so that every early return below answers false: too few arguments, a second
    // argument that names no function, or a first one that is not an object.
    StringResult_SetBool(result, false);
    if (args == nullptr || argc < 2) return;
    const char* name = FunctionName(&args[1]);
    const RValue* v = &args[0];
    if (name == nullptr || Value_Kind(v) != VALUE_OBJECT || v->obj == nullptr) return;
    StringResult_SetBool(result, IsInstanceOfName(v->obj, name));
}

// qbAsm(text): reads its text argument and does nothing else.
void F_QbAsm(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const std::string copy(StringArg_Text(argc, args, 0));
    (void)copy;
}

// The registration order is the table index compiled code calls: never reorder.
constexpr BuiltinRow kTypeBuiltins[] = {
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_struct", F_IsStruct, 1},
    {"is_callable", F_IsCallable, 1},
    {"qbAsm", F_QbAsm, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"method_call", F_MethodCall, -1},
    {"is_method", F_IsMethod, 1},
    {"typeof", F_TypeOf, 1},
    {"instanceof", F_InstanceOf, 1},
    {"is_instanceof", F_IsInstanceOf, 2},
};

// Kept apart from the table above because these rows are added by a call of their own. Their order
// is fixed within the group, and so is the place of that call relative to other registrations.
constexpr BuiltinRow kWeakRefBuiltins[] = {
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

}  // namespace

void TypeFunctions_Register() {
    Function_AddRows(kTypeBuiltins);
}

void TypeFunctions_RegisterWeakRefs() {
    Function_AddRows(kWeakRefBuiltins);
}
