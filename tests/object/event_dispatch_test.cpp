// Event dispatch: the nesting limit, the gate while a room change is pending, the
// current-event values across caught errors, dispatch on what is not an instance, the
// room-wide dispatch and the uncaught-error end of engine-driven events.
#include <string>

#include "code/error_report.h"
#include "code/struct.h"
#include "event_test_support.h"
#include "run/command_line.h"
#include "script/script.h"
#include "timeline/timeline.h"

namespace event_dispatch_test {

namespace {

using namespace evtest;

// Runs the same self-nesting handler twice, once with errors thrown and once with errors trapped.
// Both times the handler body must run EVENT_DEPTH_LIMIT times, and all levels must be unwound
// afterwards.
TEST_F(DispatchTest, ThirtyTwoNestedLevelsRunAndTheThirtyThirdRaisesTheRecursionError) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_OTHER, 10, kRecurse);
    Link();
    CInstance* self = MakeInstance(0);
    // Three different values, so a field that is not restored, or is restored into the wrong
    // place, shows up in the checks below.
    CurrentEvent = CurrentEventValues{41, 42, 43};
    std::string message;
    try {
        PerformEvent(self, self, 0, EVENT_TYPE_OTHER, 10);
    } catch (const QBQVLException& e) {
        message = e.message();
    }
    EXPECT_NE(
        message.find("PerformEvent recursion depth failure - check for infinite loops, check objects for "
                     "parenting"),
        std::string::npos)
        << message;
    // The refused call counts neither as a run nor as a deeper level: the limit is tested before
    // the handler body is entered.
    EXPECT_EQ(g_Calls, EVENT_DEPTH_LIMIT);
    EXPECT_EQ(g_MaxDepth, EVENT_DEPTH_LIMIT);
    // Every level gave back its depth and its current event as the error passed.
    EXPECT_EQ(EventDepth, 0);
    EXPECT_EQ(CurrentEvent.type, 41);
    EXPECT_EQ(CurrentEvent.subtype, 42);
    EXPECT_EQ(CurrentEvent.objectIndex, 43);

    // While errors are trapped the 33rd level only marks the error, and the levels unwind.
    g_Calls = 0;
    // The counter was reset first because the thrown run left it at the limit. With errors trapped
    // the call has to return normally, so there is no try block around it.
    Error_SetTrapped(true);
    PerformEvent(self, self, 0, EVENT_TYPE_OTHER, 10);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    EXPECT_EQ(g_Calls, EVENT_DEPTH_LIMIT);
    EXPECT_EQ(EventDepth, 0);
}

// The outer Step event starts an inner Other event that raises, and catches the error itself. In
// between it must read its own event again: type Step at depth 1, not Other at depth 2. Once the
// Step event ends, the 7s and depth 0 are back.
TEST_F(DispatchTest, EventTypeReadsTheOuterEventAgainAfterACaughtError) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kCatch);
    On(o, EVENT_TYPE_OTHER, 11, kRaise);
    Link();
    CInstance* self = MakeInstance(0);
    CurrentEvent = CurrentEventValues{7, 7, 7};
    Instance_PerformEvent(self, self, EVENT_TYPE_STEP, 0);
    EXPECT_EQ(g_TypeAfterCatch, EVENT_TYPE_STEP);
    EXPECT_EQ(g_DepthAfterCatch, 1);
    EXPECT_EQ(EventDepth, 0);
    EXPECT_EQ(CurrentEvent.type, 7);
    // The error reports' copy of the current event is put back too.
    EXPECT_NE(Event_Context().type, EVENT_TYPE_OTHER);
}

// Each row of the table sets up one state and sends the same event through both entries. Since all
// the types used have a handler for subtype 0, a handler that does not run was held back by the
// gate and not by a failed lookup.
TEST_F(DispatchTest, TheGateLetsOnlyCertainEventsRunWhileARoomChangeIsPending) {
    CObjectKW* o = MakeObject(0);
    const int32_t types[] = {EVENT_TYPE_CREATE,   EVENT_TYPE_DESTROY,   EVENT_TYPE_ALARM,
                             EVENT_TYPE_STEP,     EVENT_TYPE_OTHER,     EVENT_TYPE_DRAW,
                             EVENT_TYPE_CLEAN_UP, EVENT_TYPE_PRE_CREATE};
    for (int32_t type : types) On(o, type, 0, kLog);
    Link();
    CInstance* self = MakeInstance(0);
    struct Case {
        int32_t type;
        bool changePending;
        bool persistentInstance;
        bool persistentRoom;
        bool errorPending;
        bool runs;
    };
    // With a change pending, Step and Draw are refused even for a persistent instance. Alarm needs
    // a persistent instance or a persistent room, and Pre-Create is refused with neither. Clean Up
    // ignores the change but is stopped by a pending error, which in turn does not stop Step.
    const Case cases[] = {
        {EVENT_TYPE_STEP, false, false, false, false, true},
        {EVENT_TYPE_STEP, true, true, true, false, false},
        {EVENT_TYPE_DRAW, true, true, false, false, false},
        {EVENT_TYPE_ALARM, true, true, false, false, true},
        {EVENT_TYPE_ALARM, true, false, false, false, false},
        {EVENT_TYPE_ALARM, true, false, true, false, true},
        {EVENT_TYPE_CREATE, true, true, false, false, true},
        {EVENT_TYPE_DESTROY, true, false, true, false, true},
        {EVENT_TYPE_OTHER, true, true, false, false, true},
        {EVENT_TYPE_PRE_CREATE, true, false, false, false, false},
        {EVENT_TYPE_PRE_CREATE, true, false, true, false, true},
        {EVENT_TYPE_CLEAN_UP, true, false, false, false, true},
        {EVENT_TYPE_CLEAN_UP, false, false, false, true, false},
        {EVENT_TYPE_STEP, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        g_Seen.clear();
        // -1 means that no change is pending; 3 is merely one value that counts as pending.
        RoomChangeCode = c.changePending ? 3 : -1;
        // All rows share one instance, so the flag has to be cleared as well as set, or a
        // persistent row would leak into the next one.
        self->instanceFlags = c.persistentInstance ? (self->instanceFlags | INSTANCE_FLAG_PERSISTENT)
                                                   : (self->instanceFlags & ~INSTANCE_FLAG_PERSISTENT);
        room_->persistent = c.persistentRoom;
        // A pending error here means trapping on and the raised mark set. Both are reset after the
        // dispatches so that the next row starts without them.
        Error_SetTrapped(c.errorPending);
        Error_SetRaised(c.errorPending);
        // The script's entry and the engine's (which finds the handler first) agree.
        PerformEvent(self, self, 0, c.type, 0);
        Instance_PerformEvent(self, self, c.type, 0);
        Error_SetTrapped(false);
        Error_SetRaised(false);
        // One log entry per entry point: 2 when the gate is open and 0 when it is closed. A count
        // of 1 would mean that the two entries disagree.
        EXPECT_EQ(g_Seen.size(), c.runs ? 2u : 0u)
            << "type " << c.type << " pending " << c.changePending << " persistent " << c.persistentInstance
            << "/" << c.persistentRoom << " error " << c.errorPending;
    }
    RoomChangeCode = -1;

    // Without a current room nothing runs; nor for an object without record or handler.
    g_Seen.clear();
    g_CurrentRoom = nullptr;
    PerformEvent(self, self, 0, EVENT_TYPE_STEP, 0);
    Instance_PerformEvent(self, self, EVENT_TYPE_STEP, 0);
    g_CurrentRoom = room_.get();
    // Object 5 has no record, and object 0 has no handler for Step subtype 1. Both must end
    // quietly, without an error.
    PerformEvent(self, self, 5, EVENT_TYPE_STEP, 0);
    PerformEvent(self, self, 0, EVENT_TYPE_STEP, 1);
    Instance_PerformEvent(self, self, EVENT_TYPE_STEP, 1);
    // This entry takes the object from the instance instead of a parameter, so the index is
    // changed for one call and then put back.
    self->objectIndex = 5;
    Instance_PerformEvent(self, self, EVENT_TYPE_STEP, 0);
    self->objectIndex = 0;
    EXPECT_TRUE(g_Seen.empty());
    // The unchecked form skips the gate.
    RoomChangeCode = 3;
    // The table shows Step refused in this very state, so the single log entry can only come from
    // skipping the gate.
    PerformEventUnchecked(self, self, 0, EVENT_TYPE_STEP, 0);
    RoomChangeCode = -1;
    EXPECT_EQ(g_Seen.size(), 1u);
}

// Covers a struct and a null as the target, with errors thrown and with errors trapped. The object
// index and event given do have a handler, so an empty log proves that the target itself was
// refused.
TEST_F(DispatchTest, DispatchOnSomethingThatIsNotAnInstanceIsRefused) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kLog);
    Link();
    RValue holder{};
    Struct_Create(&holder);
    // Points at the object held by holder, so holder may be freed only after the last dispatch
    // that uses this pointer.
    QBObjectBase* notAnInstance = holder.obj;
    std::string message;
    try {
        PerformEvent(notAnInstance, nullptr, 0, EVENT_TYPE_STEP, 0);
    } catch (const QBQVLException& e) {
        message = e.message();
    }
    EXPECT_NE(message.find("Attempt to dispatch event on non-instance object"), std::string::npos) << message;
    // Trapped: marked, and still no handler runs on it.
    Error_SetTrapped(true);
    PerformEvent(notAnInstance, nullptr, 0, EVENT_TYPE_STEP, 0);
    EXPECT_TRUE(Error_WasRaised());
    // Clears the mark left by the struct, so the null dispatch has to raise its own error for the
    // next check to hold.
    Error_SetRaised(false);
    PerformEvent(nullptr, nullptr, 0, EVENT_TYPE_STEP, 0);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    EXPECT_TRUE(g_Seen.empty());
    Value_Free(&holder);
    // Instance_PerformEvent on null does nothing.
    Instance_PerformEvent(nullptr, nullptr, EVENT_TYPE_STEP, 0);
}

// The walk meets first, deleted, pending, last and then the spawned instance. The two flagged ones
// are still in the room and must be passed over by their flags, which leaves three runs.
TEST_F(DispatchTest, RoomWideDispatchVisitsLiveInstancesAndThoseAppendedOnTheWay) {
    CObjectKW* a = MakeObject(0);
    On(a, EVENT_TYPE_OTHER, 4, kSpawn);
    CObjectKW* b = MakeObject(1);
    On(b, EVENT_TYPE_OTHER, 4, kLog);
    Link();
    CInstance* first = MakeInstance(0);
    CInstance* deleted = MakeInstance(1);
    deleted->instanceFlags |= INSTANCE_FLAG_DELETED;
    CInstance* pending = MakeInstance(1);
    pending->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    CInstance* last = MakeInstance(1);
    Room_PerformEventAll(EVENT_TYPE_OTHER, 4);
    // first spawned an instance, appended behind last: reached in the same walk.
    ASSERT_EQ(g_Spawned.size(), 1u);
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].id, first->id);
    EXPECT_EQ(g_Seen[1].id, last->id);
    EXPECT_EQ(g_Seen[2].id, g_Spawned[0]->id);

    // Nothing while a room change is pending, or without a room.
    g_Seen.clear();
    // A negative code other than -1 is pending too, so a test for codes below zero would wrongly
    // let this dispatch through.
    RoomChangeCode = -100;
    Room_PerformEventAll(EVENT_TYPE_OTHER, 4);
    RoomChangeCode = -1;
    g_CurrentRoom = nullptr;
    Room_PerformEventAll(EVENT_TYPE_OTHER, 4);
    g_CurrentRoom = room_.get();
    EXPECT_TRUE(g_Seen.empty());
}

// A script body that notes the event it runs in.
RValue* qvl_Script_test_moment(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    return result;
}
// The script record keeps a pointer to this entry, so it lives at namespace scope and not inside
// the test.
const CompiledFunctionEntry kMomentScript{"qvl_Script_test_moment", qvl_Script_test_moment, nullptr};

// Builds a time line with a handler at step 4, an empty entry at step 9 and a script at step 15,
// then runs its moments by position.
TEST_F(DispatchTest, ATimeLineMomentRunsItsHandlerOrScriptAsATimeLineEvent) {
    MakeObject(0);
    Link();
    CInstance* self = MakeInstance(0);
    TimeLine_Init();
    TimeLine_Add();
    // The first time line is only a filler: the index checked below belongs to the second, so the
    // two cannot be confused.
    const int32_t index = TimeLine_Add();
    CTimeLine* line = TimeLine_Data(index);
    TimeLineEntry handler;
    handler.event = std::make_unique<CEvent>(-1);
    handler.event->Load(kLog);
    line->AppendMoment(4, std::move(handler));
    line->AppendMoment(9, TimeLineEntry{});
    Script_Clear();
    Script_Add(2, "qvl_Script_test_moment", 0)->compiled = &kMomentScript;
    line->AddMoment(15, 100002);

    CurrentEvent = CurrentEventValues{3, 0, 0};
    // The argument is the position in the list, not the step. Position 0 is step 4, 1 is the empty
    // entry, 2 is step 15 and 3 lies past the end, so two of the four calls log something.
    for (int32_t moment = 0; moment < 4; ++moment) TimeLine_PerformMoment(self, self, index, moment);
    // Only two time lines were added, so index 7 finds none and must do nothing.
    TimeLine_PerformMoment(self, self, 7, 0);
    ASSERT_EQ(g_Seen.size(), 2u);
    for (const Seen& seen : g_Seen) {
        EXPECT_EQ(seen.type, EVENT_TYPE_TIME_LINE_MOMENT);
        // For a moment the current event carries the time line's index in the object field and the
        // step in the subtype.
        EXPECT_EQ(seen.objectIndex, index);
        EXPECT_EQ(seen.depth, 0) << "moments do not nest as events";
    }
    EXPECT_EQ(g_Seen[0].subtype, 4);
    EXPECT_EQ(g_Seen[1].subtype, 15);
    EXPECT_EQ(CurrentEvent.type, 3);

    g_Seen.clear();
    RoomChangeCode = 2;
    // Position 0 logged an entry above, so an empty log now comes from the pending change alone.
    TimeLine_PerformMoment(self, self, index, 0);
    RoomChangeCode = -1;
    EXPECT_TRUE(g_Seen.empty());
    Script_Clear();
    TimeLine_FreeTables();
}

// Thrown in place of ending the process, so that the test gets control back together with the exit
// code.
struct ProcessEnded {
    int32_t code;
};

// No handler encloses this dispatch and errors are not trapped, so the raised error reaches the
// report, which asks for the process to end with code 1.
TEST_F(DispatchTest, AnUncaughtErrorInAnEngineDrivenEventEndsTheGame) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kRaise);
    Link();
    CInstance* self = MakeInstance(0);
    ErrorReportServices services;
    services.exitProcess = [](int32_t code) { throw ProcessEnded{code}; };
    ErrorReport_SetServices(services);
    // No dialog: the report goes to the console only.
    g_CommandLineOptions.headless = true;
    // Starts at a value other than the expected 1, so a run that never asks to exit fails the
    // check below.
    int32_t code = -1;
    try {
        Instance_PerformEvent(self, self, EVENT_TYPE_STEP, 0);
    } catch (const ProcessEnded& ended) {
        code = ended.code;
    }
    // The options and the services are global, so both are put back before the checks.
    g_CommandLineOptions.headless = false;
    ErrorReport_SetServices({});
    EXPECT_EQ(code, 1);
    // The exception thrown by the exit service also passes through the dispatch, which must still
    // give its level back.
    EXPECT_EQ(EventDepth, 0);
}

}  // namespace

}  // namespace event_dispatch_test
