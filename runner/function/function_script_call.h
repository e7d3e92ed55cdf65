// The script and time-line asset built-ins: script_exists, script_get_name,
// script_execute and script_execute_ext (which call a built-in by index or a script by
// 100000 + index), and timeline_exists ... timeline_max_moment over the time-line table.
// Main thread only.
#pragma once

#include "function/function_registry.h"

// The handler of one of these built-ins by name, or null for any other name.
BuiltinHandler ScriptTimelineFunctions_Handler(const char* name);
