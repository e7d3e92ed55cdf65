// The interpreter's data instructions: pushes and stores of every scope it runs, array
// elements through popped indices, duplication, swaps, rotation, discards and the extended
// operations of break.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/global_struct.h"
#include "code/struct.h"
#include "code/variable_access.h"
#include "variable/builtin_variable.h"
#include "vm_test_support.h"

namespace vm_data_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;
using vmtest::RunText;

// Each test gets its own global struct, created after the base fixture is up and cleared before
// the base is taken down. The tests share global numbers: one stores 3 into global 1, another
// expects global 3 to be unset, so globals must not carry over from test to test.
class VMDataTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        GlobalStruct_Create(4, 0);
    }
    void TearDown() override {
        GlobalStruct_Clear();
        VMTest::TearDown();
    }
};

TEST_F(VMDataTest, ImmediatesAreSignExtended) {
    Outcome a;
    // The 16-bit pattern 0xFFFF is -1 when its sign is extended; without that the result would be
    // 65535.
    RunText("pushi 0xFFFF\nconv.i.v\nret.v\n", &a);
    EXPECT_EQ(a.Real(), -1.0);
    Outcome b;
    // 0x8000 has just the top bit of 16 set, the lowest signed value. push.e must extend it the
    // same way as pushi, or this would read +32768.
    RunText("push.e 0x8000\nconv.i.v\nret.v\n", &b);
    EXPECT_EQ(b.Real(), -32768.0);
}

TEST_F(VMDataTest, StoresAndReadsOfEachScope) {
    QBObjectBase* self = Struct_CreateObject();
    auto code = MakeCode(R"(
            push.d 3
            conv.d.v
            pop.v.v global:1          # global 1 = 3
            push.d 4
            conv.d.v
            pop.v.v self:100020       # self.member = 4
            push.d 5
            conv.d.v
            pop.v.v static:100021     # static member = 5
            push.i 2                  # index
            push.d 6
            conv.d.v
            pop.i.v local:3[]         # local 3[2] = 6 (value taken first, then the index)
            pushglb 1
            push.v self:100020
            add.v.v
            push.v static:100021
            add.v.v
            push.i 2
            push.v local:3[]
            add.v.v
            ret.v
    )");
    Outcome out;
    // The self object is passed in explicitly, since the program stores into and reads from its
    // member.
    RunCode(code.get(), &out, nullptr, self);
    EXPECT_EQ(out.error, "");
    // Each scope gives back its own number: 3 + 4 + 5 + 6 = 18.
    EXPECT_EQ(out.Real(), 18.0);
    RValue member{};
    // The sum would stay 18 if two scopes swapped their values, so the member and the global are
    // also read back through the runtime's own functions, outside the interpreter.
    ASSERT_TRUE(Object_GetVar(self, 100020, ARRAY_NO_INDEX, &member));
    EXPECT_EQ(member.real, 4.0);
    RValue global{};
    ASSERT_TRUE(Variable_GetGlobal(1, ARRAY_NO_INDEX, &global));
    EXPECT_EQ(global.real, 3.0);
}

TEST_F(VMDataTest, ReadsOfUnsetVariablesNameTheVariable) {
    Outcome local;
    RunText("pushloc 2\nret.v\n", &local);
    EXPECT_NE(local.error.find("local variable"), std::string::npos) << local.error;
    EXPECT_NE(local.error.find("(2) not set before reading it."), std::string::npos) << local.error;
    Outcome global;
    RunText("pushglb 3\nret.v\n", &global);
    EXPECT_NE(global.error.find("index (3) not set before reading it."), std::string::npos) << global.error;
    Outcome noSelf;
    // No self object is passed to this run, so the member read has nothing to look in and the
    // message carries the scope number, -1.
    RunText("push.v self:100020\nret.v\n", &noSelf);
    EXPECT_NE(noSelf.error.find("Variable Get -1."), std::string::npos) << noSelf.error;
    Outcome store;
    // The failure is expected from the store itself, so the program needs no return after it.
    RunText("push.d 1\nconv.d.v\npop.v.v -11:5\n", &store);
    EXPECT_NE(store.error.find("Variable references invalid object (-11)"), std::string::npos) << store.error;
}

TEST_F(VMDataTest, ScopeAndIndexComeFromTheStackWhenTheReferenceSaysSo) {
    // pop.v.v with the scope popped: reference parts first (index, then scope), then the value.
    Outcome out;
    // The store consumes the scope and the index along with the value, so the read has to push
    // both again before it can find the same element.
    RunText(R"(
            push.d 8
            conv.d.v
            push.e -7          # scope: local
            push.i 1           # index
            pop.v.v stack:0[]
            push.e -7
            push.i 1
            push.v stack:0[]
            ret.v
    )",
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 8.0);
}

TEST_F(VMDataTest, DuplicateSwapAndRotate) {
    struct Case {
        const char* program;
        double result;
    };
    // For dup the operand is one less than the number of entries copied. In the second row the
    // stack grows from 2, 7 to 2, 7, 2, 7; the first subtraction gives -5, parked in local 0 so
    // that the lower pair can be subtracted too. The swap and rotation rows use subtraction
    // because it shows order: left unswapped, they would give -7 instead of 7.
    const Case cases[] = {
        // dup.v 0 duplicates one variable: 5 * 5.
        {"push.d 5\nconv.d.v\ndup.v 0\nmul.v.v\nret.v\n", 25},
        // dup.i 1 duplicates two int32 entries: (2 - 7) + (2 - 7).
        {"push.i 2\npush.i 7\ndup.i 1\nsub.i.i\nconv.i.v\npop.v.v local:0\nsub.i.i\nconv.i.v\npushloc "
         "0\nadd.v.v\nret.v\n",
         -10},
        // Swap mode 0x8801: the top two variables change places: 2 - 9 becomes 9 - 2.
        {"push.d 2\nconv.d.v\npush.d 9\nconv.d.v\ndup.v 0x8801\nsub.v.v\nret.v\n", 7},
        // Rotation by one entry of its own size swaps the top two.
        {"push.d 2\nconv.d.v\npush.d 9\nconv.d.v\npop.e.v 4\nsub.v.v\nret.v\n", 7},
        // A string duplicate is its own copy: both release without trouble.
        {"push.s 0\ndup.s 0\nadd.s.s\nconv.s.v\npopz.v\npush.d 1\nconv.d.v\nret.v\n", 1},
    };
    static const char* const kStrings[] = {"text"};
    // push.s 0 in the last row names entry 0 of this table, so it must be set before the loop runs
    // the programs.
    VM_SetStrings(kStrings);
    for (const Case& c : cases) {
        Outcome out;
        RunText(c.program, &out);
        EXPECT_EQ(out.error, "") << c.program;
        EXPECT_EQ(out.Real(), c.result) << c.program;
    }
}

TEST_F(VMDataTest, ExtendedOperations) {
    Outcome ok;
    // 31999 is the highest index accepted. chkindex leaves the index on the stack, which is why it
    // can be converted and returned.
    RunText("push.i 31999\nchkindex\nconv.i.v\nret.v\n", &ok);
    EXPECT_EQ(ok.Real(), 31999.0);
    Outcome high;
    RunText("push.i 32000\nchkindex\n", &high);
    EXPECT_NE(high.error.find("Array index must be < 32000"), std::string::npos) << high.error;
    Outcome negative;
    RunText("push.i -1\nchkindex\n", &negative);
    EXPECT_NE(negative.error.find("Array index must be positive"), std::string::npos) << negative.error;
    // pushaf: the element at the popped index replaces the array.
    const std::string array = "push.d 30\nconv.d.v\npush.i 2\npop.v.v local:0[]\npushloc 0\n";
    Outcome element;
    RunText(array + "push.i 2\npushaf\nret.v\n", &element);
    EXPECT_EQ(element.error, "");
    EXPECT_EQ(element.Real(), 30.0);
    // One index just past the last element and one just before the first: both bounds are checked
    // against the same length.
    for (const char* index : {"3", "-1"}) {
        Outcome outside;
        RunText(array + "push.i " + index + "\npushaf\nret.v\n", &outside);
        EXPECT_NE(outside.error.find("Variable Index [" + std::string(index) + "] out of range [3]"),
                  std::string::npos)
            << outside.error;
    }
    Outcome notArray;
    // A plain real counts as an array of length 0, so even index 0 is out of range.
    RunText("push.d 1\nconv.d.v\npush.i 0\npushaf\nret.v\n", &notArray);
    EXPECT_NE(notArray.error.find("Variable Index [0] out of range [0]"), std::string::npos) << notArray.error;
    // isundefined keeps the value below its answer.
    Outcome undefined;
    // No argument is passed, so slot 0 is undefined. bf uses up the first answer, and the second
    // isundefined can only work because the value is still there. A false first answer would jump
    // to the exit and return no bool.
    RunText("push.v argslot:0\nisundefined\nbf no\nisundefined\nconv.b.v\nret.v\nno:\nexit.i\n", &undefined);
    EXPECT_EQ(Value_Kind(&undefined.value), VALUE_BOOL);
    EXPECT_EQ(undefined.Real(), 1.0);
    // The static marker: not set, then set.
    auto code = MakeCode("isstaticok\nsetstatic\nisstaticok\nconv.b.v\nret.v\n");
    Outcome statics;
    RunCode(code.get(), &statics);
    EXPECT_EQ(statics.error, "");
    EXPECT_EQ(statics.Real(), 1.0);
}

// Scope -15 names arguments by the built-in variables' ids: "argument" with the popped index,
// or "argumentN"; arguments the call did not pass read as undefined.
TEST_F(VMDataTest, ArgumentsByVariableId) {
    // Registration happens only when the lookup fails, and before the ids below are turned into
    // program text.
    if (Variable_FindBuiltinId("argument0") < 0) Variable_BuiltIn_RegisterGlobals();
    const std::string array = std::to_string(Variable_FindBuiltinId("argument"));
    const std::string first = std::to_string(Variable_FindBuiltinId("argument0"));
    const std::string second = std::to_string(Variable_FindBuiltinId("argument1"));
    const std::string sixth = std::to_string(Variable_FindBuiltinId("argument5"));
    ASSERT_NE(array, "-1");
    std::vector<RValue> args(2);
    Value_SetReal(&args[0], 10);
    Value_SetReal(&args[1], 20);
    // argument1 + argument[0]; argument0 := 5; then that + argument slot 0.
    auto sum = MakeCode("push.v arg:" + second + "\npush.i 0\npush.v arg:" + array +
                            "[]\nadd.v.v\npush.d 5\nconv.d.v\npop.v.v arg:" + first +
                            "\npush.v argslot:0\nadd.v.v\npush.d 7\nconv.d.v\npop.v.v arg:" + sixth +
                            "\nret.v\n",
                        "vm_args_by_id", 2);
    Outcome out;
    RunCode(sum.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 35.0);
    EXPECT_EQ(args[0].real, 5.0) << "the store reaches the caller's argument";

    Outcome missing;
    RunText("push.v arg:" + sixth + "\nisundefined\nconv.b.v\nret.v\n", &missing);
    EXPECT_EQ(missing.Real(), 1.0);
    Outcome notArgument;
    // The id just below that of "argument" names no argument, so this scope refuses to read it.
    RunText("push.v arg:" + std::to_string(Variable_FindBuiltinId("argument") - 1) + "\nret.v\n", &notArgument);
    EXPECT_NE(notArgument.error.find("Variable Get"), std::string::npos) << notArgument.error;
}

TEST_F(VMDataTest, DiscardingAnUnsetVariableIsAReferenceError) {
    Outcome out;
    // Pushing the unset reference raises nothing by itself; the error comes from the discard, as
    // the DoPopNull in the message shows.
    RunText("push.v unset:0\npopz.v\n", &out);
    EXPECT_NE(out.error.find("DoPopNull : Could not find variable"), std::string::npos) << out.error;
}

}  // namespace

}  // namespace vm_data_test
