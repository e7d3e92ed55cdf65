#include "code/stack_trace.h"

// Process-wide and main-thread only: the frames follow the nesting of compiled calls.
static StackTraceFrame* s_head = nullptr;

void StackTrace_Push(StackTraceFrame* frame, const char* name, int32_t line) {
    frame->previous = s_head;
    frame->name = name;
    frame->line = line;
    s_head = frame;
}

void StackTrace_Pop(StackTraceFrame* frame) {
    s_head = frame->previous;
}

StackTraceFrame* StackTrace_GetHead() {
    return s_head;
}

StackTraceFrame** StackTrace_HeadAddress() {
    return &s_head;
}

int32_t StackTrace_Depth() {
    int32_t depth = 0;
    for (const StackTraceFrame* frame = s_head; frame != nullptr; frame = frame->previous) ++depth;
    return depth;
}
