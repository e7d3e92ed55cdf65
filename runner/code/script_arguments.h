// The arguments of the running script: where the built-in variables argument,
// argument0 to argument15 and argument_count find them. Every script call (a compiled
// script's frame, Script_Execute) makes its own arguments current for its duration and
// puts the caller's back when it ends, also when a script error passes through.
//
// Main thread only: process-wide state that follows the nesting of calls.
#pragma once

#include <cstdint>

#include "code/value.h"

// The current arguments: `count` arguments given to the call in values[0..count); the
// array holds `length` values (at least count: a compiled script pads it to the
// parameters it declares), the only ones a write may touch.
struct ScriptArguments {
    RValue* values = nullptr;  // null when no script runs
    int32_t count = 0;         // the argument count the script was called with
    int32_t length = 0;        // values in the array
};

// The arguments of the innermost running script (none outside a script).
extern ScriptArguments g_ScriptArguments;

// Makes a call's arguments current and puts the previous ones back when it ends. Made
// empty, it changes nothing until Enter.
class ScriptArgumentsScope {
public:
    ScriptArgumentsScope() = default;
    // The arguments of a call are current from here on.
    ScriptArgumentsScope(RValue* values, int32_t count, int32_t length) { Enter(values, count, length); }
    ~ScriptArgumentsScope() {
        if (entered_) g_ScriptArguments = saved_;
    }
    ScriptArgumentsScope(const ScriptArgumentsScope&) = delete;
    ScriptArgumentsScope& operator=(const ScriptArgumentsScope&) = delete;

    // Saves the current arguments and makes values[0..count) of an array of length
    // values current (a negative count or length counts as 0; count never exceeds length).
    void Enter(RValue* values, int32_t count, int32_t length) {
        if (!entered_) saved_ = g_ScriptArguments;
        entered_ = true;
        if (length < 0 || values == nullptr) length = 0;
        if (count < 0) count = 0;
        if (count > length) count = length;
        g_ScriptArguments = ScriptArguments{values, count, length};
    }

private:
    ScriptArguments saved_;
    bool entered_ = false;
};
