// The game's arithmetic helpers (Add, Sub, Mul, Div of qvl.h) work two numbers out inline:
// for a table of operand pairs, numbers of every awkward kind and the other kinds that take
// the runtime's operators, each helper gives what the operator gives, bit for bit (kind,
// flags, payload, a joined text, or the same error), also when the result is an operand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/operators.h"
#include "code/value.h"
#include "qvl.h"

namespace qvl_arithmetic_test {

namespace {

using Helper = Local& (*)(Local&, const RValue&, const RValue&);
using Operator = RValue (*)(const RValue*, const RValue*);

struct Operation {
    const char* name;
    Helper helper;
    Operator op;
};

const Operation kOperations[] = {
    {"+", Add, Value_Add},
    {"-", Sub, Value_Sub},
    {"*", Mul, Value_Mul},
    {"/", Div, Value_Div},
};

RValue Number(double d, uint32_t flags = 0) {
    RValue v{};
    Value_InitReal(&v, d);
    v.flags = flags;
    return v;
}

// What a value is, to the bit (a text by its characters).
std::string Shown(const RValue& v) {
    std::string text = std::to_string(v.kind) + "/" + std::to_string(v.flags) + "/";
    if (Value_Kind(&v) == VALUE_STRING) return text + "\"" + (v.str != nullptr ? v.str->text : "") + "\"";
    return text + std::to_string(v.i64);
}

// The operator's outcome, or its error.
std::string ByOperator(const Operation& o, const RValue& a, const RValue& b) {
    std::string shown;
    const std::string error = errortest::ErrorOf([&] {
        RValue r = o.op(&a, &b);
        shown = Shown(r);
        Value_Destroy(&r);
    });
    return shown.empty() ? "!" + error : shown;
}

// The helper's outcome into a fresh local, into a copy of a and into a copy of b.
std::vector<std::string> ByHelper(const Operation& o, const RValue& a, const RValue& b) {
    std::vector<std::string> out;
    for (int into = 0; into < 3; ++into) {
        Local left, right, result;
        left = a;
        right = b;
        Local& target = into == 0 ? result : into == 1 ? left : right;
        std::string shown;
        const std::string error = errortest::ErrorOf([&] { shown = Shown(o.helper(target, left, right).v); });
        out.push_back(shown.empty() ? "!" + error : shown);
    }
    return out;
}

TEST(QvlArithmetic, HelpersGiveWhatTheOperatorsGive) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<RValue> operands = {
        Number(3.0),  Number(-0.0),       Number(0.0),      Number(0.75, 7), Number(1e308),
        Number(inf),  Number(-inf),       Number(nan),      Number(5e-324),  Number(0.1, 3),
        Number(-2.5), Number(16777215.0),
    };
    RValue int32{}, int64{}, boolean{}, undefined{}, text{}, digit{};
    Value_InitInt32(&int32, 4);
    Value_InitInt64(&int64, int64_t{1} << 40);
    Value_InitBool(&boolean, true);
    Value_InitUndefined(&undefined);
    Value_InitString(&text, "ab");
    Value_InitString(&digit, "2");
    operands.insert(operands.end(), {int32, int64, boolean, undefined, text, digit});
    for (const Operation& o : kOperations) {
        for (const RValue& a : operands) {
            for (const RValue& b : operands) {
                const std::string expected = ByOperator(o, a, b);
                for (const std::string& got : ByHelper(o, a, b))
                    EXPECT_EQ(got, expected) << Shown(a) << " " << o.name << " " << Shown(b);
            }
        }
    }
    EXPECT_EQ(ByHelper(kOperations[0], Number(0.75, 7), Number(1.0))[0], Shown(Number(1.75, 7)))
        << "the left operand's flags are kept";
    Value_Free(&text);
    Value_Free(&digit);
}

}  // namespace

}  // namespace qvl_arithmetic_test
