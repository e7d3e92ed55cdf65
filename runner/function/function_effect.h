// The effect built-ins: fx_* (effect instances and their parameters) and layer_*_fx
// (attaching, enabling and clearing a layer's effect), placed by the asset registrar.
#pragma once

#include "function/function_registry.h"

// The handler of an effect built-in called name, or null.
BuiltinHandler EffectFunctions_Handler(const char* name);
