// The sequence and animation-curve built-ins: making, finding and destroying sequences and
// curves, the sequence settings and top-level track ids, tracks and their keyframes, new
// keyframes and key data, instance overrides, curve channels and their evaluation. Main
// thread only.
#pragma once

#include "function/function_registry.h"

// The handler of one of these built-ins by name, or null for any other name.
BuiltinHandler SequenceFunctions_Handler(const char* name);
// The keyframe built-ins and the instance override among them (the lookup above includes
// them).
BuiltinHandler SequenceKeyframeFunctions_Handler(const char* name);
