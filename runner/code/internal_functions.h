// The internal functions: the built-ins with reserved names ("@@NewQVLObject@@",
// "@@This@@", "@@throw@@" ...) through which compiled code and the interpreter express
// the language features they cannot express by themselves (new, array and object
// literals, try, catch, finally, throw, typeof, instanceof, delete, self, other, global).
// They live in the ordinary built-in table and are called by table index like any other
// built-in. Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// Adds the internal functions to the built-in table, in their fixed order and with their
// argument counts (part of the platform built-ins' group at start-up).
void InternalFunctions_Register();

// value := the unbound method for function index n: a script's method (n >= 100000 for
// an existing script) or a function object over a built-in (0 <= n < the built-in count).
// False, value unchanged, for any other n. (The method built-in's unbound case, which
// "@@NewQVLObject@@" and "exception_unhandled_handler" use to turn indices into methods.)
bool InternalFunctions_MakeMethod(RValue* value, int32_t n);
