// The bytecode interpreter: runs the bytecode of a code record on a typed stack of its
// own, with frames for the script calls made inside a run.
//
// Bytecode comes from outside the program (a data file, a debugger), so nothing in it is
// trusted: every stack entry carries a tag saying its type, and an instruction that takes
// an entry of another type, reads past the stack, jumps outside the code or names a slot
// that does not exist ends the run with a script error. A run that nests deeper than the
// compiled-call limit raises the runtime's stack-overflow error.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "code/code.h"
#include "code/object.h"
#include "code/value.h"

// The interpreter's stack stops growing here: a run that needs more raises the
// stack-overflow error.
constexpr size_t VM_STACK_MAX_BYTES = 4u << 20;
// The size a run's stack starts with, and the step it grows by.
constexpr size_t VM_STACK_START_BYTES = 32u << 10;
constexpr size_t VM_STACK_GROW_BYTES = 16u << 10;

// Runs code's bytecode to its end with self, other and argc arguments (copied in; the
// possibly changed values are copied back unless a script error passes through). The
// value the code leaves (ret) is copied into result when result is not null; a run that
// ends without ret leaves result undefined. locals: the locals object to use (null: the
// run makes its own with code's local count). Script errors pass through as
// QBQVLException; an interpreter error raised while errors are trapped ends the run.
void VM_Exec(CCode* code, QBObjectBase* self, QBObjectBase* other, RValue* result, QBObjectBase* locals,
             int argc, RValue* args);

// The string constants that push.s names (index into the table). The table must outlive
// every run that uses it; the loader or a test installs it.
void VM_SetStrings(std::span<const char* const> strings);
// The debugger's own string list (push of type 7).
void VM_SetDebugStrings(std::span<const char* const> strings);

// Called at every breakpoint the interpreter stops at (code and byte offset of the
// instruction); the debugger's pause loop, or a test's counter. Null: none.
using VMBreakHook = void (*)(CCode* code, int32_t offset);
void VM_SetBreakHook(VMBreakHook hook);

// Called before every instruction while set (the remote debugger's stepping and its
// periodic service); true when the debugger held the game there, so that a breakpoint on
// the same instruction does not hold it a second time. Null: none.
using VMStepHook = bool (*)(CCode* code, int32_t offset);
void VM_SetStepHook(VMStepHook hook);

// Called on every 4,096th branch the interpreter takes or tests, so that a long loop in
// bytecode keeps the window answering (the window's message pump). Null: none.
void VM_SetMessagePump(void (*pump)());
constexpr uint32_t VM_BRANCHES_PER_PUMP = 4096;

// Where the innermost active run stands (for the debugger): its code, the offset of the
// instruction being run, self, other and locals. False when no run is active.
struct VMPosition {
    CCode* code = nullptr;
    int32_t offset = 0;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    QBObjectBase* locals = nullptr;
};
bool VM_GetCurrentPosition(VMPosition* out);
// The call depth over every active run: each run counts its calls + 1.
int32_t VM_GetCallDepth();

// One frame of the active runs, as the debugger's call stack shows it: a run's running
// position (runTop), or one of its callers waiting for a call to return.
struct VMFrameView {
    CCode* code = nullptr;
    int32_t offset = 0;  // the instruction being run, or where the caller resumes
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    QBObjectBase* locals = nullptr;
    int32_t argCount = 0;
    const RValue* args = nullptr;
    bool runTop = false;
    int32_t runIndex = 0;  // 0 for the innermost run, counting outward
};
// Visits every frame from the innermost run outward: each run's running position, then
// its callers newest first.
void VM_WalkFrames(void (*visit)(const VMFrameView& frame, void* context), void* context);

// Instructions a single run may execute before it is stopped with an error (0: no
// limit). Evaluations that must end (debugger watches, fuzzing) set one.
void VM_SetInstructionLimit(uint64_t limit);

// The array a nested array write is reaching into (pushac sets it, popaf clears it), or
// null; forgotten when the outermost run ends.
RefDynamicArrayOfRValue* VM_GetCurrentArrayReference();

// Where the innermost run stands in its source: the code's name and, with the code's debug
// information and source text, the line (from 1) and that line's text (line -1
// without). False when no run is active.
struct VMLine {
    const char* name = nullptr;
    int32_t line = -1;
    std::string text;
};
bool VM_GetCurrentLine(VMLine* out);
// Gives the script call stack frames of the active runs the source lines their codes
// stand at (frames without debug information keep theirs).
void VM_MarkTraceLines();

// Number of runs now active (nested VM_Exec calls).
int32_t VM_GetRunDepth();
// Instructions executed since VM_Init (for tests and the profiler).
uint64_t VM_GetInstructionCount();
// Start-up step: the breakpoint table is cleared and the instruction count reset.
void VM_Init();
