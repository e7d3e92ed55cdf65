// With blocks in bytecode: the body runs once for each instance an object index selects
// (in the compiled code's order), once for a struct, not at all for noone; self and other
// come back afterwards, also when the block is left early.
#include <gtest/gtest.h>

#include <vector>

#include "../object/instance_test_support.h"
#include "code/struct.h"
#include "code/variable_targets.h"
#include "vm_test_support.h"

namespace vm_with_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;

std::vector<QBObjectBase*> g_selves;
std::vector<QBObjectBase*> g_others;

void LogSelf(RValue*, QBObjectBase* self, QBObjectBase* other, int, RValue*) {
    g_selves.push_back(self);
    g_others.push_back(other);
}

class VMWithTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Function_Clear();
        InternalFunctions_Register();
        Function_Add("vm_log_self", LogSelf, 0);
        Function_Find("vm_log_self", &log_);
        Error_ResetStateForTest();
        insttest::MakeObject(0);
        insttest::MakeObject(1);
        first_ = NewInstance(100001, 0);
        second_ = NewInstance(100002, 0);
        caller_ = NewInstance(100003, 1);
        g_selves.clear();
        g_others.clear();
    }
    void TearDown() override {
        Function_Clear();
        Error_ResetStateForTest();
        insttest::InstanceTest::TearDown();
    }
    CInstance* NewInstance(int32_t id, int32_t objectIndex) {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        Instance_Register(instance);
        return instance;
    }
    // with (target pushed by push) { log self } then log self once more after the block.
    void RunWith(const std::string& push, std::vector<RValue>* args = nullptr,
                 const char* popenv = "popenv body") {
        const std::string log = "call.i " + std::to_string(log_) + " 0\npopz.v\n";
        auto code = MakeCode(push + "pushenv end\nbody:\n" + log + popenv + "\nend:\n" + log + "exit.i\n",
                             "vm_with", 1);
        Outcome out;
        RunCode(code.get(), &out, args, caller_);
        EXPECT_EQ(out.error, "");
    }
    int32_t log_ = -1;
    CInstance* first_ = nullptr;
    CInstance* second_ = nullptr;
    CInstance* caller_ = nullptr;
};

TEST_F(VMWithTest, ObjectIndexVisitsEveryInstanceThenRestoresSelf) {
    RunWith("push.i 0\n");
    ASSERT_EQ(g_selves.size(), 3u);
    // Two instances: the order of the compiled code's selection.
    EXPECT_TRUE((g_selves[0] == first_ && g_selves[1] == second_) ||
                (g_selves[0] == second_ && g_selves[1] == first_));
    EXPECT_EQ(g_others[0], caller_);
    EXPECT_EQ(g_others[1], caller_);
    EXPECT_EQ(g_selves[2], caller_);
    EXPECT_EQ(g_others[2], caller_);
}

TEST_F(VMWithTest, StructTargetNooneAndEarlyLeave) {
    QBObjectBase* target = Struct_CreateObject();
    std::vector<RValue> args(1);
    args[0].obj = target;
    args[0].flags = 0;
    args[0].kind = VALUE_OBJECT;
    RunWith("push.v argslot:0\n", &args);
    ASSERT_EQ(g_selves.size(), 2u);
    EXPECT_EQ(g_selves[0], target);
    EXPECT_EQ(g_selves[1], caller_);
    g_selves.clear();
    RunWith("push.i -4\n");
    ASSERT_EQ(g_selves.size(), 1u);  // noone: only the log after the block
    EXPECT_EQ(g_selves[0], caller_);
    g_selves.clear();
    // Leaving early (break): one visit, then self is back.
    RunWith("push.i 0\n", nullptr, ".word 0xBBF00000");
    ASSERT_EQ(g_selves.size(), 2u);
    EXPECT_NE(g_selves[0], caller_);
    EXPECT_EQ(g_selves[1], caller_);
}

TEST_F(VMWithTest, PopenvWithoutPushenvIsAnError) {
    auto code = MakeCode("popenv 0\n");
    Outcome out;
    RunCode(code.get(), &out, nullptr, caller_);
    EXPECT_NE(out.error.find("popenv without pushenv"), std::string::npos) << out.error;
}

}  // namespace

}  // namespace vm_with_test
