// Instances: alarms, image index and count as the sprite changes, depth, and the
// release and relinking of an instance's engine parts.
#include <vector>

#include "code/struct.h"
#include "instance_test_support.h"
#include "graphics/draw_state.h"
#include "run/pending_lists.h"

namespace instance_test {

namespace {

using insttest::CollectAll;
using insttest::InstanceTest;
using insttest::MakeObject;
using insttest::MakeSprite;
using insttest::Watch;

// The constructor takes x, y, id, object index and a flag that enters the instance in its object's
// lists. An index of -1 with false gives an instance tied to no object, which is enough for the
// tests that need only its own fields. Tests do not delete the instances they make: the fixture's
// TearDown calls Instance_DeleteAll.
TEST_F(InstanceTest, ANewInstanceHasTheRecordDefaults) {
    auto* inst = new CInstance(12.0f, 34.0f, 100001, -1, false);
    EXPECT_EQ(inst->objectKind, OBJECT_KIND_INSTANCE);
    EXPECT_GE(inst->tableIndex, 0) << "registered in the object table";
    EXPECT_EQ(inst->instanceFlags, INSTANCE_FLAG_CONSTRUCTED);
    EXPECT_EQ(inst->id, 100001);
    EXPECT_EQ(inst->xstart, 12.0f);
    EXPECT_EQ(inst->yprevious, 34.0f);
    EXPECT_EQ(inst->gravityDirection, 270.0f);
    EXPECT_EQ(inst->imageBlend, 0xFFFFFFu);
    EXPECT_EQ(inst->frameCountSeen, -1.0f);
    EXPECT_EQ(inst->pathTimeLine, nullptr);
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) EXPECT_EQ(inst->GetAlarm(i), -1);

    // The state is made by the first GetPathTimeLine call, so the check above that pathTimeLine is
    // null has to come before this line. A second call must return the same block, or values set
    // through one pointer would be lost to the other.
    PathTimeLineState* p = inst->GetPathTimeLine();
    EXPECT_EQ(p, inst->GetPathTimeLine()) << "made once";
    EXPECT_EQ(p->pathIndex, -1);
    EXPECT_EQ(p->timelineIndex, -1);
    EXPECT_EQ(p->timelineSpeed, 1.0f);
    EXPECT_EQ(p->pathScale, 0.0f);
}

TEST_F(InstanceTest, AlarmsOutsideZeroToElevenReadMinusOneAndIgnoreWrites) {
    auto* inst = new CInstance(0, 0, 1, -1, false);
    // Each slot gets its own value, 100 to 111, so a write with a bad index that landed in a
    // neighbouring slot would show as a changed 100 at slot 0 or 111 at slot 11.
    for (int i = 0; i < INSTANCE_ALARM_COUNT; ++i) inst->SetAlarm(i, 100 + i);
    inst->SetAlarm(12, 7);
    inst->SetAlarm(-1, 7);
    inst->SetAlarm(INT32_MIN, 7);
    EXPECT_EQ(inst->GetAlarm(0), 100);
    EXPECT_EQ(inst->GetAlarm(11), 111);
    EXPECT_EQ(inst->GetAlarm(12), -1);
    EXPECT_EQ(inst->GetAlarm(-1), -1);
    EXPECT_EQ(inst->GetAlarm(INT32_MIN), -1);
    EXPECT_EQ(inst->GetAlarm(INT32_MAX), -1);
}

TEST_F(InstanceTest, TheImageIndexFollowsTheSpritesFrameCountAtTheNextRead) {
    CSprite* sprite = MakeSprite(16, 16, {0, 0, 15, 15}, 0, 0);
    sprite->frameCount = 10;
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->spriteIndex = sprite->index;
    inst->imageIndex = 3.0f;

    // frameCountSeen starts at -1, so there is no earlier count to scale from. This read stores 10
    // and leaves the index alone.
    EXPECT_EQ(inst->GetImageIndex(), 3.0f) << "the first read only remembers the count";
    EXPECT_EQ(inst->frameCountSeen, 10.0f);
    sprite->frameCount = 20;
    EXPECT_EQ(inst->imageIndex, 3.0f) << "nothing changes before the next read";
    // The index keeps its relative place in the animation: 3 * 20 / 10 = 6. The read also
    // remembers 20, so the repeated read below finds no change and does not scale again.
    EXPECT_EQ(inst->GetImageIndex(), 6.0f);
    EXPECT_EQ(inst->GetImageIndex(), 6.0f) << "scaled once";
    sprite->frameCount = 5;
    // Going down works the same way from the last remembered count: 6 * 5 / 20 = 1.5. The fraction
    // is kept, not rounded.
    EXPECT_EQ(inst->GetImageIndex(), 1.5f);

    // The remembered count must stay 5 here. Storing 0 would leave the next real count with
    // nothing to divide by, and scaling by 0 would lose the position.
    sprite->frameCount = 0;  // a sprite without frames changes nothing
    EXPECT_EQ(inst->GetImageIndex(), 1.5f);
    EXPECT_EQ(inst->frameCountSeen, 5.0f);
    inst->spriteIndex = 99;  // no such sprite
    EXPECT_EQ(inst->GetImageIndex(), 1.5f);
}

// A stand-in for a skeleton animation, reached through the engine hooks.
struct FakeSkeleton {
    int32_t frames = 0;
    float scaledBy = 0.0f;
    // The negative default stands for no current track, for which GetImageNumber gives 0.
    float trackSeconds = -1.0f;
};

// The cast is sound only while the pointer is handed back unchanged to these hooks. Engine code
// that looked inside the CSkeletonInstance would read a FakeSkeleton's bytes.
FakeSkeleton* AsFake(CSkeletonInstance* s) {
    return reinterpret_cast<FakeSkeleton*>(s);
}

CSkeletonInstance* AsSkeleton(FakeSkeleton* s) {
    return reinterpret_cast<CSkeletonInstance*>(s);
}

// The three hooks capture nothing and find their data through the skeleton pointer, so one table
// serves whichever fake an instance holds. Hooks not set here keep the defaults of
// InstanceEngineHooks.
InstanceEngineHooks SkeletonHooks() {
    InstanceEngineHooks hooks;
    hooks.skeletonAnimationFrames = [](CSkeletonInstance* s, const CSprite*) { return AsFake(s)->frames; };
    hooks.skeletonScalePosition = [](CSkeletonInstance* s, float factor) { AsFake(s)->scaledBy = factor; };
    hooks.skeletonTrackDuration = [](CSkeletonInstance* s) { return AsFake(s)->trackSeconds; };
    return hooks;
}

TEST_F(InstanceTest, ASkeletonSpriteRescalesByItsAnimationsFrameCountAndMovesTheAnimationToo) {
    Instance_SetEngineHooks(SkeletonHooks());
    CSprite* sprite = MakeSprite(16, 16, {0, 0, 15, 15}, 0, 0);
    sprite->kind = SPRITE_KIND_SKELETON;
    // The sprite's own count stays fixed for the whole test, so a rescale can come only from the
    // animation's count, which the hook reports as 8 and then 4.
    sprite->frameCount = SPRITE_SKELETON_FRAME_COUNT;
    FakeSkeleton skeleton;
    skeleton.frames = 8;
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->spriteIndex = sprite->index;
    inst->skeleton = AsSkeleton(&skeleton);
    inst->imageIndex = 2.0f;

    EXPECT_EQ(inst->GetImageIndex(), 2.0f);
    skeleton.frames = 4;
    // The factor is 4 / 8 = 0.5, so the index goes from 2 to 1. The same factor must reach the
    // skeleton through skeletonScalePosition, or the animation and the image index would drift
    // apart.
    EXPECT_EQ(inst->GetImageIndex(), 1.0f);
    EXPECT_EQ(skeleton.scaledBy, 0.5f);
}

TEST_F(InstanceTest, TheImageNumberIsTheFrameCountOrTheSkeletonTracksLengthInFrames) {
    InstanceEngineHooks hooks = SkeletonHooks();
    Instance_SetEngineHooks(hooks);
    auto* inst = new CInstance(0, 0, 1, -1, false);
    EXPECT_EQ(inst->GetImageNumber(), 0.0f) << "no sprite";
    CSprite* sprite = MakeSprite(16, 16, {0, 0, 15, 15}, 0, 0);
    sprite->frameCount = 7;
    inst->spriteIndex = sprite->index;
    EXPECT_EQ(inst->GetImageNumber(), 7.0f);

    sprite->kind = SPRITE_KIND_SKELETON;
    EXPECT_EQ(inst->GetImageNumber(), 0.0f) << "no skeleton state yet";
    FakeSkeleton skeleton;
    inst->skeleton = AsSkeleton(&skeleton);
    EXPECT_EQ(inst->GetImageNumber(), 0.0f) << "no current track";
    skeleton.trackSeconds = 2.0f;
    // A skeleton's image number is its track's seconds times a rate, here 2 * 30 = 60. The cases
    // below keep the 2 seconds and change only where the rate comes from: 2 * 50, 2 * 12 and 2 *
    // 40.
    EXPECT_EQ(inst->GetImageNumber(), 60.0f) << "older timing model without a room: 30 frames a second";

    hooks.roomSpeed = [] { return 50.0; };
    Instance_SetEngineHooks(hooks);
    EXPECT_EQ(inst->GetImageNumber(), 100.0f);

    hooks.newerTimingModel = [] { return true; };
    // The room speed hook still answers 50, so the 80 expected for speed type 1 shows that the
    // newer model takes the game's frame rate, not the room's.
    hooks.gameFrameRate = [] { return 40.0; };
    Instance_SetEngineHooks(hooks);
    sprite->playbackSpeed = 12.0f;
    EXPECT_EQ(inst->GetImageNumber(), 24.0f) << "newer model, speed type 0: the sprite's playback speed";
    sprite->playbackSpeedType = 1;
    EXPECT_EQ(inst->GetImageNumber(), 80.0f) << "newer model, speed type 1: the game's frame rate";
}

TEST_F(InstanceTest, ObjectDepthIsAnInstancesDepthElseTheCurrentDrawingDepth) {
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->depth = -250.0f;
    // The drawing state is shared by the whole program and the fixture does not visibly reset its
    // depth, so the test puts the old value back itself. The checks are EXPECTs, which do not
    // return early, so the restore is reached.
    const float saved = Draw_State().depth;
    Draw_State().depth = 7.0f;  // the layer being drawn
    EXPECT_EQ(Object_GetDepth(inst), -250.0f);
    EXPECT_EQ(Object_GetDepth(Struct_CreateObject()), 7.0f);
    EXPECT_EQ(Object_GetDepth(nullptr), 7.0f);
    Draw_State().depth = saved;
}

TEST_F(InstanceTest, LinkingEntersTheOwnListAndTheRecursiveListsOfEveryAncestor) {
    CObjectKW* grand = MakeObject(0);
    CObjectKW* parent = MakeObject(1, grand);
    CObjectKW* child = MakeObject(2, parent);
    auto* inst = new CInstance(0, 0, 1, 2, true);
    auto* unlisted = new CInstance(0, 0, 2, 2, false);

    EXPECT_EQ(inst->object, child);
    EXPECT_EQ(unlisted->object, child);
    // Two instances name object 2, but only the one made with true is listed. The other still gets
    // its object pointer, so having an object does not imply being in its lists.
    EXPECT_EQ(child->instances.Count(), 1);
    EXPECT_EQ(parent->instances.Count(), 0);
    for (CObjectKW* o : {child, parent, grand}) {
        EXPECT_TRUE(o->recursiveInstances.Contains(inst));
        EXPECT_FALSE(o->recursiveInstances.Contains(unlisted));
    }

    auto* orphan = new CInstance(0, 0, 3, 42, true);  // no record for 42
    EXPECT_EQ(orphan->object, nullptr);
    // The index is kept although no record was found, so a null object pointer does not mean that
    // objectIndex is -1.
    EXPECT_EQ(orphan->objectIndex, 42);
}

TEST_F(InstanceTest, ReleasingPartsLeavesEveryObjectAndPendingList) {
    CObjectKW* parent = MakeObject(0);
    CObjectKW* child = MakeObject(1, parent);
    auto* inst = new CInstance(0, 0, 1, 1, true);
    auto* other = new CInstance(0, 0, 2, 1, true);
    // The instance to release sits between two entries of another one. This shows removal from the
    // middle, and that a duplicate entry of an instance that stays is neither dropped nor moved.
    for (PendingInstanceList* list : {&PendingObjectChangeList, &DepthChangeList}) {
        list->Add(other);
        list->Add(inst);
        list->Add(other);
    }

    inst->ReleaseParts();
    EXPECT_EQ(inst->object, nullptr);
    EXPECT_EQ(child->instances.Count(), 1);
    EXPECT_FALSE(child->recursiveInstances.Contains(inst));
    EXPECT_FALSE(parent->recursiveInstances.Contains(inst));
    for (PendingInstanceList* list : {&PendingObjectChangeList, &DepthChangeList}) {
        EXPECT_EQ(list->Count(), 2);
        EXPECT_FALSE(list->Contains(inst));
        EXPECT_EQ(list->At(0), other) << "the others keep their order";
        EXPECT_EQ(list->At(1), other);
        list->Clear();
    }
}

TEST_F(InstanceTest, RelinkingMovesTheInstanceToItsCurrentObjectOnce) {
    CObjectKW* a = MakeObject(0);
    CObjectKW* b = MakeObject(1);
    auto* inst = new CInstance(0, 0, 1, 0, true);
    // An object change in the step: the first object is remembered until the relink.
    inst->previousObject = a;
    // Setting the fields by hand moves no list entry: until RelinkObject runs, a still lists the
    // instance and b does not.
    inst->object = b;
    inst->objectIndex = 1;

    inst->RelinkObject();
    EXPECT_EQ(inst->previousObject, nullptr);
    EXPECT_EQ(a->instances.Count(), 0);
    EXPECT_EQ(a->recursiveInstances.Count(), 0);
    EXPECT_EQ(b->instances.Count(), 1);
    inst->RelinkObject();
    EXPECT_EQ(b->instances.Count(), 1) << "never listed twice";
    EXPECT_EQ(b->recursiveInstances.Count(), 1);

    // With the previous and current object the same, the relink must end with one entry, neither
    // dropping the instance nor adding it a second time.
    inst->previousObject = b;  // changed back to the same object
    inst->RelinkObject();
    EXPECT_EQ(b->instances.Count(), 1);
    EXPECT_EQ(b->recursiveInstances.Count(), 1);
}

TEST_F(InstanceTest, AnInstanceTheCollectorFreesLeavesItsObjectsLists) {
    CObjectKW* parent = MakeObject(0);
    CObjectKW* child = MakeObject(1, parent);
    auto* inst = new CInstance(0, 0, 1, 1, true);
    Watch watch(inst);

    // The object's lists still hold the instance at this point, so they do not count as references
    // for the collector. That is why freeing must also take it out of them, or they would keep
    // dangling pointers.
    CollectAll();
    EXPECT_FALSE(watch.Alive()) << "nothing holds it";
    EXPECT_EQ(child->instances.Count(), 0);
    EXPECT_EQ(parent->recursiveInstances.Count(), 0);
}

TEST_F(InstanceTest, FreeingAnObjectRecordLeavesNoInstancePointingAtIt) {
    MakeObject(0);
    auto* listed = new CInstance(0, 0, 1, 0, true);
    auto* unlisted = new CInstance(0, 0, 2, 0, false);
    // The unlisted instance is in none of the record's lists but points at it all the same, so
    // clearing the pointers by walking those lists alone would miss it.
    Object_InsertRecord(std::make_unique<CObjectKW>(0));  // replaces the record
    EXPECT_EQ(listed->object, nullptr);
    EXPECT_EQ(unlisted->object, nullptr);

    CObjectKW* again = MakeObject(0);
    listed->LinkToObject(0, true);
    Object_FreeTable();
    EXPECT_EQ(listed->object, nullptr);
    (void)again;
    CollectAll();  // freeing the instances must not touch the freed record
}

TEST_F(InstanceTest, AParentCycleFromADamagedFileDoesNotHangTheLists) {
    CObjectKW* a = MakeObject(0);
    CObjectKW* b = MakeObject(1, a);
    // The loop can be closed only after both records exist. A walk that follows parent until null
    // would now never end, so both linking and ReleaseParts need a way to stop, while still
    // reaching a and b once each.
    a->parent = b;
    auto* inst = new CInstance(0, 0, 1, 0, true);
    EXPECT_TRUE(a->recursiveInstances.Contains(inst));
    EXPECT_TRUE(b->recursiveInstances.Contains(inst));
    inst->ReleaseParts();
    EXPECT_EQ(a->recursiveInstances.Count(), 0);
    EXPECT_EQ(b->recursiveInstances.Count(), 0);
}

}  // namespace

}  // namespace instance_test
