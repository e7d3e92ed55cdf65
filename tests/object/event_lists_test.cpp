// The per-event object lists and the dispatch pass over them: which objects each list
// holds, the pass order, instances created or deactivated during a pass, the alarm phase
// and subtypes without lists.
#include <vector>

#include "event_test_support.h"

namespace event_lists_test {

namespace {

using namespace evtest;

// Copies a whole list through the public count and index calls, so a test can compare its contents
// and order at once.
std::vector<int32_t> ListOf(int32_t type, int32_t subtype) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < EventLists_Count(type, subtype); ++i)
        out.push_back(EventLists_At(type, subtype, i));
    return out;
}

// Checks where the lists end for each event type, and that a child which only inherits a handler
// is listed beside its parent.
TEST_F(DispatchTest, ListsHoldOwnAndInheritedHandlersOnlyInTheBuiltSubtypes) {
    CObjectKW* parent = MakeObject(0);
    MakeObject(1, 0);  // a child without handlers of its own
    // Index 2 stays unused, so the expected list 0, 1, 3 shows that the entries are object indices
    // in ascending order and not positions.
    CObjectKW* other = MakeObject(3);
    On(parent, EVENT_TYPE_STEP, 0, kLog);
    On(other, EVENT_TYPE_STEP, 0, kLog);
    struct Handler {
        int32_t type;
        int32_t subtype;
        bool listed;
    };
    // Many rows come in pairs around a limit: Alarm 12 has a list and 13 has none, Step 16 and 17
    // likewise, Draw 77 and 78 too. Collision, Clean Up and type 11 have no list here although the
    // object does have the handler.
    const Handler handlers[] = {
        {EVENT_TYPE_CREATE, 0, true},      {EVENT_TYPE_CREATE, 1, false},
        {EVENT_TYPE_ALARM, 12, true},      {EVENT_TYPE_ALARM, 13, false},
        {EVENT_TYPE_STEP, 16, true},       {EVENT_TYPE_STEP, 17, false},
        {EVENT_TYPE_COLLISION, 0, false},  {EVENT_TYPE_KEYBOARD, 128, true},
        {EVENT_TYPE_KEYBOARD, 160, false}, {EVENT_TYPE_KEY_PRESS, 129, false},
        {EVENT_TYPE_OTHER, 128, true},     {EVENT_TYPE_DRAW, 77, true},
        {EVENT_TYPE_DRAW, 78, false},      {11, 0, false},
        {EVENT_TYPE_CLEAN_UP, 0, false},   {EVENT_TYPE_GESTURE, 128, true},
        {EVENT_TYPE_PRE_CREATE, 0, true},
    };
    for (const Handler& h : handlers) On(other, h.type, h.subtype, kLog);
    Link();

    EXPECT_EQ(ListOf(EVENT_TYPE_STEP, 0), (std::vector<int32_t>{0, 1, 3}));
    // Only object 3 has these handlers, so a list that exists holds exactly one entry.
    for (const Handler& h : handlers)
        EXPECT_EQ(EventLists_Count(h.type, h.subtype), h.listed ? 1 : 0) << h.type << "/" << h.subtype;
    // Types and subtypes outside the range must answer with an empty count and -1 instead of
    // reading past the tables.
    for (auto [type, subtype] : {std::pair{-1, 0}, {15, 0}, {3, -1}, {3, 256}}) {
        EXPECT_EQ(EventLists_Count(type, subtype), 0);
        EXPECT_EQ(EventLists_At(type, subtype, 0), -1);
    }

    // After freeing, the queries must still be callable and report nothing, the reserved capacity
    // included.
    EventLists_Free();
    EXPECT_EQ(EventLists_Count(EVENT_TYPE_STEP, 0), 0);
    EXPECT_EQ(EventLists_Capacity(EVENT_TYPE_STEP, 0), 0);
}

// The pass goes by object index first, so p of object 0 runs before child of object 1 although
// child was created earlier. The deleted, deactivated and destroy-pending instances are skipped,
// leaving p, child and s.
TEST_F(DispatchTest, APassVisitsEachLiveInstanceOnceWithTheHandlersOwnerAsEventObject) {
    CObjectKW* parent = MakeObject(0);
    MakeObject(1, 0);
    CObjectKW* spawner = MakeObject(2);
    On(parent, EVENT_TYPE_STEP, 0, kLog);
    On(spawner, EVENT_TYPE_STEP, 0, kSpawn);
    Link();
    CInstance* child = MakeInstance(1);  // linked first, but its object comes later in the list
    CInstance* p = MakeInstance(0);
    CInstance* dead = MakeInstance(0);
    dead->instanceFlags |= INSTANCE_FLAG_DELETED;
    CInstance* off = MakeInstance(0);
    off->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* waiting = MakeInstance(1);
    waiting->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    CInstance* s = MakeInstance(2);

    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].id, p->id);
    EXPECT_EQ(g_Seen[1].id, child->id);
    EXPECT_EQ(g_Seen[1].objectIndex, 0) << "event_object names the object that defines the handler";
    EXPECT_EQ(g_Seen[1].type, EVENT_TYPE_STEP);
    EXPECT_EQ(g_Seen[2].id, s->id);
    // The instance s made during the pass waited for the next one.
    ASSERT_EQ(g_Spawned.size(), 1u);
    g_Seen.clear();
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    // p, child and s run again, followed by the instance spawned in the first pass, which is now
    // an ordinary member of its object.
    ASSERT_EQ(g_Seen.size(), 4u);
    EXPECT_EQ(g_Seen[3].id, g_Spawned[0]->id);
}

// Two instances are needed: the first run leaves argument_relative set, and only a second run can
// show whether that leaks.
TEST_F(DispatchTest, EveryRunOfAPassStartsCleanAndThePassPutsTheEventStateBack) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kSetRelative);
    Link();
    MakeInstance(0);
    MakeInstance(0);
    CurrentEvent = CurrentEventValues{5, 6, 7};
    // Set to true beforehand, so the check at the end tells a restored value from one merely left
    // cleared by the runs.
    Event_SetArgumentRelative(true);
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    // Each run saw argument_relative cleared although the one before left it set.
    EXPECT_EQ(g_RelativeSeen, (std::vector<bool>{false, false}));
    ASSERT_EQ(g_Seen.size(), 2u);
    for (const Seen& seen : g_Seen) {
        EXPECT_EQ(seen.type, EVENT_TYPE_STEP);
        // Both runs are at depth 1: each gives its level back before the next one starts.
        EXPECT_EQ(seen.depth, 1);
    }
    EXPECT_TRUE(Event_GetArgumentRelative());
    EXPECT_EQ(CurrentEvent.type, 5);
    EXPECT_EQ(CurrentEvent.subtype, 6);
    EXPECT_EQ(CurrentEvent.objectIndex, 7);
    EXPECT_EQ(EventDepth, 0);
}

// The first handler asks for the change, and the gate is consulted again for each later instance,
// so neither the plain nor the persistent one runs.
TEST_F(DispatchTest, ARoomChangeAskedForDuringAPassStopsTheRestOfItsSteps) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kRoomGoto);
    Link();
    CInstance* first = MakeInstance(0);
    MakeInstance(0);
    CInstance* persistent = MakeInstance(0);
    persistent->instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    // Step events do not run while a change is pending, persistent instances included.
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, first->id);
}

// Object 0 comes before object 1 in the pass, so a deactivates c before c is reached. b shares c's
// object and still runs, which shows that only the victim is skipped and not the whole object.
TEST_F(DispatchTest, AnInstanceDeactivatedDuringAPassIsSkippedByTheRestOfIt) {
    CObjectKW* first = MakeObject(0);
    CObjectKW* second = MakeObject(1);
    On(first, EVENT_TYPE_STEP, 2, kDeactivateVictim);
    On(second, EVENT_TYPE_STEP, 2, kLog);
    Link();
    CInstance* a = MakeInstance(0);
    CInstance* b = MakeInstance(1);
    CInstance* c = MakeInstance(1);
    g_Victim = c;
    EventLists_PerformPass(EVENT_TYPE_STEP, 2);
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].id, a->id);
    EXPECT_EQ(g_Seen[1].id, b->id);
}

// The object really has a handler for key 160, but no list exists for that subtype, so a pass
// finds nobody to visit. Key 1000 and type -1 must be just as harmless, while key 65 shows that a
// listed key still works.
TEST_F(DispatchTest, KeyCodesAboveTheListsAreNeverDispatched) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_KEYBOARD, 160, kLog);
    On(o, EVENT_TYPE_KEYBOARD, 65, kLog);
    Link();
    MakeInstance(0);
    EventLists_PerformPass(EVENT_TYPE_KEYBOARD, 160);
    EventLists_PerformPass(EVENT_TYPE_KEYBOARD, 1000);
    EventLists_PerformPass(-1, 0);
    EXPECT_TRUE(g_Seen.empty());
    EventLists_PerformPass(EVENT_TYPE_KEYBOARD, 65);
    EXPECT_EQ(g_Seen.size(), 1u);
}

// Only objects that handle the alarm have it counted down. The event fires on the step from 1 to
// 0; an alarm that already stands at 0 drops to -1 without firing.
TEST_F(DispatchTest, TheAlarmPhaseCountsDownAndFiresAtZero) {
    CObjectKW* timed = MakeObject(0);
    On(timed, EVENT_TYPE_ALARM, 3, kLog);
    MakeObject(1);  // no alarm handler: its alarms are not counted here
    Link();
    CInstance* two = MakeInstance(0);
    two->SetAlarm(3, 2);
    // Its alarm is never set and reads -1, which the phase must neither lower further nor fire.
    CInstance* unset = MakeInstance(0);
    CInstance* zero = MakeInstance(0);
    zero->SetAlarm(3, 0);
    CInstance* other = MakeInstance(1);
    other->SetAlarm(3, 2);

    struct Step {
        size_t firedSoFar;
        int32_t two;
        int32_t zero;
    };
    // State after each phase: two goes from 2 to 1, then to 0 and fires, then to -1 with no second
    // event. zero goes to -1 in the first phase and stays there.
    const Step steps[] = {{0, 1, -1}, {1, 0, -1}, {1, -1, -1}};
    for (const Step& step : steps) {
        EventLists_PerformAlarms();
        EXPECT_EQ(g_Seen.size(), step.firedSoFar);
        EXPECT_EQ(two->GetAlarm(3), step.two);
        EXPECT_EQ(zero->GetAlarm(3), step.zero);
    }
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, two->id);
    EXPECT_EQ(g_Seen[0].type, EVENT_TYPE_ALARM);
    EXPECT_EQ(g_Seen[0].subtype, 3);
    EXPECT_EQ(unset->GetAlarm(3), -1);
    // Still 2 after three phases, because its object has no handler for this alarm.
    EXPECT_EQ(other->GetAlarm(3), 2);
}

}  // namespace

}  // namespace event_lists_test
