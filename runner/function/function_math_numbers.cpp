// Rounding, powers, logarithms, trigonometry, clamping and the comparison epsilon.
#include <cmath>
#include <cstdint>

#include "code/operators.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math.h"
#include "function/function_math_args.h"
#include "function/function_math_handlers.h"

static constexpr double kPi = 3.141592653589793;

// Argument 0 as a real.
static double X(int argc, const RValue* args) {
    return Builtin_Real(argc, args, 0);
}

// Ties to even through a 64-bit integer; infinities and NaN as they are, a value past the
// 64-bit range 0.
static double RoundHalfEven(double x) {
    if (std::isnan(x) || std::isinf(x)) return x;
    const double r = std::nearbyint(x);
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return 0.0;
    return static_cast<double>(static_cast<int64_t>(r));
}

// x clamped to [-1, 1] when within MathEpsilon of that range; false (x unchanged) for a
// value further out or NaN.
static bool ClampUnit(double* x) {
    if (!(*x >= -1.0 - MathEpsilon && *x <= 1.0 + MathEpsilon)) return false;
    *x = std::fmin(std::fmax(*x, -1.0), 1.0);
    return true;
}

// asin or acos of x within the epsilon of [-1, 1], else the error of the named built-in
// (the result stays 0 when errors are trapped). False when the error was raised.
static bool InverseTrig(double x, bool sine, double* out) {
    if (!ClampUnit(&x)) {
        Runtime_Error(sine ? "Error in function arcsin()." : "Error in function arccos().");
        return false;
    }
    *out = sine ? std::asin(x) : std::acos(x);
    return true;
}

// ---- Entry points --------------------------------------------------------------------------

double Math_Abs(double x) {
    return std::fabs(x);
}

double Math_Sign(double x) {
    if (x > 0) return 1.0;
    if (x == 0) return 0.0;
    return -1.0;  // negative and NaN
}

double Math_DegToRad(double x) {
    return x * kPi / 180.0;
}

// ---- Handlers --------------------------------------------------------------------------------

FUNCTION_HANDLER(F_Abs) {
    Value_SetReal(result, Math_Abs(X(argc, args)));
}
FUNCTION_HANDLER(F_Round) {
    Value_SetReal(result, RoundHalfEven(X(argc, args)));
}
FUNCTION_HANDLER(F_Floor) {
    Value_SetReal(result, std::floor(X(argc, args)));
}
FUNCTION_HANDLER(F_Ceil) {
    Value_SetReal(result, std::ceil(X(argc, args)));
}
FUNCTION_HANDLER(F_Sign) {
    Value_SetReal(result, Math_Sign(X(argc, args)));
}
FUNCTION_HANDLER(F_Frac) {
    double whole = 0;
    Value_SetReal(result, std::modf(X(argc, args), &whole));
}
FUNCTION_HANDLER(F_Sqrt) {
    const double x = X(argc, args);
    Value_SetReal(result, 0.0);
    if (std::isnan(x)) {
        Runtime_Error("Cannot apply sqrt to NaN");
        return;
    }
    if (x < 0) {
        Runtime_Error("Cannot apply sqrt to negative number.");
        return;
    }
    Value_SetReal(result, std::sqrt(x));
}
FUNCTION_HANDLER(F_Sqr) {
    const double x = X(argc, args);
    Value_SetReal(result, x * x);
}
FUNCTION_HANDLER(F_Exp) {
    Value_SetReal(result, std::exp(X(argc, args)));
}
FUNCTION_HANDLER(F_Ln) {
    Value_SetReal(result, std::log(X(argc, args)));
}
FUNCTION_HANDLER(F_Log10) {
    Value_SetReal(result, std::log10(X(argc, args)));
}
FUNCTION_HANDLER(F_Log2) {
    Value_SetReal(result, std::log(X(argc, args)) / std::log(2.0));
}
FUNCTION_HANDLER(F_Sin) {
    Value_SetReal(result, std::sin(X(argc, args)));
}
FUNCTION_HANDLER(F_Cos) {
    Value_SetReal(result, std::cos(X(argc, args)));
}
FUNCTION_HANDLER(F_Tan) {
    Value_SetReal(result, std::tan(X(argc, args)));
}
FUNCTION_HANDLER(F_ArcSin) {
    // Read at single precision, computed in double.
    const double x = Builtin_Float(argc, args, 0);
    double out = 0;
    Value_SetReal(result, 0.0);
    if (InverseTrig(x, true, &out)) Value_SetReal(result, out);
}
FUNCTION_HANDLER(F_ArcCos) {
    double out = 0;
    Value_SetReal(result, 0.0);
    if (InverseTrig(X(argc, args), false, &out)) Value_SetReal(result, out);
}
FUNCTION_HANDLER(F_ArcTan) {
    Value_SetReal(result, std::atan(X(argc, args)));
}
FUNCTION_HANDLER(F_ArcTan2) {
    Value_SetReal(result, std::atan2(Builtin_Real(argc, args, 0), Builtin_Real(argc, args, 1)));
}
FUNCTION_HANDLER(F_DSin) {
    Value_SetReal(result, std::sin(X(argc, args) * kPi / 180.0));
}
FUNCTION_HANDLER(F_DCos) {
    Value_SetReal(result, std::cos(X(argc, args) * kPi / 180.0));
}
FUNCTION_HANDLER(F_DTan) {
    Value_SetReal(result, std::tan(X(argc, args) * kPi / 180.0));
}
FUNCTION_HANDLER(F_DArcSin) {
    double out = 0;
    Value_SetReal(result, 0.0);
    if (InverseTrig(X(argc, args), true, &out)) Value_SetReal(result, out * 180.0 / kPi);
}
FUNCTION_HANDLER(F_DArcCos) {
    double out = 0;
    Value_SetReal(result, 0.0);
    if (InverseTrig(X(argc, args), false, &out)) Value_SetReal(result, out * 180.0 / kPi);
}
FUNCTION_HANDLER(F_DArcTan) {
    Value_SetReal(result, std::atan(X(argc, args)) * 180.0 / kPi);
}
FUNCTION_HANDLER(F_DArcTan2) {
    Value_SetReal(result, std::atan2(Builtin_Real(argc, args, 0), Builtin_Real(argc, args, 1)) * 180.0 / kPi);
}
FUNCTION_HANDLER(F_DegToRad) {
    Value_SetReal(result, Math_DegToRad(X(argc, args)));
}
FUNCTION_HANDLER(F_RadToDeg) {
    Value_SetReal(result, X(argc, args) * 180.0 / kPi);
}
FUNCTION_HANDLER(F_Power) {
    Value_SetReal(result, std::pow(Builtin_Real(argc, args, 0), Builtin_Real(argc, args, 1)));
}
FUNCTION_HANDLER(F_LogN) {
    const double n = Builtin_Real(argc, args, 0);
    Value_SetReal(result, std::log(Builtin_Real(argc, args, 1)) / std::log(n));
}
// x raised to low, then lowered to high (so high wins when the bounds cross).
static double Clamped(double x, double low, double high) {
    const double raised = x < low ? low : x;
    return raised > high ? high : raised;
}
FUNCTION_HANDLER(F_Clamp) {
    const double x = Builtin_Real(argc, args, 0);
    const double low = Builtin_Real(argc, args, 1);
    Value_SetReal(result, Clamped(x, low, Builtin_Real(argc, args, 2)));
}
bool FF_Clamp(QBObjectBase*, const double* args, RValue* result) {
    Value_InitReal(result, Clamped(args[0], args[1], args[2]));
    return true;
}
FUNCTION_HANDLER(F_Lerp) {
    const double a = Builtin_Real(argc, args, 0);
    const double b = Builtin_Real(argc, args, 1);
    Value_SetReal(result, (b - a) * Builtin_Real(argc, args, 2) + a);
}
FUNCTION_HANDLER(F_MathSetEpsilon) {
    const double e = X(argc, args);
    // Negative values, 1 or more and NaN are ignored; 0 would make equality exact.
    if (e >= 0.0 && e < 1.0) MathEpsilon = e == 0.0 ? 1e-11 : e;
}
FUNCTION_HANDLER(F_MathGetEpsilon) {
    Value_SetReal(result, MathEpsilon);
}

namespace {

// Traps errors for one scope and then puts the trap and raised flags back as they were.
class QuietScope {
public:
    QuietScope() : trapped_(Error_IsTrapped()), raised_(Error_WasRaised()) {
        Error_SetTrapped(true);
        Error_SetRaised(false);
    }
    ~QuietScope() {
        Error_SetTrapped(trapped_);
        Error_SetRaised(raised_);
    }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    bool trapped_;
    bool raised_;
};

}  // namespace

// Reads argument 0 as a real with errors trapped: false when it is not a number.
static bool ReadQuietly(int argc, const RValue* args, double* x) {
    QuietScope quiet;
    *x = Builtin_Real(argc, args, 0);
    return !Error_WasRaised();
}
FUNCTION_HANDLER(F_IsNaN) {
    double x = 0;
    const bool read = ReadQuietly(argc, args, &x);
    Value_SetBool(result, read && std::isnan(x));
}
FUNCTION_HANDLER(F_IsInfinity) {
    double x = 0;
    const bool read = ReadQuietly(argc, args, &x);
    Value_SetBool(result, read && std::isinf(x));
}
