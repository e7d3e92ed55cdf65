// The event, alarm, game-speed and debug-command built-ins: which handlers event_perform,
// event_user, event_perform_object and event_inherited run through the parent chain,
// alarms read, set and fired by the step, the game speed in both units, event_perform_async
// and debug_event's commands.
#include "function/function_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../sound/audio_engine_fixture.h"
#include "code/code.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "font/font_table.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "object/object_table.h"
#include "path/mp_grid.h"
#include "platform/time_source.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "run/room_world_support.h"
#include "run/step_events.h"
#include "sound/audio_emitter.h"

namespace event_functions_test {

namespace {

using worldtest::Link;
using worldtest::MakeInstance;
using worldtest::MakeObject;
using worldtest::On;

// What a logging handler saw: the instance, the event and the object defining the handler.
struct Seen {
    int32_t id;
    int32_t type;
    int32_t subtype;
    int32_t objectIndex;
};
// Handlers are plain functions with no user data, so what they saw goes through this global. SetUp
// empties it, and tests that check several dispatches clear it in between.
std::vector<Seen> g_Seen;

// The cast is unchecked: it holds because the tests dispatch events on objects made by
// MakeInstance. A handler run on a plain struct would read a wrong id.
CInstance* AsInstance(QBObjectBase* o) {
    return static_cast<CInstance*>(o);
}

// CurrentEvent is read at the moment of the call, so a handler has to log before it starts a
// nested event if the entry is to describe the handler itself.
void Log(QBObjectBase* self) {
    g_Seen.push_back(
        {AsInstance(self)->id, CurrentEvent.type, CurrentEvent.subtype, CurrentEvent.objectIndex});
}

RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    return result;
}

// Logs, then calls event_inherited.
RValue* InheritBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int, RValue**) {
    // Logging first puts the descendant's entry ahead of its ancestor's in g_Seen, which is the
    // order the inheritance test checks.
    Log(self);
    RValue r{};
    Value_InitUnset(&r);
    F_EventInherited(&r, self, other, 0, nullptr);
    return result;
}

// Runtime_Error leaves by throwing QBQVLException, so the return serves the signature. Nothing is
// logged, and g_Seen stays as it was when this body runs.
RValue* RaiseBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    Runtime_Error("handler failed");
    return result;
}

// The values index g_Bodies and are what On takes as its last argument. Where a test leaves that
// argument out, the logging body is the one that runs.
enum Body : int32_t { kLog = 0, kInherit, kRaise, kBodyCount };

// The order must follow Body: a row moved here without its enumerator would silently attach
// another handler to the tests' events.
CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Object_evfn_log", LogBody, nullptr},
    {"qvl_Object_evfn_inherit", InheritBody, nullptr},
    {"qvl_Object_evfn_raise", RaiseBody, nullptr},
};

// Given to OpenWorld as the game's start-up hook, so the handler table is in place before a test
// attaches bodies with On.
void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    info->functions = g_Bodies;
}

// Argument lists built from numbers or texts; released with the list.
class Args {
public:
    // Lets a test write the arguments in braces at the call, as in CallReal(F_AlarmSet, instance,
    // {2, 2}), by forwarding to the vector constructor.
    Args(std::initializer_list<double> numbers) : Args(std::vector<double>(numbers)) {}
    explicit Args(const std::vector<double>& numbers) {
        for (double n : numbers) {
            values_.emplace_back();
            Value_InitReal(&values_.back(), n);
        }
    }
    // Builds the pair debug_event expects: the command text, then the quiet flag. The list gets
    // its full size first, so neither value moves after it has been set.
    explicit Args(const char* text, bool quiet) {
        values_.resize(2);
        Value_InitString(&values_[0], text);
        Value_InitBool(&values_[1], quiet);
    }
    ~Args() {
        for (RValue& v : values_) Value_Destroy(&v);
    }
    // A copied list would hold the same values twice and destroy them twice. CallReal can still
    // take an Args by value, because a braced list builds the parameter in place.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    int count() const { return static_cast<int>(values_.size()); }
    RValue* data() { return values_.data(); }

private:
    std::vector<RValue> values_;
};

// Calls a built-in on self and gives back its result (released by the caller).
RValue Call(BuiltinHandler handler, QBObjectBase* self, Args& args) {
    RValue result{};
    // The result starts out unset, so a built-in that writes nothing can be told apart from one
    // that returns 0.
    Value_InitUnset(&result);
    handler(&result, self, self, args.count(), args.data());
    return result;
}

// The result as a real; NaN when the built-in left it undefined.
double CallReal(BuiltinHandler handler, QBObjectBase* self, Args args) {
    RValue result = Call(handler, self, args);
    // NaN equals nothing, not even itself, so an EXPECT_EQ on a result that is no number fails
    // instead of matching by accident. The number is copied out before the value is destroyed.
    const double value = Value_Kind(&result) == VALUE_NUMBER ? result.real : std::nan("");
    Value_Destroy(&result);
    return value;
}

class EventFunctionsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        g_Seen.clear();
    }
    void TearDown() override {
        // Queued async events and the game's time source live outside the room world, so both are
        // reset here. Otherwise a leftover request or the speed set by one test would reach the
        // next.
        HttpRequest_ForgetAll();
        TimeSource_SetRate(&GameTimeSource, 0.0);
        RoomWorldTest::TearDown();
    }
};

// ---- Events --------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, EventPerformAndEventUserRunTheOwnObjectsHandlerThroughTheParentChain) {
    // Object 1 has no handler of its own, so whatever runs on its instance must have been found
    // through parent 0.
    CObjectKW* parent = MakeObject(0);
    MakeObject(1, 0);  // inherits everything
    On(parent, EVENT_TYPE_OTHER, 13);
    On(parent, EVENT_TYPE_STEP, 2);
    Link();
    CInstance* child = MakeInstance(1);
    struct Case {
        BuiltinHandler handler;
        std::vector<double> args;
        int32_t type, subtype;
    } cases[] = {
        {F_EventUser, {3}, EVENT_TYPE_OTHER, 13},  // user event n is Other 10 + n
        {F_EventPerform, {EVENT_TYPE_STEP, 2}, EVENT_TYPE_STEP, 2},
        {F_EventPerform, {EVENT_TYPE_OTHER, 13}, EVENT_TYPE_OTHER, 13},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty log, so the size of 1 checked below shows that the
        // handler ran exactly once for this call.
        g_Seen.clear();
        Args args(c.args);
        RValue result = Call(c.handler, child, args);
        Value_Destroy(&result);
        // A fatal check, because the lines after it read g_Seen[0], which does not exist if no
        // handler ran.
        ASSERT_EQ(g_Seen.size(), 1u);
        EXPECT_EQ(g_Seen[0].id, child->id);
        EXPECT_EQ(g_Seen[0].type, c.type);
        EXPECT_EQ(g_Seen[0].subtype, c.subtype);
        EXPECT_EQ(g_Seen[0].objectIndex, 0) << "the parent's handler ran";
    }
    g_Seen.clear();
    CallReal(F_EventUser, child, {4});  // no handler anywhere: nothing
    EXPECT_TRUE(g_Seen.empty());
    // The engine's own entry points must find the same inherited handlers as the built-ins. The
    // log was empty before these two calls, so two entries mean one run each.
    Event_User(child, child, 3);
    Event_Perform(child, child, EVENT_TYPE_STEP, 2);
    EXPECT_EQ(g_Seen.size(), 2u);
}

TEST_F(EventFunctionsTest, EventInheritedWalksUpToTheNearestAncestorWithTheEvent) {
    // The chain is 2 -> 1 -> 0, with handlers at both ends and a gap in the middle that the search
    // for an inherited handler has to step over.
    CObjectKW* grand = MakeObject(0);
    MakeObject(1, 0);  // no handler of its own
    CObjectKW* child = MakeObject(2, 1);
    CObjectKW* orphan = MakeObject(3);
    On(grand, EVENT_TYPE_STEP, 0, kInherit);  // calls event_inherited too: grand has no parent
    On(child, EVENT_TYPE_STEP, 0, kInherit);
    On(orphan, EVENT_TYPE_STEP, 0, kInherit);
    Link();
    CInstance* c = MakeInstance(2);
    CInstance* o = MakeInstance(3);

    // Object 2's handler logs, then event_inherited passes object 1, which has none, and runs
    // object 0's. That one calls event_inherited too, but has no parent, so the log ends at two
    // entries.
    Event_Perform(c, c, EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].objectIndex, 2);
    EXPECT_EQ(g_Seen[1].objectIndex, 0);
    // The ancestor's handler still runs on the original instance; what changes is the object
    // recorded as defining the handler.
    EXPECT_EQ(g_Seen[1].id, c->id);

    g_Seen.clear();
    Event_Perform(o, o, EVENT_TYPE_STEP, 0);  // no parent: the inherited call runs nothing
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_FALSE(Error_WasRaised());
}

TEST_F(EventFunctionsTest, EventInheritedOutsideAnObjectsEventRaises) {
    MakeObject(0);
    Link();
    CInstance* instance = MakeInstance(0);
    // The built-in starts its search from this field. No event is running in this test, so the
    // field is set by hand to an index that no object here has.
    CurrentEvent.objectIndex = 99;  // names no object
    Args none(std::vector<double>{});
    try {
        RValue result = Call(F_EventInherited, instance, none);
        Value_Destroy(&result);
        ADD_FAILURE() << "no error";
    } catch (const QBQVLException& e) {
        // The exception is caught by hand rather than with EXPECT_THROW because the test checks
        // its message as well as its type.
        EXPECT_NE(std::strstr(e.what(), "Attempt to dispatch event on non-instance object"), nullptr)
            << e.what();
    }
}

TEST_F(EventFunctionsTest, EventPerformObjectRunsAnotherObjectsHandlerOnSelfAndLetsErrorsThrough) {
    MakeObject(0);
    CObjectKW* donor = MakeObject(1);
    On(donor, EVENT_TYPE_OTHER, 11);
    On(donor, EVENT_TYPE_OTHER, 12, kRaise);
    Link();
    CInstance* instance = MakeInstance(0);
    // The arguments are object, type and subtype. The instance belongs to object 0, which is no
    // relative of object 1, so the handler is found through the given index and not through a
    // parent.
    CallReal(F_EventPerformObject, instance, {1, EVENT_TYPE_OTHER, 11});
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, instance->id);
    EXPECT_EQ(g_Seen[0].objectIndex, 1);
    EXPECT_THROW(CallReal(F_EventPerformObject, instance, {1, EVENT_TYPE_OTHER, 12}), QBQVLException);
    CallReal(F_EventPerformObject, instance, {-1, EVENT_TYPE_OTHER, 11});  // no object: nothing
    // Still the one entry from the first call: the raising body does not log, and object -1 ran
    // nothing.
    EXPECT_EQ(g_Seen.size(), 1u);
}

TEST_F(EventFunctionsTest, EventPerformAsyncQueuesTheEventForTheNextDispatch) {
    CObjectKW* object = MakeObject(0);
    On(object, EVENT_TYPE_OTHER, ASYNC_EVENT_SOCIAL);
    Link();
    CInstance* instance = MakeInstance(0);
    StepEvents_Init();
    // The queue length is compared with its value before the call, so the check does not depend on
    // the queue being empty.
    const int32_t before = HttpRequest_Count();
    CallReal(F_EventPerformAsync, instance, {ASYNC_EVENT_SOCIAL, 1000});
    EXPECT_TRUE(g_Seen.empty()) << "only queued";
    EXPECT_EQ(HttpRequest_Count(), before + 1);
    // Events from event_perform_async wait in the same queue as HTTP requests, so dispatching
    // completed requests is what runs the handler. The log is empty up to here.
    Http_DispatchCompleted();
    StepEvents_Shutdown();
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].subtype, ASYNC_EVENT_SOCIAL);
}

// ---- Alarms ----------------------------------------------------------------------------------

TEST_F(EventFunctionsTest, AlarmsReadAndSetByIndexAndASetAlarmFiresInTheStep) {
    CObjectKW* object = MakeObject(0);
    On(object, EVENT_TYPE_ALARM, 2);
    Link();
    CInstance* instance = MakeInstance(0);
    // Indices 0 and 11 are the ends of the valid range, -1 and 12 lie just outside it. An alarm
    // never set also reads -1, so the result does not tell the two cases apart.
    for (double index : {-1.0, 0.0, 11.0, 12.0})
        EXPECT_EQ(CallReal(F_AlarmGet, instance, {index}), -1) << index;
    CallReal(F_AlarmSet, instance, {12, 5});  // outside: nothing
    CallReal(F_AlarmSet, instance, {2, 2});
    EXPECT_EQ(CallReal(F_AlarmGet, instance, {2}), 2);

    // The alarm was set to 2: the first step takes it to 1 and runs nothing, the second takes it
    // to 0 and fires the event.
    HandleAlarm();
    EXPECT_TRUE(g_Seen.empty());
    HandleAlarm();
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].type, EVENT_TYPE_ALARM);
    EXPECT_EQ(g_Seen[0].subtype, 2);
    // A fired alarm reads 0 at this point, not the -1 of an alarm that was never set.
    EXPECT_EQ(CallReal(F_AlarmGet, instance, {2}), 0);
}

// ---- Game speed ----------------------------------------------------------------------------

TEST_F(EventFunctionsTest, GameSpeedInFramesPerSecondAndMicrosecondsPerFrame) {
    CInstance* instance = MakeInstance(-1);
    // The rows build on each other, because an unknown unit must leave the speed of the row before
    // it. Moving a row changes what the "unchanged" rows have to expect.
    struct Case {
        double value;
        int32_t unit;
        double fps;         // game_get_speed(0) afterwards
        double perFrameUs;  // game_get_speed(1) afterwards
    } cases[] = {
        {60, 0, 60, 1000000.0 / 60},
        {20000, 1, 50, 20000},
        {0, 1, 0, 0},   // no rate of its own
        {30, 2, 0, 0},  // unknown unit: unchanged (still 0)
        {25, 0, 25, 40000},
        {30, 7, 25, 40000},  // unchanged
    };
    // Both units are read back after each set. For example, 20000 microseconds per frame gives
    // 1000000 / 20000 = 50 frames per second, and 25 frames per second gives 1000000 / 25 = 40000
    // microseconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit);
        CallReal(F_GameSetSpeed, instance, {c.value, static_cast<double>(c.unit)});
        EXPECT_NEAR(CallReal(F_GameGetSpeed, instance, {0}), c.fps, 1e-6);
        EXPECT_NEAR(CallReal(F_GameGetSpeed, instance, {1}), c.perFrameUs, 1e-6);
    }
    EXPECT_THROW(CallReal(F_GameSetSpeed, instance, {-1, 0}), QBQVLException);
    // 25 is the speed left by the last row that was accepted, so the refused -1 did not overwrite
    // it.
    EXPECT_EQ(CallReal(F_GameGetSpeed, instance, {0}), 25) << "a refused speed changes nothing";
}

// ---- debug_event -----------------------------------------------------------------------------

class DebugEventTest : public EventFunctionsTest {
protected:
    // Runs debug_event and keeps its struct in result_ (a root while the test runs).
    QBObjectBase* Run(const char* command, bool quiet) {
        // The struct of the previous command is released here, so a pointer returned by an earlier
        // Run must not be used after the next one.
        Value_Destroy(&result_);
        Args args(command, quiet);
        result_ = Call(F_DebugEvent, nullptr, args);
        // A non-fatal check, since googletest's ASSERT macros need a function that returns void
        // and this one returns a pointer.
        EXPECT_EQ(Value_Kind(&result_), VALUE_OBJECT);
        return result_.obj;
    }
    void TearDown() override {
        Value_Destroy(&result_);
        // Leaves the member without a reference to the struct just released. The settings put back
        // below are process-wide and would otherwise carry over into later tests.
        Value_InitUnset(&result_);
        GC_SetThreadedFreeingWanted(false);
        g_CommandLineOptions.vmTrace = false;
        Error_SetBreakOnError(false);
        DebugEvent_SetBadRefsFatal(true);
        // The base closes the world last, after the struct held by this fixture has been let go.
        EventFunctionsTest::TearDown();
    }
    RValue result_{};
};

TEST_F(DebugEventTest, CommandsMatchByTheirPrefixAndSwitchTheirSettings) {
    // The setting is switched on first, so that the Off command has something to change.
    GC_SetThreadedFreeingWanted(true);
    Run("MultithreadGCOffX", true);  // any text that begins with the command
    EXPECT_FALSE(GC_IsThreadedFreeingWanted());
    Run("MultithreadGCOn", true);
    EXPECT_TRUE(GC_IsThreadedFreeingWanted());
    Run("VMTraceOn", true);
    EXPECT_TRUE(g_CommandLineOptions.vmTrace);
    Run("VMTraceOff", true);
    EXPECT_FALSE(g_CommandLineOptions.vmTrace);
    Run("VMBadRefsIgnore", true);
    EXPECT_FALSE(DebugEvent_BadRefsFatal());
    Run("BreakOnError", true);
    EXPECT_TRUE(Error_GetBreakOnError());
    // An unknown command is no error: it still gives a struct, but without the figures that the
    // other commands add.
    QBObjectBase* empty = Run("NoSuchCommand", true);
    EXPECT_FALSE(empty->HasVar("listCount"));
    EXPECT_FALSE(empty->HasVar("usedMem"));
    QBObjectBase* memory = Run("DumpMeNow", true);  // only "DumpMe" is compared
    EXPECT_TRUE(memory->HasVar("totalUsed"));
}

TEST_F(DebugEventTest, CrashNowEndsTheProcessAbnormally) {
    // In the "threadsafe" style googletest runs the test binary afresh for the child process
    // rather than continuing from a bare fork, which matters when the parent may have other
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Run("CrashNow", true), "");
}

TEST_F(DebugEventTest, ResourceCountsFillTheStructAndPrintOnlyWhenNotQuiet) {
    // The instance exists to be counted: the checks for an instanceCount of 1 and for the printed
    // "Instances: 1" rest on it.
    CInstance* instance = MakeInstance(-1);
    (void)instance;
    Console_BeginCapture();
    QBObjectBase* quiet = Run("ResourceCounts", true);
    EXPECT_EQ(Console_EndCapture(), "");
    for (const char* name : {"listCount", "listMaxIndex", "listArrayAllocatedSize", "stackArrayAllocatedSize",
                             "bufferCount", "surfaceCount", "partTypeArrayAllocatedSize", "timeSourceCount",
                             "spriteCount", "timelineCount", "instanceCount"})
        EXPECT_TRUE(quiet->HasVar(name)) << name;
    EXPECT_FALSE(quiet->HasVar("surfaceMaxIndex")) << "surfaces report a count only";
    EXPECT_EQ(Value_GetInt32(quiet->FindVarRefByName("instanceCount")), 1);

    Console_BeginCapture();
    Run("ResourceCounts", false);
    const std::string printed = Console_EndCapture();
    EXPECT_NE(printed.find("Resource Counts\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Instances: 1\n"), std::string::npos) << printed;

    // The room pointer is cleared for one call and put back right after it. EXPECT_FALSE does not
    // end the test on failure, so the restoring line still runs before TearDown needs the room.
    g_CurrentRoom = nullptr;
    EXPECT_FALSE(Run("ResourceCounts", true)->HasVar("instanceCount")) << "no room, no instance count";
    g_CurrentRoom = room_.get();
}

// Motion-planning grids and audio emitters give their live count, highest live index and
// table length; fonts their count; GetUsedMem the process's own bytes.
TEST_F(DebugEventTest, ResourceCountsCountGridsEmittersAndFontsAndUsedMemIsReal) {
    SoundTest_UseManualOutput();  // emitters exist only while audio runs
    Audio_Start();
    // Grids left by earlier tests would spoil the exact count and table length checked below.
    MPGrid_FreeAll();
    const int32_t first = MPGrid_Create(0, 0, 2, 2, 8, 8);
    const int32_t second = MPGrid_Create(0, 0, 2, 2, 8, 8);
    // Freeing the lower grid leaves one live grid at the higher index, so the count (1), the
    // highest live index (second) and the table length (2) are told apart.
    MPGrid_Destroy(first);
    Audio_EmitterCreate();
    const int32_t e1 = Audio_EmitterCreate();
    const int32_t e2 = Audio_EmitterCreate();
    // Freeing the last of three emitters leaves a count of 2 and moves the highest live index down
    // to e1, while the table still has room for e2.
    Audio_EmitterFree(e2);
    QBObjectBase* counts = Run("ResourceCounts", true);
    // The lambda reads from the struct held in result_, so it is good only until the next Run, the
    // GetUsedMem one below.
    auto Int = [&](const char* name) { return Value_GetInt32(counts->FindVarRefByName(name)); };
    EXPECT_EQ(Int("mpGridCount"), 1);
    EXPECT_EQ(Int("mpGridMaxIndex"), second);
    EXPECT_EQ(Int("mpGridArrayAllocatedSize"), 2);
    EXPECT_EQ(Int("audioEmitterCount"), 2);
    EXPECT_EQ(Int("audioEmitterMaxIndex"), e1);
    // Only a lower bound is checked, because a table may be allocated with more entries than are
    // in use.
    EXPECT_GE(Int("audioEmitterArrayAllocatedSize"), e2 + 1);
    EXPECT_EQ(Int("fontCount"), Font_Count());
    Audio_Shutdown();
    HostAudio_UseManualOutput(false, HostAudioFormat{});
    MPGrid_FreeAll();

    QBObjectBase* memory = Run("GetUsedMem", true);
    const RValue* used = memory->FindVarRefByName("usedMem");
    ASSERT_NE(used, nullptr);
    EXPECT_GT(Value_GetReal(used), 0.0) << "read from the system, not the -1 of an unreadable figure";
}

TEST_F(DebugEventTest, RowsAreListedInTheMiscellaneousTablesOrder) {
    int32_t count = 0;
    const EventFunctionRow* rows = EventFunctions_Rows(&count);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.emplace_back(rows[i].name);
    // The comparison covers order as well as names, so adding, removing or moving a row means
    // changing this list too.
    EXPECT_EQ(names,
              (std::vector<std::string>{"event_inherited", "event_perform", "event_perform_async",
                                        "event_user", "event_perform_object", "debug_event", "alarm_set",
                                        "alarm_get", "game_set_speed", "game_get_speed"}));
    ASSERT_NE(EventFunctions_Find("game_get_speed"), nullptr);
    EXPECT_EQ(EventFunctions_Find("game_get_speed")->argumentCount, 2);
    EXPECT_EQ(EventFunctions_Find("debug_event")->argumentCount, -1);
    EXPECT_EQ(EventFunctions_Find("nope"), nullptr);
}

}  // namespace

}  // namespace event_functions_test
