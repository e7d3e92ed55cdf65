// The end of a script exception that nothing caught: the game's unhandled-exception
// handler decides the exit code, or the report is shown (between rows of '#' for a
// runtime error) and the process ends with exit code 1.
#pragma once

#include <string>

#include "code/value.h"

class QBQVLException;

// The text an unhandled exception shows: for a runtime error's struct a row of 92 '#',
// its "longMessage", the row again and each "stacktrace" entry on its own line; any other
// thrown value as text and a line feed.
std::string Exception_UnhandledText(const RValue& thrown);
// Ends an exception that nothing caught; never returns.
[[noreturn]] void Exception_Unhandled(const QBQVLException& exception);

// The unhandled-exception handler (initially unset). Setting it keeps its object alive
// through the object container until it is replaced; *previous (when given; it must hold
// a value) receives a copy of the handler it replaces. A null or undefined handler clears
// it. Argument checks are the setter built-in's business.
void Exception_SetUnhandledHandler(const RValue* handler, RValue* previous);
// The handler (unset or undefined when none is set).
const RValue* Exception_GetUnhandledHandler();
