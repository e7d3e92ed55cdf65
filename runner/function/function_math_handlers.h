// The handlers of the math built-ins, for the registrar's table (function_math.cpp). Each
// has the BuiltinHandler form; see function_math.h for what they compute.
#pragma once

#include "code/object.h"

struct RValue;

// The form of every handler here: BuiltinHandler without the pointer.
using MathHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

// Random numbers (function_math_random.cpp)
MathHandler F_Random, F_RandomRange, F_IRandom, F_IRandomRange, F_RandomSetSeed, F_RandomGetSeed, F_Randomize,
    F_Choose;

// Numbers (function_math_numbers.cpp)
MathHandler F_Abs, F_Round, F_Floor, F_Ceil, F_Sign, F_Frac, F_Sqrt, F_Sqr, F_Exp, F_Ln, F_Log10, F_Log2,
    F_Sin, F_Cos, F_Tan, F_ArcSin, F_ArcCos, F_ArcTan, F_ArcTan2, F_DSin, F_DCos, F_DTan, F_DArcSin,
    F_DArcCos, F_DArcTan, F_DArcTan2, F_DegToRad, F_RadToDeg, F_Power, F_LogN, F_Clamp, F_Lerp,
    F_MathSetEpsilon, F_MathGetEpsilon, F_IsNaN, F_IsInfinity;

// Fast forms (BuiltinFastForm) of the handlers above that compiled code calls every frame.
bool FF_Clamp(QBObjectBase* self, const double* args, RValue* result);

// Aggregates (function_math_aggregate.cpp)
MathHandler F_Min, F_Max, F_Mean, F_Median;

// Conversions (function_math_convert.cpp)
MathHandler F_Real, F_Bool, F_Int64, F_Ptr, F_Chr, F_AnsiChar, F_Ord;

// Vectors and angles (function_math_vector.cpp)
MathHandler F_PointDistance, F_PointDirection, F_LengthdirX, F_LengthdirY, F_PointDistance3D, F_DotProduct,
    F_DotProductNormalised, F_DotProduct3D, F_DotProduct3DNormalised, F_AngleDifference;
