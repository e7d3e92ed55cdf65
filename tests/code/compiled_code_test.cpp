// Code records and the compiled game's tables: the seam through which a compiled game
// hands over its descriptor, the binding of its name records, the records that bind the
// table's functions, the code table, and running records.
#include "code/code.h"

#include <gtest/gtest.h>

#include <string>

#include "code/compiled_call.h"
#include "code/console.h"
#include "code/internal_functions.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/variable_names.h"
#include "function/function_registry.h"
#include "script/script.h"
#include "variable/builtin_variable.h"

namespace compiled_code_test {

namespace {

// The text of a string value ("<not a string>" for any other kind).
std::string TextOf(const RValue& v) {
    // The kind is tested first, so str is read only for a string value, and both pointers are
    // tested because a std::string cannot be built from a null pointer.
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return "<not a string>";
    return v.str->text;
}

// What the test's compiled functions saw on their last call.
struct RunLog {
    // The only field that adds up over a test; the others are replaced on every call.
    int calls = 0;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    RValue* result = nullptr;
    // Starts at -1 so that a function that never ran can be told from one that ran with 0
    // arguments.
    int argc = -1;
    RValue** args = nullptr;
};
RunLog g_run;
const char* g_failWith = nullptr;  // set: the body reports a failed run

// Shared body of every entry in g_table. It fails by leaving a pending error and still returning
// normally, so the caller has to look for that error after the call. Event code passes a null
// result, hence the test before the write.
RValue* Record(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    ++g_run.calls;
    // Replaces the whole log at once. The count was raised just before and is passed back in, so
    // it survives while everything else from the previous call is dropped.
    g_run = RunLog{g_run.calls, self, other, result, argc, args};
    if (g_failWith != nullptr) Code_SetPendingError(g_failWith);
    if (result != nullptr) Value_SetReal(result, 42);
    return result;
}

// A separate record from g_fnScript with the same name. This one hangs on the table entry itself,
// and the binding test checks that both receive the same id.
SlotRef g_namedRef{"qvl_Script_cc_named", -1};
// Position is the code index, so the tests' indices 0 to 3 depend on this order. The start of each
// name matters too: records for the GlobalScript and Script entries come out with scriptFlag 1,
// those for the Object and RoomCC entries with 0.
CompiledFunctionEntry g_table[] = {
    {"qvl_GlobalScript_cc_setup", Record},
    {"qvl_Object_o_cc_Create_0", Record},
    {"qvl_Script_cc_named", Record, &g_namedRef},
    {"qvl_RoomCC_rm_cc_Create", Record},
};

SlotRef g_globalA{"cc_global_a", -1};
SlotRef g_globalB{"cc_global_b", -1};
SlotRef g_member{"cc_member", -1};
SlotRef g_builtinVar{"cc_x", -1};
SlotRef g_fixedMember{"cc_fixed", -1};  // its id is chosen by the test
// The list ends at the null pointer, with no separate length. The globals come first, and their
// order fixes their numbers: cc_global_a is global 0 and cc_global_b is global 1.
SlotRef* g_variables[] = {&g_globalA, &g_globalB, &g_member, &g_builtinVar, &g_fixedMember, nullptr};

SlotRef g_fnBuiltin{"cc_builtin", -1};
SlotRef g_fnScript{"qvl_Script_cc_named", -1};
SlotRef g_fnMissing{"cc_no_such_function", -1};
SlotRef* g_functions[] = {&g_fnBuiltin, &g_fnScript, nullptr};
SlotRef* g_functionsWithMissing[] = {&g_fnBuiltin, &g_fnMissing, nullptr};

// How the next initialiser fills the descriptor.
CompiledCodeInfo g_fill;

// Runs when a descriptor is loaded and copies g_fill as it stands then, so a test must change
// g_fill before calling CompiledCode_Load.
void FillFromTest(CompiledCodeInfo* info) {
    *info = g_fill;
}

// A descriptor that loads. The counts must follow the tables above: codeCount 4 is the length of
// g_table, and globalVariableCount 2 covers the two leading globals in g_variables. The
// stack-trace head has to be the runtime's own address or the load is refused.
CompiledCodeInfo GoodInfo() {
    CompiledCodeInfo info;
    info.globalVariableCount = 2;
    info.instanceVariableCount = 3;
    info.codeCount = 4;
    info.variableReferences = g_variables;
    info.functionReferences = g_functions;
    info.functions = g_table;
    info.stackTraceHead = StackTrace_HeadAddress();
    return info;
}

// Never called by these tests; it only gives cc_builtin something to be registered with.
void NoBuiltin(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}
bool GetNothing(CInstance*, int32_t, RValue*) {
    return true;
}

class CompiledCodeTest : public ::testing::Test {
protected:
    // Installs the game but does not load it, which leaves each test free to alter g_fill first.
    // Every test that needs the descriptor therefore calls CompiledCode_Load itself.
    void SetUp() override {
        Error_ResetStateForTest();
        Code_Shutdown();
        g_run = RunLog{};
        g_failWith = nullptr;
        g_fill = GoodInfo();
        CompiledCode_SetGame(FillFromTest);
    }
    // Scripts and functions are kept in global tables, so those added by the binding test are
    // cleared here before another test can find them.
    void TearDown() override {
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
        Script_Clear();
        Function_Clear();
        Error_ResetStateForTest();
    }
};

// ---- The descriptor ---------------------------------------------------------------------

TEST_F(CompiledCodeTest, DescriptorComesFromTheInstalledGame) {
    const CompiledCodeInfo* info = CompiledCode_Load();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, CompiledCode_GetInfo());
    EXPECT_EQ(info->codeCount, 4);
    EXPECT_EQ(info->stackTraceHead, StackTrace_HeadAddress());
    EXPECT_EQ(CompiledCode_GetEntry(2), &g_table[2]);
    // With 4 entries the valid indices are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(CompiledCode_GetEntry(4), nullptr);
    EXPECT_EQ(CompiledCode_GetEntry(-1), nullptr);
    Code_Shutdown();
    EXPECT_EQ(CompiledCode_GetInfo(), nullptr);
}

TEST_F(CompiledCodeTest, UnusableDescriptorsAreRefused) {
    StackTraceFrame* foreignHead = nullptr;
    struct Case {
        // A plain function pointer takes only lambdas without captures, which is why the foreign
        // head is handed over as a parameter.
        void (*spoil)(CompiledCodeInfo*, StackTraceFrame**);
        const char* message;
    };
    const Case cases[] = {
        {[](CompiledCodeInfo* i, StackTraceFrame**) { i->codeCount = -1; }, "negative count"},
        {[](CompiledCodeInfo* i, StackTraceFrame**) { i->globalVariableCount = -3; }, "negative count"},
        {[](CompiledCodeInfo* i, StackTraceFrame**) { i->functions = nullptr; },
         "code count without compiled-function table"},
        {[](CompiledCodeInfo* i, StackTraceFrame** head) { i->stackTraceHead = head; },
         "stack-trace head is not the runtime's"},
    };
    for (const Case& c : cases) {
        // Starting from a good descriptor each time leaves exactly one thing wrong per case, so
        // the message can be tied to it.
        g_fill = GoodInfo();
        c.spoil(&g_fill, &foreignHead);
        Console_BeginCapture();
        EXPECT_EQ(CompiledCode_Load(), nullptr);
        EXPECT_EQ(Console_EndCapture(), std::string("Compiled code refused: ") + c.message + "\n");
        EXPECT_EQ(CompiledCode_GetInfo(), nullptr);
    }
    CompiledCode_SetGame(nullptr);
    EXPECT_EQ(CompiledCode_Load(), nullptr);
}

// ---- Binding names -----------------------------------------------------------------------

TEST_F(CompiledCodeTest, ReferencesBindToTheRuntimesIds) {
    Variable_FreeBuiltins();
    Variable_AddBuiltin("cc_x", GetNothing, nullptr);
    Function_Clear();
    // Needed for the lookup of @@NewQVLObject@@ further down, since Function_Clear has just
    // emptied the table.
    InternalFunctions_Register();
    // Must stay the last function added: the test expects its id to be the function count minus
    // one.
    Function_Add("cc_builtin", NoBuiltin, 0);
    Script_Reset(3);
    Script_Add(2, "qvl_Script_cc_named", 2);
    // The records are file-wide objects and keep their ids between runs in one process, so they
    // are set back to unbound here.
    for (SlotRef* ref : g_variables)
        if (ref != nullptr) ref->id = -1;
    // Has to follow the loop, which would reset this id as well. The id lies 10 past the current
    // slot count: with 5 slots it would be VARIABLE_SLOT_BASE + 15.
    g_fixedMember.id = VARIABLE_SLOT_BASE + static_cast<int32_t>(MemberNames_GetSlotCount()) + 10;
    const int32_t fixedId = g_fixedMember.id;

    ASSERT_NE(CompiledCode_Load(), nullptr);
    ASSERT_TRUE(CompiledCode_BindGlobals());
    EXPECT_EQ(VariableNames_GetGlobalCount(), 2);
    EXPECT_STREQ(VariableNames_GetGlobalName(0), "cc_global_a");
    EXPECT_STREQ(VariableNames_GetGlobalName(1), "cc_global_b");
    std::string error;
    ASSERT_TRUE(CompiledCode_BindReferences(&error)) << error;

    // Members get the id a run-time lookup by name gives; a built-in variable its own id.
    EXPECT_GE(g_member.id, VARIABLE_SLOT_BASE);
    EXPECT_EQ(g_member.id, Variable_FindSlotId("cc_member"));
    EXPECT_EQ(g_builtinVar.id, Variable_FindBuiltinId("cc_x"));
    // An id the program fixed names its variable from now on.
    EXPECT_EQ(g_fixedMember.id, fixedId);
    EXPECT_STREQ(Variable_GetNameById(fixedId), "cc_fixed");
    // Functions: a built-in's table index, a script's reference; the table's own records too.
    EXPECT_EQ(g_fnBuiltin.id, Function_GetCount() - 1);
    // A script's reference is 100000 plus its index, so the script added at index 2 gives 100002.
    EXPECT_EQ(g_fnScript.id, 100002);
    EXPECT_EQ(g_namedRef.id, 100002);
    int32_t newObject = -1;
    Function_Find("@@NewQVLObject@@", &newObject);
    EXPECT_EQ(g_NewQVLObjectRef.id, newObject);

    // A function name the runner does not know refuses the game, naming it.
    g_fill.functionReferences = g_functionsWithMissing;
    // The changed function list reaches the runtime only when the initialiser copies g_fill again,
    // so the game is shut down and loaded anew.
    Code_Shutdown();
    ASSERT_NE(CompiledCode_Load(), nullptr);
    EXPECT_FALSE(CompiledCode_BindReferences(&error));
    EXPECT_EQ(error, "function 'cc_no_such_function' is not known to the runner");
    Variable_FreeBuiltins();
}

// ---- Code records ---------------------------------------------------------------------------

TEST_F(CompiledCodeTest, RecordsBindTheirEntryAndCallingForm) {
    ASSERT_NE(CompiledCode_Load(), nullptr);
    struct Case {
        // The raw value given to the record. The top bit asks for a constructor and the lower 31
        // bits are the table index: 0x80000002 selects entry 2, the same entry as plain 2, but
        // with the constructor flag set.
        uint32_t index;
        const char* name;
        int32_t scriptFlag;
        bool constructor;
    };
    const Case cases[] = {
        {0, "qvl_GlobalScript_cc_setup", 1, false},    {1, "qvl_Object_o_cc_Create_0", 0, false},
        {2, "qvl_Script_cc_named", 1, false},          {3, "qvl_RoomCC_rm_cc_Create", 0, false},
        {0x80000002u, "qvl_Script_cc_named", 1, true},
    };
    for (const Case& c : cases) {
        CCode code(c.index, 0);
        EXPECT_EQ(code.index, static_cast<int32_t>(c.index & 0x7FFFFFFF));
        ASSERT_NE(code.compiled, nullptr);
        EXPECT_STREQ(code.name, c.name);
        EXPECT_EQ(code.scriptFlag, c.scriptFlag) << c.name;
        EXPECT_EQ((code.flags & CODE_FLAG_CONSTRUCTOR) != 0, c.constructor);
        EXPECT_EQ(code.kind, CODE_KIND_SCRIPT);
        EXPECT_EQ(code.word, 1);
        EXPECT_STREQ(code.source, "");
        EXPECT_EQ(code.bytecode, nullptr);
        EXPECT_EQ(Value_Kind(&code.constant), VALUE_UNSET);
    }
    // An index the table does not have binds nothing, and running it does nothing.
    CCode beyond(4, 0);
    EXPECT_EQ(beyond.compiled, nullptr);
    EXPECT_EQ(beyond.name, nullptr);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &beyond, nullptr, 0));
    EXPECT_EQ(g_run.calls, 0);
}

TEST_F(CompiledCodeTest, GlobalListFollowsTheRecords) {
    ASSERT_NE(CompiledCode_Load(), nullptr);
    // Counts are compared with this starting value, so the test does not depend on the list being
    // empty.
    const int32_t before = Code_GetListCount();
    {
        CCode older(2, 0);
        auto newer = std::make_unique<CCode>(2, 0);
        CCode constructor(0x80000003u, 0);
        CCode none(0xFFFFFFFFu, 0);
        // Four records were built but only three joined: 0xFFFFFFFF, which is -1 as a signed
        // number, stays off the list.
        EXPECT_EQ(Code_GetListCount(), before + 3);
        EXPECT_EQ(Code_GetListHead(), &constructor);
        // Two records share index 2. New records go to the head, so the search meets the later one
        // first.
        EXPECT_EQ(Code_FindByIndex(2), newer.get());
        EXPECT_EQ(Code_FindByIndex(3), &constructor);
        // Removes a record from the middle of the list, between constructor and older; the search
        // for index 2 then falls through to older.
        newer.reset();
        EXPECT_EQ(Code_GetListCount(), before + 2);
        EXPECT_EQ(Code_FindByIndex(2), &older);
    }
    EXPECT_EQ(Code_GetListCount(), before);
    EXPECT_EQ(Code_FindByIndex(2), nullptr);
}

TEST_F(CompiledCodeTest, CodeTableHoldsRecordsByPosition) {
    ASSERT_NE(CompiledCode_Load(), nullptr);
    EXPECT_EQ(Code_Add(1, 0), 0);
    // An index of -1 still takes up a position, which holds null. Later positions do not shift,
    // and the count includes it.
    EXPECT_EQ(Code_Add(-1, 0), 1);
    EXPECT_EQ(Code_Add(3, 0), 2);
    EXPECT_EQ(Code_GetCount(), 3);
    ASSERT_NE(Code_GetByIndex(0), nullptr);
    EXPECT_STREQ(Code_GetByIndex(0)->name, "qvl_Object_o_cc_Create_0");
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(2)->index, 3);
    EXPECT_EQ(Code_GetByIndex(3), nullptr);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    Code_Shutdown();
    EXPECT_EQ(Code_GetCount(), 0);
}

// ---- Running records ----------------------------------------------------------------------

TEST_F(CompiledCodeTest, ScriptsGetAResultAndEventsOnlySelfAndOther) {
    ASSERT_NE(CompiledCode_Load(), nullptr);
    // Made-up addresses: Record only stores them and the test only compares them, so no object is
    // needed behind them.
    auto* self = reinterpret_cast<QBObjectBase*>(0x1000);
    auto* other = reinterpret_cast<QBObjectBase*>(0x2000);
    RValue result{};
    Value_InitUnset(&result);

    CCode script(0, 0);
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 5));
    EXPECT_EQ(g_run.self, self);
    EXPECT_EQ(g_run.other, other);
    EXPECT_EQ(g_run.result, &result);
    // The 5 passed to Code_Execute is not an argument count; the function still sees 0 arguments
    // and a null list.
    EXPECT_EQ(g_run.argc, 0);
    EXPECT_EQ(g_run.args, nullptr);
    EXPECT_EQ(result.real, 42.0);

    // A script run without a result place still gets one.
    EXPECT_TRUE(Code_Execute(self, other, &script, nullptr, 0));
    EXPECT_NE(g_run.result, nullptr);

    CCode event(1, 0);
    EXPECT_TRUE(Code_Execute(self, other, &event, &result, 0));
    // The caller did supply a result here, but an event's function is given null regardless.
    EXPECT_EQ(g_run.result, nullptr);
    EXPECT_EQ(g_run.calls, 3);

    // A constant record gives its value.
    CCode constant(1, 0);
    constant.kind = CODE_KIND_CONSTANT;
    Value_SetString(&constant.constant, "constant");
    EXPECT_TRUE(Code_Execute(self, other, &constant, &result, 0));
    EXPECT_EQ(TextOf(result), "constant");
    // The record was built on index 1 and so has a compiled function, yet its kind decides: the
    // count stays at 3.
    EXPECT_EQ(g_run.calls, 3);

    // Only the event record has a function to call directly.
    EXPECT_NE(Code_DirectFunction(&event), nullptr);
    EXPECT_EQ(Code_DirectFunction(&script), nullptr);
    EXPECT_EQ(Code_DirectFunction(&constant), nullptr);
    EXPECT_EQ(Code_DirectFunction(nullptr), nullptr);

    // With code execution off nothing runs, and every run succeeds.
    Code_SetExecutionEnabled(false);
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 0));
    EXPECT_TRUE(Code_Execute(self, other, &event, &result, 0));
    EXPECT_EQ(Code_DirectFunction(&event), nullptr);
    EXPECT_EQ(g_run.calls, 3);
    // The switch is global, so it is turned back on before the next check and for the tests that
    // follow.
    Code_SetExecutionEnabled(true);
    EXPECT_NE(Code_DirectFunction(&event), nullptr);

    // Nothing runs while no compiled game is loaded.
    Code_Shutdown();
    EXPECT_TRUE(Code_Execute(self, other, &script, &result, 0));
    EXPECT_EQ(g_run.calls, 3);
    // The event record outlives the shutdown, but a direct function is offered only while a game
    // is loaded.
    EXPECT_EQ(Code_DirectFunction(&event), nullptr);
    Value_Destroy(&result);
}

// One failing body is run through three calls: the plain one returns false, the checked one throws
// with the error's text, and the last returns false and leaves "ERROR" as the result.
TEST_F(CompiledCodeTest, FailedRunsReportAsEachFormSays) {
    ASSERT_NE(CompiledCode_Load(), nullptr);
    CCode script(0, 0);
    RValue result{};
    Value_InitUnset(&result);
    g_failWith = "the run failed";
    EXPECT_FALSE(Code_Execute(nullptr, nullptr, &script, &result, 0));
    try {
        Code_ExecuteChecked(nullptr, nullptr, &script, &result, 0);
        FAIL() << "no error";
    } catch (const QBQVLException& error) {
        EXPECT_STREQ(error.what(), "the run failed");
    }
    EXPECT_FALSE(Code_ExecuteOrError(nullptr, nullptr, &script, &result, 0));
    // Record had already written 42 before returning, so the text replaces a value rather than
    // filling an empty one.
    EXPECT_EQ(TextOf(result), "ERROR");
    g_failWith = nullptr;
    // Success here also shows that the three failures left no pending error behind to spoil the
    // next run.
    EXPECT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &script, &result, 0));
    EXPECT_EQ(result.real, 42.0);
    Value_Destroy(&result);
}

}  // namespace

}  // namespace compiled_code_test
