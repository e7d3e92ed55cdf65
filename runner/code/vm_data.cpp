// The interpreter's data instructions: pushes of constants and variables, stores,
// discards, duplication and swaps, stack rotation, comparison and the extended
// operations of break.
#include <algorithm>
#include <cstring>

#include "code/array.h"
#include "code/global_variables.h"
#include "code/js_compare.h"
#include "code/js_convert.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/operators.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/variable_access.h"
#include "code/vm_breakpoints.h"
#include "code/vm_internal.h"
#include "code/vm_run.h"
#include "variable/builtin_variable.h"

namespace {

// The parts of a variable reference, popped from the stack where the operand says so.
// Scope -9 takes the value naming the instance from the stack (target), scope -10 a
// container (target) and a key.
struct VarRef {
    // Stays -1 when the instruction has no operand. PushVariable and VM_DoPop then refuse the
    // reference unless its scope needs no id, as with a container.
    int32_t id = -1;
    // Negative values select special scopes. Zero and above are passed on as an instance target.
    int32_t scope = 0;
    // ARRAY_NO_INDEX means the whole variable rather than one of its elements.
    int32_t index = ARRAY_NO_INDEX;
    bool arrayWrite = false;  // a push preparing element index for a nested array write
    LocalValue target;
    LocalValue key;
};

// Pops the parts of a reference in a fixed order from the top: element index, scope, then the
// target value and the key. Operand bits decide whether the first two are on the stack at all. The
// caller's sp is advanced past whatever was taken.
void TakeRef(uint32_t word, uint8_t** sp, const uint8_t* operand, VMRun* run, VarRef* ref, bool pushing) {
    if (!VM_HasOperand(word)) {
        // With no operand there is no id or index, and the immediate alone gives the scope.
        ref->scope = VM_Immediate(word);
    } else {
        const uint32_t bits = VM_ReadWord(operand);
        ref->id = static_cast<int32_t>(bits & VM_REF_ID_MASK);
        // A push for an array write always has an index: it names the element written next.
        const bool arrayWrite = pushing && (bits & VM_REF_ARRAY_WRITE) != 0;
        // The index lies above the scope, so swapping this pop with the next one would exchange
        // the two numbers.
        if ((bits & VM_REF_NO_INDEX) == 0 || arrayWrite) ref->index = VM_PopInt(run, sp);
        ref->arrayWrite = arrayWrite;
        ref->scope = (bits & VM_REF_SCOPE_IMMEDIATE) != 0 ? VM_Immediate(word) : VM_PopInt(run, sp);
        // Moves the number into a separate range of targets: scope 5 becomes 100005, which the
        // non-negative scope paths then receive.
        if ((bits & VM_REF_SCOPE_INSTANCE) != 0) ref->scope += 100000;
    }
    if (ref->scope == VM_SCOPE_STACKTOP || ref->scope == VM_SCOPE_CONTAINER)
        *sp = VM_TakeValue(run, VM_Expect(run, *sp, VM_VAR), VM_VAR, &ref->target.value);
    // The key lies beneath the container, so it is taken second.
    if (ref->scope == VM_SCOPE_CONTAINER)
        *sp = VM_TakeValue(run, VM_Expect(run, *sp, VM_VAR), VM_VAR, &ref->key.value);
}

// Supplies text for error messages. Scopes without a case, including plain instance numbers, read
// as "instance".
const char* ScopeName(int32_t scope) {
    switch (scope) {
        case VM_SCOPE_SELF:
            return "self";
        case VM_SCOPE_OTHER:
            return "other";
        case VM_SCOPE_ALL:
            return "all";
        case VM_SCOPE_NOONE:
            return "noone";
        case VM_SCOPE_GLOBAL:
            return "global";
        case VM_SCOPE_LOCAL:
            return "local";
        case VM_SCOPE_STATIC:
            return "static";
        default:
            return "instance";
    }
}

// The object a scope names directly, or null when it names none.
QBObjectBase* ScopeObject(VMRun* run, int32_t scope, int32_t id) {
    // Callers treat null differently: ReadVariable and PrepareArrayWrite report failure,
    // WriteVariable raises an error, and Delete falls back to storing undefined.
    switch (scope) {
        case VM_SCOPE_SELF:
        case VM_SCOPE_BUILTIN:
            return run->self;
        case VM_SCOPE_OTHER:
            return run->other;
        case VM_SCOPE_LOCAL:
            return run->locals;
        case VM_SCOPE_LOCAL_OR_SELF:
            // Locals win when they own the variable or when the id falls inside their slot array,
            // even if that slot is still unset. Otherwise the name belongs to self.
            if (run->locals != nullptr && run->locals->FindOwnVar(id) != nullptr) return run->locals;
            // The unsigned cast turns a negative id into a huge one, so it fails the bound.
            if (run->locals != nullptr && static_cast<uint32_t>(id) < run->locals->slotCount)
                return run->locals;
            return run->self;
        case VM_SCOPE_STATIC:
            return run->code != nullptr ? run->code->GetStaticObject() : nullptr;
        default:
            return nullptr;
    }
}

// Argument n of the current area, or null outside it.
RValue* ArgumentCell(VMRun* run, int64_t n) {
    // Returns the live cell, not a copy, so a store through it changes the argument itself. The
    // 64-bit n lets callers subtract ids without overflow.
    return n >= 0 && n < run->argCount ? &run->Arguments()[n] : nullptr;
}

// The argument cell a scope -13 or -15 reference names (null outside the area) and in
// *index the element index left to apply. Scope -15 names "argument" (the popped index
// picks the argument) or "argumentN"; *named is false for any other id.
RValue* ArgumentOf(VMRun* run, const VarRef& ref, int32_t* index, bool* named) {
    *index = ref.index;
    *named = true;
    // The low eight bits of the id are the argument number. An unpassed one gives a null cell with
    // *named still true.
    if (ref.scope == VM_SCOPE_ARGUMENT_SLOT) return ArgumentCell(run, ref.id & 0xFF);
    const int32_t array = Variable_FindBuiltinId("argument");
    const int32_t first = Variable_FindBuiltinId("argument0");
    if (array >= 0 && ref.id == array) {
        *index = ARRAY_NO_INDEX;
        // For "argument" the index is used up in choosing the argument: argument[2] yields cell 2
        // with no element index left. Without an index there is no cell to choose.
        return ref.index == ARRAY_NO_INDEX ? nullptr : ArgumentCell(run, ref.index);
    }
    // Ids from "argument0" upward are taken as consecutive, so the id three above it is cell 3. A
    // number beyond the passed arguments gives null, with *named still true.
    if (first >= 0 && ref.id >= first) return ArgumentCell(run, int64_t{ref.id} - first);
    *named = false;
    return nullptr;
}

bool IsArgumentScope(int32_t scope) {
    return scope == VM_SCOPE_ARGUMENT_SLOT || scope == VM_SCOPE_ARGUMENT;
}

// Reads the variable a reference names into result; false when nothing was read.
bool ReadVariable(VMRun* run, const VarRef& ref, RValue* result) {
    // Stack targets, containers, instances and globals have their own accessors. What is left ends
    // at ScopeObject, which turns the scope into an object to read from.
    if (ref.scope == VM_SCOPE_STACKTOP) return VM_ReadStackTarget(&ref.target.value, ref.id, ref.index, result);
    if (ref.scope == VM_SCOPE_CONTAINER) return VM_ReadContainer(run->self, &ref.target.value, &ref.key.value, result);
    if (ref.scope >= 0) return Variable_GetByTarget(ref.scope, ref.id, ref.index, result);
    if (ref.scope == VM_SCOPE_GLOBAL) return Variable_GetGlobal(ref.id, ref.index, result);
    // Succeeds without touching result, which PushVariable has already made unset. That caller
    // exempts this scope from its check for unset values.
    if (ref.scope == VM_SCOPE_UNSET) return true;
    if (ref.scope == VM_SCOPE_ALL || ref.scope == VM_SCOPE_NOONE)
        return Variable_GetByTarget(ref.scope, ref.id, ref.index, result);
    if (IsArgumentScope(ref.scope)) {
        int32_t index = ARRAY_NO_INDEX;
        bool named = true;
        RValue* cell = ArgumentOf(run, ref, &index, &named);
        if (cell == nullptr) {
            // An argument the call did not pass reads as undefined.
            Value_InitUndefined(result);
            // An unpassed argument counts as a successful read of undefined. An id that names no
            // argument returns false, which PushVariable turns into an error.
            return named;
        }
        if (index == ARRAY_NO_INDEX) {
            Value_Copy(result, cell);
            return true;
        }
        // An index left over selects an element of the argument's own value. The two false flags
        // mark a plain read; the write paths pass true for both.
        return Variable_AccessCell(run->self, cell, index, result, false, false);
    }
    QBObjectBase* object = ScopeObject(run, ref.scope, ref.id);
    if (object == nullptr) return false;
    return Object_GetVar(object, ref.id, ref.index, result);
}

// Stores value into the variable a reference names; false when nothing was stored.
bool WriteVariable(VMRun* run, const VarRef& ref, const RValue* value) {
    // Scopes are told apart much as in ReadVariable, but scope -14 has no case here and reaches
    // the invalid object error below.
    if (ref.scope == VM_SCOPE_STACKTOP)
        return VM_WriteStackTarget(&ref.target.value, ref.id, ref.index, value);
    if (ref.scope == VM_SCOPE_CONTAINER)
        return VM_WriteContainer(run->self, &ref.target.value, &ref.key.value, value);
    if (ref.scope >= 0 || ref.scope == VM_SCOPE_ALL || ref.scope == VM_SCOPE_NOONE)
        return Variable_SetOnInstances(ref.scope, ref.id, ref.index, value);
    if (ref.scope == VM_SCOPE_GLOBAL) {
        // The global store's outcome is not reported back, so this branch counts as stored.
        Variable_SetGlobal(ref.id, ref.index, value);
        return true;
    }
    if (IsArgumentScope(ref.scope)) {
        int32_t index = ARRAY_NO_INDEX;
        bool named = true;
        // A null cell has two outcomes below: under scope -15 a recognised argument name makes the
        // store a silent success, while under scope -13 it returns false and VM_DoPop raises an
        // error.
        RValue* cell = ArgumentOf(run, ref, &index, &named);
        // An argument the call did not pass is not stored.
        if (cell == nullptr) return named && ref.scope == VM_SCOPE_ARGUMENT;
        if (index == ARRAY_NO_INDEX) {
            Value_Assign(cell, value);
            return true;
        }
        RValue element{};
        Value_InitUnset(&element);
        // Asks for write access to the element, which must come back as a non-null address. The
        // value is then assigned through that address, so the array itself changes and not a copy.
        if (!Variable_AccessCell(run->self, cell, index, &element, true, true)) return false;
        if (Value_Kind(&element) != VALUE_PTR || element.ptr == nullptr) return false;
        Value_Assign(static_cast<RValue*>(element.ptr), value);
        return true;
    }
    QBObjectBase* object = ScopeObject(run, ref.scope, ref.id);
    if (object == nullptr) {
        // A missing object raises an error at once here, where ReadVariable returns false and
        // leaves the error to its caller.
        VM_Error("Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
                 VM_VariableName(ref.id));
    }
    return Object_SetVar(object, ref.id, ref.index, value);
}

// Prepares the variable a reference names for a nested array write (a[i][j] = v): the
// variable becomes an array when it is not one, grows to reach the element, and the
// element becomes an array too; that element array is pushed for the pushac or popaf that
// follows. Only the array value goes on the stack, never the address of a cell.
bool PrepareArrayWrite(VMRun* run, const VarRef& ref, RValue* result) {
    // The accessors called with both flags true prepare the element for writing and leave either
    // its address or an array in result. PushForArrayWrite handles both forms.
    if (ref.scope >= 0 || ref.scope == VM_SCOPE_ALL || ref.scope == VM_SCOPE_NOONE)
        return Variable_GetByTarget(ref.scope, ref.id, ref.index, result, true, true);
    if (ref.scope == VM_SCOPE_GLOBAL) return Variable_GetGlobal(ref.id, ref.index, result, true, true);
    if (ref.scope == VM_SCOPE_STACKTOP) {
        const uint32_t kind = Value_Kind(&ref.target.value);
        // For a stack target only these kinds are passed on. Strings, arrays, undefined and the
        // rest cannot be prepared and return false.
        if (kind == VALUE_OBJECT || kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 ||
            kind == VALUE_BOOL || kind == VALUE_REF)
            return Variable_GetOnValueChecked(&ref.target.value, ref.id, ref.index, result, true, true);
        return false;
    }
    if (IsArgumentScope(ref.scope)) {
        int32_t index = ARRAY_NO_INDEX;
        bool named = true;
        RValue* cell = ArgumentOf(run, ref, &index, &named);
        // With "argument" the index has already been spent on picking the argument, so no element
        // remains to prepare and the call fails.
        if (cell == nullptr || index == ARRAY_NO_INDEX) return false;
        return Variable_AccessCell(run->self, cell, index, result, true, true);
    }
    // Containers (-10) and unset (-14) name no variable that could become an array.
    if (ref.scope == VM_SCOPE_CONTAINER || ref.scope == VM_SCOPE_UNSET) return false;
    QBObjectBase* object = ScopeObject(run, ref.scope, ref.id);
    return object != nullptr && Object_GetVar(object, ref.id, ref.index, result, true, true);
}

// Turns what PrepareArrayWrite left into an array value on the stack. An address is followed here
// and only the array it points to is copied, so later stack operations cannot leave a pointer to a
// cell that has moved.
uint8_t* PushForArrayWrite(VMRun* run, const VarRef& ref, uint8_t* sp) {
    LocalValue result;
    Value_InitUnset(&result.value);
    const bool prepared = PrepareArrayWrite(run, ref, &result.value);
    RValue element{};
    Value_InitUnset(&element);
    if (prepared && Value_Kind(&result.value) == VALUE_PTR && result.value.ptr != nullptr) {
        Value_Copy(&element, static_cast<const RValue*>(result.value.ptr));
    } else if (prepared && Value_Kind(&result.value) == VALUE_ARRAY) {
        Value_Copy(&element, &result.value);
    }
    // Anything but an array means preparation failed, including an accessor that returned true
    // with some other kind.
    if (Value_Kind(&element) != VALUE_ARRAY) {
        Value_Destroy(&element);
        if (Array_GetIndexError().pending) {
            // The pending flag is shared state. It is cleared before raising so that a later,
            // unrelated failure is not reported as this index error.
            Array_GetIndexError().pending = false;
            VM_Error("Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)", ref.index,
                     Array_GetIndexError().length, ref.scope, VM_VariableName(ref.id), ref.id, ref.index);
        }
        VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.scope, VM_VariableName(ref.id), ref.id,
                 ref.index);
    }
    // The copied array goes to the stack and is not destroyed here.
    return VM_PushVariable(run, sp, &element);
}

// Takes the reference first, which may pop several entries, then reads into an unset result and
// pushes it. Starting from unset is what lets the last check tell a variable that was never set
// from one that holds undefined.
uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    VarRef ref;
    TakeRef(word, &sp, operand, run, &ref, true);
    if (ref.arrayWrite) return PushForArrayWrite(run, ref, sp);
    RValue result{};
    result.flags = 0;
    Value_InitUnset(&result);
    // Scope -14 reads nothing and a container uses its key, so those two work without an id. Other
    // scopes need one.
    if (ref.id < 0 && ref.scope != VM_SCOPE_UNSET && ref.scope != VM_SCOPE_CONTAINER)
        VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.scope, VM_VariableName(ref.id), ref.id,
                 ref.index);
    const bool read = ReadVariable(run, ref, &result);
    if (!read) {
        Value_Destroy(&result);
        if (ref.scope == VM_SCOPE_NOONE)
            VM_Error("Unable to find any instance for object index '%d' name '%s'", ref.scope,
                     VM_VariableName(ref.id));
        VM_Error("Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.scope, VM_VariableName(ref.id), ref.id,
                 ref.index);
    }
    // The read can succeed and still find nothing assigned. Undefined passes this check, because
    // it is a value in its own right.
    if (Value_Kind(&result) == VALUE_UNSET && ref.scope != VM_SCOPE_UNSET) {
        VM_Error("Variable %s.%s(%d, %d) not set before reading it.", ScopeName(ref.scope), VM_VariableName(ref.id),
                 ref.id, ref.index);
    }
    return VM_PushVariable(run, sp, &result);
}

// A slot of the locals object (push.l) or of the global struct (push.g), copied.
uint8_t* PushSlot(uint32_t, uint8_t* sp, const uint8_t* operand, VMRun* run, bool global) {
    // The operand's other bits are masked off, as the instruction itself fixes the scope and an
    // index is not supported.
    const int32_t id = static_cast<int32_t>(VM_ReadWord(operand) & VM_REF_ID_MASK);
    RValue result{};
    result.flags = 0;
    Value_InitUnset(&result);
    // The getters' return values are not needed: a missing variable leaves result unset, and the
    // check below raises the error for that and for a missing locals object alike.
    if (global) {
        Variable_GetGlobal(id, ARRAY_NO_INDEX, &result);
    } else if (run->locals != nullptr) {
        Object_GetVar(run->locals, id, ARRAY_NO_INDEX, &result);
    }
    if (Value_Kind(&result) == VALUE_UNSET) {
        if (global)
            VM_Error("global variable name '%s' index (%d) not set before reading it.", VM_VariableName(id), id);
        VM_Error("local variable %s(%d) not set before reading it.", VM_VariableName(id), id);
    }
    return VM_PushVariable(run, sp, &result);
}

// The value a pop stores, taken from an entry of type (t1 says how 64-bit integers read).
uint8_t* TakeStoredValue(VMRun* run, uint8_t* sp, uint32_t type, bool typedReference, RValue* out) {
    // Longs are handled here because their meaning depends on the reference form. Other types go
    // through VM_TakeValue.
    if (type == VM_LONG) {
        VM_Expect(run, sp, VM_LONG);
        int64_t value;
        std::memcpy(&value, sp, 8);
        out->flags = 0;
        // A pop whose first type is int stores the 64-bit integer as a real, so a long 5 becomes
        // 5.0. A pop whose first type is variable keeps it as an int64.
        if (typedReference) {
            Value_InitReal(out, static_cast<double>(value));
        } else {
            Value_InitInt64(out, value);
        }
        return VM_DropEntry(run, sp, VM_LONG);
    }
    // Types with no stack entry are refused, except delete and none in the variable form, where a
    // pop can come without a value.
    if (VM_EntrySize(type) == 0 && (typedReference || (type != VM_DELETE && type != VM_NONE)))
        VM_Error("Pop :: Execution Engine");
    return VM_TakeValue(run, sp, type, out);
}

// Rotates the top entry down past offset bytes of entries of its type (offset equal to the
// entry's width swaps the top two). The offset counts the instruction format's widths.
uint8_t* Rotate(uint32_t word, uint8_t* sp, VMRun* run) {
    const uint32_t t2 = VM_Type2(word);
    // Widths as the instruction encodes them, which may differ from entry sizes on this stack: 16
    // for a variable, 4 for float, int and bool, 8 for the rest.
    const int32_t width = t2 == VM_VAR ? 16 : (t2 == VM_FLOAT || t2 == VM_INT || t2 == VM_BOOL) ? 4 : 8;
    const int32_t formatOffset = static_cast<int8_t>(word & 0xFF) * 4;
    // Requires a positive whole number of entries. For variables the low byte 4 gives 16, one
    // entry and so a swap; 2 gives 8 and is refused.
    if (formatOffset < width || formatOffset % width != 0)
        VM_Error("Pop :: Execution Error - Instruction malformed");
    const size_t size = VM_EntrySize(t2 == VM_FLOAT || t2 == VM_INT || t2 == VM_BOOL ? VM_INT
                                     : t2 == VM_VAR                                  ? VM_VAR
                                                                                     : VM_DOUBLE);
    // Re-expresses the distance in real entry sizes. For variables a low byte of 8 gives 32 / 16 =
    // 2 entries to pass.
    const size_t offset = static_cast<size_t>(formatOffset / width) * size;
    uint8_t* end = sp + offset + size;
    VM_CheckRegion(run, sp, end);
    // The rotation splits the region at sp + size, so that point is checked as the start of a
    // region too.
    VM_CheckRegion(run, sp + size, end);
    // The top of the stack is at the lowest address. Top A over B and C becomes B, C, A, with A
    // now deepest.
    std::rotate(sp, sp + size, end);
    // There is one tag per 4 bytes, and the tags must move with the bytes they describe. The end
    // is formed as the last tag plus one, so TagAt is not asked about an address beyond the
    // region.
    std::rotate(&run->TagAt(sp), &run->TagAt(sp + size), &run->TagAt(end - 4) + 1);
    return sp;
}

// True when a 32-bit variable id follows the word (its first type gives the operand 4 bytes).
bool HasIdOperand(uint32_t word) {
    return VM_HasOperand(word) && VM_OperandSize(VM_Type1(word)) == 4;
}

// The locals object's slot-array cell of id when it has one (the common, fast case).
RValue* LocalSlot(VMRun* run, uint32_t id) {
    QBObjectBase* locals = run->locals;
    // Null sends callers to a slower lookup, since a variable may still exist outside the slot
    // array.
    if (locals == nullptr || locals->slots == nullptr || id >= locals->slotCount) return nullptr;
    return &locals->slots[id];
}

// A store of a variable into a local slot named in the instruction (no index): the value
// moves from the stack into the slot.
bool FastLocalStore(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    // Matches one exact instruction word: a variable stored into scope local. Every return of
    // false leaves stack and slot untouched, so VM_DoPop can start over on the general path.
    if ((word & 0xFFFFFFFFu) != (0x45550000u | static_cast<uint16_t>(VM_SCOPE_LOCAL))) return false;
    const uint32_t bits = VM_ReadWord(operand);
    // One comparison requires no index and an immediate scope, and at the same time rules out the
    // instance bit.
    if ((bits & (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE | VM_REF_SCOPE_INSTANCE)) !=
        (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE))
        return false;
    RValue* cell = LocalSlot(run, bits & VM_REF_ID_MASK);
    if (cell == nullptr || run->TagAt(sp) != VM_TAG_ENTRY + VM_VAR) return false;
    RValue* value = reinterpret_cast<RValue*>(sp);
    // The value is moved by plain assignment, so neither side may hold a counted kind: the old
    // cell would need a release. An unset value also goes to the general path, which raises its
    // error.
    if (Value_Kind(value) == VALUE_UNSET || Value_IsCountedKind(cell->kind) ||
        Value_IsCountedKind(value->kind))
        return false;
    *cell = *value;
    cell->flags = 0;
    // The entry stops being one here, while VM_DoPop moves sp past it. Value_Destroy is not needed
    // because the kind is not counted.
    run->TagAt(sp) = VM_TAG_INSIDE;
    return true;
}

// A delete (a pop without a value): through a stack value or container the member goes;
// a local answers whether it was undefined, an argument slot false; a member of self,
// other or the static struct goes through the object's delete hook; any other variable
// becomes undefined.
uint8_t* Delete(VMRun* run, const VarRef& ref, uint8_t* sp) {
    // Stack effect differs by scope: a local or an argument leaves a bool on the stack, the other
    // scopes leave nothing.
    if (ref.scope == VM_SCOPE_STACKTOP || ref.scope == VM_SCOPE_CONTAINER) {
        VM_DeleteThrough(&ref.target.value, ref.scope == VM_SCOPE_CONTAINER ? &ref.key.value : nullptr, ref.id,
                         run->self);
        return sp;
    }
    if (ref.scope == VM_SCOPE_LOCAL) {
        // Nothing is removed from the locals. The answer is true when the id has no slot or its
        // slot holds undefined.
        const RValue* cell = LocalSlot(run, static_cast<uint32_t>(ref.id));
        return VM_PushBool(run, sp, cell == nullptr || Value_Kind(cell) == VALUE_UNDEFINED);
    }
    if (IsArgumentScope(ref.scope)) return VM_PushBool(run, sp, false);
    QBObjectBase* object = ScopeObject(run, ref.scope, ref.id);
    if (object != nullptr) {
        // Receives the delete hook's answer, which is not pushed.
        LocalValue deleted;
        JS_Delete(object, &deleted.value, VM_VariableName(ref.id), false);
        return sp;
    }
    // Reached for scopes without a single object, such as the global scope and instance targets,
    // where storing undefined stands in for removal.
    RValue undefined{};
    Value_InitUndefined(&undefined);
    if (!WriteVariable(run, ref, &undefined))
        VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?", VM_VariableName(ref.id));
    return sp;
}

}  // namespace

// Never returns null, so the result can go straight into a %s. Negative ids skip the lookup.
const char* VM_VariableName(int32_t id) {
    const char* name = id >= 0 ? Variable_GetNameById(id) : nullptr;
    return name != nullptr ? name : "<unknown variable>";
}

uint8_t* VM_DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    // An argument slot named in the instruction: copied straight from the argument area.
    if ((word & 0x40FFFFFFu) == (0x40050000u | static_cast<uint16_t>(VM_SCOPE_ARGUMENT_SLOT))) {
        // The word has matched a variable push from scope -13. An index, a scope on the stack, an
        // array write or a slot beyond the passed arguments falls through to PushVariable, which
        // handles those cases.
        const uint32_t bits = VM_ReadWord(operand);
        const uint32_t slot = bits & 0xFF;
        if ((bits & (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE | VM_REF_SCOPE_INSTANCE | VM_REF_ARRAY_WRITE)) ==
                (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE) &&
            slot < static_cast<uint32_t>(run->argCount)) {
            // The entry is made first because the copy is written directly into it, and
            // VM_PushEntry returns where it lies.
            sp = VM_PushEntry(run, sp, VM_VAR);
            Value_Copy(reinterpret_cast<RValue*>(sp), &run->Arguments()[slot]);
            return sp;
        }
    }
    const uint32_t type = VM_Type1(word);
    if (type == VM_VAR) return PushVariable(word, sp, operand, run);
    // The constant is inside the instruction word itself, so no operand is read.
    if (type == VM_IMMEDIATE) return VM_PushInt(run, sp, VM_Immediate(word));
    // The remaining types take their constant from the operand. Without one, nothing is pushed.
    if (!VM_HasOperand(word)) return sp;
    switch (type) {
        case VM_DOUBLE:
        case VM_LONG:
            sp = VM_PushEntry(run, sp, type);
            // The constant's bytes go from the instruction stream to the stack unchanged, so one
            // case serves both 8-byte types.
            std::memcpy(sp, operand, 8);
            return sp;
        case VM_FLOAT:
        case VM_INT:
        case VM_BOOL:
            sp = VM_PushEntry(run, sp, type);
            std::memcpy(sp, operand, 4);
            return sp;
        case VM_STRING:
        case VM_DEBUG_STRING: {
            bool found = false;
            const char* text = VM_GetString(VM_ReadWord(operand), type == VM_DEBUG_STRING, &found);
            if (!found)
                VM_Error("Push :: Execution Error - string %u is not in the string table",
                         VM_ReadWord(operand));
            // Each push makes its own record from the table's text, so releasing the entry later
            // does not affect the table.
            return VM_PushString(run, sp, VM_NewString(text));
        }
        default:
            return sp;
    }
}

uint8_t* VM_DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    if (!HasIdOperand(word)) VM_Error("Push :: Execution Error - Instruction malformed");
    const RValue* cell = LocalSlot(run, VM_ReadWord(operand) & VM_REF_ID_MASK);
    // An unset slot is not an error yet: PushSlot looks the variable up once more and raises the
    // error if it is still unset.
    if (cell != nullptr && Value_Kind(cell) != VALUE_UNSET) {
        sp = VM_PushEntry(run, sp, VM_VAR);
        Value_Copy(reinterpret_cast<RValue*>(sp), cell);
        return sp;
    }
    return PushSlot(word, sp, operand, run, false);
}

// Globals have no direct slot path here and go through PushSlot, which also raises the error for
// an unset one.
uint8_t* VM_DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    if (!HasIdOperand(word)) VM_Error("Push :: Execution Error - Instruction malformed");
    return PushSlot(word, sp, operand, run, true);
}

uint8_t* VM_DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    if (!HasIdOperand(word)) VM_Error("Push :: Execution Error - Instruction malformed");
    const int32_t id = static_cast<int32_t>(VM_ReadWord(operand) & VM_REF_ID_MASK);
    RValue result{};
    result.flags = 0;
    Value_InitUnset(&result);
    // The tests run in order, so self is read only for an id below 10000 and when self exists. A
    // failed read raises the same message as an id out of range.
    if (id >= 10000 || run->self == nullptr || !Object_GetVar(run->self, id, ARRAY_NO_INDEX, &result)) {
        Value_Destroy(&result);
        VM_Error("DoPushBuiltin :: variable index is out of range %d max is %d", id, 10000);
    }
    return VM_PushVariable(run, sp, &result);
}

uint8_t* VM_DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    return VM_PushInt(run, sp, VM_Immediate(word));
}

// Stores, deletes or rotates, depending on the word's types. The first type is also the order of
// the operands: int means the value is on top of the reference parts, variable means the reference
// parts are on top of the value.
uint8_t* VM_DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    // FastLocalStore has already unmarked the entry, so only the pointer has to move past it.
    if (FastLocalStore(word, sp, operand, run)) return sp + sizeof(RValue);
    const uint32_t t1 = VM_Type1(word);
    // An immediate first type marks a stack rotation, which has no variable reference.
    if (t1 == VM_IMMEDIATE) return Rotate(word, sp, run);
    if (t1 != VM_INT && t1 != VM_VAR) VM_Error("Pop :: Execution Error - Instruction malformed");
    LocalValue owned;
    VarRef ref;
    if (t1 == VM_INT) {
        // Value first, then reference. Taking them the other way round would read the value as an
        // index or scope.
        sp = TakeStoredValue(run, sp, VM_Type2(word), true, &owned.value);
        TakeRef(word, &sp, operand, run, &ref, false);
    } else {
        TakeRef(word, &sp, operand, run, &ref, false);
        sp = TakeStoredValue(run, sp, VM_Type2(word), false, &owned.value);
    }
    if (ref.id < 0 && ref.scope != VM_SCOPE_CONTAINER)
        VM_Error("Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope, "");
    // A delete carries no value, so it must leave before the check below that refuses an unset
    // one.
    if (VM_Type2(word) == VM_DELETE) return Delete(run, ref, sp);
    // The array-write bit of a store marks the stored value not configurable.
    if (t1 == VM_VAR && VM_HasOperand(word) && (VM_ReadWord(operand) & VM_REF_ARRAY_WRITE) != 0)
        owned.value.flags &= ~uint32_t{VALUE_FLAG_CONFIGURABLE};
    if (Value_Kind(&owned.value) == VALUE_UNSET) VM_Error("Pop :: Execution Error - Instruction malformed");
    if (!WriteVariable(run, ref, &owned.value)) {
        // An index failure recorded by the array code gets the more exact message. Its flag is
        // cleared first, so that it cannot colour a later error.
        if (Array_GetIndexError().pending) {
            Array_GetIndexError().pending = false;
            VM_Error("Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)", ref.index,
                     Array_GetIndexError().length, ref.scope, VM_VariableName(ref.id), ref.id, ref.index);
        }
        VM_Error("Pop :: Execution Error - Variable set failed %s - read only variable?", VM_VariableName(ref.id));
    }
    return sp;
}

uint8_t* VM_DoPopz(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    // The break opcode arrives through this handler as well and is passed on before the word's
    // types are looked at.
    if (VM_Opcode(word) == VM_OP_BREAK) return VM_DoBreak(word, sp, operand, run);
    const uint32_t type = VM_Type1(word);
    if (VM_EntrySize(type) == 0) return sp;
    VM_Expect(run, sp, type);
    // Discarding an unset variable is a reference error. The entry is dropped before the throw, so
    // the returned stack is already free of it.
    if (type == VM_VAR && Value_Kind(reinterpret_cast<RValue*>(sp)) == VALUE_UNSET) {
        sp = VM_DropEntry(run, sp, type);
        JS_ThrowReferenceError("DoPopNull : Could not find variable");
        return sp;
    }
    // The release gives up what the entry owns and the drop removes the entry itself. Both steps
    // are needed, in this order.
    VM_ReleaseEntry(run, sp);
    return VM_DropEntry(run, sp, type);
}

// Has two modes, chosen by bit 15 of the word: set, it exchanges two blocks of entries; clear, it
// duplicates the top entries.
uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    const uint32_t type = (word >> 16) & 0xFF;
    const uint32_t immediate = word & 0xFFFF;
    if ((immediate & 0x8000) != 0) {
        // A unit is one entry of the type (the instruction format counts 4-byte ints).
        const size_t unit = type == VM_INT || type == VM_VAR ? VM_EntrySize(type) : 0;
        if (unit == 0)
            VM_Error("Argument type %d currently unhandled by DoDup swap mode", static_cast<int>(type));
        // The low 11 bits count the entries in the upper block and bits 11 to 14 those in the
        // block beneath. For immediate 0x8801 both are 1, which swaps the top two entries.
        const size_t a = (immediate & 0x7FF) * unit;
        const size_t b = ((immediate >> 11) & 0xF) * unit;
        uint8_t* end = sp + a + b;
        VM_CheckRegion(run, sp, end);
        VM_CheckRegion(run, sp + a, end);
        // Brings the lower block to the top while the order inside each block stays the same.
        std::rotate(sp, sp + a, end);
        // With both counts zero, end equals sp and end - 4 would point outside the region, so the
        // tags are left alone.
        if (end > sp) std::rotate(&run->TagAt(sp), &run->TagAt(sp + a), &run->TagAt(end - 4) + 1);
        return sp;
    }
    const size_t size = VM_EntrySize(type);
    if (size == 0) return sp;
    // The immediate counts extra entries: 0 duplicates one entry and 1 duplicates the top two as a
    // block.
    const size_t count = (immediate & 0x7FFF) + 1;
    const size_t bytes = count * size;
    for (size_t i = 0; i < count; ++i) VM_Expect(run, sp + i * size, type);
    // VM_Reserve hands back the pointer to use from here on, so the source address is taken after
    // it and not before.
    sp = VM_Reserve(run, sp, bytes);
    uint8_t* from = sp;
    uint8_t* to = sp - bytes;
    std::memcpy(to, from, bytes);
    // Tags are copied with the bytes, one per 4 bytes, so that the new entries are recognised as
    // entries.
    std::memcpy(&run->TagAt(to), &run->TagAt(from), bytes / 4);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* entry = to + i * size;
        if (type == VM_VAR) {
            RValue* copy = reinterpret_cast<RValue*>(entry);
            // The raw copy duplicated the payload without taking a reference. Value_Copy rebuilds
            // the entry from the original, so both can be released independently.
            Value_Copy(copy, reinterpret_cast<RValue*>(from + i * size));
        } else if (type == VM_STRING) {
            CountedString* record;
            std::memcpy(&record, entry, sizeof record);
            // A string entry gets a record of its own for the same reason: two entries holding one
            // record would release it twice.
            record = VM_NewString(record != nullptr ? record->text : nullptr);
            std::memcpy(entry, &record, sizeof record);
        }
    }
    return to;
}

// A typed comparison of two variable numbers, the common case of loops.
bool FastCompare(uint32_t word, uint8_t* sp, VMRun* run, bool* answer) {
    // Both types must be variable, and both entries must be tagged as such. Returning false leaves
    // the stack as it was, so VM_DoSet can go on with the general comparison.
    if ((word & 0x00FF0000u) != 0x00550000u) return false;
    if (run->TagAt(sp) != VM_TAG_ENTRY + VM_VAR || run->TagAt(sp + 16) != VM_TAG_ENTRY + VM_VAR) return false;
    // The right operand was pushed last and so lies on top; the left one is 16 bytes further up in
    // memory.
    const RValue* right = reinterpret_cast<const RValue*>(sp);
    const RValue* left = reinterpret_cast<const RValue*>(sp + 16);
    // Tests both kinds with one comparison: it fails as soon as either kind has a bit that
    // VALUE_NUMBER lacks.
    if ((left->kind | right->kind) != VALUE_NUMBER) return false;
    return VM_CompareReals(VM_Mode(word), left->real, right->real, answer);
}

// The script-object orderings (7 less, 8 greater, 9 less or equal, 10 greater or equal) by
// the abstract relational comparison; an undefined outcome (NaN) is false.
bool Relational(uint32_t kind, const RValue* left, const RValue* right) {
    if (Value_Kind(left) == VALUE_UNSET || Value_Kind(right) == VALUE_UNSET)
        JS_ThrowReferenceError("could not find lhs variable on assignment");
    // a > b is b < a; a <= b is not (b < a); a >= b is not (a < b).
    const bool swap = kind == 8 || kind == 9;
    LocalValue less;
    // For 3 > 2 the operands are swapped and 2 < 3 gives true. For 3 <= 2 the same question gives
    // true and is negated to false. The last argument says whether the first operand passed is the
    // real left one, so that conversions keep their left-to-right order.
    if (JS_LessThan(&less.value, swap ? right : left, swap ? left : right, !swap) != 0) return false;
    // This must come before the negation below, or comparing with NaN would make less-or-equal and
    // greater-or-equal true.
    if (Value_Kind(&less.value) != VALUE_NUMBER) return false;
    const bool isLess = less.value.real == 1.0;
    return kind == 7 || kind == 8 ? isLess : !isLess;
}

// The in operator: true when the right object has a member named by the left's text.
bool In(const RValue* left, const RValue* right) {
    if (Value_Kind(left) == VALUE_UNSET) JS_ThrowReferenceError("could not find variable before 'in'");
    if (Value_Kind(right) == VALUE_UNSET) JS_ThrowReferenceError("could not find variable after 'in'");
    // A primitive or a null object on the right has no members to search, so it is reported as an
    // error.
    if (Value_Kind(right) != VALUE_OBJECT || right->obj == nullptr) {
        Runtime_Error("right-hand side of in operator must be an object");
        return false;
    }
    LocalValue name;
    if (JS_ToString(&name.value, left) != 0 || Value_Kind(&name.value) != VALUE_STRING) {
        Runtime_Error("could not convert left-hand side of in operator to a string");
        return false;
    }
    const char* text = name.value.str != nullptr && name.value.str->text != nullptr ? name.value.str->text : "";
    if (JS_HasProperty(right->obj, text)) return true;
    // Structs without member hooks keep their members by slot id.
    const int32_t id = Variable_FindSlotId(right->obj, text);
    LocalValue member;
    // A slot id alone is not enough: the member has to be readable and not unset.
    return id >= 0 && Object_GetVar(right->obj, id, ARRAY_NO_INDEX, &member.value) &&
           Value_Kind(&member.value) != VALUE_UNSET;
}

// Pops two operands and pushes one bool. The comparison kind in the word selects the rules: 1 to 6
// typed, 7 to 10 script-object ordering, 11 the in operator, 12 and 13 loose equality, 14 and 15
// strict equality.
uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    bool fast = false;
    if (FastCompare(word, sp, run, &fast)) {
        // FastCompare only looked at the two entries. Their tags are cleared here, and the answer
        // is pushed above both, 32 bytes on.
        run->TagAt(sp) = VM_TAG_INSIDE;
        run->TagAt(sp + 16) = VM_TAG_INSIDE;
        return VM_PushBool(run, sp + 32, fast);
    }
    const uint32_t kind = VM_Mode(word);
    LocalValue right;
    LocalValue left;
    // The first type describes the top entry, which is the right operand; the second type
    // describes the left one beneath it.
    sp = VM_TakeValue(run, sp, VM_Type1(word), &right.value);
    sp = VM_TakeValue(run, sp, VM_Type2(word), &left.value);
    bool answer = false;
    if (kind >= 1 && kind <= 6) {
        // Tells Value_Compare whether the order matters or just equality, as it does for kinds 3
        // and 4.
        const bool ordering = kind != 3 && kind != 4;
        const int order = Value_Compare(&left.value, &right.value, MathEpsilon, ordering);
        // An outcome that is neither less, equal nor greater makes kind 4 true and the other five
        // false.
        switch (kind) {
            case 1:
                answer = order == VALUE_COMPARE_LESS;
                break;
            case 2:
                answer = order == VALUE_COMPARE_LESS || order == VALUE_COMPARE_EQUAL;
                break;
            case 3:
                answer = order == VALUE_COMPARE_EQUAL;
                break;
            case 4:
                answer = order != VALUE_COMPARE_EQUAL;
                break;
            case 5:
                answer = order == VALUE_COMPARE_GREATER || order == VALUE_COMPARE_EQUAL;
                break;
            default:
                answer = order == VALUE_COMPARE_GREATER;
                break;
        }
    } else if (kind >= 7 && kind <= 10) {
        answer = Relational(kind, &left.value, &right.value);
    } else if (kind == 11) {
        answer = In(&left.value, &right.value);
    } else if (kind == 12 || kind == 13) {
        if (Value_Kind(&left.value) == VALUE_UNSET)
            JS_ThrowReferenceError("could not find variable before comparison");
        if (Value_Kind(&right.value) == VALUE_UNSET)
            JS_ThrowReferenceError("could not find variable after comparison");
        LocalValue equal;
        // A failed comparison returns with both operands gone and no bool pushed.
        if (JS_Equals(&equal.value, &left.value, &right.value) != 0) return sp;
        // Comparing the result with kind == 12 inverts it for kind 13: unequal operands give false
        // == false, which is true.
        answer = (Value_Kind(&equal.value) == VALUE_NUMBER && equal.value.real == 1.0) == (kind == 12);
    } else if (kind == 14 || kind == 15) {
        if (Value_Kind(&left.value) == VALUE_UNSET)
            JS_ThrowReferenceError("could not find variable before '==='/'!=='");
        if (Value_Kind(&right.value) == VALUE_UNSET)
            JS_ThrowReferenceError("could not find variable after '==='/'!=='");
        // Uses the same inversion: kind 14 keeps the answer and kind 15 reverses it.
        answer = JS_StrictEquals(&left.value, &right.value) == (kind == 14);
    } else {
        VM_Error("DoSet :: Execution Error - comparison kind %u is not supported", kind);
    }
    return VM_PushBool(run, sp, answer);
}

namespace {

// pushaf: the popped index's element of the array below replaces it.
uint8_t* PushArrayElement(uint8_t* sp, VMRun* run) {
    // The index lies above the array and must be popped first.
    const int32_t index = VM_PopInt(run, &sp);
    LocalValue holder;
    sp = VM_TakeValue(run, VM_Expect(run, sp, VM_VAR), VM_VAR, &holder.value);
    RValue element{};
    element.flags = 0;
    Value_InitUnset(&element);
    // The kind and the sign are tested before the access, so Array_AccessElement sees an array and
    // a non-negative index. The two false flags mark a read.
    if (Value_Kind(&holder.value) != VALUE_ARRAY || index < 0 ||
        !Array_AccessElement(&element, &holder.value, run->self, index, false, false)) {
        Value_Destroy(&element);
        // The error is raised here directly, so the record left by the array code is cleared to
        // keep a later push or pop from reporting it.
        Array_GetIndexError().pending = false;
        // A value that is not an array reports length 0. The holder still has the popped value at
        // this point, so its length can be read after the failed access.
        const int32_t length = Value_Kind(&holder.value) == VALUE_ARRAY && holder.value.arr != nullptr
                                   ? Array_GetLength(holder.value.arr)
                                   : 0;
        VM_Error("Variable Index [%d] out of range [%d]", index, length);
    }
    return VM_PushVariable(run, sp, &element);
}

}  // namespace

// The immediate of the word selects the operation. Most leave their operands in place or consume
// them through helpers, so callers must continue with the returned pointer.
uint8_t* VM_DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    const int32_t op = VM_Immediate(word);
    switch (op) {
        case VM_BREAK_DEBUGGER:
            return VM_Breakpoint(word, sp, run);
        case VM_BREAK_CHKINDEX: {
            // The index is inspected and left on the stack for the instruction that uses it.
            // Accepted values run from 0 to 31999.
            VM_Expect(run, sp, VM_INT);
            int32_t index;
            std::memcpy(&index, sp, 4);
            if (index < 0) VM_Error("Array index must be positive");
            if (index >= 32000) VM_Error("Array index must be < %d", 32000);
            return sp;
        }
        case VM_BREAK_PUSHAF:
            return PushArrayElement(sp, run);
        case VM_BREAK_POPAF:
            return VM_PopArrayElement(sp, run);
        case VM_BREAK_PUSHAC:
            return VM_PushArrayContainer(sp, run);
        case VM_BREAK_SAVEAREF:
            VM_SaveArrayReference();
            return sp;
        case VM_BREAK_RESTOREAREF:
            VM_RestoreArrayReference();
            return sp;
        case VM_BREAK_SETOWNER:
            // The owner is popped as a 32-bit int and widened to ArrayOwner.
            Array_SetCurrentOwner(static_cast<ArrayOwner>(VM_PopInt(run, &sp)));
            return sp;
        case VM_BREAK_ISSTATICOK: {
            QBObjectBase* statics = run->code->GetStaticObject();
            // Slot 99999 of the static object serves as a marker. VM_BREAK_SETSTATIC below stores
            // 1.0 there, and this reports whether it has been set. Ordinary static variables must
            // not use that id.
            const RValue* marker = statics->FindOwnVar(99999);
            return VM_PushBool(run, sp, marker != nullptr && Value_Kind(marker) != VALUE_UNSET);
        }
        case VM_BREAK_SETSTATIC: {
            RValue one{};
            Value_InitReal(&one, 1.0);
            // The slot is created if it does not exist yet, so the marker can be set on a fresh
            // static object and set again without harm.
            Value_Assign(run->code->GetStaticObject()->FindOrAllocSlot(99999), &one);
            return sp;
        }
        case VM_BREAK_ISUNDEFINED: {
            const int32_t type = VM_TopType(run, sp);
            bool undefined = false;
            if (type == VM_VAR) {
                const RValue* top = reinterpret_cast<const RValue*>(sp);
                // A variable holding a null pointer counts as undefined too. Typed entries such as
                // ints keep the answer false.
                undefined = Value_Kind(top) == VALUE_UNDEFINED ||
                            (Value_Kind(top) == VALUE_PTR && top->ptr == nullptr);
            } else if (type < 0) {
                // A negative type means sp does not stand at a valid entry, which is reported as a
                // wrong entry.
                VM_WrongEntry(run, sp, VM_VAR);
            }
            // The tested value is not popped: the bool goes on top of it.
            return VM_PushBool(run, sp, undefined);
        }
        default:
            (void)operand;
            VM_Error("Unhandled break instruction %08x", static_cast<uint32_t>(op));
    }
}
