// The time-line phase of the step: which moments run in which step at each speed, looping,
// positions set by scripts, and time lines changed or deleted by their own moments.
#include "timeline/timeline_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "object/event_dispatch.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_world_support.h"
#include "timeline/timeline.h"

namespace timeline_step_test {

namespace {

// One moment run: the step it ran in and the moment's time.
struct Ran {
    int32_t step;
    int32_t time;
    bool operator==(const Ran&) const = default;
};
std::vector<Ran> g_Ran;
int32_t g_Step = 0;
float g_JumpTo = 0;

CInstance* AsInstance(QBObjectBase* o) {
    return static_cast<CInstance*>(o);
}

RValue* LogBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    EXPECT_EQ(CurrentEvent.type, EVENT_TYPE_TIME_LINE_MOMENT);
    g_Ran.push_back({g_Step, CurrentEvent.subtype});
    return result;
}

// Sets the instance's position (as a script moment may).
RValue* JumpBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Ran.push_back({g_Step, CurrentEvent.subtype});
    AsInstance(self)->GetPathTimeLine()->timelinePosition = g_JumpTo;
    return result;
}

// Deletes the time line that is running (index 0).
RValue* DeleteBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_Ran.push_back({g_Step, CurrentEvent.subtype});
    TimeLine_Delete(0);
    return result;
}

enum Body : int32_t { kLog = 0, kJump, kDelete, kBodyCount };

CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Timeline_test_log", LogBody, nullptr},
    {"qvl_Timeline_test_jump", JumpBody, nullptr},
    {"qvl_Timeline_test_delete", DeleteBody, nullptr},
};

void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    info->functions = g_Bodies;
}

class TimeLineStepTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        TimeLine_Init();
        g_Ran.clear();
        g_Step = 0;
    }
    void TearDown() override {
        TimeLine_FreeTables();
        RoomWorldTest::TearDown();
    }

    // Time line index at the given moment times, each running body (kLog unless given).
    void MakeLine(int32_t index, std::vector<int32_t> times, std::vector<Body> bodies = {}) {
        auto line = std::make_unique<CTimeLine>();
        for (size_t i = 0; i < times.size(); ++i) {
            TimeLineEntry entry;
            entry.event = std::make_unique<CEvent>(-1);
            entry.event->Load(i < bodies.size() ? bodies[i] : kLog);
            line->AppendMoment(times[i], std::move(entry));
        }
        TimeLine_SetLoaded(index, std::move(line), "line");
    }

    // A new active instance running time line index from position at speed.
    CInstance* Runner(int32_t index, float position, float speed, bool loops) {
        auto* instance = new CInstance(0, 0, nextId_++, -1, false);
        instance->creationStamp = PassCounter;
        Instance_Register(instance);
        room_->activeList.Append(instance);
        PathTimeLineState* state = instance->GetPathTimeLine();
        state->timelineIndex = index;
        state->timelinePosition = position;
        state->timelinePositionPrevious = position;
        state->timelineSpeed = speed;
        instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING;
        if (loops) instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_LOOPS;
        return instance;
    }

    void Steps(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            ++g_Step;
            TimeLine_StepAll();
        }
    }

    int32_t nextId_ = 400001;
};

TEST_F(TimeLineStepTest, MomentsRunInTheStepTheirTimeIsPassedAtEachSpeed) {
    MakeLine(0, {0, 5, 10});
    struct Case {
        float start, speed;
        bool loops;
        int32_t steps;
        std::vector<Ran> expected;
        float endPosition;
    } cases[] = {
        {0, 1, false, 14, {{1, 0}, {6, 5}, {11, 10}}, 14},
        {0, 1, true, 22, {{1, 0}, {6, 5}, {11, 10}, {12, 0}, {17, 5}, {22, 10}}, 0},
        {0, 2, false, 6, {{1, 0}, {3, 5}, {6, 10}}, 12},
        {0, 0.5f, false, 4, {{1, 0}}, 2},
        // Backwards the moments with times in (new position, position] run: the moment at
        // the start runs at once and every moment runs once per pass.
        {10, -1, false, 12, {{1, 10}, {6, 5}, {11, 0}}, -2},
        {10, -1, true, 12, {{1, 10}, {6, 5}, {11, 0}, {12, 10}}, 9},
        {12, -3, false, 5, {{1, 10}, {3, 5}, {5, 0}}, -3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        g_Ran.clear();
        g_Step = 0;
        CInstance* instance = Runner(0, c.start, c.speed, c.loops);
        Steps(c.steps);
        EXPECT_EQ(g_Ran, c.expected);
        EXPECT_FLOAT_EQ(instance->pathTimeLine->timelinePosition, c.endPosition);
        instance->instanceFlags |= INSTANCE_FLAG_DELETED;  // out of the later cases
    }
}

TEST_F(TimeLineStepTest, StandingStillPlaysWhatAScriptJumpedOver) {
    MakeLine(0, {0, 5, 10});
    CInstance* instance = Runner(0, 0, 0, false);
    Steps(1);
    EXPECT_TRUE(g_Ran.empty());
    instance->pathTimeLine->timelinePosition = 7;  // set by a script, speed 0
    Steps(2);
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{2, 0}, {2, 5}}));
    EXPECT_EQ(instance->pathTimeLine->timelinePosition, 7);
    EXPECT_EQ(instance->pathTimeLine->timelinePositionPrevious, 7);
}

TEST_F(TimeLineStepTest, APositionSetByAMomentStands) {
    MakeLine(0, {0, 3}, {kLog, kJump});
    g_JumpTo = 1;
    CInstance* instance = Runner(0, 0, 1, false);
    Steps(4);  // moment 3 runs in step 4 and sends the position back to 1
    EXPECT_EQ(instance->pathTimeLine->timelinePosition, 1);
    EXPECT_EQ(instance->pathTimeLine->timelinePositionPrevious, 3);
    Steps(2);  // 1 -> 2 -> 3: nothing; then 3 runs again
    Steps(1);
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{1, 0}, {4, 3}, {7, 3}}));
}

TEST_F(TimeLineStepTest, OnlyActiveRunningInstancesWithAnExistingTimeLineAdvance) {
    MakeLine(0, {0, 1});
    MakeLine(1, {});  // no moments
    CInstance* stopped = Runner(0, 0, 1, false);
    stopped->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_TIMELINE_RUNNING);
    CInstance* deactivated = Runner(0, 0, 1, false);
    deactivated->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* pending = Runner(0, 0, 1, false);
    pending->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    CInstance* missing = Runner(7, 0, 1, false);
    CInstance* empty = Runner(1, 0, 1, false);
    CInstance* later = Runner(0, 0, 1, false);
    later->creationStamp = PassCounter + 1;  // made during this pass
    Steps(1);
    EXPECT_TRUE(g_Ran.empty());
    for (CInstance* i : {stopped, deactivated, pending, missing, empty, later})
        EXPECT_EQ(i->pathTimeLine->timelinePosition, 0);

    g_CurrentRoom = nullptr;  // no room: nothing, no crash
    CInstance* running = Runner(0, 0, 1, false);
    Steps(1);
    EXPECT_EQ(running->pathTimeLine->timelinePosition, 0);
    g_CurrentRoom = room_.get();
    Steps(1);
    EXPECT_EQ(running->pathTimeLine->timelinePosition, 1);
}

TEST_F(TimeLineStepTest, AMomentDeletingItsTimeLineStopsThePlay) {
    MakeLine(0, {0, 5, 10}, {kDelete, kLog, kLog});
    MakeLine(1, {0, 5, 10});  // moves down to index 0 when 0 is deleted
    CInstance* instance = Runner(0, 0, 20, false);
    Steps(1);
    // Only the deleting moment ran: the time line that moved into index 0 is not played
    // in its place.
    EXPECT_EQ(g_Ran, (std::vector<Ran>{{1, 0}}));
    EXPECT_EQ(instance->pathTimeLine->timelinePosition, 20);
}

}  // namespace

}  // namespace timeline_step_test
