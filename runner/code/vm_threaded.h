// Threaded bytecode: for each bytecode block, one handler per instruction and a map from
// word offset to instruction number, made the first time the block runs and shared by
// every buffer over the same code. The interpreter's loop takes each instruction's handler
// from the table instead of choosing it by opcode, with faster handlers for calls by index,
// integer-to-variable conversions and stores into locals.
//
// The tables also hold the code decoded once: a step per word offset (its handler, word
// and the offset after it), so that the loop neither re-reads operands nor re-checks their
// bounds, and fused steps for the sequences a compiler emits most (a variable real pushed
// from a constant; a local or argument pushed, the top stored into a local; two locals,
// arguments or constants combined by arithmetic or a
// comparison, then stored into a local, returned, tested by a branch or pushed; a local or
// argument returned; a call of a script by index, also with its last argument pushed
// from a local or an argument). A fused step does
// the whole sequence at once when every value it touches is a plain real; otherwise the
// loop runs the sequence's instructions one by one, as written. A fused call also keeps
// the script it resolved last (VMCallSite), checked on every call. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code/code.h"
#include "code/vm_internal.h"

// Where a fused step takes an operand from.
enum class VMFusedSource : uint8_t {
    Local,     // pushloc: the locals object's slot
    Argument,  // push.v argslot: the argument area's slot
    Real,      // push.d then conv.d.v: a constant
};

// What a fused step does.
enum class VMFusedKind : uint8_t {
    PushReal,          // push.d K; conv.d.v
    PushCell,          // pushloc a, or push.v argslot:a
    StoreLocal,        // pop.v.v local:c
    Arithmetic,        // a b add/sub/mul/div.v.v, the result pushed
    ArithmeticStore,   // a b add/sub/mul/div.v.v; pop.v.v local:c
    ArithmeticReturn,  // a b add/sub/mul/div.v.v; ret.v
    CellReturn,        // pushloc a, or push.v argslot:a; ret.v
    Compare,           // a b set.v.v, the answer pushed
    CompareBranch,     // a b set.v.v; bt/bf
    Jump,              // b
    CallScript,        // call.i of a script by index, its arguments already pushed
    PushCellCall,      // pushloc a, or push.v argslot:a, then the CallScript step at next
};

// The longest chain of fused steps counted in VMFused::straightSteps.
constexpr uint32_t VM_STRAIGHT_STEPS = 16;

struct CScript;
struct VMFused;

// Counts the bytecode buffers ended so far (from 1). A pointer cached from one epoch may
// name freed memory in a later one: a cache that holds buffer or table pointers keeps the
// epoch it was filled in and trusts them only while it is still current.
extern uint64_t g_VMCodeEpoch;

// What a fused script call resolved its script to the last time, so that the next call
// through the same instruction checks these pointers instead of looking each one up in
// turn: the script, its code, the code's buffer, and that buffer's program and tables.
// Only a script running bytecode is kept. Filled and checked by the interpreter.
struct VMCallSite {
    uint64_t epoch = 0;  // g_VMCodeEpoch when filled; 0: empty
    const CScript* script = nullptr;
    CCode* code = nullptr;
    const VMBuffer* buffer = nullptr;
    const uint8_t* program = nullptr;
    int32_t length = 0;
    int32_t start = 0;  // the buffer's start when filled
    const VMThreadedCode* tables = nullptr;
    const VMFused* entry = nullptr;  // the fused step at start, or null
};

struct VMFused {
    VMFusedKind kind = VMFusedKind::PushReal;
    VMFusedSource leftFrom = VMFusedSource::Real;
    VMFusedSource rightFrom = VMFusedSource::Real;
    uint32_t op = 0;  // arithmetic slot, or comparison kind 1-6
    bool branchIfTrue = false;
    uint32_t left = 0, right = 0;  // slots of Local and Argument sources
    double leftReal = 0, rightReal = 0;
    uint32_t store = 0;    // ArithmeticStore, StoreLocal: the local slot
    int32_t branchAt = 0;  // CompareBranch, Jump: the branch word's offset and its target;
    int32_t target = 0;    // CallScript: the call word's offset (no target)
    int32_t script = 0;    // CallScript: the script's index and the arguments it passes
    int32_t argc = 0;
    int32_t next = 0;           // the offset after the sequence
    uint32_t instructions = 0;  // instructions the sequence holds
    // The step that follows this one is a jump: once this one has run, the jump is taken
    // at once (branchAt, target and targetFused are the jump's; the jump's own step stays
    // for code that branches to it).
    bool thenJump = false;
    // Fused steps from this one to a fused return, one after another with nothing else
    // between them (pushes, stores into locals and arithmetic, no branch or call), counting
    // the return; 0 when the chain ends otherwise or runs longer than VM_STRAIGHT_STEPS.
    uint8_t straightSteps = 0;
    // The fused steps starting at next and at target, or null: fused steps run back to back
    // by following these.
    const VMFused* nextFused = nullptr;
    const VMFused* targetFused = nullptr;
    // CallScript: the callee found last (the tables are shared, read-only otherwise).
    mutable VMCallSite site;
};

// One word offset of the code, decoded.
struct VMStep {
    VMHandler handler = nullptr;     // null: no whole instruction starts here
    const VMFused* fused = nullptr;  // the sequence starting here, or null
    uint32_t word = 0;
    int32_t next = 0;  // the offset after the instruction and its operand
};

struct VMThreadedCode {
    std::vector<VMHandler> handlers;  // one per instruction, and one spare entry
    std::vector<int32_t> map;         // one per 4 bytes of code and one: the instruction there, or -1
    std::vector<VMStep> steps;        // one per 4 bytes of code and one
    std::vector<VMFused> fused;       // the fused sequences, in code order
};

// The threaded tables of buffer, made when no buffer over the same code (pointer and
// length) has made them yet.
inline const VMThreadedCode* VM_PrepareThreadedCode(const VMBuffer* buffer);
// VM_PrepareThreadedCode past its cache: finds or makes the tables.
const VMThreadedCode* VM_FindThreadedCode(const VMBuffer* buffer);
// Frees the tables when buffer made them (a buffer that shares another's frees nothing).
void VM_ReleaseThreadedCode(const VMBuffer* buffer);
// Code blocks that have tables now.
size_t VM_ThreadedCodeCount();

// ---- Inline definitions ----------------------------------------------------------------

// The tables a buffer used last, so that a call need not search for them: a line holds
// while the buffer still runs the same code. Emptied whenever tables are freed.
struct VMThreadedCacheLine {
    const VMBuffer* buffer = nullptr;
    const uint8_t* code = nullptr;
    int32_t length = 0;
    const VMThreadedCode* tables = nullptr;
};
constexpr size_t VM_THREADED_CACHE_LINES = 64;
extern VMThreadedCacheLine g_VMThreadedCache[VM_THREADED_CACHE_LINES];

inline VMThreadedCacheLine& VM_ThreadedCacheLineOf(const VMBuffer* buffer) {
    return g_VMThreadedCache[(reinterpret_cast<uintptr_t>(buffer) >> 4) % VM_THREADED_CACHE_LINES];
}

inline const VMThreadedCode* VM_PrepareThreadedCode(const VMBuffer* buffer) {
    const VMThreadedCacheLine& line = VM_ThreadedCacheLineOf(buffer);
    if (line.buffer == buffer && line.code == buffer->code && line.length == buffer->length) [[likely]]
        return line.tables;
    return VM_FindThreadedCode(buffer);
}
