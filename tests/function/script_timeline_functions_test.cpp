// The script and time-line asset built-ins: indirect calls of built-ins and scripts with
// their argument ranges, script names, and time-line moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../header_test_support.h"
#include "../script_error_support.h"
#include "builtin_call_support.h"
#include "code/console.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "script/script.h"
#include "timeline/timeline.h"

namespace script_timeline_functions_test {

namespace {

using builtintest::Args;
using builtintest::Call;
using builtintest::Result;
using errortest::ErrorOf;

// What the probe built-in and the script saw last.
std::vector<double> g_seen;

// Returns 100 + argc as a marker, so a result of 102 shows both that the built-in was reached and
// that it got two arguments. The list is cleared first, so g_seen holds only the latest call, and
// a call without arguments leaves it empty.
void F_Probe(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    g_seen.clear();
    for (int i = 0; i < argc; ++i) g_seen.push_back(args[i].real);
    Value_SetReal(result, 100 + argc);
}

// A compiled script takes an array of pointers to values and returns its result slot, unlike a
// built-in, which takes the values in one block. Returning the sum keeps its results apart from
// the probe's.
RValue* qvl_Script_sum(QBObjectBase*, QBObjectBase*, RValue* result, int argc, RValue** args) {
    g_seen.clear();
    double sum = 0;
    for (int i = 0; i < argc; ++i) {
        g_seen.push_back(args[i]->real);
        sum += args[i]->real;
    }
    Value_SetReal(result, sum);
    return result;
}
// The script entry stores the address of this object, so it must outlive every test that runs the
// script.
const CompiledFunctionEntry kSum{"qvl_Script_sum", qvl_Script_sum};

class ScriptTimelineFunctionsTest : public ::testing::Test {
protected:
    // The order matters: the table is emptied before the probe is added, and the resource
    // built-ins come after it, so the probe gets index 0, which the tests pass as a literal.
    void SetUp() override {
        Error_ResetStateForTest();
        Function_Clear();
        Function_Add("probe", F_Probe, -1);  // built-in 0
        TestHeader_UseRuntime(true);
        Resource_Register();
        Script_Reset(2);
        // Only slot 1 of the two is filled, and calls reach it as 100000 + 1. Slot 0 stays without
        // a script, so 100000 can stand for an index inside the script range that has nothing to
        // run.
        Script_Add(1, "qvl_Script_sum", 0)->compiled = &kSum;
        TimeLine_Init();
        g_seen.clear();
    }
    void TearDown() override {
        TimeLine_FreeTables();
        Script_Clear();
        Function_Clear();
        Error_ResetStateForTest();
    }
};

TEST_F(ScriptTimelineFunctionsTest, ScriptExecuteCallsABuiltinOrAScriptByIndex) {
    {
        // The first argument picks the callee and is not passed on: the probe sees 7 and 8 and
        // returns 100 + 2.
        Result r;
        Args args{0, 7, 8};
        Call(r, "script_execute", args);
        EXPECT_EQ(r.Real(), 102);
        EXPECT_EQ(g_seen, (std::vector<double>{7, 8}));
    }
    {
        // 100001 selects script slot 1, which gets the other three arguments and returns 2 + 3 + 4
        // = 9.
        Result r;
        Args args{100001, 2, 3, 4};
        Call(r, "script_execute", args);
        EXPECT_EQ(r.Real(), 9);
        EXPECT_EQ(g_seen, (std::vector<double>{2, 3, 4}));
    }
    // The edges around both index ranges: one past the last built-in, the last number below the
    // scripts, the empty slot 0, one past the last slot, and a negative index.
    for (double missing : {static_cast<double>(Function_GetCount()), 99999.0, 100000.0, 100002.0, -1.0}) {
        SCOPED_TRACE(missing);
        Args args{missing};
        Result r;
        EXPECT_EQ(ErrorOf([&] { Call(r, "script_execute", args); }), "Trying to execute non-existing script.");
    }
}

TEST_F(ScriptTimelineFunctionsTest, ScriptExecuteExtPassesTheChosenRangeOfTheArray) {
    struct Case {
        std::vector<double> tail;  // offset, count after the array
        std::vector<double> passed;
        std::string error;
    };
    // The array has five elements. Offset 5 is still allowed and passes nothing, while 6 is an
    // error; a count of 10 from offset 3 is cut to the two elements left, and a negative count
    // passes nothing.
    const Case cases[] = {
        {{}, {10, 11, 12, 13, 14}, ""},
        {{1, 2}, {11, 12}, ""},
        {{5}, {}, ""},
        {{3, 10}, {13, 14}, ""},
        {{0, -1}, {}, ""},
        {{6}, {}, "array base offset 6 is out of range 0..5"},
        {{-1}, {}, "array base offset -1 is out of range 0..5"},
    };
    for (double callee : {0.0, 100001.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << callee << " offset " << (c.tail.empty() ? -9 : c.tail[0]));
            // The marker -1 is not in the array. A callee that runs with no arguments clears it,
            // so an empty list proves the call happened, while a surviving -1 proves it did not.
            g_seen = {-1};
            Args args;
            args.Real(callee).Array({10, 11, 12, 13, 14});
            // Appending just the values given makes the argument count vary, which exercises the
            // defaults for a missing offset and count.
            for (double t : c.tail) args.Real(t);
            Result r;
            const std::string error = ErrorOf([&] { Call(r, "script_execute_ext", args); }, "");
            EXPECT_EQ(error, c.error);
            if (c.error.empty())
                EXPECT_EQ(g_seen, c.passed);
            else
                EXPECT_EQ(g_seen, std::vector<double>{-1}) << "nothing is called after a range error";
        }
    }
}

TEST_F(ScriptTimelineFunctionsTest, ScriptExecuteExtWithoutAnArrayChecksTheOffsetFirst) {
    Result r;
    // The number 4 counts as an array of length 0 here, so offset 1 fails the range check before
    // the type is looked at. Without an offset the type error appears, and a missing argument
    // gives the same message.
    Args withOffset{0, 4, 1};
    EXPECT_EQ(ErrorOf([&] { Call(r, "script_execute_ext", withOffset); }), "array base offset 1 is out of range 0..0");
    Args plain{0, 4};
    EXPECT_EQ(ErrorOf([&] { Call(r, "script_execute_ext", plain); }), "script_execute_ext : argument 2 is not an array");
    Args alone{0};
    EXPECT_EQ(ErrorOf([&] { Call(r, "script_execute_ext", alone); }), "script_execute_ext : argument 2 is not an array");
}

TEST_F(ScriptTimelineFunctionsTest, ScriptNamesByIndexAndByMethod) {
    const double count = Function_GetCount();
    // An empty script slot and -1 give "<undefined>", while numbers between the built-ins and the
    // scripts give "<unknown>". The script's name comes back without its "qvl_Script_" prefix.
    const std::vector<std::pair<double, std::string>> cases = {
        {100001, "sum"}, {100000, "<undefined>"}, {-1, "<undefined>"}, {0, "probe"}, {count, "<unknown>"},
        {99999, "<unknown>"}};
    for (const auto& [index, name] : cases) {
        RValue v = builtintest::Call("script_get_name", {builtintest::Num(index)});
        EXPECT_EQ(Value_Kind(&v), VALUE_STRING) << index;
        // The expectation above does not stop the test, so the kind is tested again before the
        // string pointer is read.
        if (Value_Kind(&v) == VALUE_STRING) {
            EXPECT_EQ(std::string(v.str->text), name) << index;
        }
        Value_Destroy(&v);
    }
    RValue method{};
    Value_InitUndefined(&method);
    // The method carries the function's address and no script index, yet must lead to the same
    // name as index 100001.
    Method_Create(&method, qvl_Script_sum, nullptr);
    Result r;
    int32_t id = -1;
    // A failed lookup would leave id at -1 and the next line would use a table entry that is not
    // there, so the test stops here.
    ASSERT_TRUE(Function_Find("script_get_name", &id));
    Function_GetEntry(id)->handler(&r.value, nullptr, nullptr, 1, &method);
    ASSERT_EQ(r.Kind(), VALUE_STRING);
    EXPECT_STREQ(r.value.str->text, "sum");
    Value_Destroy(&method);

    // A script is accepted by its plain slot number or with 100000 added. Index 0 means the empty
    // script slot here, not the probe built-in.
    for (const auto& [index, exists] : std::vector<std::pair<double, double>>{{1, 1}, {100001, 1}, {0, 0}, {5, 0}}) {
        RValue v = builtintest::Call("script_exists", {builtintest::Num(index)});
        EXPECT_EQ(v.real, exists) << index;
    }
}

TEST_F(ScriptTimelineFunctionsTest, TimelineMomentsAddReplaceAndCount) {
    Result made;
    Call(made, "timeline_add");
    const double tl = made.Real();
    ASSERT_TRUE(TimeLine_Exists(static_cast<int32_t>(tl)));
    auto real = [](const char* name, std::vector<double> in) {
        std::vector<RValue> args;
        for (double d : in) args.push_back(builtintest::Num(d));
        RValue v = builtintest::Call(name, args);
        return v.real;
    };
    EXPECT_EQ(real("timeline_max_moment", {tl}), 0) << "an empty time line";
    EXPECT_EQ(real("timeline_size", {tl}), 0);
    // The moments are added out of time order, and time 10 is used twice. The result is two
    // moments sorted by time, so index 0 holds time 10.
    real("timeline_moment_add_script", {tl, 30, 100001});
    real("timeline_moment_add_script", {tl, 10, 100001});
    real("timeline_moment_add_script", {tl, 10, 100000});
    EXPECT_EQ(real("timeline_size", {tl}), 2);
    EXPECT_EQ(real("timeline_max_moment", {tl}), 30);
    const CTimeLine* data = TimeLine_Data(static_cast<int32_t>(tl));
    EXPECT_EQ(data->GetMomentTime(0), 10);
    EXPECT_EQ(data->GetMomentEvent(0)->function, 100000) << "the second script replaces the first";
    real("timeline_clear", {tl});
    EXPECT_EQ(real("timeline_size", {tl}), 0);
    // No time line has this index: -1 tells a missing one from an empty one, which gives 0.
    EXPECT_EQ(real("timeline_size", {tl + 1}), -1);
    EXPECT_EQ(real("timeline_max_moment", {tl + 1}), -1);

    Result r;
    Args missing{tl + 1};
    EXPECT_EQ(ErrorOf([&] { Call(r, "timeline_delete", missing); }), "Trying to delete non-existing timeline.");
    EXPECT_EQ(real("timeline_delete", {tl}), 1);
    EXPECT_EQ(real("timeline_exists", {tl}), 0);
}

}  // namespace

}  // namespace script_timeline_functions_test
