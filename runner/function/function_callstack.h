// debug_get_callstack: the script call stack of compiled code as an array of texts, one
// per stack-trace frame from the innermost outward ("name:line" with the line counted
// from 1, or the bare name for a frame without a line), ended by the real 0.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// Frames debug_get_callstack gives without an argument.
constexpr int32_t CALLSTACK_DEFAULT_FRAMES = 100;

// out := the call-stack array of at most maxFrames frames (a negative maximum gives none:
// the array then holds only the closing 0).
void Callstack_GetArray(RValue* out, int32_t maxFrames);

// ---- Built-in handler (the misc registrar adds it in its order) ---------------------------
void F_DebugGetCallstack(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
