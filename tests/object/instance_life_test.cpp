// Activation queues, instance_change through the object-change list, and instance_copy.
#include <cstring>

#include "code/value.h"
#include "instance_test_support.h"

namespace instance_life_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeObject;
using insttest::MakeSprite;

// No room runs in this test, so the list keeps what the two calls put in it until Clear empties
// it.
TEST_F(InstanceTest, DeactivationAndActivationQueueTheInstanceOnce) {
    auto* inst = new CInstance(0, 0, 1, -1, false);
    // Both flags start out false, so finding them true below shows that deactivating set them.
    CachedActiveListStale = CachedDeactivatedListStale = false;

    // The second call finds the bit already set. It must not add a second entry, or the room's
    // pass would meet the instance twice.
    inst->Deactivate();
    inst->Deactivate();
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_EQ(ActivationChangeList.Count(), 1);
    EXPECT_TRUE(CachedActiveListStale && CachedDeactivatedListStale);

    // Back in the same phase: the bit clears, the list still holds it once, so the room's
    // pass finds the bit agreeing with the active list and leaves it there.
    inst->Activate();
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_EQ(ActivationChangeList.Count(), 1);

    // Held in the deactivated list: deactivating again queues nothing; activating queues.
    ActivationChangeList.Clear();
    // Set by hand to imitate an instance the room has already moved across: the bit and the list
    // it sits in agree, so no move is pending.
    inst->instanceFlags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_DEACTIVATED;
    CachedActiveListStale = false;
    inst->Deactivate();
    EXPECT_EQ(ActivationChangeList.Count(), 0);
    EXPECT_FALSE(CachedActiveListStale) << "the bit did not change";
    inst->Activate();
    EXPECT_EQ(ActivationChangeList.Count(), 1);
    EXPECT_TRUE(CachedActiveListStale);

    // SetDeactivated only flips the bit; the caller queues.
    ActivationChangeList.Clear();
    inst->SetDeactivated(true);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_EQ(ActivationChangeList.Count(), 0);
}

// Objects a and b are children of base, while c has no parent. After the move to c, base must not
// keep an instance that came in through a child.
TEST_F(InstanceTest, InstanceChangeTwiceInAPhaseEndsInTheLastObjectsListsOnly) {
    CSprite* big = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    CObjectKW* base = MakeObject(0);
    CObjectKW* a = MakeObject(1, base);
    CObjectKW* b = MakeObject(2, base);
    CObjectKW* c = MakeObject(3);
    // These settings give the checks below something to recognise: sprite, mask, depth and
    // solidity seen on the instance must have come from c.
    c->flags = OBJECT_DEF_SOLID | OBJECT_DEF_VISIBLE;
    c->spriteIndex = big->index;
    c->maskIndex = 2;
    c->depth = 50;
    auto* inst = new CInstance(0, 0, 1, 1, true);

    // Two changes before the lists are updated, 1 to 2 and then 2 to 3. The remembered object has
    // to stay a, since a's lists still hold the instance; remembering b would make the later pass
    // take it out of lists it had not joined.
    inst->SetObject(2);
    inst->SetObject(3);
    EXPECT_EQ(inst->previousObject, a) << "the first object is remembered";
    EXPECT_EQ(inst->object, c);
    EXPECT_EQ(inst->objectIndex, 3);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_OBJECT_CHANGE, 0u);
    // One entry serves both changes, because the pass needs just the remembered object and the
    // final one.
    EXPECT_EQ(PendingObjectChangeList.Count(), 1);
    EXPECT_TRUE(a->instances.Contains(inst)) << "lists change only after the phase";
    EXPECT_EQ(inst->spriteIndex, big->index);
    EXPECT_EQ(inst->maskIndex, 2);
    EXPECT_EQ(inst->depth, 50.0f) << "the older timing model takes the object's depth";
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_SOLID, 0u);
    // Taking over c's depth also queues the instance for a move to that depth.
    EXPECT_TRUE(DepthChangeList.Contains(inst));

    DepthChangeList.Clear();  // no room to move it in
    UpdateActiveLists();
    EXPECT_EQ(PendingObjectChangeList.Count(), 0);
    EXPECT_EQ(inst->previousObject, nullptr);
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_OBJECT_CHANGE, 0u);
    // b is checked as well, although it was merely a stop on the way: the pass must not join the
    // instance to an object it has since left.
    for (CObjectKW* o : {base, a, b}) {
        EXPECT_FALSE(o->instances.Contains(inst)) << o->index;
        EXPECT_FALSE(o->recursiveInstances.Contains(inst)) << o->index;
    }
    EXPECT_TRUE(c->instances.Contains(inst));
    // A count of 1 rules out one join for each SetObject call.
    EXPECT_EQ(c->instances.Count(), 1);
    EXPECT_EQ(c->recursiveInstances.Count(), 1);
}

TEST_F(InstanceTest, InstanceChangeToAMissingObjectLeavesTheOldListsAfterThePhase) {
    CObjectKW* a = MakeObject(0);
    auto* inst = new CInstance(0, 0, 1, 0, true);
    // No object with index 9 exists. The index is kept all the same while the pointer becomes
    // null, so a valid-looking objectIndex is no proof that object can be used.
    inst->SetObject(9);
    EXPECT_EQ(inst->object, nullptr);
    EXPECT_EQ(inst->objectIndex, 9);
    UpdateActiveLists();
    // Leaving the old lists must not depend on having a new object to join, or a would go on
    // listing an instance that is no longer its own.
    EXPECT_EQ(a->instances.Count(), 0);
    EXPECT_EQ(a->recursiveInstances.Count(), 0);
}

TEST_F(InstanceTest, ADeactivatedInstanceChangingObjectJoinsNoObjectList) {
    CObjectKW* a = MakeObject(0);
    CObjectKW* b = MakeObject(1);
    auto* inst = new CInstance(0, 0, 1, 0, false);  // as the room holds deactivated ones
    inst->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    // The change is recorded as for an active instance; the difference shows in the pass, which
    // must see the deactivated state and skip the joining.
    inst->SetObject(1);
    DepthChangeList.Clear();
    UpdateActiveLists();
    EXPECT_EQ(a->instances.Count(), 0);
    EXPECT_EQ(b->instances.Count(), 0) << "joins when the room activates it";
}

TEST_F(InstanceTest, CopyTakesTheSourcesStateMembersAndPath) {
    CObjectKW* o = MakeObject(0);
    auto* source = new CInstance(5.0f, 6.0f, 10, 0, true);
    // With no vertical speed, this also makes speed 3, so the copy is checked for the derived
    // value too.
    source->SetHSpeed(3.0f);
    source->imageBlend = 0x123456;
    source->SetAlarm(4, 9);
    source->layerId = 77;
    // The two flags must fare differently: the running time line is state to copy, while the tree
    // flag tells where the source itself is filed and would be untrue of the copy.
    source->instanceFlags |= INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_TIMELINE_RUNNING;
    PathTimeLineState* path = source->GetPathTimeLine();
    path->pathIndex = 2;
    // Written straight into the record, past the clamping setter, so that CopyFrom itself has to
    // bring 1.5 back to 1.
    path->pathPosition = 1.5f;
    path->timelineIndex = 3;
    Value_SetString(source->GetOwnVarRef(100001), "hello");
    Value_InitReal(source->GetOwnVarRef(100002), 42.0);

    // This instance is in o's lists before the copy starts. Linking it again would give a count of
    // 3 below instead of 2.
    auto* copy = new CInstance(0.0f, 0.0f, 11, 0, true);
    copy->CopyFrom(source, true);
    // Until the caller puts 11 back, two instances carry the id 10.
    EXPECT_EQ(copy->id, 10) << "the caller restores the new id";
    EXPECT_EQ(copy->x, 5.0f);
    EXPECT_EQ(copy->hspeed, 3.0f);
    EXPECT_EQ(copy->speed, 3.0f);
    EXPECT_EQ(copy->imageBlend, 0x123456u);
    EXPECT_EQ(copy->GetAlarm(4), 9);
    EXPECT_EQ(copy->layerId, 77);
    EXPECT_EQ(copy->object, o);
    EXPECT_EQ(o->instances.Count(), 2) << "the copy is listed once";
    EXPECT_NE(copy->instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING, 0u);
    EXPECT_EQ(copy->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u) << "the copy is not in the tree";
    ASSERT_NE(copy->pathTimeLine, nullptr);
    // The record is duplicated, not shared; otherwise moving one instance along its path would
    // move the other too.
    EXPECT_NE(copy->pathTimeLine.get(), path);
    EXPECT_EQ(copy->pathTimeLine->pathIndex, 2);
    EXPECT_EQ(copy->pathTimeLine->pathPosition, 1.0f) << "clamped to 0..1";
    EXPECT_EQ(copy->pathTimeLine->timelineIndex, 3);

    RValue* text = copy->FindOwnVar(100001);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->kind & VALUE_KIND_MASK, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(text->str->text, "hello");
    // One reference belongs to the source's map and one to the copy's.
    EXPECT_EQ(text->str->count, 2) << "shared, with a reference taken";
    EXPECT_NE(copy->FindOwnVar(100001), source->FindOwnVar(100001)) << "a map of its own";
    EXPECT_EQ(copy->FindOwnVar(100002)->real, 42.0);

    // A second copy replaces the members: nothing of the old map stays or leaks.
    auto* other = new CInstance(0.0f, 0.0f, 12, 0, false);
    // This source has no members, no path record and no place in o's lists. The copy must drop its
    // own: the string count falls from 2 to 1, o's count from 2 to 1, and the record goes.
    copy->CopyFrom(other, false);
    EXPECT_EQ(copy->FindOwnVar(100001), nullptr);
    EXPECT_EQ(source->FindOwnVar(100001)->str->count, 1);
    EXPECT_EQ(o->instances.Count(), 1) << "unlinked copy left the object's lists";
    EXPECT_EQ(copy->pathTimeLine, nullptr);
}

}  // namespace

}  // namespace instance_life_test
