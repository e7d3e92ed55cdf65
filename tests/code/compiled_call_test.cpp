// The calls of compiled code: argument lists, built-ins by table index (with their
// checks), method values, scripts' static objects, methods over compiled functions, the
// locals object and the depth limit of compiled calls.
#include "code/compiled_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/compiled_support.h"
#include "code/internal_functions.h"
#include "code/object_prototype.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/script_ref.h"
#include "code/stack_trace.h"
#include "code/struct.h"
#include "extension/extension_load.h"
#include "function/function_math.h"
#include "function/function_registry.h"
#include "function/function_string.h"
#include "internal_call_support.h"
#include "script/script.h"

namespace compiled_call_test {

namespace {

using inttest::ErrorOf;

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

RValue Text(const char* text) {
    RValue v{};
    v.flags = 0;
    Value_InitString(&v, text);
    return v;
}

// ---- Test built-ins ------------------------------------------------------------------------

struct BuiltinLog {
    int calls = 0;
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    std::string name;             // CurrentBuiltinName while it ran
    std::vector<int32_t> counts;  // reference counts of string arguments while it ran
    uint32_t resultKindOnEntry = 0;
    int undefinedAfterArguments = 0;  // undefined slots from argc to the readable count
};
BuiltinLog g_log;

void Sum(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    ++g_log.calls;
    g_log.self = self;
    g_log.other = other;
    g_log.name = CurrentBuiltinName != nullptr ? CurrentBuiltinName : "";
    g_log.resultKindOnEntry = Value_Kind(result);
    double sum = 0;
    g_log.counts.clear();
    g_log.undefinedAfterArguments = 0;
    for (int i = std::max(argc, 0); i < BUILTIN_READABLE_ARGUMENTS; ++i)
        g_log.undefinedAfterArguments += Value_Kind(&args[i]) == VALUE_UNDEFINED ? 1 : 0;
    for (int i = 0; i < argc; ++i) {
        if (Value_Kind(&args[i]) == VALUE_STRING) {
            g_log.counts.push_back(args[i].str->count);
        } else {
            sum += Value_AsReal(&args[i]);
        }
    }
    Value_SetReal(result, sum);
}

// Sum's log, then a new text as the result, held once more by g_madeText so that the test can
// see whether the caller released the result.
RValue g_madeText{};
void MakesText(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    Sum(result, self, other, argc, args);
    Value_MakeString(result, "made");
    Value_Copy(&g_madeText, result);
}

void Raises(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    ++g_log.calls;
    Runtime_Error("builtin failed");
}

class CompiledCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        InternalFunctions_Register();
        Function_Add("cc_sum2", Sum, 2);
        Function_Add("cc_sum_any", Sum, -1);
        Function_Add("cc_raises", Raises, 0);
        Function_Add("cc_raises_none", Sum, 0);
        Script_Clear();
        Exception_Reset();
        Error_ResetStateForTest();
        g_log = BuiltinLog{};
    }
    void TearDown() override {
        CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
        Exception_Reset();
        Error_ResetStateForTest();
        Script_Clear();
        Function_Clear();
    }
    static int32_t IdOf(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        return id;
    }
};

// ---- Argument lists ---------------------------------------------------------------------------

TEST_F(CompiledCallTest, ArgListHoldsCopiesOfPassedAndUndefinedDeclared) {
    RValue text = Text("shared");
    RValue one = Number(1);
    // 6 fit inside the list; 9 take a memory-manager block.
    for (int passed : {1, 6, 9}) {
        RValue* args[9] = {&one, &text, &one, &one, &one, &one, &one, &one, &one};
        ArgList list;
        ArgList_Init(&list, passed, 3, args);
        EXPECT_EQ(list.count, passed > 3 ? passed : 3);
        EXPECT_EQ(ArgList_Get(&list, 0)->real, 1.0);
        if (passed == 1) {
            // Missing arguments read as undefined, also beyond the list.
            EXPECT_EQ(Value_Kind(ArgList_Get(&list, 1)), VALUE_UNDEFINED);
            EXPECT_EQ(Value_Kind(ArgList_Get(&list, 2)), VALUE_UNDEFINED);
            EXPECT_EQ(text.str->count, 1);
        } else {
            // Extra arguments are kept too, each a counted copy.
            EXPECT_EQ(ArgList_Get(&list, 1)->str, text.str);
            EXPECT_EQ(text.str->count, 2);
            EXPECT_EQ(ArgList_Get(&list, passed - 1)->real, 1.0);
        }
        EXPECT_EQ(list.block != nullptr, passed > ARGLIST_INLINE_COUNT);
        EXPECT_EQ(Value_Kind(ArgList_Get(&list, 9)), VALUE_UNDEFINED);
        EXPECT_EQ(Value_Kind(ArgList_Get(&list, -1)), VALUE_UNDEFINED);
        ArgList_Free(&list);
        EXPECT_EQ(text.str->count, 1);
        EXPECT_EQ(list.count, 0);
    }
    // A caller that passes a count without pointers gives undefined values.
    ArgList list;
    ArgList_Init(&list, 2, 0, nullptr);
    EXPECT_EQ(Value_Kind(ArgList_Get(&list, 1)), VALUE_UNDEFINED);
    ArgList_Free(&list);
    Value_Destroy(&text);
}

// ---- Built-ins by index ---------------------------------------------------------------------

TEST_F(CompiledCallTest, BuiltinGetsBitCopiesAndItsNameWhileItRuns) {
    QBObjectBase* self = Struct_CreateObject();
    QBObjectBase* other = Struct_CreateObject();
    RValue text = Text("argument");
    RValue two = Number(2);
    RValue* args[] = {&text, &two};
    RValue result = Text("old result");
    CountedString* oldResult = result.str;
    ++oldResult->count;  // keep the record readable after the call releases it
    CurrentBuiltinName = "outer";

    Builtin_CallByIndex(self, other, &result, 2, IdOf("cc_sum2"), args);

    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.self, self);
    EXPECT_EQ(g_log.other, other);
    EXPECT_EQ(g_log.name, "cc_sum2");
    EXPECT_EQ(g_log.counts, (std::vector<int32_t>{1}));  // no reference taken for the call
    EXPECT_EQ(g_log.resultKindOnEntry, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(oldResult->count, 1);  // the old result was released
    EXPECT_EQ(result.real, 2.0);
    EXPECT_STREQ(CurrentBuiltinName, "outer");
    // The frame that call used is clean again for the next one.
    Builtin_CallByIndex(self, other, &result, 0, IdOf("cc_sum2"), nullptr);
    EXPECT_EQ(g_log.undefinedAfterArguments, BUILTIN_READABLE_ARGUMENTS);

    // The name is put back when the built-in raises too.
    EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(self, other, &result, 0, IdOf("cc_raises"), nullptr); }),
              "builtin failed");
    EXPECT_STREQ(CurrentBuiltinName, "outer");
    CurrentBuiltinName = nullptr;
    --oldResult->count;
    RValue dropped{};
    dropped.str = oldResult;
    dropped.kind = VALUE_STRING;
    Value_Destroy(&dropped);
    Value_Destroy(&text);
}

TEST_F(CompiledCallTest, BadIndexIsAScriptErrorNotACall) {
    RValue one = Number(1);
    RValue* args[] = {&one};
    RValue result = Number(5);
    const int32_t count = Function_GetCount();
    for (int32_t index : {-1, count, 1 << 30}) {
        EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, 1, index, args); }),
                  "attempting to call invalid built-in function with index " + std::to_string(index));
        EXPECT_EQ(Value_Kind(&result), VALUE_UNDEFINED);
    }
    EXPECT_EQ(g_log.calls, 0);
}

TEST_F(CompiledCallTest, AnyArgumentCountReachesTheHandlerWithUndefinedPastTheList) {
    RValue one = Number(1);
    RValue* args[] = {&one, &one, &one};
    RValue result{};
    // The registered count is never checked: fewer, more or a negative count all call.
    struct Case {
        const char* name;
        int argc;
        double sum;
    };
    const Case cases[] = {
        {"cc_sum2", 1, 1}, {"cc_sum2", 3, 3}, {"cc_sum2", -1, 0}, {"cc_sum_any", 3, 3}, {"cc_raises_none", 2, 2},
    };
    for (const Case& c : cases) {
        g_log = BuiltinLog{};
        Builtin_CallByIndex(nullptr, nullptr, &result, c.argc, IdOf(c.name), args);
        EXPECT_EQ(g_log.calls, 1) << c.name << " " << c.argc;
        EXPECT_EQ(result.real, c.sum) << c.name << " " << c.argc;
        // Every slot a handler may read past the given arguments is undefined.
        EXPECT_EQ(g_log.undefinedAfterArguments, BUILTIN_READABLE_ARGUMENTS - std::max(c.argc, 0))
            << c.name << " " << c.argc;
    }
    // 0 is the internal functions' "a list of any length".
    Builtin_CallByIndex(nullptr, nullptr, &result, 3, IdOf("@@NewQVLArray@@"), args);
    ASSERT_EQ(Value_Kind(&result), VALUE_ARRAY);
    EXPECT_EQ(result.arr->length, 3);
    Value_Destroy(&result);
}

TEST_F(CompiledCallTest, BuiltinsWithOptionalArgumentsTakeEveryCountTheirHandlersAccept) {
    MathFunctions_Register();
    StringFunctions_Register();
    RValue ten = Number(10);
    RValue far = Number(350);
    RValue text = Text("  x  ");
    RValue* numbers[] = {&ten, &far};
    RValue* texts[] = {&text, &text, &text};
    RValue result{};
    // Registered with one argument, angle_difference reads two.
    Builtin_CallByIndex(nullptr, nullptr, &result, 2, IdOf("angle_difference"), numbers);
    EXPECT_EQ(result.real, 20.0);
    EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, 1, IdOf("angle_difference"), numbers); }),
              "angle_difference argument 2 incorrect type (undefined) expecting a Number (QBGF)");
    Builtin_CallByIndex(nullptr, nullptr, &result, 1, IdOf("string_trim_start"), texts);
    ASSERT_EQ(Value_Kind(&result), VALUE_STRING);
    EXPECT_STREQ(result.str->text, "x  ");
    // The handlers' own count errors are the ones raised.
    EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, 2, IdOf("string_trim_end"), texts); }),
              "string_trim_end :: argument 1 is not an array");
    EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, 3, IdOf("string_trim_start"), texts); }),
              "string_trim_start:: function expects either 1 or 2 arguments");
    Value_Destroy(&result);
    Value_Destroy(&text);
}

TEST_F(CompiledCallTest, LongArgumentListsReachTheBuiltinWhole) {
    RValue values[20];
    RValue* args[20];
    for (int i = 0; i < 20; ++i) {
        values[i] = Number(i + 1);
        args[i] = &values[i];
    }
    RValue result{};
    Value_InitUnset(&result);
    Builtin_CallByIndex(nullptr, nullptr, &result, 20, IdOf("cc_sum_any"), args);
    EXPECT_EQ(result.real, 210.0);
    EXPECT_STREQ(CurrentBuiltinName, nullptr) << "the name is put back";
    // The result may be dropped.
    EXPECT_EQ(Builtin_CallByIndex(nullptr, nullptr, nullptr, 20, IdOf("cc_sum_any"), args), nullptr);
    EXPECT_EQ(g_log.calls, 2);
}

// Nest(depth, marker): checks its slots past the arguments are undefined, calls itself
// with depth - 1 and one argument fewer than it got (at least one), then checks that its
// own arguments came back unchanged. Counts the calls whose checks failed.
struct NestLog {
    int32_t id = -1;
    int calls = 0;
    int dirtyPastArguments = 0;
    int changedArguments = 0;
};
NestLog g_nest;

void Nest(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ++g_nest.calls;
    for (int i = argc; i < BUILTIN_READABLE_ARGUMENTS; ++i)
        if (Value_Kind(&args[i]) != VALUE_UNDEFINED) ++g_nest.dirtyPastArguments;
    const double depth = args[0].real;
    const RValue before = args[argc - 1];
    if (depth > 0) {
        RValue next = Number(depth - 1);
        RValue marker = Number(depth * 10);
        RValue* inner[] = {&next, &marker, &marker};
        RValue innerResult{};
        Builtin_CallByIndex(nullptr, nullptr, &innerResult, std::max(argc - 1, 1), g_nest.id, inner);
    }
    if (args[0].real != depth || args[argc - 1].real != before.real) ++g_nest.changedArguments;
    Value_SetReal(result, depth);
}

TEST_F(CompiledCallTest, NestedFailedAndAliasedCallsLeaveNoArgumentBehind) {
    Function_Add("cc_nest", Nest, -1);
    g_nest = NestLog{};
    g_nest.id = IdOf("cc_nest");
    RValue result{};
    // Nested far deeper than calls usually go, so the deepest ones make their own arrays.
    for (int argc : {3, 1}) {
        RValue depth = Number(299);
        RValue marker = Number(-1);
        RValue* args[] = {&depth, &marker, &marker};
        Builtin_CallByIndex(nullptr, nullptr, &result, argc, g_nest.id, args);
    }
    EXPECT_EQ(g_nest.calls, 600);
    EXPECT_EQ(g_nest.dirtyPastArguments, 0);
    EXPECT_EQ(g_nest.changedArguments, 0);

    // A call that raises, and one whose result is its second argument, each with more
    // arguments than the check after them.
    RValue one = Number(1);
    RValue* three[] = {&one, &one, &one};
    EXPECT_EQ(ErrorOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, 3, IdOf("cc_raises"), three); }),
              "builtin failed");
    RValue x = Number(2);
    RValue* aliased[] = {&one, &x, &one};
    Builtin_CallByIndex(nullptr, nullptr, &x, 3, IdOf("cc_sum_any"), aliased);
    EXPECT_EQ(x.real, 4.0);
    Builtin_CallByIndex(nullptr, nullptr, &result, 0, IdOf("cc_sum_any"), nullptr);
    EXPECT_EQ(g_log.undefinedAfterArguments, BUILTIN_READABLE_ARGUMENTS);
    EXPECT_EQ(result.real, 0.0);
}

// ---- Extension functions -------------------------------------------------------------------

TEST_F(CompiledCallTest, ExtensionCallsGoByTheFunctionsKind) {
    Extension_SetCallEntry(0, EXTENSION_CALL_EXTERNAL, -1);  // defined, but no loaded export
    Extension_SetCallEntry(1, EXTENSION_CALL_SCRIPT, -1);
    RValue text = Text("argument");
    RValue* args[] = {&text};
    struct Case {
        int32_t id;
        bool reachedDllCall;  // DLL_Call makes the result the real 0 first
    };
    const Case cases[] = {{500000, true}, {500001, false}, {500002, false}, {499999, false}, {0, false}};
    for (const Case& c : cases) {
        RValue result = Number(9);
        Extension_CallFromCode(nullptr, nullptr, &result, 1, c.id, args);
        EXPECT_EQ(result.real, c.reachedDllCall ? 0.0 : 9.0) << c.id;
        EXPECT_EQ(text.str->count, 1) << "the copies were released";
    }
    Extension_Unload();
    Value_Destroy(&text);
}

// ---- Method values ----------------------------------------------------------------------------

struct CompiledLog {
    int calls = 0;
    QBObjectBase* self = nullptr;
    int argc = 0;
};
CompiledLog g_compiled;

RValue* CountingBody(QBObjectBase* self, QBObjectBase*, RValue* result, int argc, RValue** args) {
    ++g_compiled.calls;
    g_compiled.self = self;
    g_compiled.argc = argc;
    Value_SetReal(result, argc > 0 ? Value_AsReal(args[0]) * 10 : -1);
    return result;
}

const CompiledFunctionEntry kCountingEntry{"qvl_Script_cc_counting", CountingBody};

TEST_F(CompiledCallTest, CallingNumbersAndNonMethods) {
    RValue one = Number(1);
    RValue* args[] = {&one, &one};
    RValue result{};
    Value_InitUnset(&result);

    // The number of a built-in calls it.
    RValue callee = Number(IdOf("cc_sum2"));
    Method_CallValue(nullptr, nullptr, &result, 2, &callee, args);
    EXPECT_EQ(result.real, 2.0);
    EXPECT_EQ(g_log.calls, 1);

    // A script's number calls its compiled function.
    CScript* script = Script_Add(3, "qvl_Script_cc_counting", 0);
    script->compiled = &kCountingEntry;
    callee = Number(100003);
    Method_CallValue(nullptr, nullptr, &result, 1, &callee, args);
    EXPECT_EQ(result.real, 10.0);

    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    RValue structure{};
    structure.obj = Struct_CreateObject();
    structure.kind = VALUE_OBJECT;
    struct Case {
        RValue callee;
        const char* error;
    };
    Case cases[] = {
        {Number(99999), "attempting to call invalid function with script index 99999"},
        {Number(100007), "attempting to call invalid function with script index 100007"},
        {Number(-1), "attempting to call invalid function with script index -1"},
        {Text("cc_sum2"), "argument is not a method, unable to call"},
        {undefined, "argument is not a method, unable to call"},
        {structure, "argument is not a method, unable to call"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Method_CallValue(nullptr, nullptr, &result, 0, &c.callee, nullptr); }),
                  c.error);
        Value_Destroy(&c.callee);
    }
    Value_Destroy(&result);
}

TEST_F(CompiledCallTest, BoundMethodsRunWithTheirSelf) {
    QBObjectBase* bound = Struct_CreateObject();
    QBObjectBase* caller = Struct_CreateObject();
    RValue seven = Number(7);
    RValue* args[] = {&seven};
    RValue result{};
    Value_InitUnset(&result);

    RValue compiled{};
    Method_Create(&compiled, CountingBody, bound);
    Method_CallValue(caller, caller, &result, 1, &compiled, args);
    EXPECT_EQ(g_compiled.self, bound);
    EXPECT_EQ(result.real, 70.0);

    RValue unbound{};
    Method_Create(&unbound, CountingBody, nullptr);
    Method_CallValue(caller, caller, &result, 1, &unbound, args);
    EXPECT_EQ(g_compiled.self, caller);

    // A native method goes through the method call with copies of the arguments.
    RValue native{};
    Method_Create(&native, Sum, bound);
    RValue text = Text("copied");
    RValue* textArgs[] = {&text};
    Method_CallValue(caller, caller, &result, 1, &native, textArgs);
    EXPECT_EQ(g_log.self, bound);
    EXPECT_EQ(g_log.counts, (std::vector<int32_t>{2}));
    // A built-in reached through a method value reads undefined past its one argument.
    EXPECT_EQ(g_log.undefinedAfterArguments, BUILTIN_READABLE_ARGUMENTS - 1);
    EXPECT_EQ(text.str->count, 1);
    Value_Destroy(&text);
    Value_Destroy(&result);
}

// A body whose result is a counted value: a string only its result holds.
RValue* TextBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    CountingBody(self, other, result, argc, args);
    Value_Destroy(result);
    Value_InitString(result, "dropped by the caller");
    return result;
}

// A method called with no result wanted (a call for its effect), over compiled code, runs
// with its bound self (else the caller's) and its arguments, and what it gives is released
// (a leak here is the sanitizer's to find); over native code and by number it does the same
// through the general path.
TEST_F(CompiledCallTest, AMethodCalledForItsEffectRunsAsWithAResultAndDropsIt) {
    QBObjectBase* bound = Struct_CreateObject();
    QBObjectBase* caller = Struct_CreateObject();
    RValue seven = Number(7);
    RValue* args[] = {&seven, &seven};
    RValue boundText{};
    Method_Create(&boundText, TextBody, bound);
    RValue unboundText{};
    Method_Create(&unboundText, TextBody, nullptr);
    for (const RValue* callee : {&boundText, &unboundText}) {
        g_compiled = {};
        EXPECT_EQ(Method_CallValue(caller, caller, nullptr, 2, callee, args), nullptr);
        EXPECT_EQ(g_compiled.calls, 1);
        EXPECT_EQ(g_compiled.self, callee == &boundText ? bound : caller);
        EXPECT_EQ(g_compiled.argc, 2);
    }
    RValue native{};
    Method_Create(&native, Sum, bound);
    g_log = {};
    EXPECT_EQ(Method_CallValue(caller, caller, nullptr, 1, &native, args), nullptr);
    EXPECT_EQ(g_log.self, bound);
    RValue byNumber = Number(IdOf("cc_sum2"));
    g_log = {};
    EXPECT_EQ(Method_CallValue(caller, caller, nullptr, 2, &byNumber, args), nullptr);
    EXPECT_EQ(g_log.calls, 1);
}

// x = f(x) written with one value as result and argument: the callee reads the argument as
// it was and the value takes the result afterwards. Resetting the result first would hand
// the callee undefined, or a string already released.
TEST_F(CompiledCallTest, ResultThatIsAlsoAnArgumentIsReadBeforeItIsReplaced) {
    RValue one = Number(1);
    RValue x = Number(2);
    RValue* args[] = {&x, &one};
    Builtin_CallByIndex(nullptr, nullptr, &x, 2, IdOf("cc_sum2"), args);
    EXPECT_EQ(x.real, 3.0);

    RValue text = Text("its only holder");
    RValue* textArgs[] = {&text};
    Builtin_CallByIndex(nullptr, nullptr, &text, 1, IdOf("cc_sum_any"), textArgs);
    EXPECT_EQ(g_log.counts, (std::vector<int32_t>{1})) << "the handler saw the string, still held";
    EXPECT_EQ(Value_Kind(&text), VALUE_NUMBER);

    RValue method{};
    Method_Create(&method, CountingBody, nullptr);
    RValue y = Number(7);
    RValue* yArgs[] = {&y};
    Method_CallValue(nullptr, nullptr, &y, 1, &method, yArgs);
    EXPECT_EQ(y.real, 70.0);

    // The compiled-code helpers pass the same pointers.
    SlotRef sum2{"cc_sum2", IdOf("cc_sum2")};
    CompiledFrame f("qvl_Script_cc_caller", nullptr, nullptr);
    Local z(5.0);
    Builtin(f, sum2, &z, z, 1.0);
    EXPECT_EQ(z.v.real, 6.0);
    CallValue(f, method, &z, z);
    EXPECT_EQ(z.v.real, 60.0);
}

// ---- The compiled-code helper -----------------------------------------------------------------

// What Record saw in its argument slots while it ran.
struct SlotLog {
    std::vector<uint32_t> kinds;   // the kind in each slot, readable ones past argc included
    std::vector<double> numbers;   // the number in each slot (0 for anything else)
    std::vector<int32_t> counts;   // reference counts of string arguments
    std::vector<std::string> texts;
    int argc = -1;
};
SlotLog g_slots;

void Record(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    g_slots = SlotLog{};
    g_slots.argc = argc;
    for (int i = 0; i < BUILTIN_READABLE_ARGUMENTS; ++i) {
        const uint32_t kind = Value_Kind(&args[i]);
        g_slots.kinds.push_back(kind);
        const bool number = kind == VALUE_NUMBER || kind == VALUE_BOOL;
        g_slots.numbers.push_back(number ? args[i].real : 0.0);
        if (kind == VALUE_STRING) {
            g_slots.counts.push_back(args[i].str->count);
            g_slots.texts.emplace_back(args[i].str->text);
        }
    }
    Sum(result, self, other, 0, args);  // self, other, the name and the result on entry
    Value_SetReal(result, argc);
}

// Every argument form compiled code writes reaches the handler as a call by index hands it
// over: values as bit copies (no reference taken), numbers and bools made in their slot, a
// null value pointer as undefined, and every slot past the arguments undefined.
TEST_F(CompiledCallTest, CompiledHelperHandsOverEveryArgumentForm) {
    Function_Add("cc_record", Record, -1);
    SlotRef record{"cc_record", IdOf("cc_record")};
    QBObjectBase* self = Struct_CreateObject();
    QBObjectBase* other = Struct_CreateObject();
    CompiledFrame f("qvl_Script_cc_caller", self, other);
    Local text;
    text.Take(Text("held"));
    RValue three = Number(3);
    const RValue* nothing = nullptr;
    Local result;
    result.Take(Text("old result"));
    CurrentBuiltinName = "outer";

    Builtin(f, record, &result.v, text, three, nothing, &three, 2.5, 7, true, false);

    EXPECT_EQ(g_slots.argc, 8);
    const std::vector<uint32_t> kinds = {VALUE_STRING, VALUE_NUMBER, VALUE_UNDEFINED, VALUE_NUMBER,
                                         VALUE_NUMBER, VALUE_NUMBER, VALUE_BOOL,      VALUE_BOOL};
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(g_slots.kinds[i], kinds[i]) << "argument " << i;
    EXPECT_EQ(std::vector<double>(g_slots.numbers.begin(), g_slots.numbers.begin() + 8),
              (std::vector<double>{0, 3, 0, 3, 2.5, 7, 1, 0}));
    for (size_t i = kinds.size(); i < g_slots.kinds.size(); ++i)
        EXPECT_EQ(g_slots.kinds[i], static_cast<uint32_t>(VALUE_UNDEFINED)) << "slot " << i;
    EXPECT_EQ(g_slots.counts, (std::vector<int32_t>{1}));
    EXPECT_EQ(g_slots.texts, (std::vector<std::string>{"held"}));
    EXPECT_EQ(g_log.self, self);
    EXPECT_EQ(g_log.other, other);
    EXPECT_EQ(g_log.name, "cc_record");
    EXPECT_EQ(g_log.resultKindOnEntry, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(result.v.real, 8.0);
    EXPECT_STREQ(CurrentBuiltinName, "outer");
    EXPECT_EQ(text.v.str->count, 1);

    // With-blocks change the frame's self: the next call passes the new one.
    f.self = other;
    Builtin(f, record, &result.v);
    EXPECT_EQ(g_log.self, other);
    EXPECT_EQ(g_slots.kinds, std::vector<uint32_t>(BUILTIN_READABLE_ARGUMENTS, VALUE_UNDEFINED));
    CurrentBuiltinName = nullptr;
}

// The calls the helper hands to the general path keep its checks and errors, and none of
// them, raising or not, leaves an argument or the built-in's name behind.
TEST_F(CompiledCallTest, CompiledHelperKeepsTheChecksOfACallByIndex) {
    Function_Add("cc_record", Record, -1);
    SlotRef record{"cc_record", IdOf("cc_record")};
    SlotRef raises{"cc_raises", IdOf("cc_raises")};
    SlotRef sumAny{"cc_sum_any", IdOf("cc_sum_any")};
    SlotRef unbound{"cc_missing", Function_GetCount()};
    CompiledFrame f("qvl_Script_cc_caller", nullptr, nullptr);
    Local result;
    Local one(1.0);

    EXPECT_EQ(ErrorOf([&] { Builtin(f, unbound, &result.v, one, 2.0); }),
              "attempting to call invalid built-in function with index " + std::to_string(unbound.id));
    EXPECT_EQ(ErrorOf([&] { Builtin(f, raises, &result.v, one, 2.0, true); }), "builtin failed");
    EXPECT_EQ(Builtin(f, sumAny, nullptr, one, 2.0), nullptr);
    EXPECT_EQ(g_log.calls, 2);
    // More arguments than a frame holds, and a string literal (its value released after).
    Builtin(f, sumAny, &result.v, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17);
    EXPECT_EQ(result.v.real, 153.0);
    Builtin(f, record, &result.v, "literal", one);
    EXPECT_EQ(g_slots.texts, (std::vector<std::string>{"literal"}));
    EXPECT_EQ(g_slots.numbers[1], 1.0);
    EXPECT_EQ(result.v.real, 2.0);

    EXPECT_STREQ(CurrentBuiltinName, nullptr);
    Builtin(f, record, &result.v, one);
    EXPECT_EQ(std::count(g_slots.kinds.begin(), g_slots.kinds.end(), static_cast<uint32_t>(VALUE_UNDEFINED)),
              BUILTIN_READABLE_ARGUMENTS - 1);
}

// A fast form that halves its number and declines negative ones; one that leaves its result
// undefined, as a built-in without a result does.
int g_fastCalls = 0;
bool Halves(QBObjectBase*, const double* args, RValue* result) {
    ++g_fastCalls;
    if (args[0] < 0) return false;
    Value_InitReal(result, args[0] / 2);
    return true;
}
bool NoResult(QBObjectBase*, const double*, RValue*) {
    ++g_fastCalls;
    return true;
}

// BuiltinFast runs a fast form only for exactly its count of numbers and a result holding
// nothing counted, without the argument frame or the built-in's name; everything else, and
// what the form declines, reaches the handler; a replaced handler loses its fast form.
TEST_F(CompiledCallTest, FastFormsRunOnlyForNumbersAndLeaveTheRestToTheHandler) {
    Function_Add("cc_fast", Sum, 1, Halves);
    Function_Add("cc_fast_none", Sum, 0, NoResult);
    Function_Add("cc_fast_any", Sum, -1, Halves);
    SlotRef fast{"cc_fast", IdOf("cc_fast")}, none{"cc_fast_none", IdOf("cc_fast_none")};
    SlotRef any{"cc_fast_any", IdOf("cc_fast_any")};
    CompiledFrame f("qvl_Script_cc_caller", nullptr, nullptr);
    RValue* frame = g_BuiltinArgumentFrames.top;
    Local result, six(6.0), text;
    text.Take(Text("text"));
    struct Case {
        const char* what;
        std::function<void()> call;
        int fastCalls, handlerCalls;
        double result;
    };
    g_fastCalls = 0;
    const Case cases[] = {
        {"a number", [&] { BuiltinFast(f, fast, &result.v, six); }, 1, 0, 3},
        {"a literal", [&] { BuiltinFast(f, fast, &result.v, 5.0); }, 1, 0, 2.5},
        {"an integer literal", [&] { BuiltinFast(f, fast, &result.v, 8); }, 1, 0, 4},
        {"declined", [&] { BuiltinFast(f, fast, &result.v, -4.0); }, 1, 1, -4},
        {"a string", [&] { BuiltinFast(f, fast, &result.v, text); }, 0, 1, 0},
        {"another count", [&] { BuiltinFast(f, fast, &result.v, six, six); }, 0, 1, 12},
        {"any count", [&] { BuiltinFast(f, any, &result.v, six); }, 0, 1, 6},
        {"dropped", [&] { BuiltinFast(f, fast, nullptr, six); }, 1, 0, 0},
    };
    for (const Case& c : cases) {
        g_fastCalls = 0;
        g_log.calls = 0;
        CurrentBuiltinName = "outer";
        Value_SetReal(&result.v, 99);
        c.call();
        EXPECT_EQ(g_fastCalls, c.fastCalls) << c.what;
        EXPECT_EQ(g_log.calls, c.handlerCalls) << c.what;
        if (std::string(c.what) != "dropped") {
            EXPECT_EQ(Value_Kind(&result.v), static_cast<uint32_t>(VALUE_NUMBER)) << c.what;
            EXPECT_EQ(result.v.real, c.result) << c.what;
            EXPECT_EQ(result.v.flags, 0u) << c.what;
        }
        EXPECT_STREQ(CurrentBuiltinName, "outer") << c.what;
        EXPECT_EQ(g_BuiltinArgumentFrames.top, frame) << c.what;
        EXPECT_EQ(Value_Kind(&frame[0]), static_cast<uint32_t>(VALUE_UNDEFINED)) << c.what;
    }
    // A result holding a string takes the handler, which releases it first.
    g_fastCalls = 0;
    result.Take(Text("held"));
    BuiltinFast(f, fast, &result.v, six);
    EXPECT_EQ(g_fastCalls, 0);
    EXPECT_EQ(result.v.real, 6.0);
    // A form without a result leaves the result undefined, as its handler would.
    BuiltinFast(f, none, &result.v);
    EXPECT_EQ(g_fastCalls, 1);
    EXPECT_EQ(Value_Kind(&result.v), static_cast<uint32_t>(VALUE_UNDEFINED));
    // A new handler drops the old handler's fast form.
    Function_Replace("cc_fast", Sum);
    g_log.calls = 0;
    BuiltinFast(f, fast, &result.v, six);
    EXPECT_EQ(g_fastCalls, 1);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(result.v.real, 6.0);
    CurrentBuiltinName = nullptr;
}

// A dropped result is a value of the call's own: the handler finds it undefined, what it
// leaves there is released once the call ends, and the frame is free and undefined again.
TEST_F(CompiledCallTest, DroppedResultIsAValueOfTheCallsOwnReleasedAfterIt) {
    Function_Add("cc_makes_text", MakesText, -1);
    SlotRef makesText{"cc_makes_text", IdOf("cc_makes_text")};
    CompiledFrame f("qvl_Script_cc_caller", nullptr, nullptr);
    Local text("passed");
    RValue* frame = g_BuiltinArgumentFrames.top;
    EXPECT_EQ(Builtin(f, makesText, nullptr, text, 2.0), nullptr);
    EXPECT_EQ(g_log.calls, 1);
    EXPECT_EQ(g_log.resultKindOnEntry, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(g_log.name, "cc_makes_text");
    EXPECT_EQ(g_log.counts, (std::vector<int32_t>{1})) << "the handler borrows the argument";
    EXPECT_EQ(text.v.str->count, 1);
    ASSERT_EQ(Value_Kind(&g_madeText), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(g_madeText.str->count, 1) << "the dropped result was released once";
    Value_Destroy(&g_madeText);
    g_madeText = RValue{};
    EXPECT_EQ(g_BuiltinArgumentFrames.top, frame);
    for (int i = 0; i < BUILTIN_READABLE_ARGUMENTS; ++i)
        EXPECT_EQ(Value_Kind(&frame[i]), static_cast<uint32_t>(VALUE_UNDEFINED)) << "slot " << i;
    EXPECT_STREQ(CurrentBuiltinName, nullptr);
}

TEST_F(CompiledCallTest, MethodValueCallMayDropItsResult) {
    g_compiled = CompiledLog{};
    RValue method{};
    Method_Create(&method, CountingBody, nullptr);
    RValue seven = Number(7);
    RValue* args[] = {&seven};
    EXPECT_EQ(Method_CallValue(nullptr, nullptr, nullptr, 1, &method, args), nullptr);
    EXPECT_EQ(g_compiled.calls, 1);
    RValue callee = Number(IdOf("cc_sum2"));
    RValue* pair[] = {&seven, &seven};
    EXPECT_EQ(Method_CallValue(nullptr, nullptr, nullptr, 2, &callee, pair), nullptr);
    EXPECT_EQ(g_log.calls, 1);
}

TEST_F(CompiledCallTest, MethodOverAScriptTakesItsConstructorFlagAndStaticObject) {
    CScript* script = Script_Add(2, "qvl_Script_cc_counting", SCRIPT_CODE_CONSTRUCTOR | 2u);
    script->compiled = &kCountingEntry;
    RValue method{};
    Method_Create(&method, CountingBody, nullptr);
    auto* ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_EQ(ref->compiledFunction, &CountingBody);
    EXPECT_NE(ref->flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    EXPECT_EQ(ref->staticObject, Script_MakeStaticObject(script));
    EXPECT_EQ(ref->script, script);
    EXPECT_EQ(Value_Kind(&ref->boundSelf), VALUE_UNDEFINED);

    // A function no script runs is a plain method; so is every function once the table is
    // rebuilt without that script.
    Script_Clear();
    Script_Add(0, "qvl_Script_other", 0);
    Method_Create(&method, CountingBody, nullptr);
    ref = static_cast<CScriptRef*>(method.obj);
    EXPECT_EQ(ref->staticObject, nullptr);
    EXPECT_EQ(ref->flags & OBJECT_FLAG_CONSTRUCTOR, 0u);
    EXPECT_EQ(ref->script, nullptr);
}

TEST_F(CompiledCallTest, ScriptMethodObjects) {
    EXPECT_EQ(Script_GetMethodObject(99999), nullptr);
    EXPECT_EQ(Script_GetMethodObject(100000), nullptr);  // nothing has that number
    CScript* script = Script_Add(0, "qvl_Script_cc_counting", 0);
    QBObjectBase* object = Script_GetMethodObject(100000);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, Script_MakeStaticObject(script));
    EXPECT_EQ(Script_GetMethodObject(100000), object);
}

// ---- Locals, call stack ---------------------------------------------------------------------

TEST_F(CompiledCallTest, LocalsObjectHasItsSlotsUnset) {
    RValue locals = Number(1);
    Locals_Create(&locals, 3);
    ASSERT_EQ(Value_Kind(&locals), VALUE_OBJECT);
    EXPECT_STREQ(locals.obj->className, "Locals");
    ASSERT_EQ(locals.obj->slotCount, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Value_Kind(&locals.obj->slots[i]), VALUE_UNSET);
    EXPECT_STREQ(CallStack_GetText(), "");
}

// ---- The depth limit --------------------------------------------------------------------------

int g_recursions = 0;
// Far past any limit the test sets: only the depth limit may end the recursion (the bound
// only tells the compiler the function can return).
constexpr int kRecursionBound = 1 << 20;

RValue* Recurse(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args) {
    CompiledFrame f("qvl_Script_cc_recurse", self, other, result, argc, args, 0);
    Local temp;
    ++g_recursions;
    f.line(4);
    if (g_recursions < kRecursionBound) Script(f, Recurse, &temp);
    return result;
}

TEST_F(CompiledCallTest, RunawayRecursionIsAScriptErrorAndLeavesNothingBehind) {
    CompiledCall_SetMaxDepth(50);
    QBObjectBase* self = Struct_CreateObject();
    const ArrayOwner owner = 1234;
    Array_SetCurrentOwner(owner);
    RValue result{};
    Value_InitUnset(&result);
    for (bool trapped : {false, true}) {
        g_recursions = 0;
        Error_SetTrapped(trapped);
        EXPECT_EQ(ErrorOf([&] { Recurse(self, self, &result, 0, nullptr); }),
                  "Stack overflow: compiled code nested deeper than 50 calls in qvl_Script_cc_recurse");
        Error_SetTrapped(false);
        EXPECT_EQ(g_recursions, 50);
        EXPECT_EQ(CompiledCall_GetDepth(), 0);
        EXPECT_EQ(StackTrace_GetHead(), nullptr);
        EXPECT_EQ(Array_GetCurrentOwner(), owner);
    }
    Array_SetCurrentOwner(0);
    Value_Destroy(&result);
}

}  // namespace

}  // namespace compiled_call_test
