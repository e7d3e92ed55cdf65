// The runner's consoles: the output console (progress lines) and the debug console
// (errors, warnings and traces).
#pragma once

#include <string>

// printf-style output to the output console.
[[gnu::format(printf, 1, 2)]] void OutputConsole_Printf(const char* format, ...);
// printf-style output to the debug console (formatted into 1,024 bytes).
[[gnu::format(printf, 1, 2)]] void DebugConsole_Printf(const char* format, ...);

// Test seam: while capturing, console output is appended to a text instead of
// being written out. Returns what was captured since the last call.
void Console_BeginCapture();
std::string Console_EndCapture();
