/*
 * Script built-ins that add, delete, show and hide key rectangles in the slot table that
 * IO_VirtualKeys returns. Scripts hold a handle, the slot index plus one: Add hands it out, and
 * the other handlers turn it back into a slot through SlotOf and do nothing more once that has
 * raised the runtime error. One row table lists the handlers under their names, and
 * VirtualKey_Register passes it to the function registry.
 */
#include "function/function_virtual_key.h"

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/input_save.h"
#include "io/virtual_keys.h"

namespace {

#define VKEY_ARGS RValue *result, QBObjectBase *, QBObjectBase *, int argc, RValue *args

// The slot of the handle in argument 0; null after the runtime error.
VirtualKeySlot* SlotOf(int argc, RValue* args) {
    // With no argument the slot becomes -1 and fails the range test below just as handle 0 does;
    // handle 1 gives slot 0.
    const int32_t slot = argc >= 1 ? Arg_GetInt32(args, 0) - 1 : -1;
    if (slot < 0 || slot >= kVirtualKeyCount) {
        Runtime_Error("Illegal virtual key handle");
        return nullptr;
    }
    return &IO_VirtualKeys()[static_cast<size_t>(slot)];
}

void Add(VKEY_ARGS) {
    // Set first, so that both early returns below report failure without having touched a slot.
    Value_SetReal(result, -1.0);
    const int32_t slot = VirtualKey_FindFree();
    if (slot < 0 || argc < 5) return;
    VirtualKeySlot& key = IO_VirtualKeys()[static_cast<size_t>(slot)];
    key.x = Arg_GetInt32(args, 0);
    key.y = Arg_GetInt32(args, 1);
    key.width = Arg_GetInt32(args, 2);
    key.height = Arg_GetInt32(args, 3);
    key.key = Arg_GetInt32(args, 4);
    // Wrapping, not overflow, for rectangles at the edge of the 32-bit range.
    key.right = static_cast<int32_t>(static_cast<uint32_t>(key.x) + static_cast<uint32_t>(key.width));
    key.bottom = static_cast<int32_t>(static_cast<uint32_t>(key.y) + static_cast<uint32_t>(key.height));
    key.spare[0] = key.spare[1] = 0;
    key.button = 0;
    // Assigned, not or-ed in, so no flag of the slot's previous key carries over to the new one.
    key.flags = VIRTUAL_KEY_IN_USE;
    Value_SetReal(result, slot + 1);
}
void Delete(VKEY_ARGS) {
    (void)result;
    if (VirtualKeySlot* key = SlotOf(argc, args)) VirtualKey_Delete(key->id);
}
void Show(VKEY_ARGS) {
    (void)result;
    if (VirtualKeySlot* key = SlotOf(argc, args)) key->flags = static_cast<int16_t>(key->flags | VIRTUAL_KEY_SHOWN);
}
void Hide(VKEY_ARGS) {
    (void)result;
    // Clears the shown bit alone: the key keeps its slot and handle, and Show can bring it back.
    if (VirtualKeySlot* key = SlotOf(argc, args)) key->flags = static_cast<int16_t>(key->flags & ~VIRTUAL_KEY_SHOWN);
}

const BuiltinRow kVirtualKeyRows[] = {
    {"Quib_AddVirtualKey", Add, 5},    {"virtual_key_add", Add, 5},    {"Quib_DeleteVirtualKey", Delete, 1},
    {"virtual_key_delete", Delete, 1}, {"Quib_ShowVirtualKey", Show, 1}, {"virtual_key_show", Show, 1},
    {"Quib_HideVirtualKey", Hide, 1},  {"virtual_key_hide", Hide, 1},
};

}  // namespace

void VirtualKey_Register() {
    Function_AddRows(kVirtualKeyRows);
}
