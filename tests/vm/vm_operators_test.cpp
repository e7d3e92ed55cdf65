// The interpreter's operators, comparison and conversion instruction: typed results and
// widths, the string rules, the errors, and agreement with the compiled code's operators
// on variable operands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "code/operators.h"
#include "vm_test_support.h"

namespace vm_operators_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;
using vmtest::RunText;

// Each case here is a short assembled program whose last value comes back through ret.v. RunCases
// assembles and runs the programs in turn, and Check compares the result or the error message with
// an Expect. The two tests that pass arguments build their code and operands by hand instead,
// because the assembled pushes alone do not cover variable operands of chosen kinds. The fixture
// adds the string table that push.s reads by index, so the programs depend on the order of that
// table.
class VMOperatorsTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        // Installed after the base SetUp, which ends in VM_Init; the base TearDown replaces the
        // table with an empty one, so each test has to set it again.
        VM_SetStrings(kStrings);
    }
    // The operand of push.s is a position in this array: push.s 6 gives "12" and push.s 2 gives
    // "ref 12". Append new strings at the end, since inserting or reordering one changes the
    // meaning of existing programs.
    static constexpr const char* kStrings[] = {"2.9", "ab", "ref 12", "nothing", "TRUE", "0.7", "12", ""};
};

// What a case expects: a value of a kind (numbers compared exactly, NaN as NaN), a text,
// or an error message part.
struct Expect {
    // Compared before any payload, because the kind decides which field of the result holds the
    // value.
    uint32_t kind;
    double number = 0;
    // When set, the result is compared as text and number is ignored.
    const char* text = nullptr;
    // When set, it overrides the other fields: the run must fail with a message containing this
    // part, and the returned value is not looked at.
    const char* error = nullptr;
};

Expect Real(double d) {
    return Expect{VALUE_NUMBER, d};
}
// The expected integer is held as a double, which is exact up to 2^53; the largest one used here
// is 8589934592.
Expect Int64(double d) {
    return Expect{VALUE_INT64, d};
}
Expect Bool(double d) {
    return Expect{VALUE_BOOL, d};
}
Expect Text(const char* t) {
    return Expect{VALUE_STRING, 0, t};
}
Expect Error(const char* e) {
    // The kind is only a filler, since Check returns before comparing kinds once error is set.
    return Expect{VALUE_UNDEFINED, 0, nullptr, e};
}

// Widens a result to double so that one comparison serves every numeric kind. Reals and bools both
// take the default branch, so a bool is judged by its real field, 1 or 0.
double NumberOf(const RValue& v) {
    switch (Value_Kind(&v)) {
        case VALUE_INT32:
            return v.i32;
        case VALUE_INT64:
            return static_cast<double>(v.i64);
        default:
            return v.real;
    }
}

// The program text goes into every failure message because many cases share one test. The ASSERT
// macros leave only this function, so after a failed case RunCases still goes on to the next.
void Check(const char* program, const Outcome& out, const Expect& expect) {
    if (expect.error != nullptr) {
        EXPECT_NE(out.error.find(expect.error), std::string::npos) << program << "gave: " << out.error;
        return;
    }
    // An unexpected error is reported first; otherwise it would show up only as a puzzling kind
    // mismatch.
    ASSERT_EQ(out.error, "") << program;
    ASSERT_EQ(Value_Kind(&out.value), expect.kind) << program;
    if (expect.text != nullptr) {
        // NaN compares unequal to itself, so it needs its own branch.
        EXPECT_EQ(out.Text(), expect.text) << program;
    } else if (std::isnan(expect.number)) {
        EXPECT_TRUE(std::isnan(NumberOf(out.value))) << program;
    } else {
        EXPECT_EQ(NumberOf(out.value), expect.number) << program;
        // 0.0 == -0.0 holds, so only the sign bit tells them apart; the cases expecting Real(-0.0)
        // rely on this line.
        EXPECT_EQ(std::signbit(NumberOf(out.value)), std::signbit(expect.number)) << program;
    }
}

struct Case {
    const char* program;  // ends with ret.v
    Expect expect;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A fresh Outcome for each case keeps an earlier error or value from leaking into the next
        // check.
        Outcome out;
        RunText(c.program, &out);
        Check(c.program, out, c.expect);
    }
}

// The first operand pushed is the left one, while the suffix names the top of the stack first:
// push.d 1.5, push.i 2, sub.i.d is 1.5 - 2 = -0.5. Int32 results wrap, so 2147483647 + 1 gives
// -2147483648, and conv.i.l before conv.l.v keeps the integer kind visible. rem is a whole-number
// quotient of truncated operands: 7.9 rem 2.5 is 7 / 2 = 3, and a divisor of 0.5 truncates to 0
// and raises the error. mod also rejects a tiny divisor such as 1e-11.
TEST_F(VMOperatorsTest, TypedArithmeticKeepsMachineTypesAndWidths) {
    RunCases({
        // A typed result is converted to a variable at the end: int32 becomes a real.
        {"push.i 2147483647\npush.i 1\nadd.i.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-2147483648.0)},
        {"push.i 7\npush.i 2\ndiv.i.i\nconv.i.v\nret.v\n", Real(3)},
        {"push.i -7\npush.i 2\nmod.i.i\nconv.i.v\nret.v\n", Real(-1)},
        {"push.i 7\npush.l 2\nmul.l.i\nconv.l.v\nret.v\n", Int64(14)},
        {"push.d 1.5\npush.i 2\nsub.i.d\nconv.d.v\nret.v\n", Real(-0.5)},
        {"push.d 1\npush.d 0\ndiv.d.d\nconv.d.v\nret.v\n", Real(std::numeric_limits<double>::infinity())},
        {"push.i 1\npush.i 0\ndiv.i.i\nconv.i.v\nret.v\n", Error("DoDiv :: Divide by zero")},
        {"push.d 7.9\npush.d 2.5\nrem.d.d\nconv.d.v\nret.v\n", Real(3)},
        {"push.d 7.9\npush.d 0.5\nrem.d.d\nconv.d.v\nret.v\n", Error("DoRem :: Divide by zero")},
        {"push.d 9\npush.l 2\nrem.l.d\nconv.l.v\nret.v\n", Int64(4)},
        {"push.d 5\npush.d 1e-11\nmod.d.d\nconv.d.v\nret.v\n", Error("DoMod :: Divide by zero")},
        {"push.d 5.5\npush.d 2\nmod.d.d\nconv.d.v\nret.v\n", Real(1.5)},
        {"push.i -2147483648\npush.i -1\ndiv.i.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-2147483648.0)},
        {"push.f 1\npush.i 1\nadd.i.f\nconv.i.v\nret.v\n", Error("DoAdd :: Execution Error")},
        {"push.b 1\npush.i 1\nsub.i.b\nconv.i.v\nret.v\n", Error("DoSub:: Execution Error")},
    });
}

// The side the string stands on matters. With "2.9" on the right, 1.5 + 2 gives 3.5, but with the
// string on the left the same add is an error. Multiply wants the count on the left and the string
// on the right; a negative count gives an empty text. Subtraction reads "ref 12" as 12, so 20 - 12
// = 8, while "nothing" has no number and raises a conversion error.
TEST_F(VMOperatorsTest, StringRulesOfAddMultiplyAndTheOthers) {
    RunCases({
        {"push.s 1\npush.s 1\nadd.s.s\nconv.s.v\nret.v\n", Text("abab")},
        {"push.d 1.5\npush.s 0\nadd.s.d\nconv.d.v\nret.v\n", Real(3.5)},  // the text's number truncated
        {"push.s 0\npush.d 1.5\nadd.d.s\nconv.d.v\nret.v\n", Error("DoAdd :: Execution Error")},
        {"push.i 3\npush.s 1\nmul.s.i\nconv.s.v\nret.v\n", Text("ababab")},
        {"push.i -2\npush.s 1\nmul.s.i\nconv.s.v\nret.v\n", Text("")},
        {"push.s 1\npush.i 3\nmul.i.s\nconv.i.v\nret.v\n", Error("DoMul :: Execution Error")},
        {"push.d 20\npush.s 2\nsub.s.d\nconv.d.v\nret.v\n", Real(8)},  // "ref 12"
        {"push.d 20\npush.s 3\nsub.s.d\nconv.d.v\nret.v\n",
         Error("unable to convert string \"nothing\" to float")},
    });
}

// Real operands are truncated first, so 6.9 and 3.2 give 6 & 3 = 2. Shift counts follow the width
// of the left operand: an int32 shifted by 33 moves by 1 and gives 2, while an int64 really moves
// by 33 and gives 8589934592. With 0x8000 the right shift fills with zeros: -8 is 4294967288
// unsigned, and half of that is 2147483644.
TEST_F(VMOperatorsTest, BitwiseShiftAndUnaryOperators) {
    RunCases({
        {"push.d 6.9\npush.d 3.2\nand.d.d\nconv.d.v\nret.v\n", Real(2)},
        {"push.b 2\npush.d 4\nor.d.b\nconv.d.v\nret.v\n", Real(4)},
        {"push.b 2\npush.d 4\nand.d.b\nconv.d.v\nret.v\n", Real(0)},
        {"push.b 1\npush.d 4\nxor.d.b\nconv.d.v\nret.v\n", Error("DoXor :: Execution Error")},
        {"push.b 1\npush.b 0\nxor.b.b\nconv.b.v\nret.v\n", Bool(1)},
        {"push.i 1\npush.i 33\nshl.i.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(2)},
        {"push.l 1\npush.i 33\nshl.i.l\nconv.l.v\nret.v\n", Int64(8589934592.0)},
        {"push.i -8\npush.i 1\nshr.i.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-4)},
        {"push.i -8\npush.i 1\nshr.i.i 0x8000\nconv.i.l\nconv.l.v\nret.v\n", Int64(2147483644.0)},
        {"push.d -8\npush.d 1\nshr.d.d\nconv.d.v\nret.v\n", Real(-4)},
        {"push.d 0\nneg.d\nconv.d.v\nret.v\n", Real(-0.0)},
        {"push.i 1\nneg.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-1)},
        {"push.b 0\nnot.b\nconv.b.v\nret.v\n", Bool(1)},
        {"push.i 5\nnot.i\nconv.i.v\nret.v\n", Real(-6)},
        {"push.s 6\nneg.s\nret.v\n", Real(-12)},  // a string entry grows into a variable
    });
}

TEST_F(VMOperatorsTest, ComparisonsUseTheToleranceAndTheStringRules) {
    RunCases({
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\nset.d.d eq\nconv.b.v\nret.v\n", Bool(1)},
        {"push.d 1\npush.d 1.000005\nset.d.d lt\nconv.b.v\nret.v\n", Bool(0)},
        {"push.d 1\npush.d 1.0001\nset.d.d lt\nconv.b.v\nret.v\n", Bool(1)},
        {"push.s 1\npush.d 1\nset.d.s eq\nconv.b.v\nret.v\n", Bool(0)},
        {"push.s 1\npush.s 1\nset.s.s eq\nconv.b.v\nret.v\n", Bool(1)},
        {"push.i 3\npush.l 3\nset.l.i ge\nconv.b.v\nret.v\n", Bool(1)},
        {"push.i 3\npush.i 4\nset.i.i ne\nconv.b.v\nret.v\n", Bool(1)},
        // Script-object comparisons: 7 <, 8 >, 9 <=, 10 >=, 12 ==, 13 !=, 14 ===, 15 !==.
        {"push.d 1\npush.s 6\nset.s.d 7\nconv.b.v\nret.v\n", Bool(1)},  // 1 < "12"
        {"push.d 1\npush.s 6\nset.s.d 8\nconv.b.v\nret.v\n", Bool(0)},
        {"push.d 12\npush.s 6\nset.s.d 9\nconv.b.v\nret.v\n", Bool(1)},  // 12 <= "12"
        {"push.d 12\npush.s 6\nset.s.d 10\nconv.b.v\nret.v\n", Bool(1)},
        {"push.d 0\npush.d 0\ndiv.d.d\npush.d 1\nset.d.d 9\nconv.b.v\nret.v\n", Bool(0)},  // NaN <= 1
        {"push.d 12\npush.s 6\nset.s.d 12\nconv.b.v\nret.v\n", Bool(1)},                   // 12 == "12"
        {"push.d 12\npush.s 6\nset.s.d seq\nconv.b.v\nret.v\n", Bool(0)},                  // 12 === "12"
        {"push.d 12\npush.s 6\nset.s.d 13\nconv.b.v\nret.v\n", Bool(0)},
    });
}

// A number becomes true only above 0.5, so -1 and 0.5 give false and 0.51 gives true; the text
// "0.7" follows the same threshold. Reals truncate toward zero, and NaN becomes the lowest int32.
// An int64 narrows to its low 32 bits: 4294967297 is 2^32 + 1 and leaves 1. A bool pushed as 5
// reads back as 1. Reals turn into text with six significant digits, as 1234567 shows.
TEST_F(VMOperatorsTest, ConversionsBetweenStackTypes) {
    RunCases({
        {"push.i -1\nconv.i.b\nconv.b.v\nret.v\n", Bool(0)},
        {"push.d 0.5\nconv.d.b\nconv.b.v\nret.v\n", Bool(0)},
        {"push.d 0.51\nconv.d.b\nconv.b.v\nret.v\n", Bool(1)},
        {"push.d 3.99\nconv.d.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(3)},
        {"push.d -3.99\nconv.d.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-3)},
        {"push.d 0\npush.d 0\ndiv.d.d\nconv.d.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(-2147483648.0)},
        {"push.l 4294967297\nconv.l.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(1)},
        {"push.d 0.1\nconv.d.s\nconv.s.v\nret.v\n", Text("0.1")},
        {"push.d 1234567\nconv.d.s\nconv.s.v\nret.v\n", Text("1.23457e+06")},
        {"push.b 5\nconv.b.s\nconv.s.v\nret.v\n", Text("true")},
        {"push.b 5\nconv.b.i\nconv.i.l\nconv.l.v\nret.v\n", Int64(1)},
        {"push.s 4\nconv.s.b\nconv.b.v\nret.v\n", Bool(1)},  // "TRUE"
        {"push.s 5\nconv.s.b\nconv.b.v\nret.v\n", Bool(1)},  // "0.7"
        {"push.s 3\nconv.s.b\nconv.b.v\nret.v\n", Error("unable to convert string \"nothing\" to bool")},
        {"push.s 3\nconv.s.l\nconv.l.v\nret.v\n", Error("unable to convert string \"nothing\" to int64")},
        {"push.f 2.75\nconv.f.d\nconv.d.v\nret.v\n", Real(2.75)},
        {"push.i 7\nconv.i.f\nconv.f.v\nret.v\n", Real(7)},
        {"push.l 5\nconv.l.v\nret.v\n", Int64(5)},
        {"push.b 1\nconv.b.v\nret.v\n", Bool(1)},
        {"push.s 7\nconv.s.v 0x100\nconv.b.v\nret.v\n", Bool(0)},  // script-object truth of ""
        {"push.s 6\nconv.s.v 0x200\nret.v\n", Real(12)},
        {"push.v unset:0\nconv.v.d\nconv.d.v\nret.v\n", Error("DoConv :1: Could not find variable")},
        {"push.i 1\nconv.i.e\nret.v\n", Error("DoConv :: Execution Error")},
    });
}

// These instructions push a variable whatever their suffix says, so the programs return it without
// a conv. Remainder follows floating-point rules: negative zero keeps its sign, 5 mod infinity
// stays 5, and infinity mod 5 is NaN, not an error.
TEST_F(VMOperatorsTest, ScriptObjectRulesConvertAndGiveVariables) {
    RunCases({
        // Mode 1 add: a string among the primitives joins texts; otherwise numbers.
        {"push.s 1\npush.d 2\nadd.d.s 0x100\nret.v\n", Text("ab2")},
        {"push.i 2\npush.b 1\nadd.b.i 0x100\nret.v\n", Real(3)},
        // Mode 2 add is numeric: the text 12 counts as 12.
        {"push.s 6\npush.d 1\nadd.d.s 0x200\nret.v\n", Real(13)},
        {"push.d 7\npush.s 6\nsub.s.d 0x100\nret.v\n", Real(-5)},
        {"push.d 3\npush.d 4\nmul.d.d 0x100\nret.v\n", Real(12)},
        {"push.d 1\npush.d 0\ndiv.d.d 0x100\nret.v\n", Real(std::numeric_limits<double>::infinity())},
        {"push.d -0.0\npush.d 5\nmod.d.d 0x100\nret.v\n", Real(-0.0)},
        {"push.d 5\npush.d 1\npush.d 0\ndiv.d.d\nmod.d.d 0x100\nret.v\n", Real(5)},
        {"push.d 1\npush.d 0\ndiv.d.d\npush.d 5\nmod.d.d 0x100\nret.v\n", Real(NAN)},
        {"push.v unset:0\npush.d 1\nadd.d.v 0x100\nret.v\n",
         Error("could not find variable before '+' operator")},
    });
}

// The operands here go through int32: "12" & 10 is 8, and 1.9 | 4 is 1 | 4 = 5. Shift counts wrap
// at 32, so a shift by 33 acts as 1. The logical right shift gives an unsigned result, which is
// why -1 shifted by 0 becomes 4294967295. An unset variable raises an error that names the
// operator and the side it stood on.
TEST_F(VMOperatorsTest, ScriptObjectBitwiseAndUnaryModes) {
    RunCases({
        // Both operands become 32-bit integers; the result is a variable real.
        {"push.s 6\npush.d 10\nand.d.s 0x100\nret.v\n", Real(8)},
        {"push.d 1.9\npush.d 4\nor.d.d 0x100\nret.v\n", Real(5)},
        {"push.d -1\npush.d 1\nxor.d.d 0x100\nret.v\n", Real(-2)},
        {"push.d 1\npush.d 31\nshl.d.d 0x100\nret.v\n", Real(-2147483648.0)},
        {"push.d 1\npush.d 33\nshl.d.d 0x100\nret.v\n", Real(2)},
        // Bit 15 makes the right shift logical.
        {"push.d -1\npush.d 0\nshr.d.d 0x8100\nret.v\n", Real(4294967295.0)},
        {"push.d -8\npush.d 1\nshr.d.d 0x100\nret.v\n", Real(-4)},
        {"push.d 1\npush.v unset:0\nand.v.d 0x100\nret.v\n", Error("could not find variable after '&'")},
        {"push.v unset:0\npush.d 1\nshr.d.v 0x100\nret.v\n", Error("could not find variable before '>>'")},
        // neg: mode 1 negates (zero to negative zero), mode 2 is unary plus.
        {"push.d 0\nneg.d 0x100\nret.v\n", Real(-0.0)},
        {"push.s 6\nneg.s 0x100\nret.v\n", Real(-12)},
        {"push.s 0\nneg.s 0x200\nret.v\n", Real(2.9)},
        {"push.v unset:0\nneg.v 0x100\nret.v\n", Error("could not find lhs variable in unary-")},
        // not: mode 1 is logical (a bool entry), mode 2 bitwise.
        {"push.s 7\nnot.s 0x100\nconv.b.v\nret.v\n", Expect{VALUE_BOOL, 1}},
        {"push.s 1\nnot.s 0x100\nconv.b.v\nret.v\n", Expect{VALUE_BOOL, 0}},
        {"push.d 5\nnot.d 0x200\nret.v\n", Real(-6)},
        {"push.v unset:0\nnot.v 0x200\nret.v\n", Error("could not find lhs variable in binary not")},
    });
}

// Variable operands of every numeric kind: the interpreter's typed rules and the compiled
// code's operators give the same kind and value.
TEST_F(VMOperatorsTest, VariableOperandsAgreeWithCompiledOperators) {
    // Builds the same number as a real (0), an int32 (1) or an int64 (2), so the loops below vary
    // only the operand kinds.
    auto make = [](int which, double n) {
        RValue v{};
        v.flags = 0;
        if (which == 0) Value_InitReal(&v, n);
        if (which == 1) {
            v.i64 = 0;
            v.i32 = static_cast<int32_t>(n);
            v.kind = VALUE_INT32;
        }
        if (which == 2) Value_InitInt64(&v, static_cast<int64_t>(n));
        return v;
    };
    struct Op {
        const char* name;
        RValue (*compiled)(const RValue*, const RValue*);
    };
    // Each name is both the assembler mnemonic and the label in failure messages, so it must stay
    // paired with the matching function.
    const Op ops[] = {{"add", Value_Add}, {"sub", Value_Sub}, {"mul", Value_Mul}, {"div", Value_Div}};
    // The code is assembled once per operator and run for all nine kind pairs, with 7 in argument
    // slot 0 as the left operand and 2 in slot 1. Division is the telling case, as 7 / 2 differs
    // between integer and real rules.
    for (const Op& op : ops) {
        auto code = MakeCode(std::string("push.v argslot:0\npush.v argslot:1\n") + op.name + ".v.v\nret.v\n",
                             "vm_pair", 2);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                std::vector<RValue> args = {make(a, 7), make(b, 2)};
                Outcome out;
                RunCode(code.get(), &out, &args);
                // The reference result comes from the very arguments the interpreter was given.
                RValue expected = op.compiled(&args[0], &args[1]);
                EXPECT_EQ(out.error, "") << op.name << a << b;
                EXPECT_EQ(Value_Kind(&out.value), Value_Kind(&expected))
                    << op.name << " kinds " << a << "," << b;
                EXPECT_EQ(NumberOf(out.value), NumberOf(expected)) << op.name << " kinds " << a << "," << b;
                // Unlike Outcome, a plain RValue is not destroyed at scope end here, so the
                // reference result is released by hand.
                Value_Destroy(&expected);
            }
        }
    }
}

// The digit in the message counts from the top of the stack: 1 is the right operand and 2 the
// left. An undefined right operand therefore gives "DoSub :1:", and an undefined left one "DoSub
// :2:".
TEST_F(VMOperatorsTest, VariableOperandErrorsNameTheOperandAndOperator) {
    auto code = MakeCode("push.v argslot:0\npush.v argslot:1\nsub.v.v\nret.v\n", "vm_pair", 2);
    struct ErrorCase {
        uint32_t leftKind;
        uint32_t rightKind;
        const char* error;
    };
    const ErrorCase cases[] = {
        {VALUE_NUMBER, VALUE_UNDEFINED, "DoSub :1: undefined value"},
        {VALUE_UNDEFINED, VALUE_NUMBER, "DoSub :2: undefined value"},
        {VALUE_NUMBER, VALUE_PTR, "DoSub :1: illegal pointer use"},
        {VALUE_NULL, VALUE_NUMBER, "DoSub :2: Malformed variable"},
    };
    for (const ErrorCase& c : cases) {
        std::vector<RValue> args(2);
        // Payload and flags are zeroed so that the kind set below is all that differs between
        // cases.
        for (RValue& v : args) {
            v.i64 = 0;
            v.flags = 0;
        }
        args[0].kind = c.leftKind;
        args[1].kind = c.rightKind;
        Outcome out;
        RunCode(code.get(), &out, &args);
        EXPECT_NE(out.error.find(c.error), std::string::npos) << out.error;
    }
}

}  // namespace

}  // namespace vm_operators_test
