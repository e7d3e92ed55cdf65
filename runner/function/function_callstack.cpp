#include "function/function_callstack.h"

#include <algorithm>
#include <string>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/stack_trace.h"
#include "code/value.h"
#include "function/function_string_support.h"

// The text of one frame: its name, and ":" with the line counted from 1 when it has one.
static std::string FrameText(const StackTraceFrame* frame) {
    std::string text = frame->name != nullptr ? frame->name : "";
    if (frame->line >= 0) {
        text += ':';
        text += std::to_string(int64_t{frame->line} + 1);
    }
    return text;
}

void Callstack_GetArray(RValue* out, int32_t maxFrames) {
    const int32_t shown = std::min(StackTrace_Depth(), std::max(maxFrames, 0));
    // One element more than the frames: the last stays the real 0 the array starts with.
    RefDynamicArrayOfRValue* array = StringResult_SetNewArray(out, int64_t{shown} + 1);
    if (array == nullptr) return;
    const StackTraceFrame* frame = StackTrace_GetHead();
    for (int32_t i = 0; i < shown && frame != nullptr; ++i, frame = frame->previous)
        Value_SetString(&array->elements[i], FrameText(frame).c_str());
}

void F_DebugGetCallstack(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t maxFrames = args != nullptr && argc >= 1 ? Arg_GetInt32(args, 0) : CALLSTACK_DEFAULT_FRAMES;
    Callstack_GetArray(result, maxFrames);
}
