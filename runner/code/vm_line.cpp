// Source lines of running bytecode, from the code's debug information and source text:
// what an error report says about the instruction that raised it, and the lines of the
// interpreter's frames in the script call stack.
#include <string>

#include "code/vm_internal.h"
#include "code/vm_run.h"
#include "debug/debug_step.h"

namespace {

// The source line (counted from 1) and its text at offset of code; false without debug
// information or source text.
bool LineOf(const CCode* code, int32_t offset, int32_t* line, std::string* text) {
    const char* source = Debug_CodeSource(code);
    if (source[0] == '\0') return false;
    const DebugInfoEntry* entry = DebugInfo_FindEntry(Debug_CodeDebugInfo(code), offset);
    *line = DebugInfo_GetSourceLine(entry, source);
    if (*line < 0) return false;
    if (text != nullptr) *text = DebugInfo_GetSourceText(entry, source);
    return true;
}

// Gives a script call stack frame the line of offset in code (frames count lines from 0).
void MarkFrame(StackTraceFrame* frame, const CCode* code, int32_t offset) {
    int32_t line = -1;
    if (LineOf(code, offset, &line, nullptr)) frame->line = line - 1;
}

}  // namespace

bool VM_GetCurrentLine(VMLine* out) {
    const VMRun* run = VM_CurrentRun();
    if (run == nullptr) return false;
    out->name = run->code != nullptr && run->code->name != nullptr ? run->code->name : "<bytecode>";
    out->line = -1;
    out->text.clear();
    int32_t line = -1;
    if (LineOf(run->code, run->current, &line, &out->text)) out->line = line;
    return true;
}

void VM_MarkTraceLines() {
    for (VMRun* run = VM_CurrentRun(); run != nullptr; run = run->outer) {
        // Each frame's code stands at the call it made (just before where it resumes), the
        // innermost at the instruction being run.
        StackTraceFrame* frame = &run->trace;
        for (size_t i = 0; i < run->frames.size(); ++i) {
            VMFrame& caller = run->frames[i];
            MarkFrame(frame, caller.code, caller.pc - 1);
            frame = &caller.trace;
        }
        MarkFrame(frame, run->code, run->current);
    }
}
