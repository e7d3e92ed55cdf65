/*
 * Defines the one head that the inline push and pop share; depth is recounted per call.
 */
#include "code/stack_trace.h"

StackTraceFrame* g_StackTraceHead = nullptr;

StackTraceFrame** StackTrace_HeadAddress() {
    return &g_StackTraceHead;
}

int32_t StackTrace_Depth() {
    int32_t depth = 0;
    for (const StackTraceFrame* frame = g_StackTraceHead; frame != nullptr; frame = frame->previous) ++depth;
    return depth;
}
