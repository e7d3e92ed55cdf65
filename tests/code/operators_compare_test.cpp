/*
 * Checks the three-way comparison of script values and the operators that follow from it.
 * Value_Compare gives 0 for equal, -1 or 1 for unequal and -2 for values that cannot be compared;
 * its last argument asks for an ordering, where some pairs raise an error instead. Make turns
 * short codes into operands, and an outcome is the result as text or the error message. Later
 * tests hold the inline, general and literal operators to the same answers, then check how texts
 * are read as numbers and bools.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/operators.h"
#include "code/operators_test_support.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/vm_string_convert.h"

namespace operators_compare_test {

namespace {

// The exclamation mark is what ErrorOf puts in front of a raised message, so an error cannot be
// mistaken for a result.
const std::string kIllegalArray = "!Illegal array use";
const std::string kUnset = "!Cannot compare unset variables";

class CompareTest : public OperatorsTest {
protected:
    // Value_Compare of fresh operands with MathEpsilon: the result as text, or the error.
    std::string Compare(const std::string& leftCode, const std::string& rightCode, bool ordering) {
        // The start of a code picks the kind and the rest is the value: n4 is the real 4, i4 an
        // int32, s4 a text.
        RValue left = Make(leftCode);
        RValue right = Make(rightCode);
        int result = 0;
        // ErrorOf catches what the comparison raises, so the operands are destroyed below either
        // way. An empty string means nothing was raised, and then the number is reported.
        std::string outcome = ErrorOf([&] { result = Value_Compare(&left, &right, MathEpsilon, ordering); });
        if (outcome.empty()) outcome = std::to_string(result);
        Value_Destroy(&left);
        Value_Destroy(&right);
        return outcome;
    }
    // "eq|ord" when the modes differ, else the one outcome.
    std::string BothModes(const std::string& leftCode, const std::string& rightCode) {
        // Each mode gets fresh operands, so nothing the first comparison does to them can reach
        // the second.
        const std::string equality = Compare(leftCode, rightCode, false);
        const std::string ordering = Compare(leftCode, rightCode, true);
        return equality == ordering ? equality : equality + "|" + ordering;
    }
};

// ---- Every kind pair ----------------------------------------------------------------------

TEST_F(CompareTest, EveryKindPairInBothModes) {
    // Columns are right-hand operands and rows left-hand ones, in the same order, so a cell can be
    // read against its mirror. The two need not have opposite signs: null gives 1 on either side,
    // even against null.
    const std::vector<std::string> columns = {"n4", "b1", "i4", "l3", "s4",   "u",
                                              "a",  "p",  "o",  "r4", "null", "unset"};
    const std::string ia = "1|" + kIllegalArray;  // unequal; ordering raises first
    const std::string un = kUnset;
    // The array, pointer and struct columns hold the same array, address and struct as
    // the rows, so those pairs are equal. Only undefined is incomparable (-2) with a
    // struct; the other scalars meet it in the last rule (-1 for a number left, else 1).
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"n4", {"0", "1", "0", "1", "0", "-2", ia, "-1", "-1", "0", "-1", un}},
        {"b1", {"-1", "0", "-1", "-1", "0", "-2", ia, "1", "1", "-1", "1", un}},
        {"i4", {"0", "1", "0", "1", "0", "-2", ia, "1", "1", "1", "1", un}},  // int32 with ref: unequal
        {"l3", {"-1", "1", "-1", "0", "-1", "-2", ia, "1", "1", "-1", "1", un}},
        {"s4", {"0", "0", "0", "1", "0", "1", "1", "1", "1", "0", "1", "1"}},
        {"u", {"-2", "-2", "-2", "-2", "1", "0", "1", "1", "-2", "-2", "1", "1"}},
        {"a", {ia, ia, ia, ia, "1", "1", "0", "1", ia, ia, "1", un}},
        {"p", {"1", "1", "1", "1", "1", "1", "1", "0", "1", "1", "1", "1"}},
        {"o", {"1", "1", "1", "1", "1", "-2", ia, "1", "0", "1", "1", un}},
        {"r4", {"0", "1", "1", "1", "0", "-2", ia, "1", "1", "0", "1", un}},
        {"null", {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"}},
        {"unset", {un, un, un, un, "1", "1", un, "1", un, un, "1", un}},
    };
    // Two cells traced: n4 against l3 gives 1, as 4 is greater than 3; b1 against s4 gives 0, as
    // the text is read as a bool and 4 counts as true. Unset raises in both modes except against a
    // text, undefined, a pointer or null, where the result is 1 whichever side it stands on.
    for (const auto& [left, outcomes] : rows) {
        ASSERT_EQ(outcomes.size(), columns.size());
        for (size_t column = 0; column < columns.size(); ++column)
            EXPECT_EQ(BothModes(left, columns[column]), outcomes[column])
                << left << " vs " << columns[column];
    }
}

// ---- Values within a pair -------------------------------------------------------------------

TEST_F(CompareTest, NumbersIntegersAndTexts) {
    struct Case {
        const char* left;
        const char* right;
        // NaN gives 1 on either side, and so does the missing text s- against x, so a result of 1
        // does not mean that swapping the operands gives -1.
        const char* outcome;  // both modes, "eq|ord" where they differ
    };
    // Some rows traced: 16777217 does not fit a float and rounds to 16777216. The text 3000000000
    // cut to 32 bits is 3000000000 - 4294967296 = -1294967296. 1.0001 is 0.0001 away from 1,
    // beyond the tolerance of 0.00001, while 1.000001 is within it.
    const Case cases[] = {
        {"n0.30000000000000004", "n0.3", "0"},  // 0.1 + 0.2
        {"n1", "n1.000001", "0"},
        {"n1", "n1.0001", "-1"},
        {"nnan", "nnan", "1"},  // NaN is unequal to everything and compares greater
        {"nnan", "n1", "1"},
        {"n1", "nnan", "1"},
        {"ninf", "ninf", "0"},
        {"n-inf", "ninf", "-1"},
        {"ninf", "n1e308", "1"},
        {"i16777217", "n16777216", "0"},  // single precision
        {"n1e300", "i1", "1"},
        {"n-1e300", "i1", "-1"},
        {"i2147483647", "i-2147483648", "1"},
        {"i-2147483648", "i2147483647", "-1"},
        {"l9223372036854775807", "l-9223372036854775808", "1"},
        {"i-2147483648", "l2147483648", "-1"},
        {"l9007199254740993", "n9007199254740992", "0"},  // in doubles
        {"b2", "i2", "0"},                                // true += 1 leaves a bool holding 2
        {"b0.7", "i0", "0"},                              // the bool truncated
        {"b0.7", "l1", "-1"},
        {"r5", "r7", "-1"},
        {"sabc", "sabd", "-1"},
        {"sb", "sabc", "1"},
        {"s\xC3\xA9", "sz", "1"},  // bytes compare unsigned
        {"s-", "s", "0"},
        {"s-", "sx", "1"},
        {"sx", "s-", "1"},
        {"s10", "n10", "0"},
        {"n10", "s10", "0"},
        {"n9", "s10", "-1"},
        {"s10.000001", "n10", "1"},  // no tolerance for texts
        {"sref 12", "n12", "0"},
        {"s 0x10", "n16", "0"},
        {"sinf", "ninf", "0"},
        {"snan", "nnan", "1"},
        {"sabc", "n10", "1|!unable to convert string \"abc\" to float"},
        {"n10", "sabc", "1|!unable to convert string \"abc\" to float"},
        {"s3000000000", "i-1294967296", "0"},  // read as 64 bits, taken as 32
        {"s12abc", "l12", "0"},
        {"sx", "l1", "1|!unable to convert string \"x\" to int64"},
        {"i1", "sx", "1|!unable to convert string \"x\" to int64"},
        {"strue", "b1", "0"},
        {"sFALSE", "b0", "0"},
        {"b2", "strue", "1"},
        {"syes", "b1", "1|!unable to convert string \"yes\" to bool"},
        {"a0", "u", "0"},
        {"u", "a0", "0"},
        {"a0", "a0", "1"},
        {"a", "a0", "1"},
        {"p", "p20", "1"},  // the lower address on the left gives 1
        {"p20", "p", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BothModes(c.left, c.right), c.outcome) << c.left << " vs " << c.right;
}

TEST_F(CompareTest, DistinctArraysAndStructsAreUnequal) {
    RValue other{};
    other.arr = Array_Create();
    other.kind = VALUE_ARRAY;
    // Two different arrays give 1 in both orders: unequal, without saying which comes first.
    EXPECT_EQ(Value_Compare(&array_, &other, MathEpsilon, false), 1);
    EXPECT_EQ(Value_Compare(&other, &array_, MathEpsilon, false), 1);
    Value_Destroy(&other);
    RValue second{};
    Value_InitUnset(&second);
    Struct_Create(&second);
    const int forward = Value_Compare(&struct_, &second, MathEpsilon, true);
    EXPECT_NE(forward, 0);
    // Structs, unlike arrays, have an order, and swapping them flips the sign. Which one comes
    // first is left open, so the two results are compared with each other and not with a fixed
    // number.
    EXPECT_EQ(Value_Compare(&second, &struct_, MathEpsilon, true), -forward);
    Value_Destroy(&second);
}

TEST_F(CompareTest, ToleranceIsMathEpsilon) {
    EXPECT_EQ(MathEpsilon, 1e-05);
    // 1 and 1.05 differ by 0.05, which is within 0.1 whether the left side is a real, an int32 or
    // an int64.
    MathEpsilon = 0.1;
    EXPECT_EQ(Compare("n1", "n1.05", false), "0");
    EXPECT_EQ(Compare("i1", "n1.05", false), "0");
    EXPECT_EQ(Compare("l1", "n1.05", false), "0");
    // A zero tolerance still has to accept a difference of 0, so 1 equals 1 while 1.000001 no
    // longer does.
    MathEpsilon = 0.0;
    EXPECT_EQ(Compare("n1", "n1.000001", false), "-1");
    EXPECT_EQ(Compare("n1", "n1", false), "0");
    // NaN stays unequal whatever the tolerance.
    EXPECT_EQ(Compare("nnan", "n1", false), "1");
    EXPECT_EQ(Compare("nnan", "nnan", false), "1");
}

// ---- The comparison operators --------------------------------------------------------------

TEST_F(CompareTest, OperatorsFollowTheThreeWayResult) {
    struct Case {
        const char* left;
        const char* right;
        // ==, !=, <, <=, >, >=
        bool results[6];
    };
    // A result of -2 makes every operator false except !=, as in the row for undefined against 0.
    const Case cases[] = {
        {"n1", "n2", {false, true, true, true, false, false}},
        {"n2", "n2", {true, false, false, true, false, true}},
        {"n3", "n2", {false, true, false, false, true, true}},
        {"u", "n0", {false, true, false, false, false, false}},  // incomparable
        {"u", "u", {true, false, false, true, false, true}},
        {"s-", "sx", {false, true, false, false, true, true}},  // a missing text is "greater"
    };
    for (const Case& c : cases) {
        RValue l = Make(c.left);
        RValue r = Make(c.right);
        // Listed in the order of the results array, since the loop pairs them by position.
        const bool actual[6] = {Value_Equals(&l, &r),    Value_NotEquals(&l, &r), Value_Less(&l, &r),
                                Value_LessEqual(&l, &r), Value_Greater(&l, &r),   Value_GreaterEqual(&l, &r)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(actual[i], c.results[i]) << c.left << " vs " << c.right << " op " << i;
        Value_Destroy(&l);
        Value_Destroy(&r);
    }
}

// Two plain numbers are compared inline, every other pair out of line: over numbers at the
// edges of the tolerance, infinities and NaN, under three tolerances, each operator gives
// what the general form gives, and that is what the three-way result says.
TEST_F(CompareTest, InlineNumberOperatorsAgreeWithTheGeneralForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinity minus infinity is NaN, so the equality of two infinities cannot rest on their
    // difference alone. 1 and 1.00001 sit at the edge of the first tolerance, where rounding
    // decides.
    const double numbers[] = {0.0, -0.0, 1.0, 1.000001, 1.00001, 1.1, 0.9, -1.0, inf, -inf, nan, 1e300};
    const double saved = MathEpsilon;
    for (double epsilon : {1e-05, 0.0, 0.1}) {
        MathEpsilon = epsilon;
        for (double a : numbers) {
            for (double b : numbers) {
                RValue l{}, r{};
                Value_InitReal(&l, a);
                Value_InitReal(&r, b);
                const int order = Value_Compare(&l, &r, MathEpsilon, true);
                // Spelled out as -1 or 0 for <=, not as "at most 0", because an incomparable -2
                // would pass that test too.
                const bool expected[6] = {order == 0, order != 0, order == -1, order == -1 || order == 0,
                                          order == 1, order == 0 || order == 1};
                // Called by name because the plain operators handle two numbers inline and would
                // not reach these forms.
                const bool general[6] = {Value_EqualsGeneral(&l, &r),    Value_NotEqualsGeneral(&l, &r),
                                         Value_LessGeneral(&l, &r),      Value_LessEqualGeneral(&l, &r),
                                         Value_GreaterGeneral(&l, &r),   Value_GreaterEqualGeneral(&l, &r)};
                const bool inlined[6] = {Value_Equals(&l, &r),    Value_NotEquals(&l, &r), Value_Less(&l, &r),
                                         Value_LessEqual(&l, &r), Value_Greater(&l, &r),   Value_GreaterEqual(&l, &r)};
                for (int i = 0; i < 6; ++i) {
                    EXPECT_EQ(general[i], expected[i]) << a << " vs " << b << " op " << i << " eps " << epsilon;
                    EXPECT_EQ(inlined[i], expected[i]) << a << " vs " << b << " op " << i << " eps " << epsilon;
                }
            }
        }
    }
    MathEpsilon = saved;
}

TEST_F(CompareTest, LiteralFormsCompareAgainstNumbersOrInt64) {
    RValue i4 = Make("i4");
    RValue n4 = Make("n4.000001");
    RValue u = Make("u");
    RValue text = Make("s4");
    RValue fraction = Make("s4.5");
    EXPECT_TRUE(Value_EqualsInt(&i4, 4));
    EXPECT_TRUE(Value_EqualsInt(&n4, 4));  // within tolerance
    EXPECT_TRUE(Value_EqualsInt64(&i4, 4));
    // A text against a number literal is read as a real, against an int64 as an integer.
    EXPECT_FALSE(Value_EqualsInt(&fraction, 4));
    // The integer reader stops at the point, so the text 4.5 is read as 4.
    EXPECT_TRUE(Value_EqualsInt64(&fraction, 4));
    EXPECT_TRUE(Value_NotEqualsInt(&u, 0));
    EXPECT_FALSE(Value_NotEqualsInt64(&i4, 4));
    EXPECT_TRUE(Value_LessInt(&i4, 5));
    EXPECT_TRUE(Value_LessReal(&i4, 4.5));
    // Undefined against a number is incomparable, so it is neither less than 0 here nor at least 0
    // below.
    EXPECT_FALSE(Value_LessInt(&u, 0));
    EXPECT_TRUE(Value_LessEqualInt(&i4, 4));
    EXPECT_TRUE(Value_GreaterInt(&i4, 3));
    EXPECT_TRUE(Value_GreaterEqualInt(&text, 4));
    EXPECT_FALSE(Value_GreaterEqualInt(&u, 0));
    Value_Destroy(&text);
    Value_Destroy(&fraction);
}

// The int literal forms take an int64 on the left straight to its case: they must answer as
// the general comparison with the literal as a real does, for every magnitude (past 2^53 the
// int64 reads as a rounded real) and tolerance.
TEST_F(CompareTest, Int64AgainstIntLiteralsAnswersAsTheGeneralComparison) {
    const double saved = MathEpsilon;
    // 2^53 + 1 has no exact double and rounds to 2^53, and INT64_MAX rounds up to 2^63. The
    // literal forms must answer as if the left side had been rounded in the same way.
    const int64_t lefts[] = {0, 4, -4, 5, (int64_t{1} << 53) + 1, INT64_MAX, INT64_MIN, 2147483647};
    const int32_t rights[] = {0, 4, -4, 2147483647, -2147483647 - 1};
    for (double epsilon : {0.0, 0.00001, 1.5}) {
        MathEpsilon = epsilon;
        for (int64_t a : lefts) {
            for (int32_t b : rights) {
                RValue l{}, r{};
                Value_InitInt64(&l, a);
                Value_InitReal(&r, b);
                EXPECT_EQ(Value_EqualsInt(&l, b), Value_EqualsGeneral(&l, &r)) << a << " == " << b << " eps " << epsilon;
                EXPECT_EQ(Value_NotEqualsInt(&l, b), Value_NotEqualsGeneral(&l, &r))
                    << a << " != " << b << " eps " << epsilon;
            }
        }
    }
    MathEpsilon = saved;
    RValue five{};
    Value_InitInt64(&five, 5);
    // 5 and 4 differ by 1, which is within 1.5 but far outside the tolerance restored below.
    MathEpsilon = 1.5;
    EXPECT_TRUE(Value_EqualsInt(&five, 4)) << "within the tolerance";
    MathEpsilon = saved;
    EXPECT_FALSE(Value_EqualsInt(&five, 4));
    EXPECT_TRUE(Value_NotEqualsInt(&five, 4));
}

// ---- Texts read as values ------------------------------------------------------------------

TEST(VMStringConvert, ReadsTextsAndReportsFailures) {
    struct Case {
        const char* text;
        std::string asFloat;  // the value, or "fail"
        std::string asInt64;
        std::string asBool;
    };
    // The number readers stop at the first character they cannot use. For -3.5e2xyz the real is
    // -350 and the integer -3, cut at the point; 0x1A is 26 as a real but 0 as an integer, cut at
    // the x. Integers out of range are held at the int64 limits. The bool reader takes true and
    // false in any letter case, or a number: 0.5 and -350 give false, 0.7 and 12 give true.
    const Case cases[] = {
        {"12", "12", "12", "1"},
        {" -3.5e2xyz", "-350", "-3", "0"},
        {"0x1A", "26", "0", "1"},
        {"ref 12", "12", "fail", "1"},
        {"0.5", "0.5", "0", "0"},
        {"0.7", "0.7", "0", "1"},
        {"TRUE", "fail", "fail", "1"},
        {"fAlSe", "fail", "fail", "0"},
        {"99999999999999999999", "1e+20", "9223372036854775807", "1"},
        {"-99999999999999999999", "-1e+20", "-9223372036854775808", "0"},
        {"abc", "fail", "fail", "fail"},
        {"", "fail", "fail", "fail"},
        {nullptr, "fail", "fail", "fail"},
    };
    for (const Case& c : cases) {
        // Starts true and is shared by the three calls, so a reader must write it on success as
        // well as on failure: after TRUE has failed twice, the bool reader has to clear it.
        bool failed = true;
        const double real = VM_StringToFloat(c.text, false, &failed);
        EXPECT_EQ(failed ? "fail" : RealText(real), c.asFloat) << (c.text ? c.text : "(null)");
        const int64_t integer = VM_StringToInt64(c.text, false, &failed);
        EXPECT_EQ(failed ? "fail" : std::to_string(integer), c.asInt64) << (c.text ? c.text : "(null)");
        const bool truth = VM_StringToBool(c.text, false, &failed);
        EXPECT_EQ(failed ? "fail" : std::to_string(truth), c.asBool) << (c.text ? c.text : "(null)");
        // By now the flag belongs to the bool reader, which must return false when it fails.
        if (failed) {
            EXPECT_FALSE(truth);
        }
    }
    bool failed = false;
    // With the second argument true a failure raises. The %s has to come through unchanged, so the
    // text must not be taken as a format string.
    EXPECT_EQ(ErrorOf([&] { VM_StringToFloat("a%sb", true, &failed); }),
              "!unable to convert string \"a%sb\" to float");
    EXPECT_EQ(ErrorOf([&] { VM_StringToInt64("x", true, &failed); }),
              "!unable to convert string \"x\" to int64");
    EXPECT_EQ(ErrorOf([&] { VM_StringToBool("yes", true, &failed); }),
              "!unable to convert string \"yes\" to bool");
    // A null text is reported as an empty one.
    EXPECT_EQ(ErrorOf([&] { VM_StringToBool(nullptr, true, &failed); }),
              "!unable to convert string \"\" to bool");
}

}  // namespace

}  // namespace operators_compare_test
