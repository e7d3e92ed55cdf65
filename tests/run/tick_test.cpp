// The tick and the step: the order of the step's phases, the early end of the step after a
// room change with the pending lists applied first, the motion and collision phases
// skipped in a physics room, no step without a room, and the tick's sections: drawing
// switched off still scrolls and collects, a pending room change skips all three, a
// replacement tick replaces everything, and the tick delta.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/gc.h"
#include "host/clock.h"
#include "networking/async_event.h"
#include "networking/async_test_support.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "option/header.h"
#include "option/options.h"
#include "option/test_image.h"
#include "physics/physics_world.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/pending_lists.h"
#include "run/room_world_support.h"
#include "run/tick.h"

namespace tick_test {

namespace {

using worldtest::On;

// Everything the step ran, by name, in order.
std::vector<std::string> g_Log;
// The entry whose running requests a room change ("" for none).
std::string g_ChangeAt;
// An instance put on the object-change list together with the room change, to see
// whether the pending lists were applied before the step ended.
CInstance* g_Queued = nullptr;

void Note(const std::string& name) {
    g_Log.push_back(name);
    if (name != g_ChangeAt) return;
    RoomChangeCode = 0;
    g_Queued->instanceFlags |= INSTANCE_FLAG_OBJECT_CHANGE;
    PendingObjectChangeList.Add(g_Queued);
}

std::string EventName(int32_t type, int32_t subtype) {
    switch (type) {
        case EVENT_TYPE_ALARM:
            return "alarm" + std::to_string(subtype);
        case EVENT_TYPE_STEP:
            return subtype == 1 ? "begin" : subtype == 0 ? "step" : "end";
        case EVENT_TYPE_COLLISION:
            return "collision";
        case EVENT_TYPE_OTHER:
            return subtype == 7   ? "animation_end"
                   : subtype == 0 ? "outside"
                                  : "other" + std::to_string(subtype);
        default:
            return "event" + std::to_string(type);
    }
}

RValue* LogBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    Note(EventName(CurrentEvent.type, CurrentEvent.subtype));
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_tick_log", LogBody, nullptr}};
void BodiesInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

// Services of the systems that do not exist yet, each logging its name.
StepServices LoggingStepServices() {
    StepServices s;
    s.beginStepSequences = [] { Note("begin_sequences"); };
    s.networkUpdate = [] { Note("network"); };
    s.keyboardEvents = [] { Note("keyboard"); };
    s.joystickEvents = [] { Note("joystick"); };
    s.mouseEvents = [] { Note("mouse"); };
    s.stepSequences = [] { Note("step_sequences"); };
    s.spriteSequenceMessages = [] { Note("sprite_messages"); };
    s.endStepSequences = [] { Note("end_sequences"); };
    s.particlesUpdate = [] { Note("particles"); };
    return s;
}

// Loads the options with the flag word flags (a data file of format 17).
void LoadOptionFlags(uint32_t flags) {
    TestImage header;
    header.Byte(1, 17);
    header.SetPayloadSize(256);
    std::string error;
    // Build first: it fixes the payload offset.
    const ImageSpan headerSpan = header.Build();
    ASSERT_TRUE(GEN8_Load(headerSpan, header.PayloadOffset(), header.PayloadSize(), &error)) << error;
    TestImage options;
    options.SetPayloadSize(64);
    options.Word(0, 0xFFFFFFFF);
    options.Word(4, 2);
    options.Word(8, flags);
    const ImageSpan optionsSpan = options.Build();
    ASSERT_TRUE(OPTN_Load(optionsSpan, options.PayloadOffset(), options.PayloadSize(), &error)) << error;
}

bool g_WindowActive = true;
int32_t g_DrawCalls = 0;
int32_t g_VideoCalls = 0;
int32_t g_InputCalls = 0;
TickServices CountingTickServices() {
    TickServices s;
    s.drawRoom = [] { ++g_DrawCalls; };
    s.videoTick = [] { ++g_VideoCalls; };
    s.inputUpdate = [] { ++g_InputCalls; };
    s.windowActive = [] { return g_WindowActive; };
    return s;
}

// Every entry of one full step of the fixture room, in order.
const std::vector<std::string> kFullStep = {
    "animation_end", "begin_sequences", "begin",          "network", "alarm0",          "keyboard",
    "joystick",      "mouse",           "step_sequences", "step",    "sprite_messages", "outside",
    "async",         "collision",       "end_sequences",  "end",     "particles",
};

// A room with: a mover (object 0: Begin Step, Alarm 0, Step, End Step, a collision with
// object 1) overlapping a target (object 1); an instance without a sprite (object 2:
// Animation End every step); and one outside the room (object 3: Outside Room).
class TickTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(BodiesInit);
        Collision_FreeAll();
        g_Log.clear();
        g_ChangeAt.clear();
        g_DrawCalls = g_VideoCalls = g_InputCalls = 0;
        Run_SetStepServices(LoggingStepServices());
        Run_SetTickServices(CountingTickServices());
        async_test::Install();
        AsyncEvent_SetPerformAll([](int32_t number) { Note(number == 62 ? "async" : "async?"); });
        g_DrawingEnabled = true;
        BuildRoom();
    }
    void TearDown() override {
        async_test::Uninstall();
        Run_SetStepServices(StepServices{});
        Run_SetTickServices(TickServices{});
        Run_SetTickHook(nullptr);
        g_DrawingEnabled = true;
        g_WindowActive = true;
        Options_ResetProcess();
        Header_Reset();
        Collision_FreeAll();
        RoomWorldTest::TearDown();
    }

    CInstance* Place(int32_t objectIndex, float x, float y, int32_t sprite) {
        auto* in = new CInstance(x, y, nextId_++, objectIndex, true);
        in->creationStamp = PassCounter;
        in->spriteIndex = sprite;
        in->imageSpeed = 0.0f;
        in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_CREATED;
        Instance_Register(in);
        room_->activeList.Append(in);
        return in;
    }

    void BuildRoom() {
        CSprite* box = insttest::MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
        box->precise = false;
        CObjectKW* mover = insttest::MakeObject(0);
        insttest::MakeObject(1);
        CObjectKW* animated = insttest::MakeObject(2);
        CObjectKW* outside = insttest::MakeObject(3);
        On(mover, EVENT_TYPE_STEP, 1);
        On(mover, EVENT_TYPE_ALARM, 0);
        On(mover, EVENT_TYPE_STEP, 0);
        On(mover, EVENT_TYPE_STEP, 2);
        On(mover, EVENT_TYPE_COLLISION, 1);
        mover->flags |= OBJECT_DEF_COLLISION_EVENTS;
        Object_FindRecord(1)->flags |= OBJECT_DEF_COLLISION_EVENTS;
        On(animated, EVENT_TYPE_OTHER, 7);
        On(outside, EVENT_TYPE_OTHER, 0);
        Object_ResolveInheritance();
        Object_BuildEventLists();
        mover_ = Place(0, 0.0f, 0.0f, box->index);
        mover_->hspeed = 3.0f;
        mover_->alarms[0] = 1;
        target_ = Place(1, 4.0f, 0.0f, box->index);
        g_Queued = Place(2, 0.0f, 0.0f, -1);
        Place(3, -100.0f, -100.0f, box->index);
        Collision_RebuildTree(false);
        for (CInstance* i = room_->activeList.first; i != nullptr; i = i->next) Collision_AddInstance(i);
        AsyncEvent_Post(async_test::Create(), 62);
    }

    CInstance* mover_ = nullptr;
    CInstance* target_ = nullptr;
    int32_t nextId_ = 100001;
};

TEST_F(TickTest, OneStepRunsEveryPhaseInOrder) {
    Run_Step();
    EXPECT_EQ(g_Log, kFullStep);
    EXPECT_EQ(RoomChangeCode, -1);
    // The motion phase moved the mover after recording where it was.
    EXPECT_FLOAT_EQ(mover_->xprevious, 0.0f);
    EXPECT_FLOAT_EQ(mover_->x, 3.0f);
}

struct ChangeCase {
    const char* changeAt;
    const char* lastEntry;  // the last entry that runs
    bool listsApplied;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.changeAt;
}

class RoomChangeInStep : public TickTest, public ::testing::WithParamInterface<ChangeCase> {};

// A room change requested by any entry ends the step after that phase, once the pending
// lists are applied; the sprite-sequence messages phase ends it without applying them.
TEST_P(RoomChangeInStep, EndsTheStepAfterItsPhase) {
    const ChangeCase& c = GetParam();
    g_ChangeAt = c.changeAt;
    Run_Step();
    std::vector<std::string> expected;
    for (const std::string& entry : kFullStep) {
        expected.push_back(entry);
        if (entry == c.lastEntry) break;
    }
    EXPECT_EQ(g_Log, expected);
    EXPECT_EQ(RoomChangeCode, 0);
    EXPECT_EQ((g_Queued->instanceFlags & INSTANCE_FLAG_OBJECT_CHANGE) == 0, c.listsApplied);
    EXPECT_EQ(PendingObjectChangeList.Count(), c.listsApplied ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Phases, RoomChangeInStep,
                         ::testing::Values(
                             // The first phase is not checked: the step ends after Begin Step, whose
                             // events no longer run once a change is pending.
                             ChangeCase{"animation_end", "begin_sequences", true},
                             ChangeCase{"begin_sequences", "begin_sequences", true},
                             ChangeCase{"begin", "begin", true}, ChangeCase{"network", "network", true},
                             ChangeCase{"alarm0", "alarm0", true}, ChangeCase{"keyboard", "keyboard", true},
                             ChangeCase{"joystick", "joystick", true}, ChangeCase{"mouse", "mouse", true},
                             ChangeCase{"step", "step", true},
                             ChangeCase{"sprite_messages", "sprite_messages", false},
                             ChangeCase{"outside", "outside", true}, ChangeCase{"async", "async", true},
                             ChangeCase{"collision", "collision", true}, ChangeCase{"end", "end", true},
                             ChangeCase{"particles", "particles", true}));

TEST_F(TickTest, APhysicsRoomHasNoMotionAndNoCollisionEvents) {
    room_->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 30);
    Run_Step();
    EXPECT_FLOAT_EQ(mover_->x, 0.0f);
    std::vector<std::string> expected = kFullStep;
    std::erase(expected, "collision");
    EXPECT_EQ(g_Log, expected);
}

TEST_F(TickTest, NoStepWithoutARoom) {
    g_CurrentRoom = nullptr;
    Run_Step();
    Run_Tick();
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(mover_->alarms[0], 1);
}

TEST_F(TickTest, DrawingOffSkipsOnlyTheDrawPass) {
    for (bool drawing : {true, false}) {
        SCOPED_TRACE(drawing);
        g_DrawingEnabled = drawing;
        g_DrawCalls = g_VideoCalls = 0;
        room_->backgrounds[0].hspeed = 2.0f;
        const float backgroundX = room_->backgrounds[0].x;
        const int32_t cursor = g_CursorImageCounter;
        GC_RequestCollection();
        GCStats before;
        GC_GetStats(&before);
        Run_Tick();
        GCStats after;
        GC_GetStats(&after);
        EXPECT_EQ(g_DrawCalls, drawing ? 1 : 0);
        EXPECT_EQ(g_VideoCalls, 1);
        EXPECT_FLOAT_EQ(room_->backgrounds[0].x, backgroundX + 2.0f);
        EXPECT_EQ(g_CursorImageCounter, cursor + 1);
        EXPECT_GT(after.gcFrame, before.gcFrame);
    }
}

TEST_F(TickTest, APendingRoomChangeSkipsDrawScrollAndCollection) {
    g_ChangeAt = "step";
    room_->backgrounds[0].hspeed = 2.0f;
    const int32_t cursor = g_CursorImageCounter;
    GC_RequestCollection();
    GCStats before;
    GC_GetStats(&before);
    Run_Tick();
    GCStats after;
    GC_GetStats(&after);
    EXPECT_EQ(g_InputCalls, 1);
    EXPECT_EQ(g_DrawCalls, 0);
    EXPECT_EQ(g_VideoCalls, 0);
    EXPECT_FLOAT_EQ(room_->backgrounds[0].x, 0.0f);
    EXPECT_EQ(g_CursorImageCounter, cursor);
    EXPECT_EQ(after.gcFrame, before.gcFrame);
}

TEST_F(TickTest, DestroyedInstancesLeaveTheRoomAfterTheStep) {
    target_->instanceFlags |= INSTANCE_FLAG_DELETED;
    ++g_InstanceDeletedCount;
    const int32_t targetId = target_->id;
    const int32_t count = room_->activeList.count;
    // The removed instance may be collected by the tick: only its id is looked at after it.
    target_ = nullptr;
    Run_Tick();
    EXPECT_EQ(room_->activeList.count, count - 1);
    for (CInstance* i = room_->activeList.first; i != nullptr; i = i->next) EXPECT_NE(i->id, targetId);
}

// With the option to pause while the window is inactive, an inactive window stops the tick
// after the input update; without the option the game runs on.
TEST_F(TickTest, AnInactiveWindowPausesTheGameOnlyWhenAsked) {
    struct Case {
        bool option;
        bool active;
        bool steps;
    };
    const Case cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.active);
        LoadOptionFlags(c.option ? static_cast<uint32_t>(kOptionNoTickInactive) : 0u);
        g_WindowActive = c.active;
        g_Log.clear();
        g_InputCalls = g_DrawCalls = 0;
        Run_Tick();
        EXPECT_EQ(g_InputCalls, 1);
        EXPECT_EQ(!g_Log.empty(), c.steps);
        EXPECT_EQ(g_DrawCalls, c.steps ? 1 : 0);
    }
}

void* g_HookContext = nullptr;
int32_t g_HookCalls = 0;

TEST_F(TickTest, AReplacementTickRunsInsteadOfTheTick) {
    g_HookContext = nullptr;
    g_HookCalls = 0;
    Run_SetTickHook([](void* context) {
        g_HookContext = context;
        ++g_HookCalls;
    });
    Run_Tick();
    EXPECT_EQ(g_HookCalls, 1);
    EXPECT_EQ(g_HookContext, Run_GetTickContext());
    EXPECT_TRUE(g_Log.empty());
    EXPECT_EQ(g_InputCalls, 0);
    // Its pieces compose the ordinary tick.
    Run_SetTickHook(nullptr);
    Run_TickBegin(1234);
    Run_TickInput();
    Run_StepOnce(Run_GetTickContext());
    Run_TickDraw();
    Run_TickCollect();
    EXPECT_EQ(Run_GetTickDelta(), 1234);
    EXPECT_EQ(g_InputCalls, 1);
    EXPECT_EQ(g_Log, kFullStep);
    EXPECT_EQ(g_DrawCalls, 1);
}

TEST_F(TickTest, TheTickDeltaIsTheTimeBetweenTickStarts) {
    Host_UseSteppedClock(true);
    Run_SetLastTickStart(Timing_Time());
    Host_AdvanceSteppedClock(16'667);
    Run_Tick();
    EXPECT_EQ(Run_GetTickDelta(), 16'667);
    Host_AdvanceSteppedClock(20'000);
    Run_Tick();
    EXPECT_EQ(Run_GetTickDelta(), 20'000);
    Host_UseSteppedClock(false);
}

}  // namespace

}  // namespace tick_test
