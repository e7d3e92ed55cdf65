// Drawing functions whose missing arguments default to the calling instance's own built-in
// variables (its sprite, frame, position, scale, angle, blend or alpha).
#pragma once

#include "qvl.h"

// Argument i, when missing or undefined, takes the instance's own value of var.
inline void DefaultFromSelf(CompiledFrame& f, int i, const SlotRef& var) {
    if (!IsUndefined(f.arg(i))) return;
    Local value;
    Member_Get(f.self, var, value);
    Default(f, i, value.v);
}
