/*
 * Checks the compound, binary, literal, increment and string-repeating operators on RValue, with
 * two kinds of table: one pairs left kinds with a fixed list of right kinds, the other lists
 * single edge cases. Operands are built from short codes by Make, the operator runs inside
 * ErrorOf, and the outcome is either the error text or what Describe prints for the result. Apply
 * and CheckMatrix carry that path for the compound forms, while the other tests repeat it by hand.
 * Further tests watch string records, trapped errors and the exact wording of type errors.
 */
#include "code/operators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/operators_test_support.h"
#include "code/script_error.h"
#include "code/value.h"

namespace operators_test {

namespace {

using CompoundAssign = RValue* (*)(RValue*, const RValue*);

// The right operands of the kind-pair tables, in column order.
const std::vector<std::string> kColumns = {"n6", "b1", "i4", "l3", "s2",   "u",
                                           "a",  "p",  "o",  "r5", "null", "unset"};

// One row of a kind-pair table: the left operand and the outcome for each right operand;
// "T" stands for the operator's type error.
struct MatrixRow {
    // A code for Make, such as "n6"; the first letters choose the kind and the rest gives the
    // payload.
    std::string left;
    // Matched to kColumns by position, so a change to the column list means a change to every row.
    std::vector<std::string> outcomes;
};

// Error texts of the conversions the operators rely on.
const std::string kRealU = "!REAL argument incorrect type undefined";
// The leading "!" is part of what ErrorOf returns, so an error can't be mistaken for a value's
// text, which starts with a kind letter.
const std::string kRealA = "!REAL argument incorrect type array";
const std::string kRealP = "!REAL argument incorrect type ptr";
const std::string kRealX = "!REAL argument incorrect type null";
const std::string kRealZ = "!REAL argument is unset";
const std::string kI32U = "!I32 argument is undefined";
const std::string kI32A = "!I32 argument is array";
// The integer conversions name null by its kind number, 12, where the number conversion above uses
// the word. The texts are compared whole, so both spellings matter.
const std::string kI32X = "!I32 argument incorrect type 12";
const std::string kI32Z = "!I32 argument is unset";
const std::string kI64U = "!I64 argument is undefined";
// The array text says INT64 where the other int64 texts say I64; the comparison is exact, so the
// two can't be merged under one prefix.
const std::string kI64A = "!INT64 argument is array";
const std::string kI64X = "!I64 argument incorrect type 12";
const std::string kI64Z = "!I64 argument is unset";
const std::string kAddString = "!unable to add a number to string";
const std::string kDivZero = "!divide by zero";
const std::string kModZero = "!unable to mod by 0";
// A type error about an unset operand: the report cannot make the operand's text.
const std::string kUnsetText = "!STRING argument is unset";
// A plain struct has no valueOf, so where a number is needed it reads as NaN (and as
// INT32_MIN or 0 where an int32 or int64 is needed).
const std::string kStructNaN = "nan";

// Rows whose left kind the operator refuses whatever the right operand.
std::vector<MatrixRow> RefusedRows(const std::vector<std::string>& lefts) {
    // Spares the tables from spelling out rows that hold nothing but errors; CheckMatrix appends
    // the result to the rows it was given.
    std::vector<MatrixRow> rows;
    for (const std::string& left : lefts) {
        std::vector<std::string> outcomes(kColumns.size(), "T");
        // The last column is the unset operand. Building the type error needs the text of both
        // operands, so an unset right side fails with the string conversion's error before the
        // type error is complete.
        outcomes.back() = kUnsetText;
        // With an unset left the same failure comes in every column, so the whole row is replaced.
        if (left == "unset") outcomes.assign(kColumns.size(), kUnsetText);
        rows.push_back({left, outcomes});
    }
    return rows;
}

// Adds the run-and-describe step and the table check to the shared fixture. Both work on compound
// operators through a function pointer, so the same code serves all five.
class OperatorsArithTest : public OperatorsTest {
protected:
    // left op= right on fresh operands: the left's outcome text or the error's.
    std::string Apply(CompoundAssign assign, const std::string& leftCode, const std::string& rightCode) {
        // New operands for every call keep the cells independent: the operator writes into the
        // left one, and a failed call may already have converted it.
        RValue left = Make(leftCode);
        RValue right = Make(rightCode);
        // The inner check requires the operator to return its left operand's own address. When the
        // operator raises, the check is skipped and the error text becomes the outcome.
        std::string outcome = ErrorOf([&] { EXPECT_EQ(assign(&left, &right), &left); });
        // Empty text means nothing was raised, so the result is read from the left operand. This
        // also holds while errors are trapped, which is how the trapped cases get a value instead
        // of a message.
        if (outcome.empty()) outcome = Describe(left);
        // Describe has already made its own text, so the operands can be released on both the
        // normal and the error path.
        Value_Destroy(&left);
        Value_Destroy(&right);
        return outcome;
    }

    // Checks every cell of a kind-pair table.
    void CheckMatrix(CompoundAssign assign, const std::string& op, std::vector<MatrixRow> rows,
                     const std::vector<std::string>& refused) {
        // The rows came in by value, so appending here doesn't touch the caller's table.
        for (MatrixRow& row : RefusedRows(refused)) rows.push_back(row);
        for (const MatrixRow& row : rows) {
            // A short row would make the loop below index past its end. The assertion leaves
            // CheckMatrix at once, and the message names the row to correct.
            ASSERT_EQ(row.outcomes.size(), kColumns.size()) << row.left;
            for (size_t column = 0; column < kColumns.size(); ++column) {
                const std::string outcome = Apply(assign, row.left, kColumns[column]);
                const std::string& expected = row.outcomes[column];
                // For "T" only the start of the message is compared, because the operand texts and
                // kind numbers after "lhs=" differ from cell to cell. Other outcomes must match in
                // full.
                const bool matches = expected == "T"
                                         ? outcome.rfind("!invalid type for " + op + " lhs=", 0) == 0
                                         : outcome == expected;
                EXPECT_TRUE(matches) << row.left << " " << op << " " << kColumns[column] << ": got "
                                     << outcome << ", expected " << expected;
            }
        }
    }
};

// ---- Every kind pair of each compound assignment --------------------------------------

TEST_F(OperatorsArithTest, AddAssignByKindPair) {
    // The left kind decides how the right operand is read. For i4, a bool gives i5, a real turns
    // the sum into n10, an int64 widens it to l7, and the pointer reads as 16, giving i20. A
    // struct reads as INT32_MIN, so 4 + (-2147483648) is i-2147483644. A bool left keeps its kind
    // but not a 0-or-1 range: b1 plus n6 is b7.
    const std::string o = kStructNaN;
    // columns: n6 b1 i4 l3 s2 u a p o r5 null unset
    CheckMatrix(
        Value_AddAssign, "+=",
        {
            {"n6", {"n12", "n7", "n10", "n9", "n8", kRealU, kRealA, kRealP, "n" + o, "n11", kRealX, kRealZ}},
            {"b1", {"b7", "b2", "b5", "b4", "b3", kRealU, kRealA, kRealP, "b" + o, "b6", kRealX, kRealZ}},
            {"i4", {"n10", "i5", "i8", "l7", "i6", kI32U, kI32A, "i20", "i-2147483644", "i9", kI32X, kI32Z}},
            {"l3", {"n9", "l4", "l7", "l6", "l5", kI64U, kI64A, "l19", "l3", "l8", kI64X, kI64Z}},
            {"s2",
             {kAddString, kAddString, kAddString, kAddString, "s\"22\"", kAddString, kAddString, kAddString,
              kAddString, kAddString, kAddString, kAddString}},
        },
        {"u", "a", "p", "o", "r5", "null", "unset"});
}

TEST_F(OperatorsArithTest, SubAssignByKindPair) {
    // The struct cell for i4 equals the one for addition because of wrapping: 4 - (-2147483648) is
    // 2147483652, which is i-2147483644 in 32 bits. For l3 the struct reads as 0 and the left
    // stays l3.
    const std::string o = kStructNaN;
    CheckMatrix(
        Value_SubAssign, "-=",
        {
            {"n6", {"n0", "n5", "n2", "n3", "n4", kRealU, kRealA, kRealP, "n" + o, "n1", kRealX, kRealZ}},
            {"b1",
             {"b-5", "b0", "b-3", "b-2", "b-1", kRealU, kRealA, kRealP, "b" + o, "b-4", kRealX, kRealZ}},
            // A string left is read as a number first.
            {"s2", {"n-4", "n1", "n-2", "n-1", "n0", kRealU, kRealA, kRealP, "n" + o, "n-3", kRealX, kRealZ}},
            {"i4",
             {"n-2", "i3", "i0", "l1", "i2", kI32U, kI32A, "i-12", "i-2147483644", "i-1", kI32X, kI32Z}},
            {"l3", {"n-3", "l2", "l-1", "l0", "l1", kI64U, kI64A, "l-13", "l3", "l-2", kI64X, kI64Z}},
        },
        {"u", "a", "p", "o", "r5", "null", "unset"});
}

TEST_F(OperatorsArithTest, MulAssignByKindPair) {
    // Unlike addition, only pairs of integers stay integers here: i4 times b1 is n4, not i4. An
    // integer left also sends a pointer through the number conversion, so that cell is kRealP
    // where addition gave i20.
    const std::string o = kStructNaN;
    // A number, bool or integer times a string repeats the string; a string left is refused.
    CheckMatrix(
        Value_MulAssign, "*=",
        {
            {"n6",
             {"n36", "n6", "n24", "n18", "s\"222222\"", kRealU, kRealA, kRealP, "n" + o, "n30", kRealX,
              kRealZ}},
            {"b1", {"b6", "b1", "b4", "b3", "s\"2\"", kRealU, kRealA, kRealP, "b" + o, "b5", kRealX, kRealZ}},
            {"i4",
             {"n24", "n4", "i16", "l12", "s\"2222\"", kRealU, kRealA, kRealP, "n" + o, "n20", kRealX,
              kRealZ}},
            {"l3",
             {"n18", "n3", "l12", "l9", "s\"222\"", kRealU, kRealA, kRealP, "n" + o, "n15", kRealX, kRealZ}},
        },
        {"s2", "u", "a", "p", "o", "r5", "null", "unset"});
}

TEST_F(OperatorsArithTest, DivAssignByKindPair) {
    // Integer pairs divide as integers, so l3 by i4 is l0, while i4 by b1 is n4. A pointer on the
    // right gives the type error for the n, b and l lefts, but the number conversion's error for s
    // and i, so that column can't be filled uniformly.
    const std::string o = kStructNaN;
    CheckMatrix(
        Value_DivAssign, "/=",
        {
            {"n6", {"n1", "n6", "n1.5", "n2", "n3", kRealU, kRealA, "T", "n" + o, "n1.2", kRealX, kRealZ}},
            {"b1",
             {"b0.16666666666666666", "b1", "b0.25", "b0.3333333333333333", "b0.5", kRealU, kRealA, "T",
              "b" + o, "b0.2", kRealX, kRealZ}},
            {"s2",
             {"n0.3333333333333333", "n2", "n0.5", "n0.6666666666666666", "n1", kRealU, kRealA, kRealP,
              "n" + o, "n0.4", kRealX, kRealZ}},
            {"i4",
             {"n0.6666666666666666", "n4", "i1", "l1", "n2", kRealU, kRealA, kRealP, "n" + o, "n0.8", kRealX,
              kRealZ}},
            {"l3", {"n0.5", "n3", "l0", "l1", "n1.5", kRealU, kRealA, "T", "n" + o, "n0.6", kRealX, kRealZ}},
        },
        {"u", "a", "p", "o", "r5", "null", "unset"});
}

TEST_F(OperatorsArithTest, ModAssignByKindPair) {
    // Here the pointer column differs from division: i4 gives the type error too, and only the
    // string left reaches the number conversion. Integer pairs keep an integer kind, as in l3 by
    // i4 giving l3, while i4 by n6 gives n4.
    const std::string o = kStructNaN;
    CheckMatrix(
        Value_ModAssign, "%=",
        {
            {"n6", {"n0", "n0", "n2", "n0", "n0", kRealU, kRealA, "T", "n" + o, "n1", kRealX, kRealZ}},
            {"b1", {"b1", "b0", "b1", "b1", "b1", kRealU, kRealA, "T", "b" + o, "b1", kRealX, kRealZ}},
            {"s2", {"n2", "n0", "n2", "n2", "n0", kRealU, kRealA, kRealP, "n" + o, "n2", kRealX, kRealZ}},
            {"i4", {"n4", "n0", "i0", "l1", "n0", kRealU, kRealA, "T", "n" + o, "n4", kRealX, kRealZ}},
            {"l3", {"n3", "n0", "l3", "l0", "n1", kRealU, kRealA, "T", "n" + o, "n3", kRealX, kRealZ}},
        },
        {"u", "a", "p", "o", "r5", "null", "unset"});
}

// ---- Integer widths, division and remainder ---------------------------------------------

struct ArithCase {
    // Held per case, so one table can mix operators.
    CompoundAssign assign;
    const char* left;
    const char* right;
    // Either Describe's text for the left operand or the full error text with its "!".
    const char* outcome;
};

TEST_F(OperatorsArithTest, IntegersWrapAndDivisionNeverTraps) {
    // Wrapping keeps the low bits: 65536 * 65536 is 2^32, whose low 32 bits are 0. Dividing the
    // smallest integer by -1 overflows and is undefined in plain C++, so those rows pin a defined
    // answer. Mixed with an int64 divisor the int32 is widened first, and 2147483648 then fits.
    // Zero divisors raise for integer division and for every remainder, but real division gives an
    // infinity or NaN.
    const ArithCase cases[] = {
        {Value_AddAssign, "i2147483647", "i1", "i-2147483648"},
        {Value_SubAssign, "i-2147483648", "i1", "i2147483647"},
        {Value_MulAssign, "i65536", "i65536", "i0"},
        {Value_AddAssign, "l9223372036854775807", "i1", "l-9223372036854775808"},
        {Value_MulAssign, "l4611686018427387904", "i2", "l-9223372036854775808"},
        {Value_AddAssign, "i2147483647", "l1", "l2147483648"},  // the int32 is widened first
        {Value_DivAssign, "i7", "i2", "i3"},
        {Value_DivAssign, "i-7", "i2", "i-3"},  // truncated toward zero
        {Value_DivAssign, "i7", "n2", "n3.5"},
        {Value_DivAssign, "n1", "n0", "ninf"},
        {Value_DivAssign, "n-1", "n0", "n-inf"},
        {Value_DivAssign, "n0", "n0", "nnan"},
        {Value_DivAssign, "i1", "n0", "ninf"},
        {Value_DivAssign, "i1", "i0", "!divide by zero"},
        {Value_DivAssign, "i1", "l0", "!divide by zero"},
        {Value_DivAssign, "l1", "i0", "!divide by zero"},
        {Value_DivAssign, "l1", "l0", "!divide by zero"},
        // The most negative integer by -1: the quotient wraps to itself, the remainder is 0.
        {Value_DivAssign, "i-2147483648", "i-1", "i-2147483648"},
        {Value_DivAssign, "l-9223372036854775808", "l-1", "l-9223372036854775808"},
        {Value_DivAssign, "l-9223372036854775808", "i-1", "l-9223372036854775808"},
        {Value_DivAssign, "i-2147483648", "l-1", "l2147483648"},
        {Value_ModAssign, "i-2147483648", "i-1", "i0"},
        {Value_ModAssign, "l-9223372036854775808", "l-1", "l0"},
        {Value_ModAssign, "l-9223372036854775808", "i-1", "l0"},
        {Value_ModAssign, "i-7", "i3", "i-1"},  // the sign of the dividend
        {Value_ModAssign, "i7", "i-3", "i1"},
        {Value_ModAssign, "n-7", "n3", "n-1"},
        {Value_ModAssign, "n7.5", "n2", "n1.5"},
        {Value_ModAssign, "n5", "nnan", "nnan"},
        {Value_ModAssign, "i5", "i0", "!unable to mod by 0"},
        {Value_ModAssign, "i5", "l0", "!unable to mod by 0"},
        {Value_ModAssign, "l5", "i0", "!unable to mod by 0"},
        {Value_ModAssign, "l5", "l0", "!unable to mod by 0"},
        {Value_ModAssign, "n5", "n0", "!unable to mod by 0"},
        {Value_ModAssign, "n5", "n-0", "!unable to mod by 0"},
        {Value_ModAssign, "n5", "i0", "!unable to mod by 0"},
        {Value_ModAssign, "i5", "n0", "!unable to mod by 0"},
        {Value_ModAssign, "b1", "b0", "!unable to mod by 0"},
        {Value_ModAssign, "s5", "s0", "!unable to mod by 0"},
        {Value_ModAssign, "sx", "n0", "!unable to mod by 0"},  // the divisor is checked before the text
        {Value_SubAssign, "sx", "n1", "!unable to convert string \"x\" to number"},
        {Value_AddAssign, "i1", "sx", "!unable to convert string \"x\" to integer"},
        {Value_AddAssign, "l1", "sx", "!unable to convert string \"x\" to int64"},
        {Value_AddAssign, "s-", "s-", "s\"\""},
        {Value_AddAssign, "s-", "sab", "s\"ab\""},
        {Value_AddAssign, "sab", "s-", "s\"ab\""},
    };
    for (const ArithCase& c : cases)
        EXPECT_EQ(Apply(c.assign, c.left, c.right), c.outcome) << c.left << " op " << c.right;
}

TEST_F(OperatorsArithTest, ErrorsLeaveTheLeftOperandAsStoredSoFar) {
    RValue left = Make("i9");
    RValue zero = Make("i0");
    EXPECT_EQ(ErrorOf([&] { Value_DivAssign(&left, &zero); }), "!divide by zero");
    // The zero divisor is found before anything is stored, so the dividend survives.
    EXPECT_EQ(Describe(left), "i9");
    // A string left becomes a number before the right operand is read.
    RValue text = Make("s5");
    RValue undefined = Make("u");
    // The message is about the right operand, yet the left has already changed from the string "5"
    // to the number 5. Callers that catch the error can't count on the old left value.
    EXPECT_EQ(ErrorOf([&] { Value_SubAssign(&text, &undefined); }), kRealU);
    EXPECT_EQ(Describe(text), "n5");
}

TEST_F(OperatorsArithTest, OperandMayBeBothSides) {
    RValue s = Make("sab");
    // Both pointers name one value, so the text being appended is the text being extended; the
    // operator has to cope with its source moving or growing.
    Value_AddAssign(&s, &s);
    EXPECT_EQ(Describe(s), "s\"abab\"");
    Value_Destroy(&s);
    RValue n = Make("i-3");
    // Both factors must be read before the product is stored: -3 * -3 is 9.
    Value_MulAssign(&n, &n);
    EXPECT_EQ(Describe(n), "i9");
}

TEST_F(OperatorsArithTest, WithErrorsTrappedTheOperatorsCarryOn) {
    // While errors are trapped a raise returns: each operator goes on with the listed result.
    const ArithCase cases[] = {
        {Value_DivAssign, "i1", "i0", "i1"},
        {Value_DivAssign, "l1", "i0", "l1"},
        {Value_ModAssign, "n5", "n0", "n5"},
        {Value_ModAssign, "s5", "n0", "s\"5\""},
        {Value_AddAssign, "s2", "n1", "s\"2\""},
        {Value_AddAssign, "u", "n1", "kind 5"},
        {Value_AddAssign, "i4", "sx", "i4"},   // the text reads as 0
        {Value_SubAssign, "sx", "n1", "n-1"},  // the text reads as 0
        {Value_MulAssign, "i1073741824", "sab", "i1073741824"},
    };
    for (const ArithCase& c : cases) {
        // Each case begins from a clean error state, so the raised flag checked after Apply
        // belongs to this case and not to the one before.
        Error_ResetStateForTest();
        Error_SetTrapped(true);
        EXPECT_EQ(Apply(c.assign, c.left, c.right), c.outcome) << c.left << " op " << c.right;
        EXPECT_TRUE(Error_WasRaised()) << c.left << " op " << c.right;
    }
    RValue array = Make("a");
    RValue unset = Make("unset");
    RValue one = Make("n1");
    RValue text = Make("sabc");
    // Trapping is still on from the last pass of the loop, so these comparisons return fallback
    // results where they would otherwise raise: 1 for the array and the unreadable text, 0 for the
    // unset value.
    EXPECT_EQ(Value_Compare(&array, &one, MathEpsilon, true), 1);
    EXPECT_EQ(Value_Compare(&unset, &one, MathEpsilon, true), 0);
    EXPECT_EQ(Value_Compare(&text, &one, MathEpsilon, true), 1);
    EXPECT_TRUE(Error_WasRaised());
    Error_ResetStateForTest();
    Value_Destroy(&array);
    Value_Destroy(&text);
}

// ---- ++, --, the literal forms ------------------------------------------------------------

TEST_F(OperatorsArithTest, IncrementAndDecrement) {
    struct Case {
        const char* operand;
        const char* incremented;
        const char* decremented;
    };
    // Strings become numbers under both operators, and integers wrap at their own width. The one
    // operand fills both sides of the type error, which is why lhs and rhs show the same text.
    const Case cases[] = {
        {"n1.5", "n2.5", "n0.5"},
        {"b1", "n2", "b0"},  // ++ makes a number, -- keeps the bool
        {"s5", "n6", "n4"},
        {"i2147483647", "i-2147483648", "i2147483646"},
        {"i-2147483648", "i-2147483647", "i2147483647"},
        {"l9223372036854775807", "l-9223372036854775808", "l9223372036854775806"},
        {"sx", "!unable to convert string \"x\" to number", "!unable to convert string \"x\" to number"},
        {"u", "!invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)",
         "!invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)"},
        {"r5", "!invalid type for ++ lhs=ref 5 (type=15), rhs=ref 5 (type=15)",
         "!invalid type for -- lhs=ref 5 (type=15), rhs=ref 5 (type=15)"},
    };
    for (const Case& c : cases) {
        // Two separate values, because both operators write in place; sharing one would make n1.5
        // go to 2.5 and back to 1.5 instead of reaching 0.5.
        RValue up = Make(c.operand);
        RValue down = Make(c.operand);
        std::string outcome = ErrorOf([&] { EXPECT_EQ(Value_Increment(&up), &up); });
        EXPECT_EQ(outcome.empty() ? Describe(up) : outcome, c.incremented) << "++" << c.operand;
        outcome = ErrorOf([&] { EXPECT_EQ(Value_Decrement(&down), &down); });
        EXPECT_EQ(outcome.empty() ? Describe(down) : outcome, c.decremented) << "--" << c.operand;
        Value_Destroy(&up);
        Value_Destroy(&down);
    }
}

TEST_F(OperatorsArithTest, LiteralFormsTestTheWholeKindWord) {
    struct Case {
        const char* operand;
        // A nonzero mark leaves the payload alone and changes only the kind word, which is enough
        // to make the literal forms refuse the value.
        uint32_t marks;  // OR-ed into the kind word
        const char* plusInt;
        const char* plusReal;
        const char* plus42;
    };
    // The sums wrap like the general form: 2147483647 + 42 is 2147483689, or i-2147483607 in 32
    // bits. The error texts show how each literal is passed on: 3 and 0.5 are reported as kind 0,
    // but 42 as kind 10.
    const Case cases[] = {
        {"n1", 0, "n4", "n1.5", "n43"},
        {"b1", 0, "b4", "b1.5", "b43"},
        {"i1", 0, "i4", "n1.5", "i43"},  // an int32 plus an integer literal stays an int32
        {"i2147483647", 0, "i-2147483646", "n2147483647.5", "i-2147483607"},
        {"l1", 0, "l4", "n1.5", "l43"},
        {"s1", 0, kAddString.c_str(), kAddString.c_str(), kAddString.c_str()},
        {"u", 0, "!invalid type for += lhs=undefined (type=5), rhs=3 (type=0)",
         "!invalid type for += lhs=undefined (type=5), rhs=0.50 (type=0)",
         "!invalid type for += lhs=undefined (type=5), rhs=42 (type=10)"},
        {"n1", 0x01000000u, "T", "T", "T"},
    };
    for (const Case& c : cases) {
        // Takes the operation as a parameter so the three literal forms share one path, each on a
        // newly made operand.
        const auto check = [&](const char* expected, auto apply) {
            RValue v = Make(c.operand);
            v.kind |= c.marks;
            std::string outcome = ErrorOf([&] { apply(&v); });
            if (outcome.empty()) outcome = Describe(v);
            if (std::string(expected) == "T") {
                // The report shows kind 0 without the mark. The prefix stops at "rhs=" because the
                // three forms report different literals.
                EXPECT_EQ(outcome.rfind("!invalid type for += lhs=1 (type=0), rhs=", 0), 0u) << outcome;
            } else {
                EXPECT_EQ(outcome, expected) << c.operand;
            }
            Value_Destroy(&v);
        };
        check(c.plusInt, [](RValue* v) { EXPECT_EQ(Value_AddAssignInt(v, 3), v); });
        check(c.plusReal, [](RValue* v) { EXPECT_EQ(Value_AddAssignReal(v, 0.5), v); });
        // Value_Add42 returns a new value instead of writing to its argument. The old operand is
        // released and the sum put in its place, so the shared code can describe and destroy it.
        // If the call raises, neither step runs and the operand stays valid for the release after
        // the check.
        check(c.plus42, [](RValue* v) {
            RValue sum = Value_Add42(v);
            Value_Destroy(v);
            *v = sum;
        });
    }
    // The general form reads the kind without its marks.
    RValue marked = Make("n1");
    // The same mark that the literal forms refuse above; here 1 + 2 must still give 3.
    marked.kind |= 0x01000000u;
    RValue two = Make("n2");
    Value_AddAssign(&marked, &two);
    EXPECT_EQ(marked.real, 3.0);
}

// ---- Binary operators ---------------------------------------------------------------------

TEST_F(OperatorsArithTest, BinaryOperatorsLeaveOperandsAndPromoteLiterals) {
    // These operands serve every case below, so an operator that wrote to one would upset later
    // rows as well as the final checks.
    RValue i5 = Make("i5");
    RValue i3 = Make("i3");
    RValue i0 = Make("i0");
    RValue ab = Make("sab");
    RValue cd = Make("scd");
    // The calls are wrapped in lambdas so that they run inside ErrorOf, not while the table is
    // built. Operand order matters: 3 times "ab" repeats the text, while "ab" times 3 is refused.
    // A real literal on the left makes division by i0 infinite, where i5 by i0 raises.
    const std::vector<std::pair<std::function<RValue()>, std::string>> cases = {
        {[&] { return Value_Add(&i5, &i3); }, "i8"},
        {[&] { return Value_Sub(&i5, &i3); }, "i2"},
        {[&] { return Value_Mul(&i5, &i3); }, "i15"},
        {[&] { return Value_Div(&i5, &i3); }, "i1"},
        {[&] { return Value_Add(&ab, &cd); }, "s\"abcd\""},
        // Integer literals become numbers, so an int32 operand gives a number.
        {[&] { return Value_AddInt(&i5, 3); }, "n8"},
        {[&] { return Value_SubInt(&i5, 3); }, "n2"},
        {[&] { return Value_MulInt(&i5, 3); }, "n15"},
        {[&] { return Value_AddReal(&i5, 0.5); }, "n5.5"},
        {[&] { return Value_SubReal(&i5, 0.5); }, "n4.5"},
        {[&] { return Value_MulReal(&i5, 0.5); }, "n2.5"},
        {[&] { return Value_DivReal(&i5, 2.0); }, "n2.5"},
        {[&] { return Value_IntAdd(10, &i3); }, "n13"},
        {[&] { return Value_IntSub(10, &i3); }, "n7"},
        {[&] { return Value_IntMul(3, &ab); }, "s\"ababab\""},
        {[&] { return Value_RealAdd(0.5, &i3); }, "n3.5"},
        {[&] { return Value_RealSub(0.5, &i3); }, "n-2.5"},
        {[&] { return Value_RealMul(0.5, &i3); }, "n1.5"},
        {[&] { return Value_RealDiv(1.0, &i0); }, "ninf"},
        {[&] { return Value_Div(&i5, &i0); }, "!divide by zero"},
        {[&] { return Value_MulInt(&ab, 3); }, "T"},
        {[&] { return Value_Add(&ab, &i3); }, kAddString},
    };
    for (const auto& [operation, expected] : cases) {
        // Stays zeroed if the operation raises, so it is described and destroyed only when there
        // was no error.
        RValue result{};
        std::string outcome = ErrorOf([&] { result = operation(); });
        if (outcome.empty()) {
            outcome = Describe(result);
            Value_Destroy(&result);
        }
        if (expected == "T") {
            EXPECT_EQ(outcome.rfind("!invalid type for *= lhs=ab (type=1), rhs=3 (type=0)", 0), 0u)
                << outcome;
        } else {
            EXPECT_EQ(outcome, expected);
        }
    }
    // The operands are untouched, and a raised error released the copy it had made.
    EXPECT_EQ(Describe(i5), "i5");
    EXPECT_EQ(Describe(ab), "s\"ab\"");
    // Two of the cases on this string raise; if each had kept its copy, the count would be 3.
    EXPECT_EQ(ab.str->count, 1);
    Value_Destroy(&ab);
    Value_Destroy(&cd);
}

// ---- String repetition and the type error's text ----------------------------------------

TEST_F(OperatorsArithTest, RepeatStringCountsAndCap) {
    struct Case {
        // The count operand also receives the repeated text, so it changes kind from a number to a
        // string.
        const char* count;
        const char* text;
        const char* outcome;
    };
    // Only the low 32 bits of an int64 count are used: 4294967298 is 2^32 + 2, so the text appears
    // twice. Zero and negative counts give an empty text. In the last row 2 * 1073741824 is
    // 2147483648, one more than the limit.
    const Case cases[] = {
        {"n3", "sab", "s\"ababab\""},
        {"n2.9", "sab", "s\"abab\""},  // truncated toward zero
        {"n0", "sab", "s\"\""},
        {"i-2", "sab", "s\"\""},
        {"nnan", "sab", "s\"\""},             // NaN counts as the most negative integer
        {"l4294967298", "sab", "s\"abab\""},  // the low 32 bits of an int64
        {"b1", "sab", "s\"ab\""},
        {"i5", "s-", "s\"\""},
        {"i2147483647", "s", "s\"\""},
        {"i7", "sxyz", "s\"xyzxyzxyzxyzxyzxyzxyz\""},
        {"i1073741824", "sab",
         "!unable to repeat a string of 2 characters 1073741824 times: the result would pass 2147483647 "
         "characters"},
    };
    for (const Case& c : cases) {
        RValue count = Make(c.count);
        RValue text = Make(c.text);
        // Called directly, so the handling of the count is tested apart from the choice that *=
        // makes by kind.
        std::string outcome = ErrorOf([&] { Value_RepeatString(&count, &text); });
        if (outcome.empty()) outcome = Describe(count);
        EXPECT_EQ(outcome, c.outcome) << c.count << " * " << c.text;
        Value_Destroy(&count);
        Value_Destroy(&text);
    }
    // A refused repetition leaves the count as it was.
    RValue count = Make("i1073741824");
    RValue text = Make("sab");
    // The returned text is ignored, since the table has already checked the wording; ErrorOf is
    // here to contain the raise.
    ErrorOf([&] { Value_MulAssign(&count, &text); });
    EXPECT_EQ(Describe(count), "i1073741824");
    Value_Destroy(&text);
}

// Joins build their result in the block the string takes over; += grows a string that no
// other value holds. Either way the record's length must match its text, and no holder
// of the old text may see it change.
TEST_F(OperatorsArithTest, StringJoinsKeepLengthsAndOwnership) {
    RValue piece = Make("sab");
    RValue s = Make("sx");
    // Remembered so that later checks can tell growth in place from a move to a new record.
    CountedString* grown = s.str;
    Value_AddAssign(&s, &piece);
    EXPECT_EQ(s.str, grown);  // held by s alone: grown where it lies
    RValue before{};
    Value_Copy(&before, &s);  // now shared: the next += must make a new record
    Value_AddAssign(&s, &piece);
    // The copy still holds the old record, so its address can't have been reused and a different
    // pointer really means a new record.
    EXPECT_NE(s.str, grown);
    EXPECT_STREQ(before.str->text, "xab");
    EXPECT_STREQ(s.str->text, "xabab");
    Value_Destroy(&before);

    // Now s is the sole holder again, so this may grow in place while reading from itself. Five
    // characters doubled must give exactly ten.
    Value_AddAssign(&s, &s);  // the piece is s's own text
    EXPECT_STREQ(s.str->text, "xababxabab");
    EXPECT_EQ(s.str->length, 10);

    // The binary form must not use the grow-in-place path on s, even though s is the only holder;
    // 10 + 2 characters go into a separate result.
    RValue sum = Value_Add(&s, &piece);
    EXPECT_STREQ(sum.str->text, "xababxababab");
    EXPECT_EQ(sum.str->length, 12);
    EXPECT_STREQ(s.str->text, "xababxabab");  // operands unchanged

    RValue count = Make("i3");
    Value_MulAssign(&count, &piece);
    EXPECT_STREQ(count.str->text, "ababab");
    EXPECT_EQ(count.str->length, 6);

    // A literal on the left is never written: the result is a new record.
    static const char kLiteral[] = "lit";
    RValue literal{};
    Value_MakeString(&literal, kLiteral);
    RValue fromLiteral{};
    Value_Copy(&fromLiteral, &literal);
    Value_Destroy(&literal);  // fromLiteral alone holds the constant record now
    // Being the sole holder is not enough to allow growth in place here: the text lies in a
    // constant array, so writing to it would be undefined behaviour.
    Value_AddAssign(&fromLiteral, &piece);
    EXPECT_STREQ(fromLiteral.str->text, "litab");
    EXPECT_STREQ(kLiteral, "lit");

    // The shared copy and the literal were released earlier and are left out, since releasing them
    // again could drop a reference they no longer hold.
    for (RValue* v : {&piece, &s, &sum, &count, &fromLiteral}) Value_Destroy(v);
}

TEST_F(OperatorsArithTest, TypeErrorNamesOperatorTextsAndKinds) {
    RValue array = Make("a");
    RValue real = Make("n2.5");
    // If this text were used as a format, %s and %n would make the formatter fetch arguments that
    // were never passed, and %n would write through one.
    RValue text = Make("s100%s %n");
    RValue null = Make("null");
    EXPECT_EQ(ErrorOf([&] { Value_SubAssign(&array, &real); }),
              "!invalid type for -= lhs=[  ] (type=2), rhs=2.50 (type=0)");
    // Operand texts are data, never formats.
    EXPECT_EQ(ErrorOf([&] { Value_OperatorTypeError("%=", &null, &text); }),
              "!invalid type for %= lhs= (type=12), rhs=100%s %n (type=1)");
    Value_Destroy(&array);
    Value_Destroy(&text);
}

}  // namespace

}  // namespace operators_test
