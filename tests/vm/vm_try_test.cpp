// Script try blocks in bytecode: a runtime error from a built-in or a thrown value reaches
// the catch of the innermost try record, also from inside called scripts; without a try
// record the error passes out of the run.
#include <gtest/gtest.h>

#include "code/script_ref.h"
#include "vm_test_support.h"

namespace vm_try_test {

namespace {

using vmtest::Outcome;
using vmtest::RunText;

void Fails(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Runtime_Error("vm try builtin failed");
}

class VMTryTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        Function_Add("vm_try_fails", Fails, 0);
    }
    static std::string Id(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        return std::to_string(id);
    }
    // A try around body whose catch stores the caught value in local 0 and returns
    // catchResult; the body's own end returns 1.
    static std::string TryProgram(const std::string& body, const char* catchTail) {
        return "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i " + Id("@@try_hook@@") + " 2\npopz.v\n" +
               body + "call.i " + Id("@@try_unhook@@") + " 0\npopz.v\npush.d 1\nconv.d.v\nret.v\n" +
               "catch:\npop.v.v local:0\ncall.i " + Id("@@try_unhook@@") + " 0\npopz.v\ncall.i " +
               Id("@@finish_catch@@") + " 0\npopz.v\n" + catchTail;
    }
};

TEST_F(VMTryTest, BuiltinErrorIsCaughtWithItsStruct) {
    Outcome out;
    RunText(TryProgram("push.e 9\ncall.i " + Id("vm_try_fails") + " 0\npopz.v\n", "pushloc 0\nret.v\n"),
            &out);
    // The caught value is the error struct, its message the built-in's.
    EXPECT_EQ(out.error, "");
    ASSERT_EQ(Value_Kind(&out.value), VALUE_OBJECT);
    const RValue* message = out.value.obj->FindVarRefByName("message");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(Value_Kind(message), VALUE_STRING);
    EXPECT_NE(std::string(message->str->text).find("vm try builtin failed"), std::string::npos);
    Outcome plain;
    RunText(
        TryProgram("push.e 9\ncall.i " + Id("vm_try_fails") + " 0\npopz.v\n", "push.d 2\nconv.d.v\nret.v\n"),
        &plain);
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(plain.Real(), 2.0);
    EXPECT_FALSE(Exception_IsUnwinding());
    EXPECT_FALSE(Exception_IsPending());
}

TEST_F(VMTryTest, ThrownValueReachesTheCatchFromACalledScript) {
    // Script 0 throws 7 from two calls down; the caller's catch returns the value + 1.
    AddScript(0, "qvl_Script_outer", "call.i 100001 0\nret.v\n");
    AddScript(1, "qvl_Script_thrower", "push.d 7\nconv.d.v\ncall.i " + Id("@@throw@@") + " 1\nret.v\n");
    Outcome out;
    RunText(TryProgram("push.e 3\npush.e 4\ncall.i 100000 0\npopz.v\n",
                       "pushloc 0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n"),
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 8.0);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

TEST_F(VMTryTest, ThrowPastCalleesHoldingStringsInTheirLocals) {
    // Both callees keep a string in a local when the throw leaves their frames; the catch
    // then calls script 2, which stores into one of their locals objects again.
    static constexpr const char* kStrings[] = {"ab", "12"};
    VM_SetStrings(kStrings);
    AddScript(0, "qvl_Script_outer", "push.s 0\nconv.s.v\npop.v.v local:0\ncall.i 100001 0\nret.v\n");
    AddScript(1, "qvl_Script_thrower",
              "push.s 1\nconv.s.v\npop.v.v local:0\npush.d 7\nconv.d.v\ncall.i " + Id("@@throw@@") +
                  " 1\nret.v\n");
    AddScript(2, "qvl_Script_fresh",
              "push.s 0\nconv.s.v\npop.v.v local:0\npush.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", 1);
    Outcome out;
    RunText(TryProgram("push.e 3\npush.e 4\ncall.i 100000 0\npopz.v\n", "pushloc 0\ncall.i 100002 1\nret.v\n"),
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 8.0);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

TEST_F(VMTryTest, ThrowInANestedRunReachesTheEnclosingRunsCatch) {
    // The method's script throws 5 in a run of its own (called through callv); the try of
    // the enclosing run catches it.
    AddScript(1, "qvl_Script_nested", "push.d 5\nconv.d.v\ncall.i " + Id("@@throw@@") + " 1\nret.v\n");
    RValue method{};
    Value_InitUndefined(&method);
    CScriptRef_Make(&method);
    static_cast<CScriptRef*>(method.obj)->script = Script_GetByIndex(1);
    auto code = vmtest::MakeCode(TryProgram("push.v argslot:1\npush.v argslot:0\ncallv.v 0\npopz.v\n",
                                            "pushloc 0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n"),
                                 "vm_nested", 2);
    std::vector<RValue> args(2);
    Value_Copy(&args[0], &method);
    Value_InitUndefined(&args[1]);
    Outcome out;
    vmtest::RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 6.0);
    EXPECT_EQ(VM_GetRunDepth(), 0);
    EXPECT_FALSE(Exception_IsUnwinding());
    for (RValue& v : args) Value_Destroy(&v);
    Value_Destroy(&method);
}

TEST_F(VMTryTest, WithoutATryTheErrorLeavesTheRun) {
    Outcome out;
    RunText("push.d 3\nconv.d.v\ncall.i " + Id("@@throw@@") + " 1\nret.v\n", &out);
    EXPECT_NE(out.error.find("Unable to find a handler for exception 3"), std::string::npos) << out.error;
    Outcome unhooked;
    RunText("push.i -1\nconv.i.v\npush.i 0\nconv.i.v\ncall.i " + Id("@@try_hook@@") + " 2\npopz.v\ncall.i " +
                Id("@@try_unhook@@") + " 0\npopz.v\ncall.i " + Id("vm_try_fails") + " 0\nret.v\n",
            &unhooked);
    EXPECT_NE(unhooked.error.find("vm try builtin failed"), std::string::npos) << unhooked.error;
}

}  // namespace

}  // namespace vm_try_test
