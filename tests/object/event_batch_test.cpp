// A pass's direct runs at their edges: the nesting limit reached when the pass starts, and
// a run that fails (a raised error, or a failure the run reports) ending the game with the
// dispatch state given back.
#include <string>

#include "../script_error_support.h"
#include "code/error_report.h"
#include "event_test_support.h"
#include "run/command_line.h"

namespace event_batch_test {

namespace {

using namespace evtest;

// Notes whether the error-raised flag was clear when the run began, then reports the run
// as failed, as the interpreter does.
std::vector<bool> g_RaisedAtStart;
RValue* FailBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    g_RaisedAtStart.push_back(Error_WasRaised());
    Code_SetPendingError("the run failed");
    return result;
}

// The shared test game with the failing body appended.
constexpr int32_t kFail = kBodyCount;
CompiledFunctionEntry g_WithFail[kBodyCount + 1];
void WithFailInit(CompiledCodeInfo* info) {
    for (int32_t i = 0; i < kBodyCount; ++i) g_WithFail[i] = g_Bodies[i];
    g_WithFail[kFail] = CompiledFunctionEntry{"qvl_Object_test_fail", FailBody, nullptr};
    info->codeCount = kBodyCount + 1;
    info->functions = g_WithFail;
}

class EventBatchTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        CompiledCode_SetGame(WithFailInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        g_RaisedAtStart.clear();
    }
};

void OnStep(CObjectKW* object, int32_t body) {
    auto event = std::make_unique<CEvent>(object->index);
    event->Load(body);
    object->AddOwnEvent(EVENT_TYPE_STEP, 0, std::move(event));
}

TEST_F(EventBatchTest, APassStartedOneLevelBelowTheLimitRunsAndOneAtTheLimitRaisesForEachInstance) {
    OnStep(MakeObject(0), kLog);
    Link();
    MakeInstance(0);
    MakeInstance(0);

    EventDepth = EVENT_DEPTH_LIMIT - 1;
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_Seen.size(), 2u);
    for (const Seen& seen : g_Seen) EXPECT_EQ(seen.depth, EVENT_DEPTH_LIMIT);
    EXPECT_EQ(EventDepth, EVENT_DEPTH_LIMIT - 1);
    EXPECT_FALSE(Error_WasRaised());

    // At the limit no run happens: each raises the recursion error (only noted while trapped).
    g_Seen.clear();
    EventDepth = EVENT_DEPTH_LIMIT;
    Error_SetTrapped(true);
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    Error_SetTrapped(false);
    EXPECT_TRUE(g_Seen.empty());
    EXPECT_TRUE(Error_WasRaised());
    EXPECT_EQ(EventDepth, EVENT_DEPTH_LIMIT);
    EventDepth = 0;
}

TEST_F(EventBatchTest, AFailedRunWhileErrorsAreTrappedLeavesTheNextRunStartingClean) {
    OnStep(MakeObject(0), kFail);
    Link();
    MakeInstance(0);
    MakeInstance(0);
    Error_SetTrapped(true);
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    Error_SetTrapped(false);
    EXPECT_EQ(g_Seen.size(), 2u);
    // The first run's failure was raised, and the second run began with the flag cleared.
    EXPECT_EQ(g_RaisedAtStart, (std::vector<bool>{false, false}));
    EXPECT_TRUE(Error_WasRaised());
    EXPECT_EQ(EventDepth, 0);
    // The failure was taken with its report.
    EXPECT_FALSE(g_CodeRunFlags.failed);
}

struct ProcessEnded {
    int32_t code;
};

// Runs a Step pass over two instances of an object whose Step runs body, with the game's end
// turned into an exception; expects the game to end with code 1 after runsSeen logged runs
// and the dispatch state to be as before the pass.
void ExpectPassEndsTheGame(int32_t body, size_t runsSeen) {
    OnStep(MakeObject(0), body);
    Link();
    MakeInstance(0);
    MakeInstance(0);
    ErrorReportServices services;
    services.exitProcess = [](int32_t code) { throw ProcessEnded{code}; };
    ErrorReport_SetServices(services);
    g_CommandLineOptions.headless = true;  // no dialog: the report goes to the console
    CurrentEvent = CurrentEventValues{5, 6, 7};
    Event_SetArgumentRelative(true);
    int32_t code = -1;
    try {
        EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    } catch (const ProcessEnded& ended) {
        code = ended.code;
    }
    g_CommandLineOptions.headless = false;
    ErrorReport_SetServices({});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(g_Seen.size(), runsSeen);  // the game ended at the first instance
    EXPECT_EQ(EventDepth, 0);
    EXPECT_EQ(CurrentEvent.type, 5);
    EXPECT_EQ(CurrentEvent.subtype, 6);
    EXPECT_EQ(CurrentEvent.objectIndex, 7);
    EXPECT_TRUE(Event_GetArgumentRelative());
}

TEST_F(EventBatchTest, AnErrorRaisedInAPassEndsTheGameAndGivesTheDispatchStateBack) {
    ExpectPassEndsTheGame(kRaise, 0);
}

TEST_F(EventBatchTest, ARunReportedFailedInAPassEndsTheGameAndGivesTheDispatchStateBack) {
    ExpectPassEndsTheGame(kFail, 1);
}

// One handler's run outside a pass: a compiled record is called directly, and ends as the
// record's general run does (argument_relative cleared for the run and put back, a reported
// failure raised, the flags as they were left), for a table of bodies and starting states.
TEST_F(EventBatchTest, AHandlersDirectRunEndsAsTheRecordsGeneralRun) {
    CObjectKW* object = MakeObject(0);
    Link();
    CInstance* instance = MakeInstance(0);
    // The general run, as a handler's run went before the direct call.
    auto general = [](CEvent& event, CInstance* self) {
        const bool saved = Event_GetArgumentRelative();
        Event_SetArgumentRelative(false);
        struct Restore {
            bool saved;
            ~Restore() { Event_SetArgumentRelative(saved); }
        } restore{saved};
        RValue result{};
        Value_InitUnset(&result);
        struct Release {
            RValue* value;
            ~Release() { Value_Free(value); }
        } release{&result};
        return Code_ExecuteChecked(self, self, event.code.get(), &result, 1);
    };
    const int32_t bodies[] = {kLog, kFail, kRaise, kSetRelative};
    for (int32_t body : bodies) {
        for (bool trapped : {false, true}) {
            for (bool relative : {false, true}) {
                std::string outcome[2];
                for (int form = 0; form < 2; ++form) {
                    CEvent event(object->index);
                    event.Load(body);
                    g_Seen.clear();
                    g_RelativeSeen.clear();
                    Error_SetTrapped(trapped);
                    Error_SetRaised(false);
                    Event_SetArgumentRelative(relative);
                    bool ran = false;
                    const std::string error = errortest::ErrorOf([&] {
                        ran = form == 0 ? event.Execute(instance, instance) : general(event, instance);
                    });
                    Error_SetTrapped(false);
                    outcome[form] = error + " ran " + std::to_string(ran) + " seen " + std::to_string(g_Seen.size()) +
                                    " raised " + std::to_string(Error_WasRaised()) + " failed " +
                                    std::to_string(g_CodeRunFlags.failed) + " relative " +
                                    std::to_string(Event_GetArgumentRelative()) + " relative seen " +
                                    std::to_string(g_RelativeSeen.size() == 1 && !g_RelativeSeen[0]);
                }
                EXPECT_EQ(outcome[0], outcome[1]) << "body " << body << (trapped ? " trapped" : "")
                                                  << (relative ? " relative" : "");
            }
        }
    }
    Error_SetRaised(false);
    Event_SetArgumentRelative(false);
}

}  // namespace

}  // namespace event_batch_test
