// The interpreter's side of the debugger: source lines of running bytecode, the step
// request, holding the game at a step or a breakpoint, and the periodic service of the
// link while a long script runs.
#pragma once

#include <cstdint>

#include "debug/line_table.h"

class CCode;

// The debug information of a code (null without one): the side file's record, or a table
// given with Debug_SetCodeDebugInfo.
const DebugInfoTable* Debug_CodeDebugInfo(const CCode* code);
// Gives a code its debug information (tests and codes made at run time); a null table
// forgets it.
void Debug_SetCodeDebugInfo(const CCode* code, const DebugInfoTable* table);
// The source text of a code ("" without one).
const char* Debug_CodeSource(const CCode* code);
// The source line of a code offset (-1 without source or debug information).
int32_t Debug_SourceLine(const CCode* code, int32_t offset);

// Command 6: remembers where the current frame stands and lets the game run until the
// interpreter reaches a line the mode stops at.
void Debug_BeginStep(int32_t mode);
// Holds the game where the interpreter stands: break words out, the hold loop, break
// words back in (unless suspended).
void Debug_HoldHere();
// Installs (or removes) the interpreter's step and breakpoint hooks.
void Debug_InstallInterpreterHooks(bool on);
// Instructions between two checks of the service interval.
constexpr uint32_t DEBUG_SERVICE_INSTRUCTIONS = 20000;
