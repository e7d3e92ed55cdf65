// The step's motion phase as the step runs it: friction, gravity and speed move instances;
// an instance is placed again only when the placement changes something (it moved, its
// position is NaN, or its sprite is a skeleton), exactly when the position setter would act;
// End Of Path goes to the instances that existed when the phase began.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "debug/debug_overlay.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance_motion.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "path/path.h"
#include "path/path_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"
#include "run/room_world_support.h"
#include "run/tick.h"
#include "sprite/sprite.h"

namespace step_motion_test {

namespace {

constexpr int32_t kOther = 7;
constexpr int32_t kEndOfPath = 8;

// The ids and event subtypes of the handlers that ran, in order.
struct Seen {
    int32_t id;
    int32_t subtype;
};
std::vector<Seen> g_Seen;

RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Seen.push_back(Seen{static_cast<CInstance*>(self)->id, CurrentEvent.subtype});
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_motion_log", LogBody, nullptr}};
void BodiesInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

using worldtest::Link;

// The instance fixture with the test game's handler bodies and a current room of our own.
class StepMotionTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(BodiesInit);
        Path_FreeAll();
        g_Seen.clear();
        insttest::MakeObject(0);
        Link();
    }
    void TearDown() override {
        Path_FreeAll();
        Run_ClearPendingLists();
        RoomWorldTest::TearDown();
    }
    // A new instance of objectIndex in the room, stamped as the runner stamps new instances.
    CInstance* Make(int32_t objectIndex) {
        auto* i = new CInstance(0.0f, 0.0f, nextId_++, objectIndex, true);
        i->creationStamp = PassCounter;
        Instance_Register(i);
        room_->activeList.Append(i);
        return i;
    }
    // An instance of object 0 (no handlers) at (10, 10) showing sprite.
    CInstance* At10(int32_t sprite) {
        CInstance* i = Make(0);
        i->SetPosition(10.0f, 10.0f);
        i->spriteIndex = sprite;
        i->imageSpeed = 0.0f;
        return i;
    }

    int32_t nextId_ = 300001;
};

TEST_F(StepMotionTest, FrictionGravityAndSpeedMoveInstances) {
    const struct {
        const char* name;
        float hspeed, vspeed, friction, gravity;
        float x, y;
    } cases[] = {
        {"at rest", 0, 0, 0, 0, 10, 10},
        {"moving", 2, -1, 0, 0, 12, 9},
        {"friction slows", 2, 0, 0.5f, 0, 11.5f, 10},
        {"friction stops at rest", 0.3f, 0, 0.5f, 0, 10, 10},
        {"gravity pulls down from rest", 0, 0, 0, 1, 10, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* i = At10(-1);
        i->SetHSpeed(c.hspeed);
        i->SetVSpeed(c.vspeed);
        i->friction = c.friction;
        i->gravity = c.gravity;
        Run_Step();
        EXPECT_NEAR(i->x, c.x, 1e-4);
        EXPECT_NEAR(i->y, c.y, 1e-4);
        i->SetHSpeed(0);
        i->SetVSpeed(0);
        i->friction = i->gravity = 0;
        i->SetPosition(-1000, -1000);  // out of the way of the next case
    }
}

TEST_F(StepMotionTest, TheStepIsTheUpdateSectionOfTheOverlaysTimingBar) {
    At10(-1);
    DebugOverlay_Init();
    DebugTiming_StartFrame();
    Run_Step();
    const TimingSection* sections = DebugTiming_Sections();
    int32_t updates = 0;
    for (int32_t i = 0; i < DebugTiming_SectionCount(); ++i) {
        if (std::string(sections[i].label) != "Update") continue;
        ++updates;
        EXPECT_EQ(sections[i].colour, 0xFF0000FFu);
        EXPECT_GE(sections[i].end, sections[i].start) << "closed when the step ended";
    }
    EXPECT_EQ(updates, 1);
    DebugOverlay_Init();
}

TEST_F(StepMotionTest, OnlyAPlacementThatChangesSomethingMarksTheGeometry) {
    CSprite* plain = Sprite_Get(Sprite_AddEmpty());
    plain->frameCount = 1;
    CSprite* skeleton = Sprite_Get(Sprite_AddEmpty());
    skeleton->kind = SPRITE_KIND_SKELETON;
    CInstance* restingPlain = At10(plain->index);
    CInstance* restingBare = At10(-1);
    CInstance* restingSkeleton = At10(skeleton->index);
    CInstance* restingAfterSkeleton = At10(plain->index);  // the sprite lookup must not stick
    CInstance* moving = At10(plain->index);
    moving->SetHSpeed(1);
    CInstance* lost = At10(-1);
    lost->x = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        CInstance* instance;
        bool marked;
    } cases[] = {
        {"at rest with a sprite", restingPlain, false},
        {"at rest without a sprite", restingBare, false},
        {"a skeleton at rest", restingSkeleton, true},
        {"at rest after a skeleton", restingAfterSkeleton, false},
        {"moving", moving, true},
        {"NaN position", lost, true},
    };
    for (const auto& c : cases) c.instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    Run_Step();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((c.instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0, c.marked);
    }
    EXPECT_EQ(moving->x, 11.0f);
    EXPECT_EQ(restingSkeleton->x, 10.0f);
}

TEST_F(StepMotionTest, EndOfPathGoesOnlyToInstancesOlderThanThePhase) {
    CObjectKW* follower = insttest::MakeObject(1);
    follower->AddOwnEvent(kOther, kEndOfPath, std::make_unique<CEvent>(follower->index))->Load(0);
    Link();
    const int32_t line = Path_Add();
    CPath* path = Path_Find(line);
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    CInstance* ending = Make(1);
    CInstance* younger = Make(1);
    for (CInstance* i : {ending, younger}) {
        Instance_StartPath(i, line, 50, 1, 0, false, PATH_END_STOP);
        Instance_SetPathPosition(i, 0.5f);
    }
    // As if made during the motion phase itself, whatever passes run before it.
    younger->creationStamp = std::numeric_limits<int64_t>::max();

    Run_Step();
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, ending->id);
    EXPECT_EQ(g_Seen[0].subtype, kEndOfPath);
    EXPECT_NEAR(ending->x, 100.0f, 1e-4);
    EXPECT_EQ(younger->pathTimeLine->pathIndex, -1) << "its path still ended";

    Run_Step();
    EXPECT_EQ(g_Seen.size(), 1u) << "a stopped path does not end again";
}

}  // namespace

}  // namespace step_motion_test
