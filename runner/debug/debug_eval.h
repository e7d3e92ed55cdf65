// Code the debugger sends to be run: breakpoint conditions and watch expressions arrive as
// small compiled blobs that are linked against the runner's variable and function tables
// and run in the frame where the game is held.
//
// Blob: name (text); u32 length and that many bytes of bytecode; variable groups {count,
// per group: name, u32 reference count, per reference {u32 kind, u32 offset}}; function
// groups {count, per group: name, u32 reference count, per reference {u32 offset}};
// strings {count, texts}; string pushes {count, per push {u32 offset}}. Every offset is
// checked against the bytecode before it is patched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/value.h"

class DebugReader;
class CCode;

// The value a failed evaluation gives.
constexpr const char* DEBUG_EVAL_FAILED = "Unable to evaluate";
// Instructions one evaluation may run.
constexpr uint64_t DEBUG_EVAL_INSTRUCTION_LIMIT = 10000000;

// Reads a blob from the reader and runs it; out gets the result (the string "Unable to
// evaluate" when it failed). forCondition selects where function references are patched
// (conditions: the word after the offset; watches: the offset itself). False when the
// evaluation failed; a malformed blob also fails the reader.
bool Debug_EvaluateBlob(DebugReader& in, bool forCondition, RValue* out);
// A breakpoint condition's value: false when it could not be evaluated.
bool Debug_EvaluateCondition(const uint8_t* blob, size_t size, double* value);
// Runs linked code in the held frame (or with no self when none); false when it raised.
bool Debug_ExecuteCode(const char* name, CCode* code, RValue* out);
