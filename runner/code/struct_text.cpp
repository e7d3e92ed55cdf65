#include "code/struct_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/member_names.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/value_text.h"
#include "code/var_hash_map.h"
#include "function/function_registry.h"
#include "script/script.h"

namespace {

// The buffer and a value being printed, released when a script error passes.
struct PrintScope {
    TextBuffer text;
    RValue member{};
    PrintScope() { Value_InitUnset(&member); }
    ~PrintScope() {
        Value_Destroy(&member);
        TextBuffer_Free(&text);
    }
    PrintScope(const PrintScope&) = delete;
    PrintScope& operator=(const PrintScope&) = delete;

    void Append(const char* s) { TextBuffer_Append(&text, s, std::strlen(s)); }
};

}  // namespace

// Appends one member's value text; cell is looked up again by the caller for every member.
static void AppendMemberValue(PrintScope& scope, QBObjectBase* self, RValue* cell) {
    const uint32_t kind = Value_Kind(cell);
    if (kind == VALUE_UNDEFINED) return scope.Append("undefined");
    if (kind == VALUE_OBJECT && cell->obj != nullptr && ValueText_IsVisited(cell->obj))
        return scope.Append("\"Warning: recursive struct found\"");
    Array_AccessElement(&scope.member, cell, self, ARRAY_NO_INDEX, false, false);
    TextBuffer_AppendValue(&scope.text, &scope.member);
    Value_Destroy(&scope.member);
    Value_InitUnset(&scope.member);
}

void Object_ToString(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    PrintScope scope;
    scope.Append("{ ");
    // Getters and nested toString calls may add members (and so rebuild the map): walk
    // a copy of the ids and look each one up again.
    std::vector<int32_t> ids;
    if (self != nullptr && self->members != nullptr)
        self->members->ForEach([&ids](int32_t id, RValue*) { ids.push_back(id); });
    bool first = true;
    for (const int32_t id : ids) {
        RValue* cell = self->members != nullptr ? self->members->Find(id) : nullptr;
        if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET) continue;
        if (!first) scope.Append(", ");
        first = false;
        scope.Append(Variable_GetNameById(id));
        scope.Append(" : ");
        AppendMemberValue(scope, self, cell);
    }
    scope.Append(" }");
    Value_SetString(result, scope.text.text != nullptr ? scope.text.text : "");
}

// The name of the built-in whose handler is handler, or null.
static const char* BuiltinNameOf(BuiltinHandler handler) {
    const int32_t count = Function_GetCount();
    for (int32_t id = 0; id < count; ++id) {
        const BuiltinFunction* entry = Function_GetEntry(id);
        if (entry != nullptr && entry->handler == handler) return entry->name;
    }
    return nullptr;
}

// The name of the function a method object runs: its script's, the script of its compiled
// function, or the built-in of its native handler; null when it has none.
static const char* MethodNameOf(const QBObjectBase* self) {
    if (self == nullptr || self->objectKind != OBJECT_KIND_METHOD) return nullptr;
    const auto* method = static_cast<const CScriptRef*>(self);
    const CScript* script = method->script;
    if (script == nullptr && method->compiledFunction != nullptr)
        script = Script_FindByFunction(method->compiledFunction);
    if (script != nullptr && script->name != nullptr) {
        // Game code knows a script by its name without the compiler's prefix.
        static constexpr char kPrefix[] = "qvl_Script_";
        constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
        const bool prefixed = std::strncmp(script->name, kPrefix, kPrefixLength) == 0;
        return prefixed ? script->name + kPrefixLength : script->name;
    }
    if (method->nativeHandler != nullptr) return BuiltinNameOf(method->nativeHandler);
    return nullptr;
}

void Method_ToString(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    const char* name = MethodNameOf(self);
    if (name == nullptr || name[0] == '\0') {
        Value_SetString(result, "function");
        return;
    }
    const std::string text = std::string("function ") + name;
    Value_SetString(result, text.c_str());
}
