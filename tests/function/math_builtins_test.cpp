// The math built-ins through the built-in table: numeric results, the specified errors (also
// when trapped), argument reading of missing arguments, random numbers over a seeded
// generator, aggregates, conversions and the entry points of compiled code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "array_test_support.h"
#include "function/function_math.h"
#include "support/random.h"

namespace math_builtins_test {

namespace {

using namespace arrtest;

// NaN compares unequal to itself, so results that should be NaN are checked with std::isnan
// instead of an equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The degtorad and radtodeg rows use this value with a tolerance of 0, so it needs its full double
// precision; a shorter constant would fail them.
constexpr double kPi = 3.141592653589793;

class MathTest : public BuiltinTest {};

// name(numbers...) as a real.
double CallNumbers(const char* name, std::initializer_list<double> numbers) {
    // The numbers become real arguments in the order given. An empty list makes a call without
    // arguments, which the tests of defaults and missing arguments rely on.
    Args args;
    for (double d : numbers) args.Real(d);
    return CallReal(name, args);
}

// The message name(numbers...) raises, or "<no error>".
std::string ErrorOfNumbers(const char* name, std::initializer_list<double> numbers) {
    // The call runs inside the lambda so that ErrorOf can pick up what it raises; the numeric
    // result is dropped.
    return ErrorOf([&] { CallNumbers(name, numbers); });
}

TEST_F(MathTest, NumericResults) {
    struct Case {
        const char* name;
        // The lists stay valid because each is initialized in place inside the table. A Case
        // copied out of the table would still point at the table's numbers, so it must not outlive
        // it.
        std::initializer_list<double> args;
        double expected;
        double tolerance;
    };
    // Several rows pin a choice between plausible answers. Round sends ties to the even neighbour:
    // 2.5 gives 2 and 3.5 gives 4. Clamp with swapped bounds raises 5 to 10 and then cuts it to 0.
    // The median of an even count is the upper middle value, 3 for 1 to 4, not 2.5. Directions
    // count with y pointing down, so a target at y = 10 lies at 270 degrees. An angle difference
    // of half a turn comes out as -180.
    const Case cases[] = {
        {"abs", {-2.5}, 2.5, 0},
        {"sign", {-0.0}, 0, 0},
        {"sign", {kNaN}, -1, 0},
        {"sign", {-3}, -1, 0},
        {"round", {2.5}, 2, 0},
        {"round", {3.5}, 4, 0},
        {"round", {-2.5}, -2, 0},
        {"round", {1e300}, 0, 0},  // outside the 64-bit range
        {"round", {kInf}, kInf, 0},
        {"floor", {-1.5}, -2, 0},
        {"ceil", {-1.5}, -1, 0},
        {"frac", {-1.25}, -0.25, 0},
        {"sqrt", {16}, 4, 0},
        {"sqr", {-3}, 9, 0},
        {"ln", {std::exp(2.0)}, 2, 1e-12},
        {"log2", {8}, 3, 1e-12},
        {"log10", {1000}, 3, 1e-12},
        {"logn", {2, 8}, 3, 1e-12},
        {"power", {2, 10}, 1024, 0},
        {"arctan2", {1, 0}, kPi / 2, 1e-12},  // y first
        {"dsin", {90}, 1, 1e-12},
        {"dcos", {180}, -1, 1e-12},
        {"darctan2", {1, 1}, 45, 1e-12},
        {"darccos", {0}, 90, 1e-12},
        {"degtorad", {180}, kPi, 0},
        {"radtodeg", {kPi}, 180, 0},
        {"arccos", {1.000001}, 0, 0},  // within the epsilon: clamped
        {"arcsin", {-1.000001}, -kPi / 2, 1e-6},
        {"clamp", {5, 10, 0}, 0, 0},
        {"clamp", {5, 0, 10}, 5, 0},
        {"clamp", {-5, 0, 10}, 0, 0},
        {"lerp", {0, 10, 0.25}, 2.5, 0},
        {"mean", {1, 2}, 1.5, 0},
        {"mean", {}, 0, 0},
        {"median", {5, 1, 3}, 3, 0},
        {"median", {1, 2, 3, 4}, 3, 0},
        {"median", {}, 0, 0},
        {"point_distance", {0, 0, 3, 4}, 5, 0},
        {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3, 0},
        {"point_direction", {0, 0, 0, 10}, 270, 0},
        {"point_direction", {0, 0, -1, 0}, 180, 0},
        {"point_direction", {5, 5, 5, 5}, 0, 0},
        {"point_direction", {0, 0, 1, -1}, 45, 1e-5},
        {"lengthdir_y", {10, 90}, -10, 0},
        {"lengthdir_x", {10, 60}, 4.9999995231628418, 0},  // only a fraction near 0 snaps
        {"lengthdir_y", {10, 180}, 0, 0},                  // 8.74e-07 snaps to 0
        {"dot_product", {1, 2, 3, 4}, 11, 0},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32, 0},
        {"dot_product_normalised", {2, 0, 0, 3}, 0, 0},
        {"dot_product_3d_normalized", {2, 0, 0, 5, 0, 0}, 1, 0},
        {"angle_difference", {10, 350}, 20, 0},
        {"angle_difference", {180, 0}, -180, 0},
        {"angle_difference", {350, 10}, -20, 0},
    };
    for (const Case& c : cases) {
        const double got = CallNumbers(c.name, c.args);
        // Infinity minus infinity is NaN, so a distance with a tolerance says nothing here and the
        // values are compared directly.
        if (std::isinf(c.expected)) {
            EXPECT_EQ(got, c.expected) << c.name;
        } else {
            EXPECT_NEAR(got, c.expected, c.tolerance) << c.name;
        }
    }
    // lengthdir_x(10, 90) snaps -4.37e-07 to its integral part: negative zero.
    const double x = CallNumbers("lengthdir_x", {10, 90});
    // This equality accepts both zeros, since -0.0 equals 0.0; only the sign bit checked next
    // tells them apart.
    EXPECT_EQ(x, 0.0);
    EXPECT_TRUE(std::signbit(x));
    // The first vector has length 0, so the normalised product is 0 divided by 0, and that NaN is
    // passed on to the caller.
    EXPECT_TRUE(std::isnan(CallNumbers("dot_product_normalised", {0, 0, 1, 1})));
    EXPECT_TRUE(std::isnan(CallNumbers("round", {kNaN})));
}

TEST_F(MathTest, DomainErrorsAndTheirTrappedResults) {
    EXPECT_EQ(ErrorOfNumbers("sqrt", {-1}), "Cannot apply sqrt to negative number.");
    EXPECT_EQ(ErrorOfNumbers("sqrt", {kNaN}), "Cannot apply sqrt to NaN");
    // 1.0001 is refused, while the table above accepts 1.000001 and clamps it to 1, so the allowed
    // overshoot lies between those two.
    EXPECT_EQ(ErrorOfNumbers("arccos", {1.0001}), "Error in function arccos().");
    EXPECT_EQ(ErrorOfNumbers("arcsin", {kNaN}), "Error in function arcsin().");
    // The degree versions report under the names of the radian functions: darcsin raises the
    // arcsin message and darccos the arccos one.
    EXPECT_EQ(ErrorOfNumbers("darcsin", {2}), "Error in function arcsin().");
    EXPECT_EQ(ErrorOfNumbers("darccos", {-2}), "Error in function arccos().");
    // Trapping comes after the message checks because it changes the outcome: the call then
    // returns 0 and the error is only recorded.
    Error_SetTrapped(true);
    EXPECT_EQ(CallNumbers("sqrt", {-4}), 0);
    EXPECT_TRUE(Error_WasRaised());
    EXPECT_EQ(CallNumbers("darccos", {5}), 0);
}

TEST_F(MathTest, WrongKindsAndMissingArgumentsRaiseTheReadersMessages) {
    Pool pool;
    Args text;
    text.Text("abc");
    EXPECT_EQ(ErrorOf([&] { CallReal("sin", text); }),
              "sin argument 1 incorrect type (string) expecting a Number (QBGR)");
    // Fewer arguments than the handler reads: the missing one reads as undefined.
    EXPECT_EQ(ErrorOfNumbers("arctan2", {1}),
              "arctan2 argument 2 incorrect type (undefined) expecting a Number (QBGR)");
    // The bracketed ending differs between the functions: QBGR above, QBGF here and none for
    // irandom below. Comparing whole messages pins which wording each function uses.
    EXPECT_EQ(ErrorOfNumbers("angle_difference", {10}),
              "angle_difference argument 2 incorrect type (undefined) expecting a Number (QBGF)");
    EXPECT_EQ(ErrorOfNumbers("point_distance_3d", {}),
              "point_distance_3d argument 1 incorrect type (undefined) expecting a Number (QBGF)");
    Args undefinedArg;
    // An undefined value that is passed explicitly is described in the same words as a missing
    // argument.
    undefinedArg.Undefined();
    EXPECT_EQ(ErrorOf([&] { CallReal("irandom", undefinedArg); }),
              "irandom argument 1 incorrect type (undefined) expecting a Number");
}

TEST_F(MathTest, EpsilonAcceptsOnlyValuesInZeroToOne) {
    // Each pair is the value set and the value read back. Only 0.001 is stored as given. Setting 0
    // next gives 1e-11 and not the earlier 0.001, so 0 is replaced and not just ignored. The rows
    // share one epsilon, so their order matters: 2, -1, NaN and 1 are all tried while it stands at
    // 1e-11.
    const double cases[][2] = {{0.001, 0.001}, {0, 1e-11},    {2, 1e-11},
                               {-1, 1e-11},    {kNaN, 1e-11}, {1, 1e-11}};
    for (const auto& c : cases) {
        CallNumbers("math_set_epsilon", {c[0]});
        EXPECT_EQ(CallNumbers("math_get_epsilon", {}), c[1]) << c[0];
    }
}

TEST_F(MathTest, NanAndInfinityTestsNeverRaise) {
    EXPECT_EQ(CallNumbers("is_nan", {kNaN}), 1);
    EXPECT_EQ(CallNumbers("is_nan", {1}), 0);
    EXPECT_EQ(CallNumbers("is_infinity", {-kInf}), 1);
    Args text;
    text.Text("abc");
    Result result;
    // The plain Call keeps the result's kind, which shows that text yields the boolean false and
    // not a number.
    Call("is_nan", result, text);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 0);
    // Together these two checks show that the false above is a real answer and not the leftover of
    // a suppressed error.
    EXPECT_FALSE(Error_IsTrapped());
    EXPECT_FALSE(Error_WasRaised());
}

TEST_F(MathTest, MinAndMaxReturnTheArgumentItselfAndKeepTheFirstOfEquals) {
    Args maxArgs;
    // Text is compared by its numeric value, so "3" and 3 tie for the maximum and the earlier one
    // wins with its kind intact.
    maxArgs.Real(1).Text("3").Real(3);
    EXPECT_EQ(CallText("max", maxArgs), "3");
    Result result;
    Call("max", result, maxArgs);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_STRING);  // the first 3 is the string
    Args minArgs;
    // The tie is the other way round here: the number 1 stands before the text "1", so the result
    // must be a number.
    minArgs.Real(2).Real(1).Text("1");
    Call("min", result, minArgs);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_NUMBER);
    EXPECT_EQ(result.v.real, 1);
    EXPECT_EQ(CallNumbers("min", {}), 0);
    EXPECT_EQ(CallNumbers("max", {}), 0);

    // The entry points agree.
    Pool pool;
    RValue values[] = {Num(4), Str(pool, "9"), Num(9), Num(-2)};
    // The entry points take an array of pointers to values, so a second array is built over the
    // first, which must stay alive during the calls.
    RValue* pointers[] = {&values[0], &values[1], &values[2], &values[3]};
    Math_Max(&result.v, 4, pointers);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_STRING);
    Math_Min(&result.v, 4, pointers);
    EXPECT_EQ(result.v.real, -2);
    // With a count of 0 the result is 0, although the pointer array is filled.
    Math_Min(&result.v, 0, pointers);
    EXPECT_EQ(result.v.real, 0);
}

TEST_F(MathTest, SeededRandomNumbersRepeatAndStayInTheirRanges) {
    CallNumbers("random_set_seed", {42});
    std::vector<double> first;
    for (int i = 0; i < 10; ++i) first.push_back(CallNumbers("random", {100}));
    // The seed still reads 42 after ten draws, so it is the value that was set and not the moving
    // state of the generator.
    EXPECT_EQ(CallNumbers("random_get_seed", {}), 42);
    CallNumbers("random_set_seed", {42});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(CallNumbers("random", {100}), first[static_cast<size_t>(i)]);
    CallNumbers("random_set_seed", {-1});
    // The seed is kept as an unsigned 32-bit number, so -1 wraps to 4294967295.
    EXPECT_EQ(CallNumbers("random_get_seed", {}), 4294967295.0);

    struct Range {
        const char* name;
        std::initializer_list<double> args;
        double low, high;  // inclusive, both reached in 3000 draws
    };
    // Fractions are cut off before drawing: 0.9 leaves only 0, and 1.5 to 4.9 becomes 1 to 4. A
    // negative bound draws from that bound up to 0, and the reversed pair 5, 1 is put in order.
    const Range ranges[] = {
        {"irandom", {5}, 0, 5},
        {"irandom", {-3}, -3, 0},
        {"irandom", {-1}, -1, 0},
        {"irandom", {0.9}, 0, 0},
        {"irandom_range", {1.5, 4.9}, 1, 4},
        {"irandom_range", {5, 1}, 1, 5},
    };
    for (const Range& r : ranges) {
        std::set<double> seen;
        // The widest range has six values, so missing one in 3000 draws is practically impossible.
        for (int i = 0; i < 3000; ++i) {
            const double v = CallNumbers(r.name, r.args);
            ASSERT_EQ(v, std::trunc(v)) << r.name;
            ASSERT_GE(v, r.low) << r.name;
            ASSERT_LE(v, r.high) << r.name;
            seen.insert(v);
        }
        EXPECT_EQ(*seen.begin(), r.low) << r.name;
        EXPECT_EQ(*seen.rbegin(), r.high) << r.name;
        // The draws are whole numbers within the bounds, so this count proves that each value came
        // up: irandom(5) must show 5 - 0 + 1 = 6 different ones.
        EXPECT_EQ(seen.size(), static_cast<size_t>(r.high - r.low + 1)) << r.name;
    }
    for (int i = 0; i < 1000; ++i) {
        const double v = CallNumbers("random_range", {5, 1});
        // Reversed bounds are put in order here too, but unlike irandom_range the upper bound is
        // excluded.
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 5);
    }
    // The extremes of the 64-bit range draw without overflow (the sanitizer would object).
    for (int i = 0; i < 100; ++i) {
        // The distance between these bounds is 2^64 - 1, which a signed 64-bit integer cannot
        // hold; likewise INT64_MIN below has no positive counterpart.
        const double wide = Math_IRandomRange(INT64_MIN, INT64_MAX);
        EXPECT_FALSE(std::isnan(wide));
        EXPECT_GE(Math_IRandom(INT64_MAX), 0);
        EXPECT_LE(Math_IRandom(INT64_MIN), 0);
    }
    EXPECT_EQ(Random_Int64(0), 0);
}

TEST_F(MathTest, SeedChangesAreRefusedWhileReadOnly) {
    CallNumbers("random_set_seed", {7});
    // This flag is global and must be set back before the test ends, or seeding in later tests
    // would be refused.
    RandomSeedReadOnly = true;
    EXPECT_EQ(ErrorOfNumbers("random_set_seed", {8}), "The random number seed is set to be read-only");
    EXPECT_EQ(ErrorOfNumbers("randomize", {}), "The random number seed is set to be read-only");
    // Neither refused call may have touched the seed, so the 7 set before the lock remains.
    EXPECT_EQ(Random_GetSeed(), 7u);
    Error_SetTrapped(true);  // trapped: the seed changes all the same
    CallNumbers("random_set_seed", {8});
    EXPECT_EQ(Random_GetSeed(), 8u);
    Error_SetTrapped(false);
    RandomSeedReadOnly = false;
    // The British spelling works as well, and the call returns the seed it has just chosen.
    const double seed = CallNumbers("randomise", {});
    EXPECT_EQ(seed, static_cast<double>(Random_GetSeed()));
}

TEST_F(MathTest, ChooseCopiesOneArgumentOfAnyKind) {
    EXPECT_EQ(CallNumbers("choose", {}), 0);
    Args one;
    one.Text("a");
    EXPECT_EQ(CallText("choose", one), "a");
    Args three;
    three.Real(1).Text("two").Real(3);
    std::set<std::string> seen;
    // With three choices, 300 draws make it practically certain that each appears. CallText turns
    // the numbers into text, so one set can hold all results.
    for (int i = 0; i < 300; ++i) seen.insert(CallText("choose", three));
    EXPECT_EQ(seen, (std::set<std::string>{"1", "two", "3"}));

    Pool pool;
    RValue values[] = {Str(pool, "only")};
    RValue* pointers[] = {&values[0]};
    Result result;
    Random_Choose(&result.v, 1, pointers);
    EXPECT_EQ(Text(result.v), "only");
    // The result still holds the text from the call before; with no candidates it must be
    // overwritten by a number.
    Random_Choose(&result.v, 0, pointers);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_NUMBER);
}

TEST_F(MathTest, CharactersAndConversions) {
    struct ChrCase {
        double code;
        const char* utf8;
    };
    // The codes cover encodings of one to four bytes. For example, 0x20AC splits into the bit
    // groups 0010, 000010 and 101100, which gives E2 82 AC.
    const ChrCase chars[] = {{65, "A"},
                             {0xE9, "\xC3\xA9"},
                             {0x20AC, "\xE2\x82\xAC"},
                             {0x1F600, "\xF0\x9F\x98\x80"},
                             {0, ""},
                             {0x7FFFFFFF, "\xF7\xBF\xBF\xBF"}};  // 4 bytes from the low 21 bits
    for (const ChrCase& c : chars) {
        Args args;
        args.Real(c.code);
        EXPECT_EQ(CallText("chr", args), c.utf8) << c.code;
        // Only codes from 1 to 0x10FFFF are turned back with ord; the largest code loses its high
        // bits in chr and cannot return.
        if (c.code == 0 || c.code > 0x10FFFF) continue;
        Args back;
        back.Text(c.utf8);
        EXPECT_EQ(CallReal("ord", back), c.code);
    }
    Args empty;
    empty.Text("");
    EXPECT_EQ(CallReal("ord", empty), 0);
    Args ansi;
    // Only the low byte counts: 0x141 keeps 0x41, which is the letter A.
    ansi.Real(0x141);
    EXPECT_EQ(CallText("ansi_char", ansi), "A");

    Args text;
    text.Text("12.5");
    EXPECT_EQ(CallReal("real", text), 12.5);
    Result result;
    Args bools;
    // 0.6 must become true, so the conversion does not simply cut off the fraction, which would
    // give 0.
    bools.Real(0.6);
    Call("bool", result, bools);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 1);
    Args whole;
    // The conversion cuts toward zero, giving -3 where rounding down would give -4.
    whole.Real(-3.9);
    Call("int64", result, whole);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_INT64);
    EXPECT_EQ(result.v.i64, -3);
    Args address;
    // The number becomes the address itself. It is only compared and not read through, so no
    // memory has to exist there.
    address.Real(4096);
    Call("ptr", result, address);
    EXPECT_EQ(Value_Kind(&result.v), VALUE_PTR);
    EXPECT_EQ(result.v.ptr, reinterpret_cast<void*>(4096));
}

}  // namespace

}  // namespace math_builtins_test
