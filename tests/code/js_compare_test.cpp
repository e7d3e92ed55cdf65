/*
 * Checks how script values compare through JS_Equals, JS_StrictEquals, JS_SameValue and
 * JS_LessThan. Most cases sit in tables of value pairs with the expected answer, and a loop runs
 * the pairs through a fixture helper or straight through the function. Structs carrying a valueOf
 * handler cover operands that must first become primitives: the handler's result feeds the
 * comparison, and some handlers also log their turn or set the unwinding flag, which has to come
 * back as a status. That flag, the error flags and the log outlive a single call, so the tests
 * clear them between steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "code/js_compare.h"
#include "code/js_convert.h"
#include "code/js_object.h"
#include "code/script_exception.h"
#include "code/value.h"
#include "value_cases.h"

namespace js_compare_test {

using namespace valuecases;

namespace {

// The order in which valueOf members ran: each appends the real its struct holds in "tag".
std::string g_calls;

void GiveFive(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, 5.0);
}
void GiveFiveText(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, "5");
}
// Reads the tag from self, so one handler serves both operands and the log still tells which
// struct was converted. The cast to int makes 1.0 append "1"; std::to_string on the double would
// append "1.000000".
void GiveTag(RValue* result, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    RValue tag{};
    Value_InitUnset(&tag);
    JS_Get(self, &tag, "tag");
    g_calls += std::to_string(static_cast<int>(tag.real));
    // The copy into result comes before the destroy, because tag is its source.
    Value_Set(result, &tag);
    Value_Destroy(&tag);
}
// Leaves result unwritten, so a comparison can learn of the throw only from the unwinding flag.
void Throw(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Exception_SetUnwinding(true);  // what a throw leaves behind while it looks for a handler
}

// A struct whose valueOf is handler.
RValue WithValueOf(BuiltinHandler handler) {
    QBObjectBase* object = NewStruct();
    AddMethod(object, "valueOf", handler);
    return Obj(object);
}

class JSCompareTest : public ::testing::Test {
protected:
    // EqualityPassesAThrowOn ends with the unwinding flag still set by its last call; without this
    // reset the state would carry into the next test in the process.
    void TearDown() override { Exception_Reset(); }

    // 1 equal, 0 unequal by ==, after checking the status.
    double Equals(const RValue& x, const RValue& y) {
        // Starts as undefined so that a call which returns OK without writing its answer fails the
        // kind check below.
        RValue out = Undef();
        EXPECT_EQ(JS_Equals(&out, &x, &y), JS_STATUS_OK);
        EXPECT_EQ(Value_Kind(&out), VALUE_NUMBER);
        return out.real;
    }
    // 1, 0, or -1 for undefined, by <.
    double Less(const RValue& x, const RValue& y, bool leftFirst = true) {
        // 99 is none of the answers a table expects (1, 0 or -1), so an OK status with nothing
        // written shows up as a mismatch.
        RValue out = Num(99.0);
        EXPECT_EQ(JS_LessThan(&out, &x, &y, leftFirst), JS_STATUS_OK);
        if (Value_Kind(&out) == VALUE_UNDEFINED) return -1.0;
        EXPECT_EQ(Value_Kind(&out), VALUE_NUMBER);
        return out.real;
    }
    // As a fixture member it is built afresh for each test and outlives the locals of the test
    // body that were made from it.
    Pool pool;
};

// ---- == ---------------------------------------------------------------------------------

TEST_F(JSCompareTest, AbstractEquality) {
    const RValue one = pool.Str("1");
    const RValue five = pool.Str("5");
    const RValue a = pool.Str("a");
    const RValue a2 = pool.Str("a");
    const RValue b = pool.Str("b");
    const RValue empty = pool.Str("");
    const RValue blank = pool.Str("  ");
    const RValue word = pool.Str("abc");
    // Two structs with the same (empty) content: s1 against s2 expects 0 and s1 against itself 1,
    // so structs compare by identity, not by content.
    QBObjectBase* s1 = NewStruct();
    QBObjectBase* s2 = NewStruct();
    // Unlike a struct, an array is expected to be unequal even to itself, and so is an unset
    // value.
    RefDynamicArrayOfRValue* array = NewArray({});
    const RValue valueFive = WithValueOf(GiveFive);
    const RValue valueFiveText = WithValueOf(GiveFiveText);
    // Undefined and null equal each other and themselves, but not 0 or false. Where one side is a
    // struct, its valueOf result takes its place: valueFive gives 5, which matches Num(5) and the
    // text 5, but not Num(6), nor Bool(1), which counts as 1.
    const struct {
        RValue x;
        RValue y;
        double equal;
    } cases[] = {
        {Undef(), Null(), 1},
        {Null(), Undef(), 1},
        {Undef(), Undef(), 1},
        {Null(), Null(), 1},
        {one, Num(1), 1},
        {Num(1), one, 1},
        {Bool(1), Num(1), 1},
        {Num(1), Bool(1), 1},
        {one, Bool(1), 1},
        {Bool(0), empty, 1},
        {Num(NaN()), Num(NaN()), 0},
        {Num(0.0), Num(-0.0), 1},
        {I32(1), Num(1), 1},
        {I64(5), five, 1},
        {Ref(3), Num(3), 1},
        {a, a2, 1},
        {a, b, 0},
        {empty, Num(0), 1},
        {blank, Num(0), 1},
        {word, Num(NaN()), 0},
        {Obj(s1), Obj(s2), 0},
        {Obj(s1), Obj(s1), 1},
        {Undef(), Num(0), 0},
        {Null(), Num(0), 0},
        {Null(), Bool(0), 0},
        {Undef(), empty, 0},
        {Arr(array), Arr(array), 0},
        {Unset(), Unset(), 0},
        {valueFive, Num(5), 1},
        {Num(5), valueFive, 1},
        {valueFive, five, 1},
        {five, valueFive, 1},
        {valueFiveText, five, 1},
        {valueFive, Num(6), 0},
        {valueFive, Bool(1), 0},
        {Bool(1), Obj(s1), 0},
        {Obj(s1), Num(NaN()), 0},
        {Obj(s1), Undef(), 0},
        {Obj(s1), Null(), 0},
    };
    // The row index goes into the failure message, counted from zero, since the values themselves
    // are not printed by name.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Equals(cases[i].x, cases[i].y), cases[i].equal) << i;
}

TEST_F(JSCompareTest, EqualityPassesAThrowOn) {
    const RValue thrower = WithValueOf(Throw);
    RValue out = Num(7.0);
    const RValue five = Num(5.0);
    EXPECT_EQ(JS_Equals(&out, &thrower, &five), JS_STATUS_UNWINDING);
    // The flag is cleared first, so the second status must come from the throw on the right side
    // and not from the one before it.
    Exception_SetUnwinding(false);
    EXPECT_EQ(JS_Equals(&out, &five, &thrower), JS_STATUS_UNWINDING);
    // One check covers both calls: a write by either would have replaced the 7.
    EXPECT_EQ(out.real, 7.0) << "out untouched";
}

// ---- === and same value ------------------------------------------------------------------

TEST_F(JSCompareTest, StrictEqualityAndSameValue) {
    const RValue a = pool.Str("a");
    const RValue a2 = pool.Str("a");
    const RValue one = pool.Str("1");
    QBObjectBase* s1 = NewStruct();
    QBObjectBase* s2 = NewStruct();
    RefDynamicArrayOfRValue* array = NewArray({});
    // Differences in number storage do not matter to either function: 1LL << 40 as a 64-bit
    // integer matches the real 0x1p40, both being 2 to the 40th. NaN is unlike itself and 0.0 is
    // the same as -0.0 in both columns; ECMAScript's SameValue decides these two cases the other
    // way, so adopting its rules would break rows here.
    const struct {
        RValue x;
        RValue y;
        bool strict;
        bool same;
    } cases[] = {
        {Num(1), I32(1), true, true},
        {I64(1LL << 40), Num(0x1p40), true, true},
        {Ref(7), I32(7), true, true},
        {a, a2, true, true},
        {a, one, false, false},
        {Pool::NoRecord(), pool.Str(""), true, true},
        {Bool(1), Num(1), true, false},  // === counts bools as numbers; same-value keeps kinds
        {Num(1), Bool(1), true, false},
        {Bool(0), I32(0), true, false},
        {Bool(1), Bool(1), true, true},
        {Bool(1), Bool(0), false, false},
        {Undef(), Null(), false, false},
        {Undef(), Undef(), true, true},
        {Null(), Null(), true, true},
        {Num(NaN()), Num(NaN()), false, false},
        {Num(0.0), Num(-0.0), true, true},
        {one, Num(1), false, false},
        {Obj(s1), Obj(s1), true, true},
        {Obj(s1), Obj(s2), false, false},
        {Arr(array), Arr(array), false, false},
        {Unset(), Unset(), false, false},
        {Undef(), Unset(), false, false},
    };
    // Both functions are expected to be symmetric, so each row also runs with its operands
    // swapped.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(JS_StrictEquals(&cases[i].x, &cases[i].y), cases[i].strict) << i;
        EXPECT_EQ(JS_StrictEquals(&cases[i].y, &cases[i].x), cases[i].strict) << i << " swapped";
        EXPECT_EQ(JS_SameValue(&cases[i].x, &cases[i].y), cases[i].same) << i;
        EXPECT_EQ(JS_SameValue(&cases[i].y, &cases[i].x), cases[i].same) << i << " swapped";
    }
}

// ---- < ------------------------------------------------------------------------------------

TEST_F(JSCompareTest, RelationalComparison) {
    const RValue ab = pool.Str("ab");
    const RValue abc = pool.Str("abc");
    const RValue a = pool.Str("a");
    const RValue b = pool.Str("b");
    const RValue empty = pool.Str("");
    const RValue ten = pool.Str("10");
    const RValue nine = pool.Str("9");
    // The two bytes decode as (0x10 << 6) | 0x14 = 0x414. Set against the three-byte U+0903, the
    // pair checks ordering across different sequence lengths.
    const RValue cyrillic = pool.Str("\xD0\x94");        // U+0414
    const RValue devanagari = pool.Str("\xE0\xA4\x83");  // U+0903
    const RValue fullwidth = pool.Str("\xEF\xBC\xA1");   // U+FF21
    // This pair tells code point order from UTF-16 order: 0xFF21 is below 0x1F600, but in UTF-16
    // the emoji starts with the surrogate 0xD83D, which is below 0xFF21 and would reverse the
    // answer.
    const RValue emoji = pool.Str("\xF0\x9F\x98\x80");   // U+1F600
    const RValue word = pool.Str("abc");
    const RValue valueFive = WithValueOf(GiveFive);
    const struct {
        RValue x;
        RValue y;
        double less;  // -1: undefined
    } cases[] = {
        {ab, abc, 1},
        {abc, ab, 0},
        {a, b, 1},
        {b, a, 0},
        {empty, empty, 0},
        {empty, a, 1},
        {a, empty, 0},
        {ab, ab, 0},
        {ten, nine, 1},    // texts compare by code point
        {ten, Num(9), 0},  // a text and a number compare as numbers
        {cyrillic, devanagari, 1},
        {devanagari, cyrillic, 0},
        {fullwidth, emoji, 1},
        {emoji, fullwidth, 0},
        {Num(1), Num(NaN()), -1},
        {Num(NaN()), Num(1), -1},
        {word, Num(1), -1},
        {Num(-Inf()), Num(-Inf()), 0},
        {Num(Inf()), Num(Inf()), 0},
        {Num(-Inf()), Num(1), 1},
        {Num(1), Num(Inf()), 1},
        {Num(Inf()), Num(1), 0},
        {Num(1), Num(-Inf()), 0},
        {Num(0.0), Num(-0.0), 0},
        {Num(-0.0), Num(0.0), 0},
        {I32(-2), Num(-1), 1},
        {Bool(0), Bool(1), 1},
        {Undef(), Num(1), 1},  // undefined is 0 as a number here
        {Null(), Num(1), 1},   // null is 0
        {valueFive, Num(6), 1},
        {Num(6), valueFive, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Less(cases[i].x, cases[i].y), cases[i].less) << i;
        // leftFirst may change only which operand is converted first, so the answer has to stay
        // the same for every row.
        EXPECT_EQ(Less(cases[i].x, cases[i].y, false), cases[i].less) << i << " right first";
    }
}

TEST_F(JSCompareTest, RelationalComparisonConvertsInTheOrderAskedAndPassesAThrowOn) {
    QBObjectBase* left = NewStruct();
    left->AddReal("tag", 1.0, 7);
    AddMethod(left, "valueOf", GiveTag);
    QBObjectBase* right = NewStruct();
    right->AddReal("tag", 2.0, 7);
    AddMethod(right, "valueOf", GiveTag);
    const RValue x = Obj(left);
    const RValue y = Obj(right);
    // The log is a global that nothing else empties, so it is cleared before each measured call.
    g_calls.clear();
    EXPECT_EQ(Less(x, y, true), 1.0);
    EXPECT_EQ(g_calls, "12");
    g_calls.clear();
    // The right struct now logs first, giving "21", yet the answer is still 1 because the question
    // remains whether 1 is less than 2.
    EXPECT_EQ(Less(x, y, false), 1.0);
    EXPECT_EQ(g_calls, "21");

    const RValue thrower = WithValueOf(Throw);
    RValue out = Num(7.0);
    g_calls.clear();
    // y still carries GiveTag, so converting it would add a 2 to the log.
    EXPECT_EQ(JS_LessThan(&out, &thrower, &y, true), JS_STATUS_UNWINDING);
    EXPECT_EQ(g_calls, "") << "the right side is not converted after the throw";
    EXPECT_EQ(out.real, 7.0);

    const RValue array = Arr(NewArray({}));
    const RValue one = Num(1.0);
    // Clears what the thrower left, so that the array case below is judged on its own error and
    // not on a pending throw.
    Exception_SetUnwinding(false);
    EXPECT_EQ(ErrorOf([&] { JS_LessThan(&out, &array, &one, true); }),
              "unhandled type for F_JS_ToPrimitive (2)");
    // With errors trapped, the same call reports the array as JS_STATUS_FAILED, a different status
    // from the one for a throw, and leaves out alone.
    Error_SetTrapped(true);
    EXPECT_EQ(JS_LessThan(&out, &array, &one, true), JS_STATUS_FAILED);
    EXPECT_EQ(out.real, 7.0);
    // TearDown calls only Exception_Reset, so the test puts the error flags back itself before
    // another test runs.
    Error_SetTrapped(false);
    Error_SetRaised(false);
}

TEST_F(JSCompareTest, TextsDifferingOnlyInIgnoredBitsReachTheImpossibleBranch) {
    // Continuation bytes are not validated: 0x80 and 0xC0 carry the same six bits.
    const RValue x = pool.Str("\xC3\x80");
    // Both texts decode to (0x03 << 6) | 0 = 0xC0, since 0x80 and 0xC0 each leave 0 in the low six
    // bits. Their bytes differ, but the walk meets no differing code point and both texts end
    // together. Identical texts would not do here: ab against ab simply gives 0 in the table
    // above.
    const RValue y = pool.Str("\xC3\xC0");
    RValue out = Undef();
    EXPECT_EQ(ErrorOf([&] { JS_LessThan(&out, &x, &y, true); }), "I don't think we should get here...");
    Error_SetTrapped(true);
    // Here a trapped error still comes back as JS_STATUS_OK with an answer written, unlike the
    // array case, which fails and writes nothing.
    EXPECT_EQ(JS_LessThan(&out, &x, &y, true), JS_STATUS_OK);
    Error_SetTrapped(false);
    Error_SetRaised(false);
    EXPECT_EQ(out.real, 1.0) << "trapped, the walk's end reads as less";
}

}  // namespace

}  // namespace js_compare_test
