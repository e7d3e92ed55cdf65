// The interpreter's own pieces shared by its units: the run context, the frames of calls
// inside a run, the tagged stack and the instruction handlers. Not for other areas.
//
// The stack grows downward. Every 4-byte unit of the stack has a tag byte: the unit where
// an entry starts holds VM_TAG_ENTRY + its type, the other units of the entry 0, and the
// argument areas of frames VM_TAG_LOCKED, so no instruction can take them as entries.
// Taking an entry checks its tag first; that is what keeps untrusted bytecode inside the
// stack and away from values it did not push.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "code/code.h"
#include "code/operators.h"
#include "code/script_exception.h"
#include "code/stack_trace.h"
#include "code/value.h"
#include "code/vm_format.h"
#include "code/with_block.h"

constexpr uint8_t VM_TAG_INSIDE = 0;
constexpr uint8_t VM_TAG_ENTRY = 1;  // + type
constexpr uint8_t VM_TAG_LOCKED = 0xFF;
// The units above the first argument area that no entry may use.
constexpr size_t VM_STACK_GUARD_BYTES = 16;

struct VMThreadedCode;
struct VMFused;

// The state of one call inside a run: what the caller had when the call was made.
struct VMFrame {
    CCode* code = nullptr;
    const VMBuffer* buffer = nullptr;
    const VMThreadedCode* threaded = nullptr;
    int32_t pc = 0;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    QBObjectBase* locals = nullptr;
    bool ownsLocals = false;
    size_t argDistance = 0;  // caller's argument area, as a distance from the buffer's top
    int32_t argCount = 0;
    StackTraceFrame trace{};  // the callee's frame in the script call stack
    bool entered = false;     // the callee counts in the compiled-call depth
    // The caller's fused step at pc when a fused call made the frame (null: look it up);
    // trusted only while no breakpoint is set, as every fused step is.
    const VMFused* resume = nullptr;
    // The locals object the last callee at this depth ended with, unset and waiting for the
    // next callee at this depth (code/vm_locals.h), or null. Kept when the frame is reused.
    QBObjectBase* spareLocals = nullptr;
};

// The frames of a run's calls, oldest first. A frame keeps its address while the stack
// grows (its trace entry is linked into the script call stack), and frames are kept for
// reuse, so that a call allocates nothing once the run has been that deep.
class VMFrameStack {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    VMFrame& operator[](size_t i) const { return *frames_[i]; }
    VMFrame& back() const { return *frames_[size_ - 1]; }
    // A new innermost frame holding what an earlier frame at its depth held: the caller
    // sets every field but spareLocals.
    VMFrame& emplace_back() {
        if (size_ == frames_.size()) frames_.push_back(std::make_unique<VMFrame>());
        return *frames_[size_++];
    }
    void pop_back() { --size_; }

private:
    std::vector<std::unique_ptr<VMFrame>> frames_;
    size_t size_ = 0;
};

// One `try` entered by the run ("@@try_hook@@"): where a catch resumes.
struct VMTry {
    int32_t catchPosition = -1;
    int32_t finallyPosition = -1;
    size_t stackDistance = 0;  // the stack top before the hook's arguments, from the top
    size_t frameDepth = 0;     // frames of the run when the try began
    size_t withCount = 0;      // with blocks of the run when the try began
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
};

// One `with` block the run is inside.
struct VMWith {
    WithBlock block;
    size_t frameDepth = 0;  // frames of the run when the block began
};

// Thrown when a script exception's handler lies in an enclosing interpreter run: the runs
// between leave, and the handler's run resumes at its catch.
struct VMUnwind {};

// One run of VM_Exec. As a run that can hold handlers it takes part in the search for a
// script exception's handler.
struct VMRun final : ExceptionRun {
    VMRun* outer = nullptr;
    // The stack: bytes [base, base + size), tags one per 4 bytes.
    std::unique_ptr<uint8_t[]> bytes;
    std::unique_ptr<uint8_t[]> tags;
    size_t size = 0;
    uint8_t* base = nullptr;
    // The code running now.
    CCode* code = nullptr;
    const VMBuffer* buffer = nullptr;
    const VMThreadedCode* threaded = nullptr;  // the buffer's handler table and offset map
    const uint8_t* program = nullptr;
    int32_t length = 0;
    int32_t pc = 0;       // byte offset of the next word
    int32_t current = 0;  // byte offset of the word being run
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    QBObjectBase* locals = nullptr;
    bool ownsLocals = false;
    size_t argDistance = 0;  // the argument area's start, as a distance from the top
    int32_t argCount = 0;
    StackTraceFrame trace{};
    VMFrameStack frames;  // calls inside the run, innermost last
    bool finished = false;
    bool returned = false;      // the outermost code ended with ret: its value is on top
    uint64_t executed = 0;      // instructions of this run, counted only under a limit
    std::vector<VMTry> tries;   // innermost last
    std::vector<VMWith> withs;  // innermost last
    size_t callBase = 0;        // before a built-in call: the stack top below its arguments
    bool inExceptionChain = false;
    // Locals objects of ended calls, for the run's next calls (code/vm_locals.h); left to
    // the collector when the run ends.
    std::vector<QBObjectBase*> spareLocals;

    VMRun() = default;
    VMRun(const VMRun&) = delete;
    VMRun& operator=(const VMRun&) = delete;
    ~VMRun() override {
        if (inExceptionChain) Exception_PopRun(this);
    }

    void SaveContext() override {}
    void RestoreContext() override {}
    bool EnterHandler() override;
    void PushTryRecord(int32_t catchPosition, int32_t finallyPosition) override;
    void PopTryRecord() override;

    uint8_t* Top() const { return base + size; }
    RValue* Arguments() const { return reinterpret_cast<RValue*>(Top() - argDistance); }
    uint8_t& TagAt(const uint8_t* p) const { return tags[static_cast<size_t>(p - base) >> 2]; }
};

// The run running now, or null.
VMRun* VM_CurrentRun();
// String constant index of the data file's table (debug: of the debugger's list); null
// with *found false outside the table.
const char* VM_GetString(uint32_t index, bool debug, bool* found);

// ---- Errors ----------------------------------------------------------------------------------

// The interpreter's raise: reports text as a script error and ends the run (when errors
// are trapped, the run stops quietly). Never returns.
[[noreturn]] void VM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Thrown by VM_Error when the raise returned: VM_Exec catches it and ends the run.
struct VMAbort {};

// ---- The tagged stack ------------------------------------------------------------------------

// Makes room for bytes more below sp (growing the buffer up to VM_STACK_MAX_BYTES, past
// which the stack-overflow error is raised); returns sp, moved when the buffer moved.
uint8_t* VM_Reserve(VMRun* run, uint8_t* sp, size_t bytes);

// The entry of type on top: checks its tag ("Stack entry is not %s"). Returns sp.
inline uint8_t* VM_Expect(VMRun* run, uint8_t* sp, uint32_t type);
// Pushes an entry of type (its bytes to be written by the caller); returns the new sp.
inline uint8_t* VM_PushEntry(VMRun* run, uint8_t* sp, uint32_t type);
// Untags the entry of type at sp (already checked) and returns the sp past it.
inline uint8_t* VM_DropEntry(VMRun* run, uint8_t* sp, uint32_t type);
// Releases what an entry of its tag holds (a variable's references, a string record).
void VM_ReleaseEntry(VMRun* run, uint8_t* sp);
// Releases and untags every entry in [from, to).
void VM_ReleaseRange(VMRun* run, uint8_t* from, uint8_t* to);
// The type of the entry on top, or -1 when sp holds no entry start.
inline int32_t VM_TopType(VMRun* run, const uint8_t* sp);
// Checks that [from, to) starts and ends on entry boundaries and holds no locked unit.
void VM_CheckRegion(VMRun* run, const uint8_t* from, const uint8_t* to);

// Replaces the number entry of type at sp (already checked, holding nothing to release)
// by a variable real holding value.
uint8_t* VM_ReplaceWithReal(VMRun* run, uint8_t* sp, uint32_t type, double value);
// Pushes values, typed.
uint8_t* VM_PushVariable(VMRun* run, uint8_t* sp, const RValue* moved);
uint8_t* VM_PushInt(VMRun* run, uint8_t* sp, int32_t value);
uint8_t* VM_PushBool(VMRun* run, uint8_t* sp, bool value);
uint8_t* VM_PushDouble(VMRun* run, uint8_t* sp, double value);
uint8_t* VM_PushLong(VMRun* run, uint8_t* sp, int64_t value);
uint8_t* VM_PushString(VMRun* run, uint8_t* sp, CountedString* record);
// A new string record holding a copy of text (null text: a null record).
CountedString* VM_NewString(const char* text);
// Gives back one reference of a string record.
void VM_ReleaseString(CountedString* record);

// Takes the top entry of type as a value (the value owns what the entry held): numbers
// become reals, bools bools, strings strings, variables themselves. Returns the sp past it.
uint8_t* VM_TakeValue(VMRun* run, uint8_t* sp, uint32_t type, RValue* out);

// ---- Handlers ----------------------------------------------------------------------------------

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);

uint8_t* VM_DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPopz(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoArith(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
// add, sub, mul, div and mod under the script-object rules (a mode other than 0).
uint8_t* VM_DoScriptArith(uint32_t word, uint8_t* sp, VMRun* run);
// and, or, xor, shl and shr under the script-object rules: 32-bit integer operands, the
// result a variable real.
uint8_t* VM_DoScriptBitwise(uint32_t word, uint8_t* sp, VMRun* run);
// neg (mode 1: negation, 2: unary plus) and not (mode 1: logical, 2: bitwise) under the
// script-object rules.
uint8_t* VM_DoScriptUnary(uint32_t word, uint8_t* sp, VMRun* run);
uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
// The threaded forms of call by index: a built-in (function below 100000) and a script
// (100000 to 500000 but 499999); their operand is known to be there.
uint8_t* VM_DoCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
uint8_t* VM_DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run);
// Frees the lists of the with blocks begun at frame depths above depth (a frame that ends
// inside them).
void VM_DropWiths(VMRun* run, size_t depth);
// Frees the lists of the with blocks past the first count (a run or a try that ends inside
// them).
void VM_TruncateWiths(VMRun* run, size_t count);
// Moves a branch to the word offset words from the branch word (checked against the code).
void VM_BranchTo(VMRun* run, int32_t words);

// The name of variable id for messages ("<unknown variable>" without one).
const char* VM_VariableName(int32_t id);

// Scope -9: variable id of what target names (a number or text names instances, an object
// itself); an undefined or unset target raises "cannot be resolved" unless bad references
// are ignored (then it reads undefined and stores nothing). False when nothing was read or
// stored.
bool VM_ReadStackTarget(const RValue* target, int32_t id, int32_t index, RValue* result);
bool VM_WriteStackTarget(const RValue* target, int32_t id, int32_t index, const RValue* value);
// Scope -10: element key of an array container (stored in place), member named by the
// key's text of an object container, or of the instance a number names.
bool VM_ReadContainer(QBObjectBase* self, const RValue* container, const RValue* key, RValue* result);
bool VM_WriteContainer(QBObjectBase* self, const RValue* container, const RValue* key, const RValue* value);
// A delete through scope -9 (key null: member id of target) or -10 (key given): an object's
// member goes through its delete hook, anything else becomes undefined; an unset target
// raises the ReferenceError "Cannot find variable to delete".
bool VM_DeleteThrough(const RValue* target, const RValue* key, int32_t id, QBObjectBase* self);

// The array operations of break: pushac (-4), popaf (-3), savearef (-8), restorearef (-9).
uint8_t* VM_PushArrayContainer(uint8_t* sp, VMRun* run);
uint8_t* VM_PopArrayElement(uint8_t* sp, VMRun* run);
void VM_SaveArrayReference();
void VM_RestoreArrayReference();
// Drops the current and saved array references (a run's end).
void VM_ClearArrayReferences();

// The debugger breakpoint (break 0): reports the stop and runs the instruction the
// breakpoint replaced, if any.
uint8_t* VM_Breakpoint(uint32_t word, uint8_t* sp, VMRun* run);

// The 32 handlers by slot.
extern const VMHandler g_VMHandlers[32];

// True when some active interpreter run holds a try record with a catch or finally.
bool VM_HasTryHandler();
// After a call that may have thrown: when a script exception is unwinding to this run,
// resumes at its handler and returns the new stack top; to an enclosing run, throws
// VMUnwind. Otherwise returns sp.
uint8_t* VM_AfterCall(VMRun* run, uint8_t* sp);

// Pushes a frame for a bytecode callee whose argc arguments are the top entries (argument 0
// on top, each already checked to be a variable) and switches the run to it; returns the
// new sp.
uint8_t* VM_EnterCall(VMRun* run, uint8_t* sp, CCode* callee, int32_t argc);

// The comparison kinds 1-6 of set (less, less or equal, equal, not equal, greater or
// equal, greater) on two reals under the epsilon; false when their difference is NaN (the
// general comparison decides then).
inline bool VM_CompareReals(uint32_t kind, double left, double right, bool* answer) {
    const double d = left - right;
    if (d != d) return false;
    switch (kind) {
        case 1:
            *answer = d < -MathEpsilon;
            return true;
        case 2:
            *answer = d <= MathEpsilon;
            return true;
        case 3:
            *answer = d >= -MathEpsilon && d <= MathEpsilon;
            return true;
        case 4:
            *answer = !(d >= -MathEpsilon && d <= MathEpsilon);
            return true;
        case 5:
            *answer = d >= -MathEpsilon;
            return true;
        case 6:
            *answer = d > MathEpsilon;
            return true;
        default:
            return false;
    }
}

// ---- Inline stack operations ---------------------------------------------------------------

// Takes the 32-bit integer entry on top (an index or a scope).
inline int32_t VM_PopInt(VMRun* run, uint8_t** sp);

inline int32_t VM_TopType(VMRun* run, const uint8_t* sp) {
    if (sp >= run->Top()) return -1;
    const uint8_t tag = run->TagAt(sp);
    return tag >= VM_TAG_ENTRY && tag < VM_TAG_LOCKED ? tag - VM_TAG_ENTRY : -1;
}

void VM_WrongEntry(VMRun* run, const uint8_t* sp, uint32_t type);

inline uint8_t* VM_Expect(VMRun* run, uint8_t* sp, uint32_t type) {
    if (sp >= run->Top() || run->TagAt(sp) != VM_TAG_ENTRY + type) [[unlikely]]
        VM_WrongEntry(run, sp, type);
    return sp;
}

inline uint8_t* VM_PushEntry(VMRun* run, uint8_t* sp, uint32_t type) {
    const uint32_t size = VM_EntrySize(type);
    sp -= size;
    uint8_t* tag = &run->TagAt(sp);
    tag[0] = static_cast<uint8_t>(VM_TAG_ENTRY + type);
    for (uint32_t i = 1; i < size / 4; ++i) tag[i] = VM_TAG_INSIDE;
    return sp;
}

inline uint8_t* VM_DropEntry(VMRun* run, uint8_t* sp, uint32_t type) {
    run->TagAt(sp) = VM_TAG_INSIDE;
    return sp + VM_EntrySize(type);
}

inline int32_t VM_PopInt(VMRun* run, uint8_t** sp) {
    VM_Expect(run, *sp, VM_INT);
    int32_t value;
    std::memcpy(&value, *sp, 4);
    *sp = VM_DropEntry(run, *sp, VM_INT);
    return value;
}
