// The breakpoint table.
#include "code/vm_breakpoints.h"

#include "code/vm_format.h"

namespace {
// A null address marks a slot as free, which is why Breakpoints_Add refuses null.
BreakpointSlot g_Slots[BREAKPOINT_SLOT_COUNT];
}

int32_t g_BreakpointsUsed = 0;

// Only empties the table; break words already written into bytecode stay there, so call
// Breakpoints_Remove first if any are in place.
void Breakpoints_Clear() {
    for (BreakpointSlot& slot : g_Slots) slot = BreakpointSlot{};
    g_BreakpointsUsed = 0;
}

// Only records the breakpoint; the break word is written by Breakpoints_Insert.
void Breakpoints_Add(uint32_t* address, int32_t value, void* data) {
    if (address == nullptr || Breakpoints_Find(address) != nullptr) return;
    for (BreakpointSlot& slot : g_Slots) {
        if (slot.address != nullptr) continue;
        slot.address = address;
        slot.savedWord = *address;
        slot.value = value;
        slot.data = data;
        ++g_BreakpointsUsed;
        return;
    }
}

void Breakpoints_RemoveOne(const uint32_t* address) {
    for (BreakpointSlot& slot : g_Slots) {
        if (slot.address == nullptr || slot.address != address) continue;
        // A word that is no longer the break word is left alone, so that newer contents are not
        // overwritten.
        if (*slot.address == VM_BREAKPOINT_WORD) *slot.address = slot.savedWord;
        slot = BreakpointSlot{};
        --g_BreakpointsUsed;
        return;
    }
}

const BreakpointSlot* Breakpoints_Find(const uint32_t* address) {
    for (const BreakpointSlot& slot : g_Slots)
        if (slot.address == address) return &slot;
    return nullptr;
}

// Can be repeated, since the saved word was taken in Breakpoints_Add and is not read again here.
void Breakpoints_Insert() {
    for (BreakpointSlot& slot : g_Slots)
        if (slot.address != nullptr) *slot.address = VM_BREAKPOINT_WORD;
}

void Breakpoints_Remove() {
    for (BreakpointSlot& slot : g_Slots)
        if (slot.address != nullptr) *slot.address = slot.savedWord;
}

int32_t Breakpoints_Count() {
    return g_BreakpointsUsed;
}
