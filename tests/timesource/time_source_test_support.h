// Shared pieces of the time-source tests: fresh roots per test, callbacks that record their
// calls (and may act on the trees), and steps driven with chosen real and game time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "timesource/time_source.h"

namespace tstest {

// One call of a recording callback.
struct Call {
    int tag;                    // which callback
    QBObjectBase* self;         // the self it ran with
    std::vector<double> reals;  // its numeric arguments (NaN for other kinds)
};

// Calls recorded by the callbacks, and what a callback does besides recording.
inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}
inline std::function<void(int tag)>& OnCall() {
    static std::function<void(int tag)> action;
    return action;
}

// Records the call under tag, then runs the test's action.
template <int Tag>
void Record(RValue*, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    Call call{Tag, self, {}};
    for (int i = 0; i < argc; ++i) {
        const uint32_t kind = Value_Kind(&args[i]);
        call.reals.push_back(kind == VALUE_NUMBER ? args[i].real : std::numeric_limits<double>::quiet_NaN());
    }
    Calls().push_back(call);
    if (OnCall()) OnCall()(Tag);
}

// Counts of the calls with tag.
inline int CountCalls(int tag) {
    int n = 0;
    for (const Call& c : Calls())
        if (c.tag == tag) ++n;
    return n;
}

// A method value over Record<Tag> that releases itself.
template <int Tag>
struct Callback {
    RValue v{};
    Callback() {
        v.kind = VALUE_UNDEFINED;
        Method_Create(&v, Record<Tag>, nullptr);
    }
    ~Callback() { Value_Destroy(&v); }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
};

// One step: real time for roots 0 and 2 as the frame adds it, then the step's phase.
inline void Step(int64_t realMicros, int64_t gameMicros) {
    TimeSource_AddRootTime(realMicros);
    TimeSource_StepWithDelta(gameMicros);
}

// Fresh roots, a clean error state in which raised errors throw, and no recorded calls.
class TimeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Error_ResetStateForTest();
        Error_SetVariableNamesLoaded(true);
        TimeSource_InitRoots();
        Calls().clear();
        OnCall() = nullptr;
    }
    void TearDown() override {
        OnCall() = nullptr;
        TimeSource_FreeRoots();
        Calls().clear();
        Error_ResetStateForTest();
    }
};

// What the output console received while fn ran.
template <typename Fn>
std::string ConsoleOf(Fn fn) {
    Console_BeginCapture();
    fn();
    return Console_EndCapture();
}

// The message of the script error that fn raises, or "<no error>".
using errortest::ErrorOf;

}  // namespace tstest
