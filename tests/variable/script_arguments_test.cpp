// The arguments of the running script as built-in variables (argument, argument0 to
// argument15, argument_count), read and written from inside hand-written compiled scripts
// the way game code reaches them: what a call with fewer arguments than parameters reads,
// the error of an argument not given, writes reaching the call's own copies (and never past
// them), copy-on-write of an array argument, and the caller's arguments coming back after
// a call, also when an error passes through it and when the call is Script_Execute's.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/code.h"
#include "code/compiled_support.h"
#include "code/console.h"
#include "code/global_struct.h"
#include "code/script_arguments.h"
#include "code/script_error.h"
#include "code/stack_trace.h"
#include "code/struct.h"
#include "code/value.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "variable/builtin_variable.h"

namespace script_arguments_test {

namespace {

constexpr const char* kNotProvided = "illegal access of argument, argument is not provided to script";

// What the probe scripts run inside their frame.
std::function<void(CompiledFrame&)> g_body;
std::function<void(CompiledFrame&)> g_innerBody;

// A script of three parameters that runs g_body.
RValue* qvl_Script_probe(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    CompiledFrame f("qvl_Script_probe", self, other, result, argc, args, 3);
    g_body(f);
    return result;
}

// A script of no parameters that runs g_innerBody.
RValue* qvl_Script_inner(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    CompiledFrame f("qvl_Script_inner", self, other, result, argc, args, 0);
    g_innerBody(f);
    return result;
}

int32_t Id(const char* name) {
    const int32_t id = Variable_FindBuiltinId(name);
    EXPECT_GE(id, 0) << name;
    return id;
}

// A value read, released when it goes.
struct Read {
    RValue value{};
    Read() { Value_InitUnset(&value); }
    Read(Read&& other) noexcept : value(other.value) { Value_InitUnset(&other.value); }
    ~Read() { Value_Destroy(&value); }
};

// The variable read as compiled code reads a global built-in (no self).
Read Get(const char* name, int32_t index = ARRAY_NO_INDEX) {
    Read out;
    EXPECT_TRUE(Variable_GetBuiltin(nullptr, Id(name), index, &out.value)) << name;
    return out;
}
double GetReal(const char* name, int32_t index = ARRAY_NO_INDEX) {
    Read out = Get(name, index);
    EXPECT_EQ(out.value.kind, VALUE_NUMBER) << name;
    return out.value.kind == VALUE_NUMBER ? out.value.real : -12345.0;
}
bool Set(const char* name, const RValue& value, int32_t index = ARRAY_NO_INDEX) {
    RValue copy = value;
    return Variable_SetBuiltin(nullptr, Id(name), index, &copy);
}
bool SetReal(const char* name, double d, int32_t index = ARRAY_NO_INDEX) {
    RValue value{};
    Value_InitReal(&value, d);
    return Set(name, value, index);
}
// The text of the script error that run raises (empty when it raises none).
std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const QBQVLException& e) {
        return e.what();
    }
    return "";
}
bool RaisesNotProvided(const std::function<void()>& run) {
    return ErrorOf(run).find(kNotProvided) != std::string::npos;
}

class ScriptArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Error_ResetStateForTest();
        Variable_BuiltIn_Init();
        g_body = [](CompiledFrame&) {};
        g_innerBody = [](CompiledFrame&) {};
    }
    void TearDown() override {
        g_body = nullptr;
        g_innerBody = nullptr;
        Array_SetCurrentOwner(0);
        Variable_FreeBuiltins();
        Error_ResetStateForTest();
    }
    // Calls the probe with the values as its arguments.
    static void CallProbe(std::initializer_list<RValue*> arguments, QBObjectBase* self = nullptr) {
        std::vector<RValue*> pointers(arguments);
        LocalValue result;
        qvl_Script_probe(self, nullptr, &result.value, static_cast<int>(pointers.size()), pointers.data());
    }
};

TEST_F(ScriptArgumentsTest, ACallWithTwoArgumentsReadsThemAndNoMore) {
    LocalValue first;
    LocalValue second;
    Value_InitReal(&first.value, 7.0);
    Value_InitString(&second.value, "two");
    bool ran = false;
    g_body = [&](CompiledFrame& f) {
        ran = true;
        EXPECT_EQ(f.argCount(), 3) << "padded to the declared parameters";
        EXPECT_EQ(GetReal("argument_count"), 2.0);
        EXPECT_EQ(GetReal("argument0"), 7.0);
        Read text = Get("argument1");
        ASSERT_EQ(text.value.kind, VALUE_STRING);
        EXPECT_STREQ(text.value.str->text, "two");
        EXPECT_EQ(Get("argument2").value.kind, VALUE_UNDEFINED) << "the padding is not an argument";
        EXPECT_EQ(Get("argument15").value.kind, VALUE_UNDEFINED);
        EXPECT_EQ(GetReal("argument", 0), 7.0);
        EXPECT_EQ(Get("argument", 1).value.str, second.value.str) << "a copy shares the string";
        for (int32_t index : {2, 3, -1, ARRAY_NO_INDEX}) {
            EXPECT_TRUE(RaisesNotProvided([index] {
                LocalValue out;
                Variable_GetBuiltin(nullptr, Id("argument"), index, &out.value);
            })) << "argument["
                << index << "]";
        }
        // argument0 holds no array: indexing it is the ordinary indexing error.
        EXPECT_NE(ErrorOf([] { Get("argument0", 1); }), "");
    };
    CallProbe({&first.value, &second.value});
    EXPECT_TRUE(ran);
}

TEST_F(ScriptArgumentsTest, WritesReachTheCallsOwnCopiesAndReleaseWhatTheyReplace) {
    LocalValue first;
    LocalValue second;
    Value_InitReal(&first.value, 7.0);
    Value_InitString(&second.value, "two");
    CountedString* text = second.value.str;
    g_body = [&](CompiledFrame& f) {
        EXPECT_EQ(text->count, 2) << "the call holds its own copy";
        // argument with an index outside 0 to 15 writes argument 0.
        EXPECT_TRUE(SetReal("argument", 99.0, 20));
        EXPECT_EQ(GetReal("argument0"), 99.0);
        EXPECT_EQ(Value_AsReal(&f.arg(0)), 99.0) << "the script's parameter is the same value";
        EXPECT_TRUE(SetReal("argument1", 5.0));
        EXPECT_EQ(text->count, 1) << "the replaced string is released";
        EXPECT_EQ(GetReal("argument", 1), 5.0);
        // An element written into an argument that holds no array makes it one, as for any
        // variable.
        EXPECT_TRUE(SetReal("argument1", 8.0, 1));
        EXPECT_EQ(Get("argument1").value.kind, VALUE_ARRAY);
        EXPECT_EQ(GetReal("argument1", 1), 8.0);
        EXPECT_TRUE(SetReal("argument1", 5.0));
        // The declared third parameter exists, so it may be written; it is still no argument.
        EXPECT_TRUE(SetReal("argument2", 6.0));
        EXPECT_EQ(Value_AsReal(&f.arg(2)), 6.0);
        EXPECT_EQ(Get("argument2").value.kind, VALUE_UNDEFINED);
        EXPECT_EQ(GetReal("argument_count"), 2.0);
        // Nothing lies beyond the call's values: refused with the error, nothing written.
        EXPECT_TRUE(RaisesNotProvided([] { SetReal("argument3", 1.0); }));
        EXPECT_TRUE(RaisesNotProvided([] { SetReal("argument15", 1.0, 0); }));
        EXPECT_TRUE(RaisesNotProvided([] { SetReal("argument", 1.0, 7); }));
        EXPECT_EQ(f.argCount(), 3);
        // argument_count is read-only.
        EXPECT_FALSE(SetReal("argument_count", 9.0));
        EXPECT_EQ(GetReal("argument_count"), 2.0);
    };
    CallProbe({&first.value, &second.value});
    EXPECT_EQ(first.value.real, 7.0) << "the caller's value is untouched";
    EXPECT_EQ(text->count, 1);
    EXPECT_STREQ(second.value.str->text, "two");
}

TEST_F(ScriptArgumentsTest, AnArrayArgumentIsReadAndWrittenByIndexWithCopyOnWrite) {
    // The caller's array, owned by the caller's token.
    const ArrayOwner caller = 0x1234;
    Array_SetCurrentOwner(caller);
    LocalValue array;
    for (int32_t i = 0; i < 3; ++i) {
        RValue element{};
        Value_InitReal(&element, 10.0 * (i + 1));
        Array_SetElement(&array.value, &element, nullptr, i);
    }
    ASSERT_EQ(array.value.kind, VALUE_ARRAY);
    RefDynamicArrayOfRValue* original = array.value.arr;
    ASSERT_EQ(original->owner, caller);

    // The script runs as another self, so it is not the array's owner.
    RValue self{};
    Struct_Create(&self);
    g_body = [&](CompiledFrame&) {
        EXPECT_EQ(GetReal("argument0", 1), 20.0);
        EXPECT_EQ(Get("argument0").value.arr, original) << "the whole value shares the array";
        EXPECT_TRUE(SetReal("argument0", 99.0, 1));
        EXPECT_EQ(GetReal("argument0", 1), 99.0);
        EXPECT_EQ(GetReal("argument0", 2), 30.0);
        EXPECT_NE(Get("argument0").value.arr, original) << "the shared array was copied before the write";
        // Writing past the end grows the script's copy.
        EXPECT_TRUE(SetReal("argument0", 5.0, 4));
        EXPECT_EQ(GetReal("argument0", 4), 5.0);
    };
    CallProbe({&array.value}, self.obj);
    EXPECT_EQ(array.value.arr, original);
    EXPECT_EQ(original->length, 3);
    EXPECT_EQ(original->elements[1].real, 20.0) << "the caller's array is unchanged";
    Value_Free(&self);
}

TEST_F(ScriptArgumentsTest, TheCallersArgumentsComeBackAfterACallAndAfterAnError) {
    LocalValue outerArgument;
    Value_InitReal(&outerArgument.value, 1.0);
    int innerRuns = 0;
    g_innerBody = [&](CompiledFrame&) {
        ++innerRuns;
        EXPECT_EQ(GetReal("argument_count"), 3.0);
        EXPECT_EQ(GetReal("argument2"), 30.0);
        if (innerRuns == 2) Runtime_Error("inner fails");
    };
    g_body = [&](CompiledFrame& f) {
        LocalValue result;
        Script(f, qvl_Script_inner, &result.value, 10.0, 20.0, 30.0);
        EXPECT_EQ(GetReal("argument_count"), 1.0);
        EXPECT_EQ(GetReal("argument0"), 1.0);
        EXPECT_NE(ErrorOf([&] {
                      Script(f, qvl_Script_inner, &result.value, 10.0, 20.0, 30.0);
                  }).find("inner fails"),
                  std::string::npos);
        EXPECT_EQ(GetReal("argument_count"), 1.0);
        EXPECT_EQ(GetReal("argument0"), 1.0);
        EXPECT_EQ(g_ScriptArguments.values, &f.arg(0));
    };
    CallProbe({&outerArgument.value});
    EXPECT_EQ(innerRuns, 2);
    // Outside every script again.
    EXPECT_EQ(g_ScriptArguments.values, nullptr);
    EXPECT_EQ(GetReal("argument_count"), 0.0);
}

TEST_F(ScriptArgumentsTest, OutsideAScriptNothingIsGivenAndNothingCanBeWritten) {
    EXPECT_EQ(GetReal("argument_count"), 0.0);
    EXPECT_EQ(Get("argument0").value.kind, VALUE_UNDEFINED);
    EXPECT_TRUE(RaisesNotProvided([] { Get("argument", 0); }));
    EXPECT_TRUE(RaisesNotProvided([] { SetReal("argument0", 1.0); }));
    EXPECT_TRUE(RaisesNotProvided([] { SetReal("argument", 1.0, 0); }));

    // With errors trapped the raise returns: the getter reads nothing, the setters write nothing.
    Error_SetTrapped(true);
    LocalValue out;
    EXPECT_FALSE(Variable_GetBuiltin(nullptr, Id("argument"), 0, &out.value));
    EXPECT_EQ(out.value.kind, VALUE_UNSET);
    EXPECT_FALSE(SetReal("argument0", 1.0));
    Error_SetTrapped(false);
}

TEST_F(ScriptArgumentsTest, TheVariablesRegisterInTheGlobalGroupsOrder) {
    const int32_t first = Variable_GetFirstGlobalId();
    EXPECT_EQ(Id("argument_relative"), first);
    EXPECT_EQ(Id("argument"), first + 1);
    for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(Id(("argument" + std::to_string(n)).c_str()), first + 2 + n);
    EXPECT_EQ(Id("argument_count"), first + 18);
    EXPECT_EQ(Id("debug_mode"), first + 19);
    EXPECT_TRUE(Variable_GetBuiltinEntry(Id("argument"))->canSet);
    EXPECT_TRUE(Variable_GetBuiltinEntry(Id("argument15"))->canSet);
    EXPECT_FALSE(Variable_GetBuiltinEntry(Id("argument_count"))->canSet);
}

// ---- Script_Execute ------------------------------------------------------------------------

// A script that reads the current arguments without a frame of its own, so what it sees is
// what Script_Execute made current.
double g_seenCount = -1;
double g_seenSecond = -1;
RValue* qvl_Script_bare(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_seenCount = GetReal("argument_count");
    Read second = Get("argument1");
    g_seenSecond = second.value.kind == VALUE_NUMBER ? second.value.real : -2.0;  // -2: undefined
    return result;
}

CompiledFunctionEntry g_table[] = {{"qvl_Script_bare", qvl_Script_bare}};
SlotRef* g_noReferences[] = {nullptr};

void FixtureGame(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->variableReferences = g_noReferences;
    info->functionReferences = g_noReferences;
    info->functions = g_table;
    info->stackTraceHead = StackTrace_HeadAddress();
}

class ScriptExecuteArguments : public ScriptArgumentsTest {
protected:
    void SetUp() override {
        ScriptArgumentsTest::SetUp();
        CompiledCode_SetGame(FixtureGame);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        GlobalStruct_Create(0, 0);
        Script_Reset(1);
        Script_Add(0, "qvl_Script_bare", 0);
        ASSERT_TRUE(Script_Prepare());
    }
    void TearDown() override {
        Console_BeginCapture();
        Script_Free();
        Console_EndCapture();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
        GlobalStruct_Clear();
        ScriptArgumentsTest::TearDown();
    }
};

TEST_F(ScriptExecuteArguments, ExecuteMakesItsArgumentsCurrentForTheCall) {
    RValue args[2];
    Value_InitReal(&args[0], 4.0);
    Value_InitReal(&args[1], 8.0);
    LocalValue outerArgument;
    Value_InitReal(&outerArgument.value, 1.0);
    g_body = [&](CompiledFrame&) {
        g_seenCount = g_seenSecond = -1;
        LocalValue result;
        ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 2, &result.value, args));
        EXPECT_EQ(g_seenCount, 2.0);
        EXPECT_EQ(g_seenSecond, 8.0);
        EXPECT_EQ(GetReal("argument_count"), 1.0) << "the caller's arguments are current again";
        // No list: no arguments, whatever the count says.
        ASSERT_TRUE(Script_Execute(0, nullptr, nullptr, 5, &result.value, nullptr));
        EXPECT_EQ(g_seenCount, 0.0);
        EXPECT_EQ(g_seenSecond, -2.0);
        EXPECT_EQ(GetReal("argument0"), 1.0);
    };
    CallProbe({&outerArgument.value});
    EXPECT_EQ(g_ScriptArguments.values, nullptr);
}

}  // namespace

}  // namespace script_arguments_test
