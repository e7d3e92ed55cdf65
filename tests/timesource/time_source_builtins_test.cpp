// The time-source built-ins as scripts call them: results, the console messages of misuse by
// id, argument-count errors, destruction rules, call_later/call_cancel and the tempo pair.
#include "function/function_time_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "code/array.h"
#include "code/internal_call_support.h"
#include "function/function_registry.h"
#include "timesource/time_source_test_support.h"

namespace time_source_builtins_test {

namespace {

using inttest::Args;
using tstest::Callback;
using tstest::ConsoleOf;
using tstest::CountCalls;
using tstest::ErrorOf;
using tstest::OnCall;
using tstest::Step;

// A result slot that releases itself.
struct Result {
    // The slot owns what a built-in writes into it, such as the array of children, and releases it
    // at the end of the scope.
    RValue v{};
    // Starting as undefined means that a built-in which writes no result leaves the slot reading
    // undefined.
    Result() { v.kind = VALUE_UNDEFINED; }
    ~Result() { Value_Destroy(&v); }
};

class TimeSourceBuiltinTest : public tstest::TimeSourceTest {
protected:
    void SetUp() override {
        tstest::TimeSourceTest::SetUp();
        // Clearing before registering leaves just the time-source built-ins in the registry, on
        // which the test of their count and order relies.
        Function_Clear();
        TimeSource_Register();
    }
    void TearDown() override {
        Function_Clear();
        tstest::TimeSourceTest::TearDown();
    }

    // name(args) into result; the console text it printed is kept in printed.
    void Call(const char* name, Result& result, Args& args) {
        // Each call replaces the earlier text, so a check of printed concerns only the latest
        // call, including those made through Get(), Do() and Create().
        printed = ConsoleOf([&] { inttest::Call(name, &result.v, nullptr, nullptr, args); });
    }
    // name(id) for the one-argument built-ins.
    void CallId(const char* name, Result& result, double id) {
        Args args;
        args.Real(id);
        Call(name, result, args);
    }
    // The real result of name(id), NaN for undefined (the getters' -1).
    double Get(const char* name, double id) {
        Result r;
        CallId(name, r, id);
        // NaN compares unequal to everything, itself included, so tests must ask std::isnan for an
        // undefined result.
        if (Value_Kind(&r.v) == VALUE_UNDEFINED) return std::nan("");
        // Numbers and bools both keep their value in the real field, which lets time_source_exists
        // be compared with 0 and 1.
        EXPECT_TRUE(Value_Kind(&r.v) == VALUE_NUMBER || Value_Kind(&r.v) == VALUE_BOOL) << name;
        return r.v.real;
    }
    // time_source_create(parent, period, units, callback[, ...extra]) -> id (NaN when not a number).
    double Create(double parent, double period, double units, const RValue& callback) {
        Args args;
        args.Real(parent).Real(period).Real(units).Value(callback);
        Result r;
        Call("time_source_create", r, args);
        // A refused create still answers with the number -1, so NaN here means that the result was
        // no number at all.
        return Value_Kind(&r.v) == VALUE_NUMBER ? r.v.real : std::nan("");
    }
    void Do(const char* name, double id) {
        // Drops the result; what remains for the test to look at is printed and the state of the
        // sources.
        Result r;
        CallId(name, r, id);
    }

    std::string printed;
};

// The first source created in a fresh test gets id 3, so before any creation this id is missing.
constexpr const char* kMissing3 = "Error: Index 3 does not correspond to an existing time source\n";

TEST_F(TimeSourceBuiltinTest, RegistersTheTwentyOneBuiltInsInOrder) {
    const char* names[] = {"time_source_create",
                           "time_source_destroy",
                           "time_source_start",
                           "time_source_stop",
                           "time_source_pause",
                           "time_source_resume",
                           "time_source_reset",
                           "time_source_reconfigure",
                           "time_source_get_period",
                           "time_source_get_reps_completed",
                           "time_source_get_reps_remaining",
                           "time_source_get_units",
                           "time_source_get_time_remaining",
                           "time_source_get_state",
                           "time_source_get_parent",
                           "time_source_get_children",
                           "time_source_exists",
                           "time_seconds_to_bpm",
                           "time_bpm_to_seconds",
                           "call_later",
                           "call_cancel"};
    // An exact count catches an added built-in that the name list does not know.
    ASSERT_EQ(Function_GetCount(), 21);
    for (int32_t i = 0; i < 21; ++i) EXPECT_STREQ(Function_GetEntry(i)->name, names[i]);
}

TEST_F(TimeSourceBuiltinTest, ACreatedSourceWaitsForStartAndAnswersItsQueries) {
    Callback<1> f;
    // Parent 0, period 1.5 and units 0, with the optional arguments left out; the queries below
    // show that this means a single repetition.
    EXPECT_EQ(Create(0, 1.5, 0, f.v), 3);
    EXPECT_EQ(Get("time_source_get_state", 3), TIME_SOURCE_INITIAL);
    EXPECT_EQ(Get("time_source_get_period", 3), 1.5);
    EXPECT_EQ(Get("time_source_get_units", 3), 0);
    EXPECT_EQ(Get("time_source_get_parent", 3), 0);
    EXPECT_EQ(Get("time_source_get_reps_remaining", 3), 1);
    EXPECT_EQ(Get("time_source_get_time_remaining", 3), 1.5);
    // These steps would cover the period twice over, but a source that was not started collects no
    // time.
    for (int i = 0; i < 3; ++i) Step(1'000'000, 0);
    EXPECT_EQ(CountCalls(1), 0);
    Do("time_source_start", 3);
    EXPECT_EQ(Get("time_source_get_state", 3), TIME_SOURCE_ACTIVE);
    Step(1'000'000, 0);
    // One step of 1'000'000 takes 1 off the period: 1.5 - 1 = 0.5.
    EXPECT_EQ(Get("time_source_get_time_remaining", 3), 0.5);
    Step(1'000'000, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(Get("time_source_get_state", 3), TIME_SOURCE_STOPPED);
    EXPECT_EQ(Get("time_source_get_reps_completed", 3), 1);
    // The second step overshoots the period by 0.5, yet the remaining time stops at 0 and does not
    // go negative.
    EXPECT_EQ(Get("time_source_get_time_remaining", 3), 0);
    // A source repeating for ever reports its remaining repetitions as undefined.
    Args args;
    // The fifth argument should be the callback's argument array; passing a method there must
    // raise a script error.
    args.Real(1).Real(2).Real(1).Value(f.v).Value(f.v).Real(-1);
    Result r;
    printed.clear();
    const std::string error = ErrorOf([&] { Call("time_source_create", r, args); });
    EXPECT_NE(error.find("Time source callback arguments must be an array"), std::string::npos);
    Args good;
    RValue empty{};
    empty.kind = VALUE_ARRAY;
    empty.arr = Array_Create();
    // The same call with an empty array in fifth place. The sixth argument, -1, asks for endless
    // repetition.
    good.Real(1).Real(2).Real(1).Value(f.v).Value(empty).Real(-1).Real(0);
    Call("time_source_create", r, good);
    Value_Destroy(&empty);
    // The id is taken from the result because the refused attempt above does not settle which
    // number comes next.
    const double forever = r.v.real;
    EXPECT_TRUE(std::isnan(Get("time_source_get_reps_remaining", forever)));
    EXPECT_EQ(Get("time_source_get_parent", forever), 1);
    EXPECT_EQ(Get("time_source_get_period", forever), 2);
}

TEST_F(TimeSourceBuiltinTest, BuiltInRootsAnswerOnlyWhatTheirKindAllows) {
    // Root 0 has no state and no period: undefined, without a message.
    EXPECT_TRUE(std::isnan(Get("time_source_get_state", 0)));
    EXPECT_TRUE(std::isnan(Get("time_source_get_period", 0)));
    // Covers the period query only, the latest of the two calls.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Get("time_source_get_state", 1), TIME_SOURCE_ACTIVE);
    EXPECT_EQ(Get("time_source_exists", 1), 1);
    // Id 2 does not count as existing, though call_cancel below still refuses it as built in.
    EXPECT_EQ(Get("time_source_exists", 2), 0);

    struct Case {
        const char* name;
        double id;
        const char* message;
    };
    // The same id can fail in different ways. For 2, time_source_start reports a missing source
    // and call_cancel a built-in one; for 3, call_cancel reports it missing. Pausing root 0 fails
    // as stateless, while stopping root 1, which has a state, is refused for being built in.
    const Case cases[] = {
        {"time_source_pause", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_start", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_stop", 1, "Error: Cannot stop a built-in time source\n"},
        {"time_source_reset", 0, "Error: Cannot reset a built-in time source\n"},
        {"time_source_destroy", 1, "Error: Cannot destroy a built-in time source\n"},
        {"time_source_get_state", 3, kMissing3},
        {"time_source_get_children", 3, kMissing3},
        {"time_source_start", 2, "Error: Index 2 does not correspond to an existing time source\n"},
        {"call_cancel", 2, "Error: Cannot destroy a built-in time source\n"},
        {"call_cancel", 3, kMissing3},
    };
    for (const Case& c : cases) {
        Result r;
        CallId(c.name, r, c.id);
        EXPECT_EQ(printed, c.message) << c.name << " " << c.id;
        // A refusal must not leave a number behind that a script could take for an answer.
        EXPECT_EQ(Value_Kind(&r.v), VALUE_UNDEFINED) << c.name;
    }
}

TEST_F(TimeSourceBuiltinTest, PausingTheGameRootPausesEverySourceUnderIt) {
    Callback<1> f;
    const double a = Create(1, 1, 1, f.v);
    // A grandchild of root 1, so the pause has to travel two levels down to reach it.
    const double b = Create(a, 1, 1, f.v);
    const double other = Create(0, 1, 1, f.v);
    Do("time_source_start", a);
    Do("time_source_start", other);
    Do("time_source_pause", 1);
    EXPECT_EQ(Get("time_source_get_state", 1), TIME_SOURCE_PAUSED);
    EXPECT_EQ(Get("time_source_get_state", a), TIME_SOURCE_PAUSED);
    EXPECT_EQ(Get("time_source_get_state", b), TIME_SOURCE_PAUSED);
    // This source hangs under root 0 and keeps running, which shows that the pause follows the
    // tree and is not global.
    EXPECT_EQ(Get("time_source_get_state", other), TIME_SOURCE_ACTIVE);
    Do("time_source_resume", 1);
    // b got no start call of its own, yet it reads paused after the pause and active after the
    // resume, not initial.
    EXPECT_EQ(Get("time_source_get_state", b), TIME_SOURCE_ACTIVE);
}

TEST_F(TimeSourceBuiltinTest, DestroyingRespectsBuiltInsParentsAndWholeTrees) {
    Callback<1> f;
    const double parent = Create(0, 1, 1, f.v);
    const double child = Create(parent, 1, 1, f.v);
    const double loner = Create(0, 1, 1, f.v);
    Result r;
    CallId("time_source_get_children", r, 0);
    ASSERT_EQ(Value_Kind(&r.v), VALUE_ARRAY);
    // Only direct children are listed, in the order of their creation: child belongs to parent and
    // is missing from the array.
    ASSERT_EQ(Array_GetLength(r.v.arr), 2);
    EXPECT_EQ(r.v.arr->elements[0].real, parent);
    EXPECT_EQ(r.v.arr->elements[1].real, loner);

    Do("time_source_destroy", 0);
    EXPECT_EQ(printed, "Error: Cannot destroy a built-in time source\n");
    // Without the tree flag a source with children is refused outright, so the count below is
    // still three. The roots are not part of that count.
    Do("time_source_destroy", parent);
    EXPECT_EQ(printed,
              "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
    EXPECT_EQ(TimeSource_Count(), 3);
    Args tree;
    tree.Real(parent).Bool(true);
    // The flag takes parent and child together; loner is a sibling of parent and stays.
    Call("time_source_destroy", r, tree);
    EXPECT_EQ(Get("time_source_exists", parent), 0);
    EXPECT_EQ(Get("time_source_exists", child), 0);
    EXPECT_EQ(Get("time_source_exists", loner), 1);
    // A root's whole tree: every child goes, the root stays.
    Create(0, 1, 1, f.v);
    Args rootTree;
    rootTree.Real(0).Bool(true);
    // loner and the source just created both go. The root itself is kept, although destroying it
    // alone is an error.
    Call("time_source_destroy", r, rootTree);
    EXPECT_EQ(TimeSource_Count(), 0);
    EXPECT_EQ(Get("time_source_exists", 0), 1);
    // Without the second argument, or with false, only single sources go.
    const double single = Create(1, 1, 1, f.v);
    Args notTree;
    notTree.Real(single).Bool(false);
    // A false flag behaves like a missing one, and works here because the source has no children.
    Call("time_source_destroy", r, notTree);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceBuiltinTest, ACallbackMayDestroyItsOwnSourceOrItsWholeTree) {
    Callback<1> self;
    Callback<2> sibling;
    // Period 1 in units 1 is due after a single step, even one in which no time passes.
    const double own = Create(0, 1, 1, self.v);
    Do("time_source_start", own);
    // It is only marked while the callback runs: gone for lookups at once, removed after.
    OnCall() = [&](int tag) {
        // The hook runs for any callback, so the tag limits it to the source under test.
        if (tag != 1) return;
        Do("time_source_destroy", own);
        EXPECT_EQ(Get("time_source_exists", own), 0);
        // The source still counts here because the step that runs this callback is not finished
        // with it; it is removed by the time Step() returns, as the count of 0 below shows.
        EXPECT_EQ(TimeSource_Count(), 1);
    };
    Step(0, 0);
    EXPECT_EQ(CountCalls(1), 1);
    EXPECT_EQ(TimeSource_Count(), 0);

    // The tree of root 0 from a callback under it: everything is marked, nothing fires after.
    const double a = Create(0, 1, 1, self.v);
    // Both sources are due in the same step. a runs first and marks the whole tree, so b must be
    // skipped although its time has come.
    const double b = Create(0, 1, 1, sibling.v);
    Do("time_source_start", a);
    Do("time_source_start", b);
    OnCall() = [&](int tag) {
        if (tag != 1) return;
        Args args;
        args.Real(0).Bool(true);
        Result r;
        inttest::Call("time_source_destroy", &r.v, nullptr, nullptr, args);
    };
    Step(0, 0);
    // Calls add up over the test: one from the first part and one from a.
    EXPECT_EQ(CountCalls(1), 2);
    EXPECT_EQ(CountCalls(2), 0);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceBuiltinTest, CallLaterIsCancelledOnlyThroughCallCancel) {
    Callback<1> f;
    Args args;
    // Period 3 in units 1, so without the cancellation the callback would run in the third step.
    args.Real(3).Real(1).Value(f.v);
    Result r;
    Call("call_later", r, args);
    ASSERT_EQ(Value_Kind(&r.v), VALUE_NUMBER);
    const double id = r.v.real;
    EXPECT_EQ(id, 3);
    // The id is real, but the time_source functions treat it as missing, and
    // time_source_reconfigure below prints the same message as for an unknown id.
    EXPECT_EQ(Get("time_source_exists", id), 0);
    Args reconfigure;
    reconfigure.Real(id).Real(1).Real(1).Value(f.v);
    Call("time_source_reconfigure", r, reconfigure);
    EXPECT_EQ(printed, kMissing3);
    Step(0, 0);
    // Cancelled with one of its three steps gone. The empty text below proves that call_cancel
    // accepted the id, and the further steps that nothing is left to fire.
    Do("call_cancel", id);
    EXPECT_EQ(printed, "");
    for (int i = 0; i < 5; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 0);
    EXPECT_EQ(TimeSource_Count(), 0);

    // With loop it fires every period until cancelled, also from its own callback.
    Args loop;
    loop.Real(1).Real(1).Value(f.v).Bool(true);
    Call("call_later", r, loop);
    const double looping = r.v.real;
    OnCall() = [&](int) {
        // The count already includes the running call, so the third call cancels the loop itself.
        // Of the six steps only three run the callback.
        if (CountCalls(1) == 3) Do("call_cancel", looping);
    };
    for (int i = 0; i < 6; ++i) Step(0, 0);
    EXPECT_EQ(CountCalls(1), 3);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourceBuiltinTest, ReconfigureReturnsTheSourceToItsInitialState) {
    Callback<1> f;
    const double id = Create(1, 1, 1, f.v);
    Do("time_source_start", id);
    Args args;
    // A method in fifth place is no array, so the call must fail on its arguments.
    args.Real(id).Real(4).Real(1).Value(f.v).Value(f.v);
    Result r;
    // Five arguments: the fifth must be the argument array.
    EXPECT_NE(ErrorOf([&] { Call("time_source_reconfigure", r, args); }).find("must be an array"),
              std::string::npos);
    // The failed call leaves the source as it was: the arguments are checked before anything is
    // reset.
    EXPECT_EQ(Get("time_source_get_state", id), TIME_SOURCE_ACTIVE);
    Args ok;
    ok.Real(id).Real(4).Real(1).Value(f.v);
    Call("time_source_reconfigure", r, ok);
    // The source was running, so after a reconfigure a script has to start it again.
    EXPECT_EQ(Get("time_source_get_state", id), TIME_SOURCE_INITIAL);
    EXPECT_EQ(Get("time_source_get_period", id), 4);
    Args onRoot;
    onRoot.Real(1).Real(4).Real(1).Value(f.v);
    Call("time_source_reconfigure", r, onRoot);
    // Reconfiguring a root is refused with the message for a reset, not with one of its own.
    EXPECT_EQ(printed, "Error: Cannot reset a built-in time source\n");
}

TEST_F(TimeSourceBuiltinTest, WrongArgumentCountsAreScriptErrors) {
    Callback<1> f;
    struct Case {
        const char* name;
        int count;
        const char* message;
    };
    // The counts lie just outside the permitted ranges: 3 and 8 around 4 to 7, 0 below 1 to 2, and
    // 2 below 3 to 4.
    const Case cases[] = {
        {"time_source_create", 3, "time_source_create: 4-7 arguments are required"},
        {"time_source_create", 8, "time_source_create: 4-7 arguments are required"},
        {"time_source_reconfigure", 3, "time_source_reconfigure: 4-7 arguments are required"},
        {"time_source_reconfigure", 8, "time_source_reconfigure: 4-7 arguments are required"},
        {"time_source_destroy", 0, "time_source_destroy: 1-2 arguments are required"},
        {"call_later", 2, "call_later: 3-4 arguments are required"},
    };
    for (const Case& c : cases) {
        Args args;
        // Zeros will do, since the count is what gets reported.
        for (int i = 0; i < c.count; ++i) args.Real(0);
        Result r;
        EXPECT_NE(ErrorOf([&] { Call(c.name, r, args); }).find(c.message), std::string::npos) << c.name;
        if (std::string(c.name) == "time_source_create") {
            // The result is already -1 when the script error is raised, so a failed create does
            // not leave undefined behind.
            EXPECT_EQ(r.v.real, -1);
        }
    }
    EXPECT_EQ(TimeSource_Count(), 0);
    // With a permitted count but an unknown parent, create prints to the console and returns -1
    // instead of raising a script error.
    EXPECT_EQ(Create(9, 1, 1, f.v), -1);
    EXPECT_EQ(printed, "Error: Index 9 does not correspond to an existing time source\n");
}

TEST_F(TimeSourceBuiltinTest, TempoConversionsShareOneRule) {
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Both directions compute 60 / value: 60 / 120 = 0.5 and 60 / 0.5 = 120. Zero and negative
    // input give infinity, so -2 does not yield -30.
    const Case cases[] = {
        {"time_bpm_to_seconds", 120, 0.5}, {"time_seconds_to_bpm", 0.5, 120}, {"time_bpm_to_seconds", 0, inf},
        {"time_seconds_to_bpm", -2, inf},  {"time_seconds_to_bpm", 60, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.name, c.value), c.expected) << c.name << " " << c.value;
}

}  // namespace

}  // namespace time_source_builtins_test
