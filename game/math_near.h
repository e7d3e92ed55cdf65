// near(value, centre, distance) of the script library lib_math: value within distance of
// centre, both ends included, by the value model's comparisons. Its arithmetic on numbers
// lives here, shared by the script and by callers that ask it every frame: on three numbers
// the script raises no error and calls nothing, so nothing can see its frame, and such a
// caller takes the arithmetic in line.
#pragma once

#include "qvl.h"

// The script's answer for three numbers: centre - distance <= value <= centre + distance.
inline bool Near_Numbers(double value, double centre, double distance) {
    return Value_CompareReals(value, centre - distance, MathEpsilon) >= 0 &&
           Value_CompareReals(value, centre + distance, MathEpsilon) <= 0;
}

// True when the script takes its number path for these arguments (the kinds its
// arithmetic and comparisons test).
inline bool Near_AreNumbers(const RValue& value, const RValue& centre, const RValue& distance) {
    return Value_BothNumbers(&centre, &distance) && Value_BothNumbers(&value, &centre);
}

// out := near(value, centre, distance), called from compiled code. Three numbers, a result
// that holds nothing counted and room for one more call (past the depth limit the script's
// frame raises the overflow) give the script's result in line; anything else calls it.
inline RValue* Near(CompiledFrame& f, RValue* out, const RValue& value, const RValue& centre,
                    const RValue& distance) {
    if (Near_AreNumbers(value, centre, distance) && (out == nullptr || !Value_IsCountedKind(out->kind)) &&
        CompiledCall_GetDepth() < CompiledCall_GetMaxDepth()) [[likely]] {
        if (out != nullptr) {
            // As the script's frame resets it (flags 0) and its ReturnBool sets it.
            out->flags = 0;
            Value_InitBool(out, Near_Numbers(value.real, centre.real, distance.real));
        }
        return out;
    }
    return Script(f, qvl_Script_near, out, value, centre, distance);
}
