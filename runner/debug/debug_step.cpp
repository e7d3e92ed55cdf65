/*
 * Stops a running script for the debugger and maps bytecode offsets to source lines. The
 * interpreter calls StepHook and BreakHook once Debug_InstallInterpreterHooks has set them.
 * Debug_BeginStep records the present line, source text and call depth in the shared step state,
 * StepHook compares later positions with that record, and both hooks stop through Debug_HoldHere.
 * A line lookup goes from the code to its source text and debug table, and gives -1 without
 * source.
 */
#include "debug/debug_step.h"

#include <map>

#include "code/code.h"
#include "code/vm_run.h"
#include "debug/debug_breakpoints.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "loader/debug_side_file.h"
#include "platform/timing.h"
#include "run/frame_loop.h"

namespace {

struct StepState {
    std::map<const CCode*, DebugInfoTable> given;          // tables set by hand
    std::map<const uint8_t*, DebugInfoTable> fromRecords;  // tables read from the side file
    uint32_t instructions = 0;
};

StepState& Stepping() {
    static StepState state;
    return state;
}

bool StepHook(CCode* code, int32_t offset) {
    StepState& s = Stepping();
    // The clock is looked at only once per 20000 instructions, as doing so at each one would slow
    // scripts. The tick runs before the step state is examined, so a pause request it brings can
    // take effect at this instruction.
    if (++s.instructions >= DEBUG_SERVICE_INSTRUCTIONS) {
        s.instructions = 0;
        if (Debug_IsConnected() && Timing_Time() - Debug_LastServiceTime() > DEBUG_SERVICE_INTERVAL)
            Debug_Tick();
    }
    DebugStepState& step = Debug_StepState();
    if (step.mode < 0 && !step.pauseRequested) return false;
    const char* text = Debug_CodeSource(code);
    if (text[0] == '\0') return false;
    bool stop = step.pauseRequested;
    if (!stop) {
        const int32_t line = Debug_SourceLine(code, offset);
        if (text == step.code && line == step.line) return false;
        const int32_t depth = VM_GetCallDepth();
        // For a step begun at depth 3, mode 0 stops on any new line, mode 1 lets depth 4 run on
        // and stops at 3 or less, and mode 2 also wants a different source text.
        stop = step.mode == 0 || (step.mode == 1 && depth <= step.depth) ||
               (step.mode == 2 && depth <= step.depth && text != step.code);
    }
    if (!stop) return false;
    // Cleared before the hold, because a Debug_BeginStep during the wait sets a new mode that
    // clearing afterwards would wipe out.
    step.mode = -1;
    step.pauseRequested = false;
    Debug_HoldHere();
    return true;
}

void BreakHook(CCode* code, int32_t offset) {
    if (code == nullptr || code->bytecode == nullptr) return;
    const auto* address = reinterpret_cast<const uint32_t*>(code->bytecode->code + offset);
    if (!Debug_BreakpointShouldStop(address)) return;
    Debug_HoldHere();
}

}  // namespace

const DebugInfoTable* Debug_CodeDebugInfo(const CCode* code) {
    if (code == nullptr) return nullptr;
    StepState& s = Stepping();
    const auto given = s.given.find(code);
    if (given != s.given.end()) return &given->second;
    const uint8_t* record = DebugInfo_GetCodeRecord(code->index);
    if (record == nullptr) return nullptr;
    auto it = s.fromRecords.find(record);
    if (it == s.fromRecords.end())
        it = s.fromRecords.emplace(record, DebugInfo_TableFromRecord(record)).first;
    // Elements of a std::map do not move, so this pointer survives later insertions.
    return &it->second;
}

void Debug_SetCodeDebugInfo(const CCode* code, const DebugInfoTable* table) {
    if (table == nullptr) {
        Stepping().given.erase(code);
    } else {
        Stepping().given[code] = *table;
    }
}

const char* Debug_CodeSource(const CCode* code) {
    if (code == nullptr) return "";
    if (code->source != nullptr && code->source[0] != '\0') return code->source;
    const char* text = DebugInfo_GetSourceText(code->index);
    return text != nullptr ? text : "";
}

int32_t Debug_SourceLine(const CCode* code, int32_t offset) {
    const char* text = Debug_CodeSource(code);
    if (text[0] == '\0') return -1;
    return DebugInfo_GetSourceLine(DebugInfo_FindEntry(Debug_CodeDebugInfo(code), offset), text);
}

void Debug_BeginStep(int32_t mode) {
    DebugStepState& step = Debug_StepState();
    VMPosition at;
    if (VM_GetCurrentPosition(&at)) {
        step.line = Debug_SourceLine(at.code, at.offset);
        step.code = Debug_CodeSource(at.code);
        step.depth = VM_GetCallDepth();
    } else {
        step.line = -1;
        step.code = nullptr;
        step.depth = 0;
    }
    g_DebuggerPause = false;
    step.mode = mode;
}

void Debug_HoldHere() {
    Profiler::Pause(true);
    VM_RemoveBreakpoints();
    if (Debug_HasServer()) Debug_WaitWhilePaused();
    VM_InsertBreakpoints();
}

void Debug_InstallInterpreterHooks(bool on) {
    VM_SetStepHook(on ? StepHook : nullptr);
    VM_SetBreakHook(on ? BreakHook : nullptr);
    Stepping().instructions = 0;
}
