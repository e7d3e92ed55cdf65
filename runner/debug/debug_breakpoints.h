// Debugger breakpoints: the debugger names instructions by their address in memory; an
// address is taken only when it is the start of an instruction of a loaded code, so a
// peer can never make the runner write anywhere else. A breakpoint may carry a condition
// (a compiled code blob) that decides at each hit whether the game stops.
#pragma once

#include <cstdint>
#include <vector>

class DebugReader;

// Most breakpoints kept (the interpreter's table).
constexpr int32_t DEBUG_BREAKPOINT_LIMIT = 256;

// Command 9: reads {n, n x {u64 address, u32 set[, u32 condition size, condition]}} and
// adds or removes each breakpoint. Addresses that are not an instruction of a loaded code
// are skipped (logged).
void Debug_SetBreakpoints(DebugReader& in);
// Empties the table (the code gets its words back first).
void Debug_ClearBreakpoints();
// Restores every breakpoint's word / writes the break words (unless suspended).
void VM_RemoveBreakpoints();
void VM_InsertBreakpoints();
// A game restart happened: a suspension by the restart command ends.
void Debug_OnGameRestart();
// The condition bytes of the breakpoint at address (null: none).
const std::vector<uint8_t>* Debug_BreakpointCondition(const uint32_t* address);
// At a break word: whether the game stops there (no condition, a condition that failed,
// or one whose value is above 0.5; always without the newer runtime).
bool Debug_BreakpointShouldStop(const uint32_t* address);
// The word of a loaded code at a debugger address, or null when the address is not the
// start of one of its instructions.
uint32_t* Debug_FindCodeWord(uint64_t address);
