// Global variables by name, static structs, and the helpers the struct built-ins share.
#include "function/function_variable.h"

#include <cstring>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/compiled_call.h"
#include "code/global_struct.h"
#include "code/global_variables.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/variable_names.h"
#include "function/function_variable_support.h"
#include "object/instance_iterator.h"
#include "variable/builtin_variable.h"

namespace {

// The global index of a declared global called name, or -1.
int32_t DeclaredGlobalIndex(const char* name) {
    const int32_t count = VariableNames_GetGlobalCount();
    for (int32_t i = 0; i < count; ++i) {
        // A global index can come back without a name, so null is skipped before the comparison.
        // The match is exact, including case.
        const char* declared = VariableNames_GetGlobalName(i);
        if (declared != nullptr && std::strcmp(declared, name) == 0) return i;
    }
    return -1;
}

// The global id of a name that is no built-in variable: its global index when declared,
// else its member slot id (made when create); -1 for none.
int32_t GlobalId(const char* name, bool create) {
    const int32_t index = DeclaredGlobalIndex(name);
    if (index >= 0) return index;
    // Only a caller that is about to write passes create; a mere lookup of an unknown name must
    // not add a slot id for it.
    return create ? Variable_GetSlotId(name) : Variable_FindSlotId(name);
}

// The own cell of a global id (slot array, else member map), or null; nothing made.
const RValue* GlobalCell(int32_t id) {
    QBObjectBase* global = GlobalStruct_Get();
    if (global == nullptr || id < 0) return nullptr;
    // Ids below slotCount are read straight from the slot array and the rest from the member map:
    // with slotCount 10, id 3 is slots[3] while id 10 goes to FindOwnVar. The negative ids were
    // refused above, so the unsigned cast cannot turn -1 into a huge index.
    if (global->slots != nullptr && static_cast<uint32_t>(id) < global->slotCount) return &global->slots[id];
    return global->FindOwnVar(id);
}

void SetObject(RValue* result, QBObjectBase* object) {
    // Null becomes undefined rather than an object value with a null pointer, so callers can pass
    // a lookup's answer straight in.
    if (object == nullptr) {
        Value_SetUndefined(result);
        return;
    }
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// Argument i's text, or "" when the call passed fewer arguments.
const char* NameArg(int argc, RValue* args, int i) {
    return args != nullptr && i < argc ? Arg_GetString(args, i) : "";
}

}  // namespace

// ---- Globals by name ---------------------------------------------------------------------

bool GlobalByName_Exists(const char* name) {
    // Built-in names are tried first here, as in the getter and setter below, so a built-in hides
    // a declared global of the same name. One that belongs to instances counts as not existing,
    // since there is no instance to read it from.
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) {
        if (Variable_IsInstanceBuiltin(builtin)) return false;
        LocalValue value;
        return Variable_GetBuiltin(nullptr, builtin, ARRAY_NO_INDEX, &value.value) &&
               Value_Kind(&value.value) != VALUE_UNSET;
    }
    const RValue* cell = GlobalCell(GlobalId(name, false));
    // Having a cell is not enough: one that was never given a value is still unset and counts as
    // missing.
    return cell != nullptr && Value_Kind(cell) != VALUE_UNSET;
}

void GlobalByName_Get(const char* name, RValue* result) {
    // Set first so that the paths which read nothing, an instance built-in or an unknown name, end
    // with undefined.
    Value_SetUndefined(result);
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) {
        if (!Variable_IsInstanceBuiltin(builtin)) {
            LocalValue value;
            Variable_GetBuiltin(nullptr, builtin, ARRAY_NO_INDEX, &value.value);
            Value_Assign(result, &value.value);
        }
    } else {
        const int32_t id = GlobalId(name, false);
        if (id >= 0) Variable_GetGlobal(id, ARRAY_NO_INDEX, result);
    }
    // Unset is an internal state, which GlobalByName_Exists reports as missing; the reader gets
    // undefined in its place.
    if (Value_Kind(result) == VALUE_UNSET) Value_SetUndefined(result);
}

void GlobalByName_Set(const char* name, const RValue* value) {
    const int32_t builtin = Variable_FindBuiltinId(name);
    if (builtin >= 0) {
        // A write to an instance built-in is dropped without an error, matching the getter, which
        // answers undefined for it.
        if (Variable_IsInstanceBuiltin(builtin)) return;
        LocalValue copy;  // setters take a writable value
        Value_Copy(&copy.value, value);
        Variable_SetBuiltin(nullptr, builtin, ARRAY_NO_INDEX, &copy.value);
        return;
    }
    // Passing true makes a slot id for a name not seen before, so setting an unknown name creates
    // the global.
    const int32_t id = GlobalId(name, true);
    if (id >= 0) Variable_SetGlobal(id, ARRAY_NO_INDEX, value);
}

// ---- Shared checks -------------------------------------------------------------------------

bool VariableName_CheckSettable(const char* name) {
    // The second character is read only when the first is '@', so the test never runs past the end
    // of a short name. "@@x" is refused and "@x" passes.
    if (name[0] == '@' && name[1] == '@') {
        Runtime_Error("illegal to use internal names (names that start with @@)");
        return false;
    }
    return true;
}

uint32_t Variable_PrototypeLinkLimit() {
    // A chain without a loop cannot visit more objects than are alive, so a walk that uses up this
    // many links is going round. The 64 is slack: 100 live objects give a limit of 164.
    return static_cast<uint32_t>(GCObjectTable_LiveCount()) + 64;
}

QBObjectBase* Variable_ResolveTarget(const RValue* target, QBObjectBase* self, QBObjectBase* other) {
    if (target == nullptr) return nullptr;
    // An object is returned as it is, and its pointer may be null, so callers must test the
    // answer.
    if (Value_Kind(target) == VALUE_OBJECT) return target->obj;
    // Other values are read as a number, with target treated as an argument list of one; the first
    // match of the iterator is the answer, chosen relative to self and other.
    const int32_t number = Arg_GetInt32(target, 0);
    InstanceIterator iterator;
    iterator.Begin(number, self, other, false);
    return iterator.Current();
}

// ---- Global built-ins ----------------------------------------------------------------------

void F_VariableGlobalExists(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetBool(result, GlobalByName_Exists(NameArg(argc, args, 0)));
}

void F_VariableGlobalGet(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    GlobalByName_Get(NameArg(argc, args, 0), result);
}

void F_VariableGlobalSet(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const char* name = NameArg(argc, args, 0);
    Value_SetUndefined(result);
    // The count is tested before args[1] is touched, and a refused name leaves result undefined
    // with nothing written.
    if (argc < 2 || !VariableName_CheckSettable(name)) return;
    GlobalByName_Set(name, &args[1]);
}

// ---- Static structs ------------------------------------------------------------------------

void F_StaticGet(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    const RValue* x = &args[0];
    // Objects other than instances answer with their prototype link, the same link static_set
    // changes. Instances and plain values fall through and are read as an index.
    if (Value_Kind(x) == VALUE_OBJECT && x->obj != nullptr && x->obj->objectKind != OBJECT_KIND_INSTANCE) {
        SetObject(result, x->obj->prototype);
        return;
    }
    SetObject(result, Script_GetMethodObject(Arg_GetInt32(args, 0)));
}

void F_StaticSet(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 2) return;
    QBObjectBase* target = Arg_GetStruct(args, 0);
    QBObjectBase* statics = Arg_GetStruct(args, 1);
    if (target == nullptr || statics == nullptr) return;
    // A struct that reached itself through its static structs would send every member
    // lookup round the loop for ever: refuse the link that would close one.
    uint32_t links = Variable_PrototypeLinkLimit();
    // Starting at statics itself also catches a struct given as its own static struct. The walk
    // ends with p null when the link is harmless, at target when it would close a loop, or
    // non-null with the links used up, which is refused as well. If A's prototype is B,
    // static_set(B, A) goes from A to B, meets target and is refused.
    QBObjectBase* p = statics;
    while (p != nullptr && p != target && links > 0) {
        p = p->prototype;
        --links;
    }
    if (p != nullptr) {
        Runtime_Error("static_set :: the static struct would make a loop of static structs");
        return;
    }
    target->SetPrototype(statics);
}
