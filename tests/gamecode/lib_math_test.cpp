// Script asset lib_math: rounding, range tests, chances and weighted choices against the
// runner's seeded generator, number ranges and wrap, with the warnings of the inputs that
// would never end.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "../script_error_support.h"
#include "code/console.h"
#include "game_test_support.h"
#include "math_near.h"

namespace lib_math_test {

namespace {

// Checks the numeric scripts by calling them directly and comparing each result with a table, with
// a draw predicted from the seeded generator, or with the value model's own operators. The fixture
// keeps a console capture open from SetUp to TearDown; Warnings closes it, keeps the warning lines
// and opens the next one, so a test sees just what was logged since its last look. FirstDraw reads
// the draw a seed gives and then seeds again, so the script called next meets that same draw. The
// generator is shared with the scripts, so each further call on the same draw needs its own Seed.
class LibMathTest : public gametest::GameTest {
protected:
    void SetUp() override {
        // The base fixture goes first, so what it logs while setting up stays out of the capture.
        GameTest::SetUp();
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        // Torn down in the reverse order of SetUp: the capture ends while the base fixture is
        // still up.
        GameTest::TearDown();
    }
    // The warning lines of the game's log written since the last call.
    static std::vector<std::string> Warnings() {
        std::vector<std::string> lines;
        std::istringstream in(Console_EndCapture());
        for (std::string line; std::getline(in, line);)
            if (line.find(" /!\\ ") != std::string::npos) lines.push_back(line);
        // Opened again before returning, since the next Warnings or TearDown ends a capture and
        // expects one to be running.
        Console_BeginCapture();
        return lines;
    }
    // Copies a script's array into doubles. The kind is checked with EXPECT because gtest's ASSERT
    // macros can't be used in a function that returns a value; the early return then keeps the
    // loop from reading arr out of a value that holds no array.
    static std::vector<double> Numbers(const Local& array) {
        std::vector<double> out;
        EXPECT_EQ(Value_Kind(&array.v), VALUE_ARRAY);
        if (Value_Kind(&array.v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < array.v.arr->length; ++i)
            out.push_back(Value_AsReal(&array.v.arr->elements[i]));
        return out;
    }
    static void Seed(double seed) {
        Local ignored;
        CallBuiltin("random_set_seed", ignored, seed);
    }
    // The draw random(1) gives right after the seed.
    static double FirstDraw(double seed) {
        Seed(seed);
        Local r;
        CallBuiltin("random", r, 1.0);
        // Puts the generator back to the seed's start; without it the script under test would get
        // the second draw and the prediction in r would not apply.
        Seed(seed);
        return r.Real();
    }
};

// The number is scaled, rounded half to even and scaled back: 0.125 to 2 decimals is 12.5, then
// 12, then 0.12. 1.005 gives 1 because its nearest double lies just below, so the scaled value
// falls short of 100.5. Negative decimals round left of the point: 1234 to -1 is 123.4, then 123,
// then 1230.
TEST_F(LibMathTest, RoundDecRoundsHalvesToEvenAfterScaling) {
    const struct {
        double x;
        double decimals;  // NaN: not passed
        double rounded;
    } kCases[] = {{2.5, NAN, 2}, {-2.5, NAN, -2},  {0.125, 2, 0.12},
                  {1.005, 2, 1}, {1234, -1, 1230}, {3.14159, 3, 3.142}};
    for (const auto& c : kCases) {
        Local out;
        // NaN is unequal even to itself, so the marker for "not passed" has to be found with
        // isnan.
        if (std::isnan(c.decimals))
            Call(qvl_Script_round_dec, out, c.x);
        else
            Call(qvl_Script_round_dec, out, c.x, c.decimals);
        EXPECT_NEAR(out.Real(), c.rounded, 1e-12) << c.x << " to " << c.decimals;
    }
}

// The same three numbers go to both scripts and mean different things. With (3, 1, 5), near
// accepts -4 to 6 and between accepts 1 to 5. The tolerance shows at 5 = 3 + 2: 5.000005 still
// counts and 5.00002 does not. Bounds are not swapped, so between(5, 3, 2) is false, and a
// distance of -1 leaves near an empty interval from 4 to 2.
TEST_F(LibMathTest, NearAndBetweenIncludeTheirBoundsWithinEpsilon) {
    const struct {
        double value, a, b;
        bool near, between;
    } kCases[] = {
        // near(value, centre a, distance b); between(value, low a, high b)
        {5, 3, 2, true, false},        {1, 3, 2, true, false},   {5.00002, 3, 2, false, false},
        {5.000005, 3, 2, true, false}, {3, 5, 1, false, false},  {3, 1, 5, true, true},
        {1, 1, 1, true, true},         {3, 3, -1, false, false}, {0.999995, 1, 2, true, true},
    };
    for (const auto& c : kCases) {
        Local near, between;
        Call(qvl_Script_near, near, c.value, c.a, c.b);
        Call(qvl_Script_between, between, c.value, c.a, c.b);
        EXPECT_EQ(Value_Kind(&near.v), VALUE_BOOL);
        EXPECT_EQ(near.Truthy(), c.near) << "near(" << c.value << ", " << c.a << ", " << c.b << ")";
        EXPECT_EQ(between.Truthy(), c.between) << "between(" << c.value << ", " << c.a << ", " << c.b << ")";
    }
}

// near's number path (the script's and the one its callers take in line) against the
// value model's own arithmetic and comparisons, which the script applies to everything else:
// the same answer for numbers at the epsilon's edges, infinities and NaN; other kinds reach
// the script, with its result or its error; past the depth limit the overflow is raised.
TEST_F(LibMathTest, NearInLineAnswersAsTheScriptAndTheValueModel) {
    const double kInf = std::numeric_limits<double>::infinity(), kNaN = std::nan("");
    // Each number serves as value, centre and distance, 14 x 14 x 14 = 2744 triples. 1e-5 and
    // 1.5e-5 probe the epsilon, 1e300 swallows small distances, and an infinity minus itself makes
    // a NaN bound.
    const double kNumbers[] = {0, -0.0, 1, -1, 0.01, 1e-5, 1.5e-5, 0.99999, 2, 3, 1e300, kInf, -kInf, kNaN};
    CompiledFrame f("qvl_Script_near_test", nullptr, nullptr);
    for (double v : kNumbers)
        for (double c : kNumbers)
            for (double d : kNumbers) {
                Local value(v), centre(c), distance(d), low, high, inLine, script;
                Sub(low, centre, distance);
                Add(high, centre, distance);
                // The reference answer uses the value model's operators on both bounds, so it
                // holds whatever rule they apply to NaN and the epsilon.
                const bool expected =
                    Value_GreaterEqual(&value.v, &low.v) && Value_LessEqual(&value.v, &high.v);
                Near(f, &inLine.v, value, centre, distance);
                Call(qvl_Script_near, script, v, c, d);
                ASSERT_EQ(Value_Kind(&inLine.v), static_cast<uint32_t>(VALUE_BOOL));
                ASSERT_EQ(inLine.Truthy(), expected) << "near(" << v << ", " << c << ", " << d << ")";
                // Compares the whole RValue byte for byte, so the in-line path must leave the same
                // kind and payload as the script, not just the same truth.
                ASSERT_EQ(std::memcmp(&inLine.v, &script.v, sizeof(RValue)), 0)
                    << "near(" << v << ", " << c << ", " << d << ")";
            }
    Local text("3"), yes, one(1.0), two(2.0), inLine, script;
    Value_InitBool(&yes.v, true);
    // Taken with std::addressof because a plain & on a Local yields a pointer to its RValue, not
    // to the Local.
    for (const Local* odd : {std::addressof(text), std::addressof(yes)}) {
        const std::string inLineError = errortest::ErrorOf([&] { Near(f, &inLine.v, *odd, one, two); });
        // Clears what the first call's error left behind, so the second call starts from the same
        // state and the two messages can be compared.
        Exception_Reset();
        const std::string scriptError =
            errortest::ErrorOf([&] { Call(qvl_Script_near, script, *odd, one, two); });
        Exception_Reset();
        EXPECT_EQ(inLineError, scriptError) << "an argument of kind " << Value_Kind(&odd->v);
        EXPECT_EQ(std::memcmp(&inLine.v, &script.v, sizeof(RValue)), 0)
            << "an argument of kind " << Value_Kind(&odd->v);
    }
    // With the limit at the present depth, one more compiled call is too deep. The arguments are
    // plain numbers that could be answered in line, so this shows that the short cut still raises
    // the overflow.
    CompiledCall_SetMaxDepth(CompiledCall_GetDepth());
    const std::string overflow = errortest::ErrorOf([&] { Near(f, &inLine.v, one, one, two); });
    // The limit outlives this test, so it goes back to the default before anything else is called
    // or checked.
    CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
    Exception_Reset();
    EXPECT_NE(overflow.find("Stack overflow"), std::string::npos) << overflow;
}

// Chances are built around the draw itself, so every seed tests the edge: 3e-5 above the draw is a
// hit, while 1e-5 above or equal to it is not. Chances of 0 and -1 never hit.
TEST_F(LibMathTest, RngIsTrueOnlyWhenTheDrawIsTwoEpsilonsBelowTheChance) {
    for (double seed : {1.0, 7.0, 12345.0}) {
        const double r = FirstDraw(seed);
        const struct {
            double chance;
            bool hit;
        } kCases[] = {{r + 3e-5, true}, {r + 1e-5, false}, {r, false}, {0, false}, {-1, false}};
        for (const auto& c : kCases) {
            // Each rng call uses up a draw, so the seed is set again for every chance.
            Seed(seed);
            Local out;
            Call(qvl_Script_rng, out, c.chance);
            EXPECT_EQ(out.Truthy(), c.hit) << "draw " << r << " chance " << c.chance;
        }
    }
}

// Weights are added up until the total reaches the draw. With halves, a draw of 0.7 passes over
// 0.5 and stops at 1, giving 20; with quarters the total ends at 0.5, so the same draw finds
// nothing and gives -4.
TEST_F(LibMathTest, ChoiceWeightedTakesTheFirstChoiceWhoseTotalReachesTheDraw) {
    Local choices, halves, quarters, noWeight, shortWeights, out;
    MakeArray(choices, {10, 20});
    MakeArray(halves, {0.5, 0.5});
    MakeArray(quarters, {0.25, 0.25});
    MakeArray(noWeight, {0, 0});
    MakeArray(shortWeights, {0});
    int firsts = 0;
    for (double seed = 1; seed <= 20; ++seed) {
        const double r = FirstDraw(seed);
        Call(qvl_Script_choice_weighted, out, choices, halves);
        EXPECT_EQ(out.Real(), r <= 0.5 ? 10 : 20) << "draw " << r;
        firsts += r <= 0.5 ? 1 : 0;
        Seed(seed);
        Call(qvl_Script_choice_weighted, out, choices, quarters);  // totals 0.25, 0.5: short of 1
        EXPECT_EQ(out.Real(), r <= 0.25 ? 10 : r <= 0.5 ? 20 : -4) << "draw " << r;
        // A draw this close to 0 could count as reached by a total of 0, so the cases with zero
        // weights are left out for it.
        if (r > 1e-5) {
            Seed(seed);
            Call(qvl_Script_choice_weighted, out, choices, noWeight);
            EXPECT_EQ(out.Real(), -4);
            Seed(seed);
            try {
                // The single weight of 0 doesn't reach the draw, so the script goes on to the
                // second choice and asks for weight 1, which the array lacks.
                Call(qvl_Script_choice_weighted, out, choices, shortWeights);
                ADD_FAILURE() << "no error for weights shorter than the choices";
            } catch (const QBQVLException& e) {
                EXPECT_NE(std::string(e.what()).find("index out of bounds request 1"), std::string::npos)
                    << e.what();
            }
        }
    }
    // Guards the test itself: if all twenty draws fell on one side of 0.5, one of the two choices
    // would go untested.
    EXPECT_GT(firsts, 0);
    EXPECT_LT(firsts, 20);  // the seeds reach both sides of the split
    // A number in place of either array gives -4 and no error.
    Local number(3.0);
    Call(qvl_Script_choice_weighted, out, number, halves);
    EXPECT_EQ(out.Real(), -4);
    Call(qvl_Script_choice_weighted, out, choices, number);
    EXPECT_EQ(out.Real(), -4);
}

// One argument is the upper bound, counted from 0; two bounds may come in either order. The larger
// bound is included when a step lands on it: 0.5 and 0 by 0.2 stop at 0.4, since 0.6 would pass
// 0.5.
TEST_F(LibMathTest, RangeRunsFromTheSmallerBoundByStep) {
    const struct {
        std::vector<double> args;
        std::vector<double> values;
    } kCases[] = {
        {{3}, {0, 1, 2, 3}},    {{5, 2}, {2, 3, 4, 5}},
        {{2, 5}, {2, 3, 4, 5}}, {{0, 1, 0.25}, {0, 0.25, 0.5, 0.75, 1}},
        {{4, 4}, {4}},          {{0.5, 0, 0.2}, {0, 0.2, 0.4}},
        {{-1, 1}, {-1, 0, 1}},
    };
    for (const auto& c : kCases) {
        Local out;
        if (c.args.size() == 1) Call(qvl_Script_range, out, c.args[0]);
        if (c.args.size() == 2) Call(qvl_Script_range, out, c.args[0], c.args[1]);
        if (c.args.size() == 3) Call(qvl_Script_range, out, c.args[0], c.args[1], c.args[2]);
        const std::vector<double> got = Numbers(out);
        // Fatal, because the loop below indexes the expected values by the size of the result.
        ASSERT_EQ(got.size(), c.values.size()) << c.args[0];
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.values[i], 1e-12) << c.args[0] << " #" << i;
    }
    EXPECT_TRUE(Warnings().empty());
}

// A step of 0, -1 or 1e-6 is refused, as is an infinite bound. In the last case the step is lost
// in rounding: doubles near 1e16 are 2 apart, so 1e16 + 1 is 1e16 again and the count would stand
// still.
TEST_F(LibMathTest, RangeThatWouldNeverEndIsEmptyAndWarns) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double a, b, step;
    } kCases[] = {{5, 0, 0}, {5, 0, -1}, {5, 0, 1e-6}, {inf, 0, 1}, {1e16 + 4, 1e16, 1}};
    for (const auto& c : kCases) {
        Local out;
        Call(qvl_Script_range, out, c.a, c.b, c.step);
        EXPECT_TRUE(Numbers(out).empty()) << c.a << " " << c.b << " " << c.step;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u) << c.a << " " << c.b << " " << c.step;
        EXPECT_NE(warnings[0].find("range"), std::string::npos) << warnings[0];
    }
}

// Both bounds are kept as they are, and their order doesn't matter. Above the top the remainder
// counts: 257 mod 255 is 2. Below the bottom the remainder is taken off the top: -1000 mod 255 is
// -235, and 255 - 235 is 20.
TEST_F(LibMathTest, WrapBringsTheValueBetweenItsBounds) {
    const struct {
        double value, a, b, wrapped;
    } kCases[] = {{2.5, 2, 0.5, 0.5}, {0, 2, 0.5, 2},     {257, 255, 0, 2},    {-1, 255, 0, 254},
                  {1, 1, 0, 1},       {255, 255, 0, 255}, {-1000, 255, 0, 20}, {-1000, 0, 255, 20}};
    for (const auto& c : kCases) {
        Local out;
        Call(qvl_Script_wrap, out, c.value, c.a, c.b);
        EXPECT_DOUBLE_EQ(out.Real(), c.wrapped) << "wrap(" << c.value << ", " << c.a << ", " << c.b << ")";
    }
    Local out;
    Call(qvl_Script_wrap, out, -1.0, 255.0);  // the second bound left out is 0
    EXPECT_EQ(out.Real(), 254);
    EXPECT_TRUE(Warnings().empty());
}

// The fallback is the nearer bound: 5 against [-3, -1] gives -1, and 0.5 against [1, 1.2] gives 1.
TEST_F(LibMathTest, WrapThatNeverSettlesIsClampedWithAWarning) {
    const struct {
        double value, a, b, clamped;
    } kCases[] = {
        {5, -1, -3, -1},                                        // a negative range: 5 mod -1 is 0, for ever
        {0.5, 1.2, 1, 1},                                       // [1, 1.2]: 0.7, 0.5, 0.7, ...
        {-std::numeric_limits<double>::infinity(), 255, 0, 0},  // bounds within the rule, no end all the same
    };
    for (const auto& c : kCases) {
        Local out;
        Call(qvl_Script_wrap, out, c.value, c.a, c.b);
        EXPECT_DOUBLE_EQ(out.Real(), c.clamped) << "wrap(" << c.value << ", " << c.a << ", " << c.b << ")";
        // Read inside the loop, so the count of one belongs to this case alone.
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u) << c.value;
        EXPECT_NE(warnings[0].find("wrap"), std::string::npos) << warnings[0];
    }
}

// The tests above call the functions directly and would pass even if a script's name were bound to
// nothing; this one checks the names.
TEST_F(LibMathTest, TheGameStartBindsEveryScript) {
    gametest::ExpectBound({{"round_dec", qvl_Script_round_dec},
                           {"near", qvl_Script_near},
                           {"between", qvl_Script_between},
                           {"rng", qvl_Script_rng},
                           {"choice_weighted", qvl_Script_choice_weighted},
                           {"range", qvl_Script_range},
                           {"wrap", qvl_Script_wrap}});
}

}  // namespace

}  // namespace lib_math_test
