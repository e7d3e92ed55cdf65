// The interpreter's nested array writes (a[i][j] = v): pushac steps from an array into
// one of its elements (made an array when it is not one), popaf stores into the array it
// reached, and the current array reference follows the array being written so that a
// call in between can save and restore it.
//
// A reference on the stack is the array value itself (holding one count), never an
// address of a slot: bytecode cannot make it point anywhere else.
#include "code/array.h"
#include "code/vm_internal.h"

namespace {

struct ArrayReferences {
    RefDynamicArrayOfRValue* current = nullptr;
    RefDynamicArrayOfRValue* saved = nullptr;
};
ArrayReferences g_references;

[[noreturn]] void IndexError(int32_t index, RefDynamicArrayOfRValue* array) {
    VM_Error("Variable Index [%d] out of range [%d]", index, array != nullptr ? Array_GetLength(array) : 0);
}

}  // namespace

uint8_t* VM_PushArrayContainer(uint8_t* sp, VMRun* run) {
    const int32_t index = VM_PopInt(run, &sp);
    VM_Expect(run, sp, VM_VAR);
    auto* slot = reinterpret_cast<RValue*>(sp);
    if (Value_Kind(slot) != VALUE_ARRAY || slot->arr == nullptr) VM_Error("variable is not an array");
    RefDynamicArrayOfRValue* array = slot->arr;
    Array_SetOwner(array);
    if (index < 0) IndexError(index, array);
    if ((array->arrayFlags & ARRAY_FLAG_IMMUTABLE) != 0) VM_Error("Unable to write to immutable array");
    if (index >= Array_GetLength(array) && !Array_Grow(array, index + 1)) IndexError(index, array);
    RValue* element = Array_GetElementPtr(array, index);
    if (Value_Kind(element) != VALUE_ARRAY || element->arr == nullptr) Array_CreateInValue(element);
    RValue reached{};
    Value_Copy(&reached, element);
    Value_Destroy(slot);
    *slot = reached;
    g_references.current = reached.arr;
    return sp;
}

uint8_t* VM_PopArrayElement(uint8_t* sp, VMRun* run) {
    const int32_t index = VM_PopInt(run, &sp);
    VM_Expect(run, sp, VM_VAR);
    const auto* slot = reinterpret_cast<const RValue*>(sp);
    if (Value_Kind(slot) != VALUE_ARRAY || slot->arr == nullptr) VM_Error("Array setup incorrect");
    LocalValue target;
    LocalValue value;
    sp = VM_TakeValue(run, sp, VM_VAR, &target.value);
    sp = VM_TakeValue(run, VM_Expect(run, sp, VM_VAR), VM_VAR, &value.value);
    if (index < 0) IndexError(index, target.value.arr);
    Array_SetElementAt(&target.value, &value.value, run->self, index);
    g_references.current = nullptr;
    return sp;
}

void VM_SaveArrayReference() {
    g_references.saved = g_references.current;
}

void VM_RestoreArrayReference() {
    g_references.current = g_references.saved;
    g_references.saved = nullptr;
}

RefDynamicArrayOfRValue* VM_GetCurrentArrayReference() {
    return g_references.current;
}

void VM_ClearArrayReferences() {
    g_references = ArrayReferences{};
}
