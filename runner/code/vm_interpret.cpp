// The interpreter's run: VM_Exec, the instruction loop, frames of calls inside a run,
// branches, returns and the handler table.
#include <cstring>
#include <span>

#include "code/array.h"
#include "code/compiled_call.h"
#include "code/console.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/vm_breakpoints.h"
#include "code/vm_internal.h"
#include "code/vm_locals.h"
#include "code/vm_run.h"
#include "code/vm_threaded.h"
#include "debug/vm_listing.h"
#include "script/script.h"

namespace {

struct VMState {
    VMRun* current = nullptr;
    int32_t depth = 0;
    uint64_t instructions = 0;
    std::span<const char* const> strings;
    std::span<const char* const> debugStrings;
    VMBreakHook breakHook = nullptr;
    VMStepHook stepHook = nullptr;
    // The run and offset where the step hook held the game last (a breakpoint there does
    // not hold it again).
    const VMRun* heldRun = nullptr;
    int32_t heldOffset = -1;
    uint64_t limit = 0;
    void (*pump)() = nullptr;
    uint32_t branches = 0;
    // The step hook or an instruction limit is set: every instruction takes the checked way.
    bool checked = false;
};
VMState g_VM;

// What a run changes in process-wide state, put back when the run ends however it ends.
struct VMRunScope {
    StackTraceFrame* traceHead = StackTrace_GetHead();
    ScriptArguments arguments = g_ScriptArguments;
    ArrayOwner owner = Array_GetCurrentOwner();
    int32_t callDepth = CompiledCall_GetDepth();
    VMRun* outer = g_VM.current;
    ~VMRunScope() {
        *StackTrace_HeadAddress() = traceHead;
        g_ScriptArguments = arguments;
        Array_SetCurrentOwner(owner);
        while (CompiledCall_GetDepth() > callDepth) CompiledCall_Leave();
        g_VM.current = outer;
        if (--g_VM.depth == 0) VM_ClearArrayReferences();
    }
};

const char* CodeName(const CCode* code) {
    return code != nullptr && code->name != nullptr ? code->name : "<bytecode>";
}

// Makes the argument area of the run's current code current for the variable access.
void MakeArgumentsCurrent(VMRun* run) {
    g_ScriptArguments = ScriptArguments{run->Arguments(), run->argCount, run->argCount};
}

// Makes code, whose buffer and tables are given, the run's running code (at its start) with
// locals (null: a locals object of the run's when the code has locals, *kept's when it
// fits; kept: the new frame's spare, or null).
inline void SwitchTo(VMRun* run, CCode* code, const VMBuffer* buffer, const VMThreadedCode* tables,
                     QBObjectBase* locals, QBObjectBase** kept) {
    run->code = code;
    run->buffer = buffer;
    run->threaded = tables;
    run->program = buffer->code;
    run->length = buffer->length;
    run->pc = buffer->start;
    if (locals != nullptr) {
        run->locals = locals;
        run->ownsLocals = false;
    } else if (code->localCount == 0 && buffer->localCount == 0) {
        // Code without locals runs without a locals object.
        run->locals = nullptr;
        run->ownsLocals = false;
    } else {
        // Only the run refers to the locals object; the collector runs between frames,
        // never inside a run, and frees it once the run has let it go.
        run->locals = VM_TakeLocals(run, code->localCount > 0 ? code->localCount : buffer->localCount, kept);
        run->ownsLocals = true;
    }
}

// SwitchTo with code's own buffer and its tables.
void SwitchToCode(VMRun* run, CCode* code, QBObjectBase* locals) {
    const VMBuffer* buffer = code->bytecode.get();
    SwitchTo(run, code, buffer, VM_PrepareThreadedCode(buffer), locals, nullptr);
}

// Sets the tags of an argument area of n slots (4 units a slot). A call passes few
// arguments: a library call to fill a handful of bytes would cost more than the stores.
inline void SetAreaTags(VMRun* run, uint8_t* start, int32_t n, uint8_t tag) {
    uint8_t* tags = &run->TagAt(start);
    const uint32_t four = 0x01010101u * tag;
    if (n <= 2) {
        if (n > 0) std::memcpy(tags, &four, 4);
        if (n > 1) std::memcpy(tags + 4, &four, 4);
        return;
    }
    std::memset(tags, tag, 4 * static_cast<size_t>(n));
}

// Locks an argument area of n slots (its values already in place) so that no instruction
// can take them as entries.
void LockArgumentArea(VMRun* run, uint8_t* start, int32_t n) {
    SetAreaTags(run, start, n, VM_TAG_LOCKED);
}

// Gives back the values of an argument area of n slots and unlocks it.
void ReleaseArgumentArea(VMRun* run, uint8_t* start, int32_t n) {
    auto* values = reinterpret_cast<RValue*>(start);
    for (int32_t i = 0; i < n; ++i) Value_Destroy(&values[i]);
    SetAreaTags(run, start, n, VM_TAG_INSIDE);
}

// Ends the innermost call: releases what the callee left and its arguments, and puts the
// caller's state back. Returns the caller's stack top (the end of the callee's arguments).
[[gnu::always_inline]] inline uint8_t* PopFrameInline(VMRun* run, uint8_t* sp) {
    uint8_t* area = run->Top() - run->argDistance;
    if (sp != area) VM_ReleaseRange(run, sp, area);
    ReleaseArgumentArea(run, area, run->argCount);
    uint8_t* end = area + static_cast<size_t>(run->argCount) * sizeof(RValue);
    VMFrame& frame = run->frames.back();
    StackTrace_Pop(&frame.trace);
    if (frame.entered) CompiledCall_Leave();
    if (run->ownsLocals) VM_GiveBackLocals(run, run->locals, &frame.spareLocals);
    run->code = frame.code;
    run->buffer = frame.buffer;
    run->threaded = frame.threaded;
    run->program = frame.buffer->code;
    run->length = frame.buffer->length;
    run->pc = frame.pc;
    run->self = frame.self;
    run->other = frame.other;
    run->locals = frame.locals;
    run->ownsLocals = frame.ownsLocals;
    run->argDistance = frame.argDistance;
    run->argCount = frame.argCount;
    run->frames.pop_back();
    // The callee's try records and with blocks end with it.
    while (!run->tries.empty() && run->tries.back().frameDepth > run->frames.size()) run->tries.pop_back();
    if (!run->withs.empty()) VM_DropWiths(run, run->frames.size());
    MakeArgumentsCurrent(run);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
    return end;
}

// PopFrameInline out of line, for the ways that end frames seldom.
[[gnu::noinline]] uint8_t* PopFrame(VMRun* run, uint8_t* sp) {
    return PopFrameInline(run, sp);
}

// Saves the caller's state (the run's now) in a new innermost frame, whose trace entry
// names callee; the frame does not count in the call depth yet.
inline VMFrame& SaveCaller(VMRun* run, const CCode* callee, const VMFused* resume) {
    VMFrame& frame = run->frames.emplace_back();
    frame.code = run->code;
    frame.buffer = run->buffer;
    frame.threaded = run->threaded;
    frame.pc = run->pc;
    frame.self = run->self;
    frame.other = run->other;
    frame.locals = run->locals;
    frame.ownsLocals = run->ownsLocals;
    frame.argDistance = run->argDistance;
    frame.argCount = run->argCount;
    frame.entered = false;
    frame.resume = resume;
    StackTrace_Push(&frame.trace, CodeName(callee), -1);
    return frame;
}

// Switches the run to callee (its buffer and tables given) inside frame, its n arguments
// (already locked) starting at args.
inline void EnterCallee(VMRun* run, VMFrame& frame, uint8_t* args, CCode* callee, const VMBuffer* buffer,
                        const VMThreadedCode* tables, int32_t n) {
    run->argDistance = static_cast<size_t>(run->Top() - args);
    run->argCount = n;
    SwitchTo(run, callee, buffer, tables, nullptr, &frame.spareLocals);
    MakeArgumentsCurrent(run);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
}

// Saves the caller's state in a new innermost frame and switches the run to callee (its
// buffer and tables given), whose n arguments (argument 0 first) start at sp and are
// locked here. resume: the caller's fused step where it goes on, or null.
inline void PushFrameTo(VMRun* run, uint8_t* sp, CCode* callee, const VMBuffer* buffer,
                        const VMThreadedCode* tables, int32_t n, const VMFused* resume) {
    LockArgumentArea(run, sp, n);
    VMFrame& frame = SaveCaller(run, callee, resume);
    CompiledCall_Enter(CodeName(callee));
    frame.entered = true;
    EnterCallee(run, frame, sp, callee, buffer, tables, n);
}

// PushFrameTo with callee's own buffer and tables.
void PushFrame(VMRun* run, uint8_t* sp, CCode* callee, int32_t n) {
    const VMBuffer* buffer = callee->bytecode.get();
    PushFrameTo(run, sp, callee, buffer, VM_PrepareThreadedCode(buffer), n, nullptr);
}

// The operand of word (at the program counter) checked against the code's end; the program
// counter moves past it.
const uint8_t* TakeOperand(VMRun* run, uint32_t word) {
    const uint8_t* operand = run->program + run->pc;
    if (VM_HasOperand(word)) {
        const uint32_t size = VM_OperandSize(VM_Type1(word));
        if (static_cast<int64_t>(run->pc) + size > run->length)
            VM_Error("Bytecode error in %s: operand cut off at %d", CodeName(run->code), run->current);
        run->pc += static_cast<int32_t>(size);
    }
    return operand;
}

// The handler of the instruction at the run's current offset: the threaded table's, but a
// breakpoint word written over the instruction goes to the breakpoint operation.
VMHandler HandlerOf(VMRun* run, uint32_t word) {
    if (word == VM_BREAKPOINT_WORD) [[unlikely]]
        return VM_DoBreak;
    const int32_t index = run->threaded->map[static_cast<size_t>(run->current) / 4];
    if (index < 0) [[unlikely]]
        VM_Error("Bytecode error in %s: %d is not the start of an instruction", CodeName(run->code),
                 run->current);
    return run->threaded->handlers[static_cast<size_t>(index)];
}

// The catch of every instruction: a script error meets the script's try blocks when there
// are any, and an unwind to this run resumes at its handler. sp is the stack top before the
// instruction.
#define VM_CATCH_INSTRUCTION(run, sp)                \
    catch (const QBQVLException& error) {            \
        if (!VM_HasTryHandler()) throw;              \
        Exception_Throw(&error.value());             \
        sp = VM_AfterCall(run, sp);                  \
    }                                                \
    catch (const VMUnwind&) {                        \
        if (Exception_GetHandlerRun() != run) throw; \
        sp = VM_AfterCall(run, sp);                  \
    }

// One instruction read from the code itself, with the debugger's step hook and the
// instruction limit: the way while either is set or a breakpoint may lie ahead, and for
// whatever the decoded steps do not cover.
uint8_t* CheckedStep(VMRun* run, uint8_t* sp) {
    if (g_VM.stepHook != nullptr) [[unlikely]] {
        g_VM.current = run;
        const bool held = g_VM.stepHook(run->code, run->current);
        g_VM.heldRun = held ? run : nullptr;
        g_VM.heldOffset = run->current;
    }
    if (run->pc + 4 > run->length)
        VM_Error("Bytecode error in %s: instruction cut off at %d", CodeName(run->code), run->pc);
    const uint32_t word = VM_ReadWord(run->program + run->pc);
    run->pc += 4;
    const uint8_t* operand = TakeOperand(run, word);
    ++g_VM.instructions;
    if (g_VM.limit != 0 && ++run->executed > g_VM.limit) [[unlikely]]
        VM_Error("Bytecode in %s ran past the instruction limit", CodeName(run->code));
    g_VM.current = run;
    try {
        sp = HandlerOf(run, word)(word, sp, operand, run);
    }
    VM_CATCH_INSTRUCTION(run, sp)
    return sp;
}

// What fused steps read while they run back to back: no step changes it but a return,
// which makes it anew for the caller.
struct FusedContext {
    const RValue* args;
    uint32_t argCount;
    RValue* slots;  // the locals object's slot array, or null
    uint32_t slotCount;
    explicit FusedContext(const VMRun* run)
        : args(run->Arguments()),
          argCount(static_cast<uint32_t>(run->argCount)),
          slots(run->locals != nullptr ? run->locals->slots : nullptr),
          slotCount(run->locals != nullptr && run->locals->slots != nullptr ? run->locals->slotCount : 0) {}
    FusedContext(const RValue* a, uint32_t n, RValue* s, uint32_t m) : args(a), argCount(n), slots(s), slotCount(m) {}
    FusedContext() = default;
    // The cell a fused operand names when it holds a value that pushloc or push.v argslot
    // would copy; else null.
    const RValue* Cell(VMFusedSource from, uint32_t slot) const {
        if (from == VMFusedSource::Local) return slot < slotCount ? &slots[slot] : nullptr;
        return slot < argCount ? &args[slot] : nullptr;
    }
};

// The two operands of a fused step as reals; false when either is not a plain real (the
// instructions then run one by one).
inline bool FusedOperands(const VMFused& f, const FusedContext& c, double* left, double* right) {
    uint32_t kinds = VALUE_NUMBER;
    if (f.leftFrom == VMFusedSource::Real) {
        *left = f.leftReal;
    } else {
        const RValue* cell = c.Cell(f.leftFrom, f.left);
        if (cell == nullptr) return false;
        kinds |= cell->kind;
        *left = cell->real;
    }
    if (f.rightFrom == VMFusedSource::Real) {
        *right = f.rightReal;
    } else {
        const RValue* cell = c.Cell(f.rightFrom, f.right);
        if (cell == nullptr) return false;
        kinds |= cell->kind;
        *right = cell->real;
    }
    return kinds == VALUE_NUMBER;
}

inline double FusedArithmetic(uint32_t slot, double a, double b) {
    switch (slot) {
        case VM_SLOT_ADD:
            return a + b;
        case VM_SLOT_SUB:
            return a - b;
        case VM_SLOT_MUL:
            return a * b;
        default:
            return a / b;
    }
}

inline uint8_t* PushFusedReal(VMRun* run, uint8_t* sp, double value) {
    sp = VM_PushEntry(run, sp, VM_VAR);
    auto* slot = reinterpret_cast<RValue*>(sp);
    slot->real = value;
    slot->flags = 0;
    slot->kind = VALUE_NUMBER;
    return sp;
}

// Pushes a variable holding value (a copy that holds no reference).
inline uint8_t* PushFusedValue(VMRun* run, uint8_t* sp, const RValue& value) {
    sp = VM_PushEntry(run, sp, VM_VAR);
    std::memcpy(sp, &value, sizeof(RValue));
    return sp;
}

// The fused step at offset pc of the run's code, or null; none while a breakpoint is set
// (a break word may lie there).
inline const VMFused* FusedAt(const VMRun* run, int32_t pc) {
    if (pc < 0 || pc >= run->length || (pc & 3) != 0 || Breakpoints_Any()) return nullptr;
    return run->threaded->steps[static_cast<size_t>(pc) >> 2].fused;
}

// Fills f's call site from script (the script the call names now); null, with the site
// left as it was, when script is missing or does not run bytecode.
[[gnu::noinline]] const VMCallSite* FillCallSite(const VMFused& f, const CScript* script) {
    if (script == nullptr || script->code == nullptr || script->code->bytecode == nullptr) return nullptr;
    VMCallSite& site = f.site;
    CCode* code = script->code.get();
    const VMBuffer* buffer = code->bytecode.get();
    site.tables = VM_PrepareThreadedCode(buffer);
    const int32_t start = buffer->start;
    site.entry = start >= 0 && start < buffer->length && (start & 3) == 0
                     ? site.tables->steps[static_cast<size_t>(start) >> 2].fused
                     : nullptr;
    site.start = start;
    site.script = script;
    site.code = code;
    site.buffer = buffer;
    site.program = buffer->code;
    site.length = buffer->length;
    site.epoch = g_VMCodeEpoch;
    return &site;
}

// The bytecode script f calls, as its call site last found it when that still holds:
// each pointer is compared with what the one before it names now, so a script replaced,
// removed or given other code is seen, and a cached pointer is followed only once it has
// proved live (a buffer ended since bumps the epoch). Else it is looked up anew.
inline const VMCallSite* CallSiteOf(const VMFused& f) {
    const VMCallSite& site = f.site;
    const CScript* script = Script_GetByIndex(f.script);
    if (site.epoch == g_VMCodeEpoch && script == site.script && script != nullptr &&
        script->code.get() == site.code && site.code->bytecode.get() == site.buffer &&
        site.buffer->code == site.program && site.buffer->length == site.length &&
        site.buffer->start == site.start) [[likely]]
        return &site;
    return FillCallSite(f, script);
}

// The bytecode a fused script call enters when the call instruction would enter it without
// raising anything: the script exists and runs bytecode declaring no more arguments than
// the call passes, the passed arguments on top are variables, and the call stays inside the
// depth limit. Else null, and the call instruction's own handler runs (and raises).
const VMCallSite* FusedCallee(const VMRun* run, const uint8_t* sp, const VMFused& f) {
    const VMCallSite* site = CallSiteOf(f);
    if (site == nullptr) return nullptr;
    if (site->code->argumentCount > f.argc || CompiledCall_GetDepth() >= CompiledCall_GetMaxDepth()) return nullptr;
    const uint8_t* top = run->Top();
    for (int32_t i = 0; i < f.argc; ++i) {
        const uint8_t* entry = sp + 16 * static_cast<size_t>(i);
        if (entry >= top || run->TagAt(entry) != VM_TAG_ENTRY + VM_VAR) return nullptr;
    }
    return site;
}

// Bounds of a body a call may run without a frame (StraightCall): longer bodies, or ones
// with more locals or deeper stacks, take a frame.
constexpr uint32_t kStraightLocals = 8;
constexpr int32_t kStraightStack = 8;

// What a call run without a frame gives: its result and the callee's instructions.
struct StraightResult {
    RValue value;
    uint32_t instructions;
};

// The cell a fused operand of a frameless body names: a local of the callee (its own
// scratch locals, unset until stored) or an argument; null when the frame's cell would not
// hold a plain real (the frame then shows what happens).
inline const RValue* StraightCell(VMFusedSource from, uint32_t slot, const RValue* locals, uint32_t localCount,
                                  const RValue* args, int32_t argc) {
    const RValue* cell = nullptr;
    if (from == VMFusedSource::Local) {
        cell = slot < localCount ? &locals[slot] : nullptr;
    } else {
        cell = slot < static_cast<uint32_t>(argc) ? &args[slot] : nullptr;
    }
    return cell != nullptr && Value_Kind(cell) == VALUE_NUMBER ? cell : nullptr;
}

inline bool StraightOperand(VMFusedSource from, uint32_t slot, double constant, const RValue* locals,
                            uint32_t localCount, const RValue* args, int32_t argc, double* out) {
    if (from == VMFusedSource::Real) {
        *out = constant;
        return true;
    }
    const RValue* cell = StraightCell(from, slot, locals, localCount, args, argc);
    if (cell == nullptr) return false;
    *out = cell->real;
    return true;
}

inline RValue RealValue(double d) {
    RValue v{};
    v.real = d;
    v.flags = 0;
    v.kind = VALUE_NUMBER;
    return v;
}

// Runs callee's body without a frame when it is a straight chain of fused steps (pushes,
// stores into locals and arithmetic, one after another, no branch or call) ending in a
// fused return, and every value it touches is a plain real. The body works on locals and a
// stack of its own, so a body that cannot run this way leaves nothing behind and the call
// takes a frame instead. A frame pushed and popped around such a body leaves nothing anyone
// could see: its steps cannot fail, and no hook, pump or built-in runs inside them (none of
// this runs while a hook, an instruction limit or a breakpoint is set: nothing is fused
// then). f is the body's first fused step (straightSteps above 0); false when the body
// cannot run this way. Kept out of line: its locals and stack would make every call save
// registers.
[[gnu::noinline]] bool StraightCall(const CCode* callee, const VMFused* f, const RValue* args, int32_t argc,
                                    StraightResult* out) {
    const VMBuffer* buffer = callee->bytecode.get();
    const uint32_t localCount = callee->localCount > 0 ? callee->localCount : buffer->localCount;
    if (localCount > kStraightLocals) return false;
    RValue locals[kStraightLocals];
    for (uint32_t i = 0; i < localCount; ++i) locals[i].kind = VALUE_UNSET;
    RValue stack[kStraightStack];
    int32_t depth = 0;
    uint32_t instructions = 0;
    // The chain was checked when it was fused: every step up to its return is one of the
    // kinds below, each followed by the next.
    for (; f != nullptr; f = f->nextFused) {
        instructions += f->instructions;
        double left = 0;
        double right = 0;
        switch (f->kind) {
            case VMFusedKind::PushReal:
                if (depth == kStraightStack) return false;
                stack[depth++] = RealValue(f->leftReal);
                break;
            case VMFusedKind::PushCell: {
                const RValue* cell = StraightCell(f->leftFrom, f->left, locals, localCount, args, argc);
                if (cell == nullptr || depth == kStraightStack) return false;
                stack[depth++] = *cell;
                break;
            }
            case VMFusedKind::StoreLocal:
                if (depth == 0 || f->store >= localCount) return false;
                locals[f->store] = stack[--depth];
                locals[f->store].flags = 0;
                break;
            case VMFusedKind::Arithmetic:
            case VMFusedKind::ArithmeticStore:
            case VMFusedKind::ArithmeticReturn: {
                if (!StraightOperand(f->leftFrom, f->left, f->leftReal, locals, localCount, args, argc, &left) ||
                    !StraightOperand(f->rightFrom, f->right, f->rightReal, locals, localCount, args, argc, &right))
                    return false;
                const RValue value = RealValue(FusedArithmetic(f->op, left, right));
                if (f->kind == VMFusedKind::ArithmeticReturn) {
                    *out = StraightResult{value, instructions};
                    return true;
                }
                if (f->kind == VMFusedKind::ArithmeticStore) {
                    if (f->store >= localCount) return false;
                    locals[f->store] = value;
                } else {
                    if (depth == kStraightStack) return false;
                    stack[depth++] = value;
                }
                break;
            }
            case VMFusedKind::CellReturn: {
                const RValue* cell = StraightCell(f->leftFrom, f->left, locals, localCount, args, argc);
                if (cell == nullptr) return false;
                *out = StraightResult{*cell, instructions};
                return true;
            }
            default:
                return false;
        }
    }
    return false;
}

// StraightCall for a body that is one fused `a op b; ret.v` (a + 1, a getter with
// arithmetic), the commonest straight body, without StraightCall's locals and stack: its
// locals are all unset then, so only arguments and constants can be plain reals.
inline bool OneStepCall(const VMFused& f, const RValue* args, int32_t argc, StraightResult* out) {
    double left = 0;
    double right = 0;
    if (!StraightOperand(f.leftFrom, f.left, f.leftReal, nullptr, 0, args, argc, &left) ||
        !StraightOperand(f.rightFrom, f.right, f.rightReal, nullptr, 0, args, argc, &right))
        return false;
    *out = StraightResult{RealValue(FusedArithmetic(f.op, left, right)), f.instructions};
    return true;
}

// Ends a call run without a frame, as returning from its frame would: the argc arguments at
// sp are released, the result is pushed in their place, and the caller's arguments and
// array owner are current again.
uint8_t* FinishStraightCall(VMRun* run, uint8_t* sp, int32_t argc, const RValue& value) {
    auto* args = reinterpret_cast<RValue*>(sp);
    for (int32_t i = 0; i < argc; ++i) {
        Value_Destroy(&args[i]);
        sp = VM_DropEntry(run, sp, VM_VAR);
    }
    sp = PushFusedValue(run, sp, value);
    MakeArgumentsCurrent(run);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
    return sp;
}

// Locals a callee entered without its frame may have; one with more gets its frame at once.
constexpr uint32_t kLazyLocals = 8;

// A callee a fused call entered without writing its frame: while its fused steps run, the
// run still shows the caller, the callee's arguments are locked and count in the call
// depth, and its locals are these (each unset until a step stores a plain value). Nothing
// can look at a run between two fused steps (they raise nothing and call nothing out), so
// the frame is written (MaterialiseLazyFrame) only when the steps stop for any reason: an
// instruction they do not cover, a further call, the message pump. A return before that
// ends the call as its frame's end would, with nothing to undo.
// Only active is set until a call fills the rest: the fused loop makes one each time it
// starts.
struct LazyFrame {
    bool active = false;
    CCode* code;
    const VMBuffer* buffer;
    const VMThreadedCode* tables;
    uint8_t* args;  // the callee's argument area (its stack starts below it)
    int32_t argc;
    int32_t callerPc;        // where the caller goes on
    const VMFused* resume;   // the caller's fused step there, or null
    FusedContext caller;     // what the caller's steps read (set by the fused loop)
    int32_t start;           // the callee's first step's offset
    uint32_t localCount;
    RValue locals[kLazyLocals];
};

// Writes out the frame of the lazily entered callee: the run switches to it as a call
// instruction would have switched, its locals object taking what the steps stored.
[[gnu::noinline]] void MaterialiseLazyFrame(VMRun* run, LazyFrame* lazy) {
    lazy->active = false;
    run->pc = lazy->callerPc;
    VMFrame& frame = SaveCaller(run, lazy->code, lazy->resume);
    frame.entered = true;  // counted when the call was made
    EnterCallee(run, frame, lazy->args, lazy->code, lazy->buffer, lazy->tables, lazy->argc);
    // The steps store only values holding no reference, into slots a fresh object has.
    if (lazy->localCount != 0)
        std::memcpy(run->locals->slots, lazy->locals, lazy->localCount * sizeof(RValue));
}

// What a fused script call did: ran is false when the call instruction's own handler must
// run (nothing was done); entered is true when the run switched to the callee, its frame
// written or lazy (then *lazy is active). Returned by value so that the fused loop keeps
// its stack top in a register.
struct FusedCallResult {
    uint8_t* sp;
    uint32_t instructions;  // besides the call's own
    bool ran;
    bool entered;
    const VMFused* entry;  // entered: the callee's first fused step, or null
};

// A fused script call, as the call instruction makes it: a straight callee runs in place
// (the caller goes on after the call); one whose body starts with a fused step and has few
// locals is entered without its frame (*lazy, which must not be active); any other gets
// a frame and the run switches to it. Kept out of the fused loop, whose other steps are
// much shorter.
[[gnu::noinline]] FusedCallResult RunFusedCall(VMRun* run, uint8_t* sp, const VMFused& f, const uint8_t* floor,
                                               LazyFrame* lazy) {
    const VMCallSite* site = FusedCallee(run, sp, f);
    if (site == nullptr || sp < floor) return {sp, 0, false, false, nullptr};
    const VMFused* body = site->entry;
    if (body != nullptr && body->straightSteps != 0) {
        const auto* args = reinterpret_cast<const RValue*>(sp);
        StraightResult straight;
        const bool ran = body->kind == VMFusedKind::ArithmeticReturn
                             ? OneStepCall(*body, args, f.argc, &straight)
                             : StraightCall(site->code, body, args, f.argc, &straight);
        if (ran)
            return {FinishStraightCall(run, sp, f.argc, straight.value), straight.instructions, true, false,
                    nullptr};
    }
    CCode* code = site->code;
    const uint32_t localCount = code->localCount > 0 ? code->localCount : site->buffer->localCount;
    if (body != nullptr && localCount <= kLazyLocals) {
        LockArgumentArea(run, sp, f.argc);
        CompiledCall_Enter(CodeName(code));  // FusedCallee saw room for one more
        lazy->active = true;
        lazy->code = code;
        lazy->buffer = site->buffer;
        lazy->tables = site->tables;
        lazy->args = sp;
        lazy->argc = f.argc;
        lazy->callerPc = f.next;
        lazy->start = site->start;
        lazy->resume = f.nextFused;
        lazy->localCount = localCount;
        for (uint32_t i = 0; i < localCount; ++i) {
            lazy->locals[i].i64 = 0;
            lazy->locals[i].flags = 0;
            lazy->locals[i].kind = VALUE_UNSET;
        }
        return {sp, 0, true, true, body};
    }
    run->current = f.branchAt;
    run->pc = f.next;
    PushFrameTo(run, sp, code, site->buffer, site->tables, f.argc, f.nextFused);
    run->current = run->pc;
    return {sp, 0, true, true, body};
}

// When the caller's step after a call stores the call's result into a local (s = f(a)),
// does that store at once with value, the result (a value holding no reference), as the
// push of the result and the step would: true when it did. A jump after the store keeps
// its own step, which comes next then.
inline bool StoreResult(const VMFused* next, const FusedContext& c, const RValue& value) {
    if (next == nullptr || next->kind != VMFusedKind::StoreLocal || next->store >= c.slotCount) return false;
    RValue* cell = &c.slots[next->store];
    if (Value_IsCountedKind(cell->kind)) return false;
    *cell = value;
    cell->flags = 0;
    return true;
}

// Ends the lazily entered callee's call, as its frame's end would: what its steps left on
// the stack and its arguments are released, the call depth drops and the caller's
// arguments and array owner are current again. Returns the caller's stack top (where the
// callee's arguments ended).
[[gnu::always_inline]] inline uint8_t* EndLazyFrame(VMRun* run, uint8_t* sp, LazyFrame* lazy) {
    uint8_t* area = lazy->args;
    if (sp != area) VM_ReleaseRange(run, sp, area);
    ReleaseArgumentArea(run, area, lazy->argc);
    CompiledCall_Leave();
    lazy->active = false;
    MakeArgumentsCurrent(run);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(run->self));
    return area + static_cast<size_t>(lazy->argc) * sizeof(RValue);
}

// Pushes the value of a step's cell operand as pushloc and push.v argslot copy a value that
// holds no reference; false, nothing pushed, when the cell is missing, holds a counted or
// unset value, or the stack must grow first.
[[gnu::always_inline]] inline bool PushPlainCell(VMRun* run, uint8_t** sp, const FusedContext& c,
                                                 const VMFused* f, const uint8_t* floor) {
    const RValue* cell = c.Cell(f->leftFrom, f->left);
    if (cell == nullptr || *sp < floor || Value_IsCountedKind(cell->kind) || Value_Kind(cell) == VALUE_UNSET)
        return false;
    *sp = VM_PushEntry(run, *sp, VM_VAR);
    std::memcpy(*sp, cell, sizeof(RValue));
    return true;
}

// Ends a callee entered without a frame and gives its result to the caller: stored straight
// into the caller's local when the caller's next step is that store, pushed otherwise.
[[gnu::always_inline]] inline uint8_t* ReturnToLazyCaller(VMRun* run, uint8_t* sp, LazyFrame* lazy,
                                                          const RValue& result, FusedContext* c,
                                                          const VMFused** f, int32_t* pc,
                                                          uint64_t* instructions) {
    sp = EndLazyFrame(run, sp, lazy);
    *c = lazy->caller;
    *f = lazy->resume;
    if (StoreResult(*f, *c, result)) {
        *instructions += (*f)->instructions;
        *pc = (*f)->next;
        *f = (*f)->nextFused;
        return sp;
    }
    *pc = lazy->callerPc;
    return PushFusedValue(run, sp, result);
}

// Runs fused steps back to back from the run's program counter, keeping what they use in
// registers, until an instruction without one, a step whose operands are not plain reals
// (its instructions then run one by one), a call's end, or a message pump. Returns the
// stack top; *ran is false when not even the first step ran.
// Not inlined into the loop: the fused steps keep their values in registers best in a
// function of their own (measured: inlined, the arithmetic loop ran about a tenth slower).
[[gnu::noinline]] uint8_t* RunFusedSteps(VMRun* run, uint8_t* sp, bool* ran) {
    int32_t pc = run->pc;
    const VMFused* f = run->threaded->steps[static_cast<size_t>(pc) >> 2].fused;
    FusedContext c(run);
    const uint8_t* floor = run->base + 1024;  // pushes stop here: the loop grows the stack
    uint64_t instructions = 0;
    // The branch count lives here while the steps run and is stored back before anything
    // else can read it (the pump, or the instruction that ends the chain).
    uint32_t branches = g_VM.branches;
    bool pump = false;
    bool returned = false;
    LazyFrame lazy;
    // pc is always the offset where f starts: a step that cannot run leaves it there.
    while (f != nullptr) {
        const VMFusedKind kind = f->kind;
        if (kind == VMFusedKind::PushReal) {
            if (sp < floor) break;
            sp = PushFusedReal(run, sp, f->leftReal);
        } else if (kind == VMFusedKind::PushCell) {
            if (!PushPlainCell(run, &sp, c, f, floor)) break;
        } else if (kind == VMFusedKind::StoreLocal) {
            // As pop.v.v local:c moves a variable holding no reference into its slot.
            if (f->store >= c.slotCount || run->TagAt(sp) != VM_TAG_ENTRY + VM_VAR) break;
            RValue* cell = &c.slots[f->store];
            const auto* value = reinterpret_cast<const RValue*>(sp);
            if (Value_Kind(value) == VALUE_UNSET || Value_IsCountedKind(cell->kind) ||
                Value_IsCountedKind(value->kind))
                break;
            *cell = *value;
            cell->flags = 0;
            run->TagAt(sp) = VM_TAG_INSIDE;
            sp += sizeof(RValue);
        } else if (kind == VMFusedKind::Jump) {
            instructions += 1;
            pc = f->target;
            run->current = f->branchAt;
            f = f->targetFused;
            if (++branches % VM_BRANCHES_PER_PUMP == 0) [[unlikely]] {
                pump = true;
                break;
            }
            continue;
        } else if (kind == VMFusedKind::CellReturn) [[unlikely]] {
            // As pushloc or push.v argslot, then ret.v: the value is taken before the frame
            // ends, since the end gives the callee's locals object back for reuse.
            const RValue* cell = c.Cell(f->leftFrom, f->left);
            if (cell == nullptr || Value_IsCountedKind(cell->kind) || Value_Kind(cell) == VALUE_UNSET) break;
            const RValue value = *cell;
            instructions += f->instructions;
            returned = true;
            if (lazy.active) {
                sp = ReturnToLazyCaller(run, sp, &lazy, value, &c, &f, &pc, &instructions);
                continue;
            }
            run->pc = f->next;
            if (run->frames.empty()) {
                run->finished = true;
                run->returned = true;
                pc = f->next;
                sp = PushFusedValue(run, sp, value);
                break;
            }
            const VMFused* resume = run->frames.back().resume;
            sp = PushFusedValue(run, PopFrameInline(run, sp), value);
            pc = run->pc;
            f = resume != nullptr && !Breakpoints_Any() ? resume : FusedAt(run, pc);
            c = FusedContext(run);
            continue;
        } else if (kind == VMFusedKind::CallScript || kind == VMFusedKind::PushCellCall) [[unlikely]] {
            if (kind == VMFusedKind::PushCellCall) {
                // The push as PushCell makes it, then the call step, without going round.
                if (!PushPlainCell(run, &sp, c, f, floor)) break;
                instructions += f->instructions;
                pc = f->next;
                f = f->nextFused;
            }
            // One callee at a time goes without its frame: a callee calling on gets its own.
            if (lazy.active) {
                MaterialiseLazyFrame(run, &lazy);
                c = FusedContext(run);
            }
            // The caller's context stays in registers: it is not handed to the call.
            const FusedCallResult call = RunFusedCall(run, sp, *f, floor, &lazy);
            if (!call.ran) break;
            sp = call.sp;
            instructions += call.instructions;
            if (call.entered) {
                instructions += f->instructions;
                f = Breakpoints_Any() ? nullptr : call.entry;
                if (lazy.active) {
                    lazy.caller = c;
                    pc = lazy.start;
                    c = FusedContext(reinterpret_cast<const RValue*>(lazy.args), static_cast<uint32_t>(lazy.argc),
                                     lazy.locals, lazy.localCount);
                } else {
                    pc = run->pc;
                    c = FusedContext(run);
                }
                continue;
            }
        } else {
            double left;
            double right;
            if (!FusedOperands(*f, c, &left, &right)) break;
            if (kind == VMFusedKind::ArithmeticStore) {
                if (f->store >= c.slotCount) break;
                RValue* cell = &c.slots[f->store];
                if (Value_IsCountedKind(cell->kind)) break;
                cell->real = FusedArithmetic(f->op, left, right);
                cell->flags = 0;
                cell->kind = VALUE_NUMBER;
            } else if (kind == VMFusedKind::Arithmetic) {
                if (sp < floor) break;
                sp = PushFusedReal(run, sp, FusedArithmetic(f->op, left, right));
            } else if (kind == VMFusedKind::ArithmeticReturn) [[unlikely]] {
                // As ret.v does with the result on top: the outermost code ends with it
                // there; a callee's frame ends, the caller gets it and goes on here.
                const double value = FusedArithmetic(f->op, left, right);
                instructions += f->instructions;
                returned = true;
                if (lazy.active) {
                    sp = ReturnToLazyCaller(run, sp, &lazy, RealValue(value), &c, &f, &pc, &instructions);
                    continue;
                }
                run->pc = f->next;
                if (run->frames.empty()) {
                    run->finished = true;
                    run->returned = true;
                    pc = f->next;
                    sp = PushFusedReal(run, sp, value);
                    break;
                }
                const VMFused* resume = run->frames.back().resume;
                sp = PushFusedReal(run, PopFrameInline(run, sp), value);
                pc = run->pc;
                f = resume != nullptr && !Breakpoints_Any() ? resume : FusedAt(run, pc);
                c = FusedContext(run);
                continue;
            } else {
                bool answer = false;
                if (!VM_CompareReals(f->op, left, right, &answer)) break;
                if (kind == VMFusedKind::Compare) {
                    if (sp < floor) break;
                    sp = VM_PushBool(run, sp, answer);
                } else {
                    instructions += f->instructions;
                    run->current = f->branchAt;
                    const bool taken = answer == f->branchIfTrue;
                    pc = taken ? f->target : f->next;
                    f = taken ? f->targetFused : f->nextFused;
                    if (++branches % VM_BRANCHES_PER_PUMP == 0) [[unlikely]] {
                        pump = true;
                        break;
                    }
                    continue;
                }
            }
        }
        instructions += f->instructions;
        if (f->thenJump) {
            // The jump that follows, as its own step would take it.
            instructions += 1;
            pc = f->target;
            run->current = f->branchAt;
            f = f->targetFused;
            if (++branches % VM_BRANCHES_PER_PUMP == 0) [[unlikely]] {
                pump = true;
                break;
            }
            continue;
        }
        pc = f->next;
        f = f->nextFused;
    }
    // The steps stop inside a callee entered without its frame: the instruction loop, the
    // pump and anything they call see the frame from here on.
    if (lazy.active) MaterialiseLazyFrame(run, &lazy);
    *ran = instructions != 0 || returned;
    g_VM.instructions += instructions;
    g_VM.branches = branches;
    run->pc = pc;
    // Every VM_BRANCHES_PER_PUMP-th branch pumps the messages, the run's state stored first.
    if (pump && g_VM.pump != nullptr) g_VM.pump();
    return sp;
}

// The instruction loop: runs until the run's outermost code ends. Without the step hook, an
// instruction limit or breakpoints, instructions run from the decoded steps (a word that
// differs from its decoded step, or an offset without one, takes the checked way).
uint8_t* Loop(VMRun* run, uint8_t* sp) {
    while (!run->finished) {
        const int32_t pc = run->pc;
        if (pc >= run->length) {
            if (run->frames.empty()) break;
            // A callee that ends without ret gives its caller the real 0.
            sp = PopFrame(run, sp);
            RValue zero{};
            Value_InitReal(&zero, 0.0);
            sp = VM_PushVariable(run, sp, &zero);
            continue;
        }
        if (static_cast<size_t>(sp - run->base) < 1024) [[unlikely]]
            sp = VM_Reserve(run, sp, 64);
        run->current = pc;
        const VMStep& step = run->threaded->steps[static_cast<size_t>(pc) >> 2];
        if (g_VM.checked || step.handler == nullptr || (pc & 3) != 0 ||
            VM_ReadWord(run->program + pc) != step.word) [[unlikely]] {
            sp = CheckedStep(run, sp);
            continue;
        }
        g_VM.current = run;
        try {
            if (step.fused != nullptr && !Breakpoints_Any()) {
                bool ran = false;
                sp = RunFusedSteps(run, sp, &ran);
                if (ran) continue;
            }
            run->pc = step.next;
            ++g_VM.instructions;
            sp = step.handler(step.word, sp, run->program + pc + 4, run);
        }
        VM_CATCH_INSTRUCTION(run, sp)
    }
    return sp;
}

// Resumes the run at the innermost try record's catch (else finally) position with the
// pending value pushed; the calls above the try are left on the way.
uint8_t* Resume(VMRun* run) {
    const VMTry target = run->tries.back();
    while (run->frames.size() > target.frameDepth) PopFrame(run, run->base);
    uint8_t* sp = run->Top() - target.stackDistance;
    VM_ReleaseRange(run, run->base, sp);
    VM_TruncateWiths(run, target.withCount);
    Exception_SetUnwinding(false);
    const int32_t position = target.catchPosition != -1 ? target.catchPosition : target.finallyPosition;
    if (position < 0 || position > run->length || (position % 4) != 0)
        VM_Error("Bytecode error in %s: try handler at %d lies outside the code", CodeName(run->code),
                 position);
    run->pc = position;
    run->finished = false;
    RValue pending{};
    Value_Copy(&pending, Exception_GetPending());
    if (Value_Kind(&pending) == VALUE_UNSET) Value_InitUndefined(&pending);
    return VM_PushVariable(run, sp, &pending);
}

}  // namespace

// Moves a branch to the word offset words from the branch word.
void VM_BranchTo(VMRun* run, int32_t words) {
    const int64_t target = int64_t{run->current} + int64_t{words} * 4;
    if (target < 0 || target > run->length)
        VM_Error("Bytecode error in %s: branch at %d leaves the code", CodeName(run->code), run->current);
    run->pc = static_cast<int32_t>(target);
}

bool VM_HasTryHandler() {
    for (ExceptionRun* link = Exception_GetCurrentRun(); link != nullptr; link = link->Enclosing()) {
        const auto* run = dynamic_cast<const VMRun*>(link);
        if (run == nullptr) continue;
        for (const VMTry& t : run->tries)
            if (t.catchPosition != -1 || t.finallyPosition != -1) return true;
    }
    return false;
}

uint8_t* VM_AfterCall(VMRun* run, uint8_t* sp) {
    if (!Exception_IsUnwinding()) return sp;
    ExceptionRun* handler = Exception_GetHandlerRun();
    if (handler == run) return Resume(run);
    // Only an enclosing interpreter run catches VMUnwind; any other handler finds its own way.
    if (dynamic_cast<VMRun*>(handler) != nullptr) throw VMUnwind{};
    return sp;
}

bool VMRun::EnterHandler() {
    if (tries.empty()) return false;
    const VMTry& innermost = tries.back();
    return innermost.catchPosition != -1 || innermost.finallyPosition != -1;
}

void VMRun::PushTryRecord(int32_t catchPosition, int32_t finallyPosition) {
    VMTry t;
    t.catchPosition = catchPosition;
    t.finallyPosition = finallyPosition;
    t.stackDistance = callBase;
    t.frameDepth = frames.size();
    t.withCount = withs.size();
    t.self = self;
    t.other = other;
    tries.push_back(t);
}

void VMRun::PopTryRecord() {
    if (tries.empty() || tries.back().frameDepth != frames.size()) return;
    self = tries.back().self;
    other = tries.back().other;
    tries.pop_back();
}

VMRun* VM_CurrentRun() {
    return g_VM.current;
}

void VM_SetStrings(std::span<const char* const> strings) {
    g_VM.strings = strings;
}

void VM_SetDebugStrings(std::span<const char* const> strings) {
    g_VM.debugStrings = strings;
}

const char* VM_GetString(uint32_t index, bool debug, bool* found) {
    const std::span<const char* const> table = debug ? g_VM.debugStrings : g_VM.strings;
    *found = index < table.size();
    return *found ? table[index] : nullptr;
}

int32_t VM_GetRunDepth() {
    return g_VM.depth;
}

uint64_t VM_GetInstructionCount() {
    return g_VM.instructions;
}

void VM_Init() {
    Breakpoints_Clear();
    g_VM.instructions = 0;
    g_VM.branches = 0;
}

uint8_t* VM_EnterCall(VMRun* run, uint8_t* sp, CCode* callee, int32_t argc) {
    const int32_t n = argc > callee->argumentCount ? argc : callee->argumentCount;
    if (n > argc) {
        const size_t extra = static_cast<size_t>(n - argc) * sizeof(RValue);
        sp = VM_Reserve(run, sp, extra);
        const size_t moved = static_cast<size_t>(argc) * sizeof(RValue);
        std::memmove(sp - extra, sp, moved);
        std::memmove(&run->TagAt(sp - extra), &run->TagAt(sp), moved / 4);
        sp -= extra;
        auto* filled = reinterpret_cast<RValue*>(sp + moved);
        for (int32_t i = 0; i < n - argc; ++i) Value_InitUndefined(&filled[i]);
    }
    PushFrame(run, sp, callee, n);
    return sp;
}

void VM_Exec(CCode* code, QBObjectBase* self, QBObjectBase* other, RValue* result, QBObjectBase* locals,
             int argc, RValue* args) {
    if (result != nullptr) Value_SetUndefined(result);
    if (code == nullptr || code->bytecode == nullptr) return;
    if (VM_IsListing())
        VM_ListCode(code->name, code->bytecode->code, code->bytecode->length, Console_Debug());
    if (argc < 0 || args == nullptr) argc = 0;
    VMRunScope scope;
    ++g_VM.depth;
    VMRun run;
    run.outer = g_VM.current;
    run.self = self;
    run.other = other;
    run.code = code;
    const int32_t declared = code->argumentCount;
    const int32_t n = argc > declared ? argc : declared;
    const size_t needed = static_cast<size_t>(n) * sizeof(RValue) + VM_STACK_GUARD_BYTES;
    size_t size = VM_STACK_START_BYTES;
    while (size < needed + 4096) size += VM_STACK_GROW_BYTES;
    if (size > VM_STACK_MAX_BYTES) VM_Reserve(&run, nullptr, needed);  // raises the overflow
    run.bytes = std::make_unique<uint8_t[]>(size);
    run.tags = std::make_unique<uint8_t[]>(size / 4);
    run.size = size;
    run.base = run.bytes.get();
    std::memset(&run.TagAt(run.Top() - VM_STACK_GUARD_BYTES), VM_TAG_LOCKED, VM_STACK_GUARD_BYTES / 4);
    uint8_t* area = run.Top() - needed;
    auto* values = reinterpret_cast<RValue*>(area);
    for (int32_t i = 0; i < n; ++i) {
        if (i < argc) {
            Value_Copy(&values[i], &args[i]);
        } else {
            Value_InitUndefined(&values[i]);
        }
    }
    LockArgumentArea(&run, area, n);
    run.argDistance = needed;
    run.argCount = n;
    SwitchToCode(&run, code, locals);
    StackTrace_Push(&run.trace, CodeName(code), -1);
    CompiledCall_Enter(CodeName(code));
    MakeArgumentsCurrent(&run);
    Array_SetCurrentOwner(reinterpret_cast<ArrayOwner>(self));
    g_VM.current = &run;
    Exception_PushRun(&run);
    run.inExceptionChain = true;
    uint8_t* sp = area;
    bool aborted = false;
    try {
        sp = Loop(&run, sp);
    } catch (const VMAbort&) {
        aborted = true;
    } catch (...) {
        // A script error passes through: every frame's values are released on the way.
        VM_TruncateWiths(&run, 0);
        VM_ReleaseRange(&run, run.base, run.Top());
        while (!run.frames.empty()) sp = PopFrame(&run, run.Top() - run.argDistance);
        ReleaseArgumentArea(&run, run.Top() - run.argDistance, run.argCount);
        throw;
    }
    VM_TruncateWiths(&run, 0);
    if (aborted) {
        VM_ReleaseRange(&run, run.base, run.Top());
        while (!run.frames.empty()) sp = PopFrame(&run, run.Top() - run.argDistance);
        sp = run.Top() - run.argDistance;
    }
    uint8_t* end = run.Top() - run.argDistance;
    if (result != nullptr && run.returned && sp < end) {
        const int32_t type = VM_TopType(&run, sp);
        if (type >= 0) {
            RValue taken{};
            sp = VM_TakeValue(&run, sp, static_cast<uint32_t>(type), &taken);
            Value_Destroy(result);
            *result = taken;
        }
    }
    VM_ReleaseRange(&run, sp, end);
    values = reinterpret_cast<RValue*>(end);
    for (int32_t i = 0; i < argc; ++i) Value_Assign(&args[i], &values[i]);
    ReleaseArgumentArea(&run, end, run.argCount);
}

void VM_SetInstructionLimit(uint64_t limit) {
    g_VM.limit = limit;
    g_VM.checked = g_VM.stepHook != nullptr || g_VM.limit != 0;
}

void VM_SetBreakHook(VMBreakHook hook) {
    g_VM.breakHook = hook;
}

void VM_SetStepHook(VMStepHook hook) {
    g_VM.stepHook = hook;
    g_VM.checked = g_VM.stepHook != nullptr || g_VM.limit != 0;
}

bool VM_GetCurrentPosition(VMPosition* out) {
    const VMRun* run = g_VM.current;
    if (run == nullptr) return false;
    *out = VMPosition{run->code, run->current, run->self, run->other, run->locals};
    return true;
}

int32_t VM_GetCallDepth() {
    int32_t depth = 0;
    for (const VMRun* run = g_VM.current; run != nullptr; run = run->outer)
        depth += static_cast<int32_t>(run->frames.size()) + 1;
    return depth;
}

void VM_WalkFrames(void (*visit)(const VMFrameView& frame, void* context), void* context) {
    int32_t index = 0;
    for (const VMRun* run = g_VM.current; run != nullptr; run = run->outer, ++index) {
        visit(VMFrameView{run->code, run->current, run->self, run->other, run->locals, run->argCount,
                          run->Arguments(), true, index},
              context);
        for (size_t i = run->frames.size(); i-- > 0;) {
            const VMFrame& caller = run->frames[i];
            const auto* args = reinterpret_cast<const RValue*>(run->Top() - caller.argDistance);
            visit(VMFrameView{caller.code, caller.pc, caller.self, caller.other, caller.locals,
                              caller.argCount, args, false, index},
                  context);
        }
    }
}

uint8_t* VM_Breakpoint(uint32_t, uint8_t* sp, VMRun* run) {
    const bool alreadyHeld = g_VM.heldRun == run && g_VM.heldOffset == run->current;
    g_VM.heldRun = nullptr;
    if (g_VM.breakHook != nullptr && !alreadyHeld) g_VM.breakHook(run->code, run->current);
    // The program is read as words at 4-byte offsets of the buffer.
    const auto* address = reinterpret_cast<const uint32_t*>(run->program + run->current);
    const BreakpointSlot* slot = Breakpoints_Find(address);
    // A breakpoint taken away while the game was held has put its instruction back: run
    // that instead of skipping it.
    const uint32_t word = slot != nullptr ? slot->savedWord : VM_ReadWord(run->program + run->current);
    if (VM_Slot(word) == VM_SLOT_BREAK && VM_Immediate(word) == VM_BREAK_DEBUGGER) return sp;
    // The break word carries no operand of its own: the replaced word's follows it.
    const uint8_t* operand = TakeOperand(run, word);
    return g_VMHandlers[VM_Slot(word)](word, sp, operand, run);
}

// ---- Branches and returns -------------------------------------------------------------------

void VM_SetMessagePump(void (*pump)()) {
    g_VM.pump = pump;
}

uint8_t* VM_DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (++g_VM.branches % VM_BRANCHES_PER_PUMP == 0 && g_VM.pump != nullptr) [[unlikely]]
        g_VM.pump();
    const uint32_t slot = VM_Slot(word);
    if (slot != VM_SLOT_B) {
        VM_Expect(run, sp, VM_BOOL);
        int32_t value;
        std::memcpy(&value, sp, 4);
        sp = VM_DropEntry(run, sp, VM_BOOL);
        const bool taken = slot == VM_SLOT_BT ? value != 0 : value == 0;
        if (!taken) return sp;
    }
    VM_BranchTo(run, VM_BranchWords(word));
    return sp;
}

uint8_t* VM_DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    const uint32_t type = VM_Type1(word);
    RValue value{};
    if (type == VM_IMMEDIATE) {
        Value_InitUndefined(&value);
    } else {
        sp = VM_TakeValue(run, sp, type, &value);
        if (Value_Kind(&value) == VALUE_UNSET) Value_InitUndefined(&value);
    }
    if (run->frames.empty()) {
        sp = VM_PushVariable(run, sp, &value);
        run->finished = true;
        run->returned = true;
        return sp;
    }
    sp = PopFrame(run, sp);
    return VM_PushVariable(run, sp, &value);
}

uint8_t* VM_DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (run->frames.empty()) {
        run->finished = true;
        return sp;
    }
    sp = PopFrame(run, sp);
    RValue undefined{};
    Value_InitUndefined(&undefined);
    return VM_PushVariable(run, sp, &undefined);
}

const VMHandler g_VMHandlers[32] = {
    VM_DoPush,   VM_DoPushLocal, VM_DoPushGlobal, VM_DoPushBuiltin, VM_DoPushImmediate, VM_DoPop,
    VM_DoDup,    VM_DoConv,      VM_DoArith,      VM_DoArith,       VM_DoArith,         VM_DoArith,
    VM_DoArith,  VM_DoArith,     VM_DoArith,      VM_DoArith,       VM_DoArith,         VM_DoNeg,
    VM_DoNot,    VM_DoArith,     VM_DoArith,      VM_DoSet,         VM_DoBranch,        VM_DoBranch,
    VM_DoBranch, VM_DoCall,      VM_DoPushEnv,    VM_DoPopEnv,      VM_DoRet,           VM_DoExit,
    VM_DoPopz,   VM_DoBreak,
};
