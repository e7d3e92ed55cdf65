// The same small game logic written once as compiled code (C++ over the runtime's
// operators and variable access, as the compiled game writes it) and once as bytecode:
// both must leave the same values. Covers running a bytecode record through the code
// entry, a method over a bytecode script, and the argument count in bytecode frames.
#include <gtest/gtest.h>

#include "code/array.h"
#include "code/method_call.h"
#include "code/operators.h"
#include "code/script_arguments.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/variable_access.h"
#include "vm_test_support.h"

namespace vm_game_logic_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;

// The assembly strings below spell these ids out as self:100050 and self:100051, so changing
// either constant means changing the text too; otherwise the two versions would touch different
// members.
constexpr int32_t kCount = 100050;  // the counter's member
constexpr int32_t kScale = 100051;  // the struct's member the method reads

// Reads the global argument frame rather than its own argc: the script calls this built-in with 0
// arguments, so only g_ScriptArguments.count can tell how many the script itself was given.
void ArgumentCount(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, g_ScriptArguments.count);
}

class VMGameLogicTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        Function_Add("vm_argument_count", ArgumentCount, 0);
        // The index found here becomes the operand of call.i in the script text, so the function
        // has to be registered first.
        Function_Find("vm_argument_count", &argumentCount_);
    }
    static double Member(QBObjectBase* object, int32_t id) {
        RValue v{};
        EXPECT_TRUE(Object_GetVar(object, id, ARRAY_NO_INDEX, &v));
        const double d = Value_AsReal(&v);
        Value_Destroy(&v);
        return d;
    }
    int32_t argumentCount_ = -1;
};

// count += 1 on self (the counter object's step), compiled.
void CounterStepCompiled(QBObjectBase* self) {
    RValue count{};
    Value_InitUnset(&count);
    Object_GetVar(self, kCount, ARRAY_NO_INDEX, &count);
    RValue next = Value_AddInt(&count, 1);
    Object_SetVar(self, kCount, ARRAY_NO_INDEX, &next);
    Value_Destroy(&next);
    Value_Destroy(&count);
}

TEST_F(VMGameLogicTest, CounterStepGivesTheSameCountBothWays) {
    QBObjectBase* compiled = Struct_CreateObject();
    QBObjectBase* interpreted = Struct_CreateObject();
    RValue zero{};
    Value_InitReal(&zero, 0);
    Object_SetVar(compiled, kCount, ARRAY_NO_INDEX, &zero);
    Object_SetVar(interpreted, kCount, ARRAY_NO_INDEX, &zero);
    // push.d leaves a raw double, so conv.d.v turns it into a variable before add.v.v, which takes
    // two variables; pop.v.v then stores the sum back on self.
    auto step =
        MakeCode("push.v self:100050\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v self:100050\n", "counter_step");
    for (int i = 0; i < 10; ++i) {
        CounterStepCompiled(compiled);
        ASSERT_TRUE(Code_Execute(interpreted, interpreted, step.get(), nullptr, 0));
    }
    // The literal 10 (ten steps from 0) is checked as well, since two counts that are equal but
    // both wrong would pass the comparison alone.
    EXPECT_EQ(Member(interpreted, kCount), 10.0);
    EXPECT_EQ(Member(interpreted, kCount), Member(compiled, kCount));
}

// self.scale * argument0 + argument_count, compiled.
double ScaleCompiled(QBObjectBase* self, int argc, RValue* args) {
    RValue scale{};
    Value_InitUnset(&scale);
    Object_GetVar(self, kScale, ARRAY_NO_INDEX, &scale);
    RValue product = Value_Mul(&scale, &args[0]);
    RValue sum = Value_AddInt(&product, argc);
    // Taken before the values are destroyed. Reading the real field directly relies on the sum
    // being a real, as it is for 2.5 * 4 + argc.
    const double d = sum.real;
    Value_Destroy(&scale);
    Value_Destroy(&product);
    Value_Destroy(&sum);
    return d;
}

TEST_F(VMGameLogicTest, StructMethodOverABytecodeScript) {
    AddScript(0, "qvl_Script_scale",
              "push.v self:100051\npush.v argslot:0\nmul.v.v\ncall.i " + std::to_string(argumentCount_) +
                  " 0\nadd.v.v\nret.v\n",
              1);
    QBObjectBase* object = Struct_CreateObject();
    RValue scale{};
    Value_InitReal(&scale, 2.5);
    Object_SetVar(object, kScale, ARRAY_NO_INDEX, &scale);
    RValue method{};
    Value_InitUndefined(&method);
    CScriptRef_Make(&method);
    static_cast<CScriptRef*>(method.obj)->script = Script_GetByIndex(0);
    RValue args[2];
    Value_InitReal(&args[0], 4);
    Value_InitReal(&args[1], 9);
    args[0].flags = args[1].flags = 0;
    // The script has one argument slot, so the second value, 9, changes only the count: argc 1
    // gives 2.5 * 4 + 1 = 11 and argc 2 gives 12.
    for (int argc : {1, 2}) {
        RValue result{};
        Value_InitUndefined(&result);
        EXPECT_EQ(Method_Call(object, object, &result, static_cast<CScriptRef*>(method.obj), argc, args), 0);
        EXPECT_EQ(result.real, ScaleCompiled(object, argc, args)) << argc;
        EXPECT_EQ(result.real, 10.0 + argc);
        Value_Destroy(&result);
    }
    Value_Destroy(&method);
}

TEST_F(VMGameLogicTest, ArrayLoopSumsLikeCompiledCode) {
    RValue array{};
    Value_InitUndefined(&array);
    Array_CreateInValue(&array);
    for (int i = 0; i < 20; ++i) {
        RValue element{};
        element.flags = 0;
        // Elements run from 0 to 28.5 in steps of 1.5, so the sum is 1.5 * 190 = 285. A double
        // holds each partial sum exactly, which is why plain equality works below.
        Value_InitReal(&element, i * 1.5);
        Array_SetElement(&array, &element, nullptr, i);
    }
    // Compiled: for (i = 0; i < 20; ++i) sum += a[i].
    RValue compiledSum{};
    Value_InitReal(&compiledSum, 0);
    for (int i = 0; i < 20; ++i) Value_AddAssign(&compiledSum, Array_GetElementPtr(array.arr, i));
    // Local 1 is the loop index and local 0 the running sum. The index must become an int32 before
    // push.v argslot:0[] can use it, and argslot:1 supplies the loop's limit.
    auto code = MakeCode(vmtest::SumLoop("push.v argslot:1\n",
                                         "pushloc 1\nconv.v.i\npush.v argslot:0[]\npushloc 0\nadd.v.v\n"),
                         "array_sum", 2);
    std::vector<RValue> args(2);
    Value_Copy(&args[0], &array);
    args[1].flags = 0;
    Value_InitReal(&args[1], 20);
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), compiledSum.real);
    EXPECT_EQ(out.Real(), 285.0);
    // args[0] was made with Value_Copy, so it is destroyed separately from array.
    for (RValue& v : args) Value_Destroy(&v);
    Value_Destroy(&array);
}

}  // namespace

}  // namespace vm_game_logic_test
