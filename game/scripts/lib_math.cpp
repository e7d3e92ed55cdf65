// Script asset lib_math: rounding to decimals, range tests, chances, weighted choices,
// number ranges and wrapping a value between two bounds. Comparisons are the value model's,
// so every bound admits values within the comparison epsilon beyond it.
#include <cmath>

#include "math_near.h"
#include "qvl.h"

RValue* qvl_GlobalScript_lib_math(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_math", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::round_dec, qvl_Script_round_dec);
    BindMethod(gv::near, qvl_Script_near);
    BindMethod(gv::between, qvl_Script_between);
    BindMethod(gv::rng, qvl_Script_rng);
    BindMethod(gv::choice_weighted, qvl_Script_choice_weighted);
    BindMethod(gv::range, qvl_Script_range);
    BindMethod(gv::wrap, qvl_Script_wrap);
    return result;
}

// round_dec(x, decimals = 0): x rounded to that many decimals, halves to the even neighbour
// of the scaled value (so 1.005 to 2 decimals is 1: the product lies just below 100.5).
RValue* qvl_Script_round_dec(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_round_dec", self, other, result, argc, args, 2);
    Local zero(0.0), ten(10.0), p, scaled;
    Default(f, 1, zero);
    f.line(1);
    Builtin(f, bi::power, &p.v, ten, f.arg(1));
    f.line(2);
    Mul(scaled, f.arg(0), p);
    Builtin(f, bi::round, &scaled.v, scaled);
    return Return(f, Div(scaled, scaled, p));
}

// near(value, centre, distance): value within distance of centre, both ends included. It
// calls nothing, so it reads its arguments in place (a trail copy asks it every frame).
// Three numbers take the arithmetic its callers share (math_near.h).
RValue* qvl_Script_near(QVL_PARAMS) {
    LeafFrame f("qvl_Script_near", self, other, result, argc, args);
    // Each argument is looked up once: nothing runs meanwhile that could change what it reads.
    const RValue& value = f.arg(0);
    const RValue& centre = f.arg(1);
    const RValue& distance = f.arg(2);
    f.line(1);
    if (Near_AreNumbers(value, centre, distance))
        return ReturnBool(f, Near_Numbers(value.real, centre.real, distance.real));
    Local low, high;
    Sub(low, centre, distance);
    Add(high, centre, distance);
    return ReturnBool(f, Value_GreaterEqual(&value, &low.v) && Value_LessEqual(&value, &high.v));
}

// between(value, low, high): low <= value <= high; the bounds are not reordered.
RValue* qvl_Script_between(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_between", self, other, result, argc, args, 3);
    f.line(1);
    return ReturnBool(f, Value_GreaterEqual(&f.arg(0), &f.arg(1)) && Value_LessEqual(&f.arg(0), &f.arg(2)));
}

// rng(chance): true with that chance; random(1) - chance is compared with -epsilon, so the
// draw must lie more than twice the epsilon below the chance.
RValue* qvl_Script_rng(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_rng", self, other, result, argc, args, 1);
    Local one(1.0), r, epsilon, limit, difference;
    f.line(1);
    Builtin(f, bi::random, &r.v, one);
    Builtin(f, bi::math_get_epsilon, &epsilon.v);
    limit = -epsilon.Real();
    Sub(difference, r, f.arg(0));
    return ReturnBool(f, Value_Less(&difference.v, &limit.v));
}

// choice_weighted(choices, weights): the first choice whose running weight total reaches a
// uniform draw; -4 (noone) when either is not an array or the weights fall short.
RValue* qvl_Script_choice_weighted(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_choice_weighted", self, other, result, argc, args, 2);
    Local noone(-4.0), is_choices, is_weights, one(1.0), r, sum(0.0), length, index(0.0), weight, total,
        choice;
    f.line(1);
    Builtin(f, bi::is_array, &is_choices.v, f.arg(0));
    Builtin(f, bi::is_array, &is_weights.v, f.arg(1));
    if (!is_choices.Truthy() || !is_weights.Truthy()) return Return(f, noone);
    f.line(2);
    Builtin(f, bi::random, &r.v, one);
    for (;; Value_Increment(&index.v)) {
        f.line(3);
        Builtin(f, bi::array_length, &length.v, f.arg(0));
        if (!Value_Less(&index.v, &length.v)) break;
        const int32_t i = Value_AsInt32(&index.v);
        Element_Get(f.argRef(1), i, weight);
        Add(total, weight, sum);
        if (Value_LessEqual(&r.v, &total.v)) return Return(f, *Element_Get(f.argRef(0), i, choice));
        Add(sum, sum, weight);
    }
    f.line(4);
    return Return(f, noone);
}

// range(a, b = 0, step = 1): the array b, b + step, ... up to a (bounds in either order,
// both included when the steps meet them). A step that is not above 0, a bound that is not
// finite or a step too small to move past the bound would never end: [] and a warning.
RValue* qvl_Script_range(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_range", self, other, result, argc, args, 3);
    Local zero(0.0), one(1.0);
    Default(f, 1, zero);
    Default(f, 2, one);
    Local high, low, i, next, out;
    f.line(1);
    const bool swap = Value_Less(&f.arg(0), &f.arg(1));
    high = swap ? f.arg(1) : f.arg(0);
    low = swap ? f.arg(0) : f.arg(1);
    NewArray(f, &out.v);
    if (Value_LessEqual(&f.arg(2), &zero.v) || !std::isfinite(high.Real()) || !std::isfinite(low.Real())) {
        Script(f, qvl_Script_log_warning, nullptr, "range: no end from", low, "to", high, "by step",
               f.arg(2));
        return Return(f, out);
    }
    f.line(2);
    for (i = low; Value_LessEqual(&i.v, &high.v); i = next) {
        Builtin(f, bi::array_push, nullptr, out, i);
        Add(next, i, f.arg(2));
        if (Value_LessEqual(&next.v, &i.v)) {
            Script(f, qvl_Script_log_warning, nullptr, "range: step", f.arg(2), "does not move past", i);
            NewArray(f, &out.v);  // a partial range would hide the fault: none at all
            break;
        }
    }
    f.line(3);
    return Return(f, out);
}

namespace {

// Bounds that keep 0 <= low, high > 0 and high >= 2 * low always let a value settle: a value
// above high lands in [0, high), one below low climbs by high each pass. Other bounds (a
// negative range, [1, 1.2]) can send it round for ever, so they get kWrapPasses passes.
// Bounds within the rule get far more, which every value of a sane magnitude settles in,
// but not an infinite one or one so large that adding high no longer changes it.
constexpr int kWrapPasses = 64;
constexpr int kWrapPassesWithinRule = 1 << 20;

bool WrapBoundsSettle(const Local& lo, const Local& hi) {
    return lo.Real() >= 0 && hi.Real() > 0 && hi.Real() >= 2 * lo.Real();
}

}  // namespace

// wrap(value, a, b = 0): value brought between the two bounds (in either order): above the
// larger it becomes value mod the larger, below the smaller it becomes the larger minus its
// absolute value, until it lies between them. A value that has not settled when its passes
// run out is clamped between the bounds and a warning logged.
RValue* qvl_Script_wrap(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_wrap", self, other, result, argc, args, 3);
    Local zero(0.0);
    Default(f, 2, zero);
    Local value, hi, lo, magnitude;
    f.line(1);
    const bool aIsLower = Value_Less(&f.arg(1), &f.arg(2));
    hi = aIsLower ? f.arg(2) : f.arg(1);
    lo = aIsLower ? f.arg(1) : f.arg(2);
    value = f.arg(0);
    for (int pass = 0;; ++pass) {
        f.line(2);
        const bool above = Value_Greater(&value.v, &hi.v);
        if (!above && !Value_Less(&value.v, &lo.v)) break;
        if (pass >= kWrapPasses && (pass >= kWrapPassesWithinRule || !WrapBoundsSettle(lo, hi))) {
            Builtin(f, bi::clamp, &value.v, value, lo, hi);
            Script(f, qvl_Script_log_warning, nullptr, "wrap:", f.arg(0), "does not settle between", lo,
                   "and", hi, "- clamped to", value);
            break;
        }
        if (above) {
            Value_ModAssign(&value.v, &hi.v);
        } else {
            Builtin(f, bi::abs, &magnitude.v, value);
            Sub(value, hi, magnitude);
        }
    }
    f.line(3);
    return Return(f, value);
}
