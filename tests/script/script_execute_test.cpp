// Binding scripts to the compiled-function table, running the global initialisation code,
// and running one script with self, other and arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/code.h"
#include "code/console.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "code/stack_trace.h"
#include "code/value.h"
#include "script/script.h"
#include "script/script_execute.h"

namespace script_execute_test {

namespace {

// What the compiled bodies saw.
struct Seen {
    // Names of the bodies in the order they ran; its length also drives GameEndRequested.
    std::vector<std::string> runs;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    // Gathered over all calls until g_seen is replaced, so a test that makes a second call and
    // checks this list has to reset it first.
    std::vector<double> arguments;
};
Seen g_seen;
int g_gameEndAfter = -1;  // the game-end check answers true once this many inits ran

// sum(a, b, ...): the sum of its arguments.
RValue* qvl_Script_sum(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    g_seen.runs.push_back("sum");
    g_seen.self = self;
    g_seen.other = other;
    double total = 0;
    for (int i = 0; i < argc; ++i) {
        g_seen.arguments.push_back(Value_AsReal(args[i]));
        total += Value_AsReal(args[i]);
    }
    Value_SetReal(result, total);
    return result;
}

RValue* qvl_Script_fails(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_seen.runs.push_back("fails");
    // Throws unless errors are trapped, so the return below is reached only in the trapped case.
    Runtime_Error("fails on purpose");
    return result;
}

RValue* qvl_GlobalScript_first(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_seen.runs.push_back("first");
    g_seen.self = self;
    return result;
}

RValue* qvl_GlobalScript_second(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_seen.runs.push_back("second");
    return result;
}

// The position is the code index: 0 and 1 are script bodies, 2 and 3 global initialisation bodies.
// Reordering the entries changes what the indices in SetUp and in the tests refer to.
CompiledFunctionEntry g_table[] = {
    {"qvl_Script_sum", qvl_Script_sum},
    {"qvl_Script_fails", qvl_Script_fails},
    {"qvl_GlobalScript_first", qvl_GlobalScript_first},
    {"qvl_GlobalScript_second", qvl_GlobalScript_second},
};
// Holds a single null entry, as the fixture game has no variable or function references; both
// reference fields share it.
SlotRef* g_noReferences[] = {nullptr};

void FixtureGame(CompiledCodeInfo* info) {
    // Must match the length of g_table, since the array is passed as a bare pointer. It is also
    // what makes code index 9 invalid in the test of a failed preparation.
    info->codeCount = 4;
    info->variableReferences = g_noReferences;
    info->functionReferences = g_noReferences;
    info->functions = g_table;
    info->stackTraceHead = StackTrace_HeadAddress();
}

bool GameEndRequested() {
    // With g_gameEndAfter at 1 the answer turns true as soon as "first" has been recorded; at -1
    // it stays false.
    return g_gameEndAfter >= 0 && static_cast<int>(g_seen.runs.size()) >= g_gameEndAfter;
}

class ScriptExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Error_ResetStateForTest();
        g_seen = Seen{};
        g_gameEndAfter = -1;
        // The game has to be set before the load, which takes its tables from it.
        CompiledCode_SetGame(FixtureGame);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        // Global initialisation code runs with this struct as self, so it has to exist before any
        // test prepares the scripts.
        GlobalStruct_Create(0, 0);
        Script_Reset(4);
        Script_Add(0, "qvl_Script_sum", 0);
        // Index 1 holds no script.
        Script_Add(2, "qvl_Script_fails", 1);
        // Code index 0 with the constructor bit added, so this script shares its body with
        // qvl_Script_sum. Its own name has no entry in g_table, which shows that binding goes by
        // index and not by name.
        Script_Add(3, "qvl_Script_Maker", SCRIPT_CODE_CONSTRUCTOR | 0);
    }
    void TearDown() override {
        Script_SetGlobalInitCodes({});
        Script_SetGameEndCheck(nullptr);
        // Script_Free writes a summary line to the console; capturing it keeps it out of the test
        // output.
        Console_BeginCapture();
        Script_Free();
        Console_EndCapture();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
        GlobalStruct_Clear();
        Error_ResetStateForTest();
    }
};

TEST_F(ScriptExecuteTest, PrepareBindsEveryScriptByCodeIndexAndRunsGlobalInitOnce) {
    // Code indices into g_table, here "first" and "second", not script indices.
    Script_SetGlobalInitCodes({2, 3});
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_GetByIndex(0)->compiled, &g_table[0]);
    EXPECT_EQ(Script_GetByIndex(2)->compiled, &g_table[1]);
    // The constructor bit is not part of the code index.
    EXPECT_EQ(Script_GetByIndex(3)->compiled, &g_table[0]);
    EXPECT_EQ(g_seen.runs, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(g_seen.self, GlobalStruct_Get());

    // Scripts 0 and 3 are both bound to this function, so the search has two candidates.
    EXPECT_EQ(Script_FindByFunction(qvl_Script_sum), Script_GetByIndex(0));  // lowest index first
    EXPECT_EQ(Script_FindByFunction(qvl_Script_fails), Script_GetByIndex(2));
    EXPECT_EQ(Script_FindByFunction(qvl_GlobalScript_first), nullptr);
    EXPECT_EQ(Script_FindByFunction(nullptr), nullptr);
}

TEST_F(ScriptExecuteTest, GlobalInitStopsOnceTheGameEndIsRequested) {
    Script_SetGlobalInitCodes({2, 3});
    Script_SetGameEndCheck(GameEndRequested);
    // The check turns true after "first", so "second" must not start, yet preparation still counts
    // as successful.
    g_gameEndAfter = 1;
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_seen.runs, (std::vector<std::string>{"first"}));
}

TEST_F(ScriptExecuteTest, AScriptWithoutCompiledFunctionFailsPreparation) {
    // Fills the slot that SetUp left empty, so this is the one script that cannot be bound.
    Script_Add(1, "qvl_Script_lost", 9);  // the table has 4 entries
    Script_SetGlobalInitCodes({2});
    try {
        Script_Prepare();
        ADD_FAILURE() << "no error raised";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "COMPILATION ERROR in Script: qvl_Script_lost\nno compiled function for code index 9");
    }
    EXPECT_TRUE(g_seen.runs.empty());  // global init never ran

    // With errors trapped the raise returns and preparation answers false.
    Error_SetTrapped(true);
    EXPECT_FALSE(Script_Prepare());
    Error_SetTrapped(false);
}

TEST_F(ScriptExecuteTest, ExecutePassesSelfOtherArgumentsAndResult) {
    ASSERT_TRUE(Script_Prepare());
    QBObjectBase* self = GlobalStruct_Get();
    RValue args[3];
    Value_InitReal(&args[0], 1.5);
    Value_InitReal(&args[1], 2);
    Value_InitInt64(&args[2], 10);
    LocalValue result;
    // Ids from 100000 up stand for the script index plus 100000, so this runs script 0. The sum is
    // 1.5 + 2 + 10 = 13.5, with the 64-bit integer read as a real.
    ASSERT_TRUE(Script_Execute(100000, self, nullptr, 3, &result.value, args));
    EXPECT_EQ(Value_AsReal(&result.value), 13.5);
    EXPECT_EQ(g_seen.self, self);
    EXPECT_EQ(g_seen.other, nullptr);
    EXPECT_EQ(g_seen.arguments, (std::vector<double>{1.5, 2, 10}));

    // By plain index; no result wanted; a count without a list passes no arguments.
    g_seen = Seen{};
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 5, nullptr, nullptr));
    EXPECT_TRUE(g_seen.arguments.empty());

    // More arguments than fit the call's own array.
    std::vector<RValue> many(40);
    // Forty ones must add up to 40, so a dropped argument would show in the total.
    for (size_t i = 0; i < many.size(); ++i) Value_InitReal(&many[i], 1);
    ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 40, &result.value, many.data()));
    EXPECT_EQ(Value_AsReal(&result.value), 40);
}

TEST_F(ScriptExecuteTest, ExecuteRefusesMissingAndUnboundScripts) {
    LocalValue result;
    // Not prepared yet: nothing is bound.
    EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 0, &result.value, nullptr));
    EXPECT_STREQ(Error_GetLastText(),
                 "In script qvl_Script_sum:\nthe script is not bound to a compiled function");
    ASSERT_TRUE(Script_Prepare());
    // Index 1 is the empty slot, reached first plainly and then as 100001. 100004 is one past the
    // last of the four scripts, and -1 is below the range.
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result.value, nullptr));
    EXPECT_FALSE(Script_Execute(100001, nullptr, nullptr, 0, &result.value, nullptr));
    EXPECT_FALSE(Script_Execute(100004, nullptr, nullptr, 0, &result.value, nullptr));
    EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 0, &result.value, nullptr));
    EXPECT_TRUE(g_seen.runs.empty());
}

TEST_F(ScriptExecuteTest, AScriptErrorPassesThroughExecute) {
    ASSERT_TRUE(Script_Prepare());
    LocalValue result;
    // 100002 is script 2, whose body records itself before it raises, so the list shows that the
    // exception came from the body and not from the lookup.
    EXPECT_THROW(Script_Execute(100002, nullptr, nullptr, 0, &result.value, nullptr), QBQVLException);
    EXPECT_EQ(g_seen.runs, (std::vector<std::string>{"fails"}));
}

TEST_F(ScriptExecuteTest, FreeDropsTheGlobalInitCodes) {
    Script_SetGlobalInitCodes({2, 3});
    ASSERT_TRUE(Script_Prepare());
    // Taken after preparation, so the count includes the records of the two global initialisation
    // codes.
    const int32_t listed = Code_GetListCount();
    Console_BeginCapture();
    Script_Free();
    // The 4 counts table slots, the empty one included; the 2 is the number of global
    // initialisation codes.
    EXPECT_EQ(Console_EndCapture(), "Script_Free called with 4 and global 2\n");
    EXPECT_EQ(Code_GetListCount(), listed - 2);
}

// Emptying the table for another game (a reload) must not leave the old game's global-init
// records answering lookups by code index.
TEST_F(ScriptExecuteTest, ClearingTheTableDropsTheGlobalInitCodes) {
    Script_SetGlobalInitCodes({2, 3});
    ASSERT_TRUE(Script_Prepare());
    // Shows that the record existed after preparation; without this the null results below could
    // mean it was never made.
    ASSERT_NE(Code_FindByIndex(2), nullptr);
    Script_Clear();
    EXPECT_EQ(Code_FindByIndex(2), nullptr);
    EXPECT_EQ(Code_FindByIndex(3), nullptr);
}

}  // namespace

}  // namespace script_execute_test
