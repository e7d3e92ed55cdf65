// The sequence and animation-curve built-ins: making, finding and destroying sequences and
// curves, the sequence settings and top-level track ids, curve channels and their
// evaluation. Main thread only.
#pragma once

#include "function/function_registry.h"

// The handler of one of these built-ins by name, or null for any other name (and for the
// track and keyframe built-ins, which are not built yet).
BuiltinHandler SequenceFunctions_Handler(const char* name);
