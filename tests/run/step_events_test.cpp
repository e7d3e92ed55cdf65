// The step's list-driven event phases: Step subtypes, the alarm phase, Outside Room,
// Intersect Boundary, the view events and their regions, and the asynchronous events with
// their dispatcher (no lock held while events run).
#include "run/step_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_commands.h"
#include "object/instance_slab.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_world_support.h"
#include "run/view_regions.h"

namespace step_events_test {

namespace {

using worldtest::MakeInstance;
using worldtest::MakeObject;
using worldtest::On;

// What a logging handler saw.
struct Seen {
    int32_t id;
    int32_t type;
    int32_t subtype;
    int32_t objectIndex;  // event_object
};
std::vector<Seen> g_Seen;

// Instances made by the spawning handler; what the async handler's helper thread managed.
std::vector<CInstance*> g_Spawned;
bool g_ThreadFinished = false;
int32_t g_RecordsSeenByThread = -1;

constexpr int32_t kOther = EVENT_TYPE_OTHER;
constexpr int32_t kNoSuchMap = 1000;  // a map index no map holds: destroying it does nothing

CInstance* AsInstance(QBObjectBase* o) {
    return static_cast<CInstance*>(o);
}

void Log(QBObjectBase* self) {
    g_Seen.push_back(
        {AsInstance(self)->id, CurrentEvent.type, CurrentEvent.subtype, CurrentEvent.objectIndex});
}

RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    return result;
}

// Logs, then makes an instance of the same object whose alarm 1 is set to 1 (as a Create
// event would).
RValue* SpawnWithAlarmBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    if (g_Spawned.empty()) {
        CInstance* made = MakeInstance(AsInstance(self)->objectIndex);
        made->SetAlarm(1, 1);
        g_Spawned.push_back(made);
    }
    return result;
}

// Logs, then has another thread post an event and read the request list while the event
// runs; waits for it at most a few seconds (a dispatcher holding the list lock would make
// it wait for ever).
RValue* PostFromThreadBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread helper([finished] {
        AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_SOCIAL);
        g_RecordsSeenByThread = HttpRequest_Count();
        finished->set_value();
    });
    g_ThreadFinished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (g_ThreadFinished) {
        helper.join();
    } else {
        helper.detach();  // it finishes once the dispatcher lets the lock go
    }
    return result;
}

// Posts the same event again from the main thread.
RValue* PostAgainBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    AsyncEvent_Post(kNoSuchMap, CurrentEvent.subtype);
    return result;
}

// Run on the churner: destroys the victim (when one is set) and makes one instance of its
// own object in the current room, as a script would; logs in any case.
CInstance* g_Churner = nullptr;
CInstance* g_Victim = nullptr;
RValue* ChurnBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    if (self != g_Churner) return result;
    if (g_Victim != nullptr) Instance_DestroyWithEvents(g_Victim, false);
    g_Victim = nullptr;
    g_Spawned.push_back(g_CurrentRoom->CreateInstance(0, 0, AsInstance(self)->objectIndex));
    return result;
}

enum Body : int32_t { kLog = 0, kSpawnWithAlarm, kPostFromThread, kPostAgain, kChurn, kBodyCount };

CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Object_step_log", LogBody, nullptr},
    {"qvl_Object_step_spawn_alarm", SpawnWithAlarmBody, nullptr},
    {"qvl_Object_step_post_thread", PostFromThreadBody, nullptr},
    {"qvl_Object_step_post_again", PostAgainBody, nullptr},
    {"qvl_Object_step_churn", ChurnBody, nullptr},
};

void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    info->functions = g_Bodies;
}

std::vector<int32_t> IdsSeen() {
    std::vector<int32_t> out;
    for (const Seen& s : g_Seen) out.push_back(s.id);
    return out;
}

std::vector<int32_t> SubtypesSeen() {
    std::vector<int32_t> out;
    for (const Seen& s : g_Seen) out.push_back(s.subtype);
    return out;
}

class StepEventsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        g_Seen.clear();
        g_Spawned.clear();
        g_ThreadFinished = false;
        g_RecordsSeenByThread = -1;
    }
    void TearDown() override {
        StepEvents_Shutdown();
        HttpRequest_ForgetAll();
        RoomWorldTest::TearDown();
    }

    // An object with handlers for each (type, subtype), lists rebuilt.
    CObjectKW* ObjectWith(int32_t index, std::initializer_list<std::pair<int32_t, int32_t>> events,
                          Body body = kLog) {
        CObjectKW* object = MakeObject(index);
        for (auto [type, subtype] : events) On(object, type, subtype, body);
        Object_BuildEventLists();
        return object;
    }

    // An instance whose sprite's box spans (0, 0) to (31, 31) from its position.
    CInstance* WithSprite(int32_t objectIndex, float x, float y) {
        if (sprite_ < 0) {
            sprite_ = insttest::MakeSprite(32, 32, SpriteRect{0, 0, 31, 31}, 0, 0)->index;
        }
        CInstance* instance = MakeInstance(objectIndex, x, y);
        instance->SetSprite(sprite_);
        instance->ComputeBoundingBox();
        return instance;
    }

    int32_t sprite_ = -1;
};

// ---- Step and alarms -------------------------------------------------------------------

TEST_F(StepEventsTest, EachStepSubtypeRunsOnlyItsOwnHandlers) {
    ObjectWith(0, {{EVENT_TYPE_STEP, STEP_EVENT_BEGIN},
                   {EVENT_TYPE_STEP, STEP_EVENT_NORMAL},
                   {EVENT_TYPE_STEP, STEP_EVENT_END}});
    MakeInstance(0);
    HandleStep(STEP_EVENT_BEGIN);
    HandleStep(STEP_EVENT_NORMAL);
    HandleStep(STEP_EVENT_END);
    EXPECT_EQ(SubtypesSeen(), (std::vector<int32_t>{1, 0, 2}));
    for (const Seen& s : g_Seen) EXPECT_EQ(s.type, EVENT_TYPE_STEP);
}

TEST_F(StepEventsTest, AlarmsCountDownAndFireExactlyWhenTheyReachZero) {
    ObjectWith(0, {{EVENT_TYPE_ALARM, 0}});
    struct Case {
        int32_t start;
        int32_t firesAtPhase;  // 1-based phase that fires, 0 for never
        int32_t after4;        // the alarm after four phases
    } cases[] = {
        {1, 1, -1},   // set to 1 in Create: fires in the next step's alarm phase
        {3, 3, -1},   //
        {0, 0, -1},   // already 0: becomes -1 without firing
        {-1, 0, -1},  // off stays off
        {6, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        g_Seen.clear();
        CInstance* instance = MakeInstance(0);
        instance->SetAlarm(0, c.start);
        int32_t firedAt = 0;
        for (int32_t phase = 1; phase <= 4; ++phase) {
            HandleAlarm();
            if (!g_Seen.empty() && firedAt == 0) firedAt = phase;
        }
        EXPECT_EQ(firedAt, c.firesAtPhase);
        EXPECT_EQ(g_Seen.size(), c.firesAtPhase > 0 ? 1u : 0u);
        EXPECT_EQ(instance->GetAlarm(0), c.after4);
        instance->instanceFlags |= INSTANCE_FLAG_DELETED;  // out of the later cases
    }
}

TEST_F(StepEventsTest, AnInstanceMadeInAnAlarmEventGetsNoAlarmInThatPhase) {
    // Alarm 0 makes an instance whose alarm 1 is 1; the alarm 1 pass of the same phase
    // must leave it alone, the next phase fires it.
    CObjectKW* object = MakeObject(0);
    On(object, EVENT_TYPE_ALARM, 0, kSpawnWithAlarm);
    On(object, EVENT_TYPE_ALARM, 1, kLog);
    Object_BuildEventLists();
    CInstance* first = MakeInstance(0);
    first->SetAlarm(0, 1);

    HandleAlarm();
    ASSERT_EQ(g_Spawned.size(), 1u);
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].subtype, 0);
    EXPECT_EQ(g_Spawned[0]->GetAlarm(1), 1);

    HandleAlarm();
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[1].id, g_Spawned[0]->id);
    EXPECT_EQ(g_Seen[1].subtype, 1);
}

TEST_F(StepEventsTest, InstancesMadeInFreedSlotsAreStillReachedInTheOrderTheyWereMade) {
    // A new instance takes the lowest free slot, so it may lie in memory before instances
    // made earlier; the passes must still go by creation order. (Instances an earlier test
    // dropped are freed first, so that no slot below b's comes free during the test.)
    insttest::CollectAll();
    CObjectKW* object = MakeObject(0);
    On(object, EVENT_TYPE_STEP, STEP_EVENT_NORMAL, kChurn);
    On(object, EVENT_TYPE_STEP, STEP_EVENT_END, kLog);
    Object_BuildEventLists();
    const int32_t chunksBefore = InstanceSlab().ChunkCount();
    CInstance* a = MakeInstance(0);
    CInstance* b = MakeInstance(0);
    CInstance* c = MakeInstance(0);
    const auto victimSlot = reinterpret_cast<uintptr_t>(b);
    g_Churner = a;
    g_Victim = b;

    // a destroys b before b's turn and makes d, which this Step pass does not reach.
    HandleStep(STEP_EVENT_NORMAL);
    HandleStep(STEP_EVENT_END);
    ASSERT_EQ(g_Spawned.size(), 1u);
    CInstance* d = g_Spawned[0];
    EXPECT_EQ(IdsSeen(), (std::vector<int32_t>{a->id, c->id, a->id, c->id, d->id}));
    // Where the slots lie is only known while no new chunk (which may lie lower) was needed.
    const bool sameChunks = InstanceSlab().ChunkCount() == chunksBefore;

    // Between the steps b leaves the room and is freed; a then makes e in b's slot.
    g_Seen.clear();
    room_->RemoveMarkedInstances(false);
    insttest::CollectAll();
    HandleStep(STEP_EVENT_NORMAL);
    HandleStep(STEP_EVENT_END);
    ASSERT_EQ(g_Spawned.size(), 2u);
    CInstance* e = g_Spawned[1];
    if (sameChunks) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e), victimSlot);
        EXPECT_LT(reinterpret_cast<uintptr_t>(e), reinterpret_cast<uintptr_t>(c));
    }
    EXPECT_EQ(IdsSeen(), (std::vector<int32_t>{a->id, c->id, d->id, a->id, c->id, d->id, e->id}));
    std::vector<CInstance*> active;
    for (CInstance* i = room_->activeList.first; i != nullptr; i = i->next) active.push_back(i);
    EXPECT_EQ(active, (std::vector<CInstance*>{a, c, d, e}));
    g_Churner = nullptr;
}

// ---- Outside Room and Intersect Boundary -----------------------------------------------

TEST_F(StepEventsTest, OutsideRoomFiresOnceOnLeavingAndAgainOnlyAfterComingBack) {
    ObjectWith(0, {{kOther, OTHER_EVENT_OUTSIDE_ROOM}});
    CInstance* point = MakeInstance(0);        // no sprite: its position decides
    CInstance* boxed = WithSprite(0, 10, 10);  // its box decides
    struct Step {
        float pointX;
        float boxedX;
        bool pointFires;
        bool boxedFires;
    } steps[] = {
        {10, 10, false, false},   {-5, -20, true, false},  // the box still reaches x = 11: inside
        {-6, -40, false, true},    // still outside: no second event; the box leaves now
        {640, -33, false, false},  // x = room width is inside; the box stays outside
        {641, 100, true, false},  {700, -100, false, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        g_Seen.clear();
        point->SetPosition(steps[i].pointX, 10);
        boxed->SetPosition(steps[i].boxedX, 10);
        HandleOther();
        bool pointFired = false, boxedFired = false;
        for (const Seen& s : g_Seen) {
            pointFired |= s.id == point->id;
            boxedFired |= s.id == boxed->id;
        }
        EXPECT_EQ(pointFired, steps[i].pointFires);
        EXPECT_EQ(boxedFired, steps[i].boxedFires);
    }
}

TEST_F(StepEventsTest, IntersectBoundaryFiresEveryStepTheBoxIsNotWhollyInside) {
    ObjectWith(0, {{kOther, OTHER_EVENT_INTERSECT_BOUNDARY}});
    CInstance* boxed = WithSprite(0, 0, 0);
    CInstance* point = MakeInstance(0);
    struct Case {
        float x, y;
        bool boxedFires, pointFires;
    } cases[] = {
        {100, 100, false, false}, {-1, 100, true, true},    {620, 100, true, false},
        {608, 448, false, false}, {-500, -500, true, true}, {100, 460, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        for (int repeat = 0; repeat < 2; ++repeat) {  // every step, not only the first
            g_Seen.clear();
            boxed->SetPosition(c.x, c.y);
            point->SetPosition(c.x, c.y);
            HandleOther();
            bool boxedFired = false, pointFired = false;
            for (const Seen& s : g_Seen) {
                boxedFired |= s.id == boxed->id;
                pointFired |= s.id == point->id;
            }
            EXPECT_EQ(boxedFired, c.boxedFires);
            EXPECT_EQ(pointFired, c.pointFires);
        }
    }
}

TEST_F(StepEventsTest, OtherEventsNeedACurrentRoom) {
    ObjectWith(0, {{kOther, OTHER_EVENT_INTERSECT_BOUNDARY}});
    MakeInstance(0, -10, -10);
    g_CurrentRoom = nullptr;
    HandleOther();
    EXPECT_TRUE(g_Seen.empty());
    g_CurrentRoom = room_.get();
    HandleOther();
    EXPECT_EQ(g_Seen.size(), 1u);
}

TEST_F(StepEventsTest, AnInstanceChangedDuringThePhaseRunsItsNewObjectsOtherEvents) {
    const std::initializer_list<std::pair<int32_t, int32_t>> events = {
        {kOther, OTHER_EVENT_OUTSIDE_ROOM}, {kOther, OTHER_EVENT_INTERSECT_BOUNDARY}, {kOther, 70}};
    ObjectWith(0, events);
    ObjectWith(1, events);
    ObjectWith(2, {});  // handles none of them
    CInstance* stays = MakeInstance(0, -10, -10);
    CInstance* toOne = MakeInstance(0, -10, -10);
    CInstance* toNone = MakeInstance(0, -10, -10);
    // instance_change: both stay in object 0's list until the phase ends.
    toOne->SetObject(1);
    toNone->SetObject(2);
    HandleOther();
    Event_PerformAsyncAll(70);

    struct Expected {
        int32_t id;
        int32_t subtype;
        int32_t objectIndex;
    };
    const Expected expected[] = {
        {stays->id, OTHER_EVENT_OUTSIDE_ROOM, 0},
        {toOne->id, OTHER_EVENT_OUTSIDE_ROOM, 1},
        {stays->id, OTHER_EVENT_INTERSECT_BOUNDARY, 0},
        {toOne->id, OTHER_EVENT_INTERSECT_BOUNDARY, 1},
        {stays->id, 70, 0},
        {toOne->id, 70, 1},
    };
    ASSERT_EQ(g_Seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_Seen[i].id, expected[i].id);
        EXPECT_EQ(g_Seen[i].subtype, expected[i].subtype);
        EXPECT_EQ(g_Seen[i].objectIndex, expected[i].objectIndex);
    }
    // Outside Room still remembers it left, handler or not.
    EXPECT_NE(toNone->instanceFlags & INSTANCE_FLAG_OUTSIDE_ROOM, 0u);
}

// ---- Views -------------------------------------------------------------------------------

TEST_F(StepEventsTest, ViewEventsNeedViewsOnAndAVisibleView) {
    ObjectWith(0, {{kOther, OTHER_EVENT_OUTSIDE_VIEW_0},
                   {kOther, OTHER_EVENT_OUTSIDE_VIEW_0 + 1},
                   {kOther, OTHER_EVENT_BOUNDARY_VIEW_0}});
    MakeInstance(0, 300, 300);  // outside view 0's rectangle
    WithSprite(0, 90, 10);      // straddles its right edge
    room_->views[0].enabled = true;
    room_->views[0].viewX = room_->views[0].viewY = 0;
    room_->views[0].viewWidth = room_->views[0].viewHeight = 100;
    room_->viewsEnabled = false;
    HandleOther();
    EXPECT_TRUE(g_Seen.empty()) << "views off in the room: no view events";

    room_->viewsEnabled = true;
    HandleOther();
    // View 1 is not visible: nothing for Other 41. The point is outside view 0; the box
    // meets view 0 and crosses its edge.
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].subtype, OTHER_EVENT_OUTSIDE_VIEW_0);
    EXPECT_EQ(g_Seen[1].subtype, OTHER_EVENT_BOUNDARY_VIEW_0);
}

InstanceBBox Box(float l, float t, float r, float b) {
    return InstanceBBox{l, t, r, b};
}

TEST(ViewRegionTest, UnturnedAndTurnedRegionsTable) {
    const ViewRegion flat = ViewRegion_FromRectangle(0, 0, 100, 100, 0);
    const ViewRegion turned = ViewRegion_FromRectangle(0, 0, 100, 100, 45);  // a diamond about (50, 50)
    EXPECT_FALSE(flat.rotated);
    EXPECT_TRUE(turned.rotated);
    EXPECT_EQ(flat.left, 0);
    EXPECT_EQ(flat.right, 100);
    // The diamond's box: 50 -/+ 70.71, cut to integers.
    EXPECT_EQ(turned.left, -20);
    EXPECT_EQ(turned.right, 120);
    EXPECT_EQ(turned.top, -20);
    EXPECT_EQ(turned.bottom, 120);

    struct PointCase {
        float x, y;
        bool outsideFlat, outsideTurned;
    } points[] = {
        {50, 50, false, false}, {1, 1, false, true},  // a corner of the square lies off the diamond
        {-10, 50, true, false}, {150, 50, true, true}, {50, 115, true, false},
    };
    for (const PointCase& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(ViewRegion_PointOutside(flat, p.x, p.y), p.outsideFlat);
        EXPECT_EQ(ViewRegion_PointOutside(turned, p.x, p.y), p.outsideTurned);
    }

    struct BoxCase {
        InstanceBBox box;
        bool outsideFlat, boundaryFlat, outsideTurned, boundaryTurned;
    } boxes[] = {
        {Box(40, 40, 60, 60), false, false, false, false},    // well inside both
        {Box(90, 40, 130, 60), false, true, false, true},     // across the right side
        {Box(200, 200, 210, 210), true, false, true, false},  // far away
        {Box(0, 0, 10, 10), false, true, true, false},        // the square's corner: off the diamond
        {Box(-25, 45, -5, 55), true, false, false, true},     // left of the square, across the diamond's tip
        {Box(101, 40, 125, 60), true, false, false, true},
    };
    for (size_t i = 0; i < std::size(boxes); ++i) {
        SCOPED_TRACE(i);
        const BoxCase& c = boxes[i];
        EXPECT_EQ(ViewRegion_BoxOutside(flat, c.box), c.outsideFlat);
        EXPECT_EQ(ViewRegion_BoxOnBoundary(flat, c.box), c.boundaryFlat);
        EXPECT_EQ(ViewRegion_BoxOutside(turned, c.box), c.outsideTurned);
        EXPECT_EQ(ViewRegion_BoxOnBoundary(turned, c.box), c.boundaryTurned);
    }
}

TEST(ViewRegionTest, NewerModelTakesTheCameraOrAnEmptyBoxWithoutOne) {
    CRoom room;
    room.views[0].enabled = true;
    room.views[0].cameraId = -1;  // no camera
    CCamera* camera = CameraManager().CreateCamera();
    camera->SetViewX(100);
    camera->SetViewY(50);
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->SetDirty(true);  // built on the way (its update rebuilds a dirty camera)
    room.views[1].enabled = true;
    room.views[1].cameraId = camera->GetID();

    const ViewRegions regions = ViewRegions_Compute(room, true);
    const ViewRegion& none = regions[0];
    EXPECT_TRUE(none.visible);
    EXPECT_FALSE(none.rotated);
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
    EXPECT_FALSE(ViewRegion_PointOutside(none, 0, 0));
    EXPECT_TRUE(ViewRegion_PointOutside(none, 1, 0));

    const ViewRegion& seen = regions[1];
    EXPECT_TRUE(seen.rotated);
    EXPECT_FALSE(camera->IsDirty());
    EXPECT_NEAR(seen.left, 100, 1);
    EXPECT_NEAR(seen.top, 50, 1);
    EXPECT_NEAR(seen.right, 300, 1);
    EXPECT_NEAR(seen.bottom, 150, 1);
    // The camera's corners wind like the old model's: inside is negative for every edge.
    for (int32_t edge = 0; edge < 4; ++edge) EXPECT_LT(ViewRegion_Side(seen, edge, 200, 100), 0) << edge;
    EXPECT_FALSE(ViewRegion_PointOutside(seen, 200, 100));
    EXPECT_TRUE(ViewRegion_PointOutside(seen, 90, 100));
    EXPECT_FALSE(ViewRegions_Compute(room, true)[2].visible);
    CameraManager().DestroyAll();
}

// ---- Asynchronous events -----------------------------------------------------------------

TEST_F(StepEventsTest, OnlyAsyncSubtypesSixtyToSeventyFiveButSixtyFiveFire) {
    ObjectWith(
        0,
        {{kOther, 59}, {kOther, 60}, {kOther, 64}, {kOther, 65}, {kOther, 66}, {kOther, 75}, {kOther, 76}});
    CInstance* instance = MakeInstance(0);
    for (int32_t subtype : {59, 60, 64, 65, 66, 75, 76, -1, 1000}) Event_PerformAsyncAll(subtype);
    EXPECT_EQ(SubtypesSeen(), (std::vector<int32_t>{60, 64, 66, 75}));
    for (const Seen& s : g_Seen) {
        EXPECT_EQ(s.id, instance->id);
        EXPECT_EQ(s.type, kOther);
    }
}

TEST_F(StepEventsTest, AnInstanceMadeDuringAnAsyncPassIsNotReached) {
    CObjectKW* object = MakeObject(0);
    On(object, kOther, 70, kSpawnWithAlarm);
    Object_BuildEventLists();
    MakeInstance(0);
    Event_PerformAsyncAll(70);
    ASSERT_EQ(g_Spawned.size(), 1u);
    EXPECT_EQ(g_Seen.size(), 1u);
    Event_PerformAsyncAll(70);
    EXPECT_EQ(g_Seen.size(), 3u);
}

TEST_F(StepEventsTest, PostedEventsReachHandlersThroughTheInstalledDispatcher) {
    ObjectWith(0, {{kOther, ASYNC_EVENT_SYSTEM}});
    MakeInstance(0);
    AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_SYSTEM);
    Http_DispatchCompleted();
    EXPECT_TRUE(g_Seen.empty()) << "nothing installed yet";
    StepEvents_Init();
    AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_SYSTEM);
    Http_DispatchCompleted();
    EXPECT_EQ(SubtypesSeen(), (std::vector<int32_t>{ASYNC_EVENT_SYSTEM}));
}

TEST_F(StepEventsTest, AnAsyncHandlerMayWaitForAThreadThatPostsWithoutDeadlock) {
    ObjectWith(0, {{kOther, ASYNC_EVENT_NETWORKING}}, kPostFromThread);
    On(Object_FindRecord(0), kOther, ASYNC_EVENT_SOCIAL, kLog);
    Object_BuildEventLists();
    MakeInstance(0);
    StepEvents_Init();
    AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_NETWORKING);

    Http_DispatchCompleted();
    EXPECT_TRUE(g_ThreadFinished) << "the dispatcher held the request list's lock while the event ran";
    EXPECT_EQ(g_RecordsSeenByThread, 1) << "the dispatched record left the list before its event";
    // The event posted during the dispatch waits for the next one.
    EXPECT_EQ(SubtypesSeen(), (std::vector<int32_t>{ASYNC_EVENT_NETWORKING}));
    Http_DispatchCompleted();
    EXPECT_EQ(SubtypesSeen(), (std::vector<int32_t>{ASYNC_EVENT_NETWORKING, ASYNC_EVENT_SOCIAL}));
    EXPECT_EQ(HttpRequest_Count(), 0);
}

TEST_F(StepEventsTest, AnEventThatPostsItselfAgainRunsOncePerDispatch) {
    ObjectWith(0, {{kOther, ASYNC_EVENT_DIALOG}}, kPostAgain);
    MakeInstance(0);
    StepEvents_Init();
    AsyncEvent_Post(kNoSuchMap, ASYNC_EVENT_DIALOG);
    for (int dispatch = 1; dispatch <= 3; ++dispatch) {
        Http_DispatchCompleted();
        EXPECT_EQ(g_Seen.size(), static_cast<size_t>(dispatch));
        EXPECT_EQ(HttpRequest_Count(), 1);
    }
}

}  // namespace

}  // namespace step_events_test
