// Debugger breakpoints in bytecode: a table of 256 slots, each naming the instruction
// word a breakpoint replaces and the word it held, so that the break words can be put in
// before code runs and the saved words put back afterwards. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t BREAKPOINT_SLOT_COUNT = 256;

struct BreakpointSlot {
    uint32_t savedWord = 0;       // the word at the address when the breakpoint was added
    uint32_t* address = nullptr;  // the replaced word; null for a free slot
    int32_t value = 0;            // kept for the debugger
    void* data = nullptr;         // kept for the debugger
};

// Every slot free, saved words 0.
void Breakpoints_Clear();
// Adds a breakpoint on the word at address (nothing when a slot already holds that
// address, or when all slots are used); the word there now is saved.
void Breakpoints_Add(uint32_t* address, int32_t value, void* data);
// Frees the slot of address (nothing when none holds it); a break word still at the
// address is replaced by the saved word first.
void Breakpoints_RemoveOne(const uint32_t* address);
// The slot holding address, or null.
const BreakpointSlot* Breakpoints_Find(const uint32_t* address);
// Writes the break word over every breakpoint's instruction.
void Breakpoints_Insert();
// Writes every breakpoint's saved word back.
void Breakpoints_Remove();
// Number of used slots.
int32_t Breakpoints_Count();
// True when some slot is used: the interpreter then runs every instruction on its own, so
// that a break word written over any of them is seen.
inline bool Breakpoints_Any();

extern int32_t g_BreakpointsUsed;
inline bool Breakpoints_Any() {
    return g_BreakpointsUsed != 0;
}
