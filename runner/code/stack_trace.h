// The script call stack of compiled code: every compiled function pushes a frame on
// entry, keeps its current source line in it and pops it on every exit. Error reports
// and the call-stack built-in walk the frames from the innermost one outward.
//
// Push and pop are inline (below the interface): they run twice in every compiled call
// and are three stores each.
#pragma once

#include <cstdint>

// One running compiled function; it lives on that function's own stack.
struct StackTraceFrame {
    StackTraceFrame* previous;  // the caller's frame, or null for the outermost one
    const char* name;           // the trace name, e.g. "qvl_Script_flag_set"
    int32_t line;               // source line of the statement being run; negative: none
};

// frame := {previous = head, name, line}; head := frame.
inline void StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line);
// head := frame's previous (the frame must be the innermost one).
inline void StackTrace_Pop(StackTraceFrame* frame);
// The innermost frame, or null when no compiled function runs.
inline StackTraceFrame* StackTrace_GetHead();
// Where the head is kept: the compiled-code descriptor hands this address to the loader,
// and code that catches an error restores the head it saved.
StackTraceFrame** StackTrace_HeadAddress();
// Number of frames from the innermost one outward.
int32_t StackTrace_Depth();

// ---- Inline definitions ----------------------------------------------------------------

// The head itself. Process-wide and main-thread only: the frames follow the nesting of
// compiled calls. Read and written only through the functions above.
extern StackTraceFrame* g_StackTraceHead;

inline void StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line) {
    frame->previous = g_StackTraceHead;
    frame->name = name;
    frame->line = line;
    g_StackTraceHead = frame;
}

inline void StackTrace_Pop(StackTraceFrame* frame) {
    g_StackTraceHead = frame->previous;
}

inline StackTraceFrame* StackTrace_GetHead() {
    return g_StackTraceHead;
}
