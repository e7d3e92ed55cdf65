// The step's collision-event phase: resting overlaps keep firing, a pair is handled once
// per phase, solid instances are pushed back, collision events against a parent reach its
// children's instances, and deactivated instances produce no events.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "code/code.h"
#include "collision_test_support.h"
#include "object/event_dispatch.h"
#include "object/object_event.h"

namespace collision_events_test {

namespace {

using colltest::CollisionTest;
using colltest::MakeBoxSprite;
using insttest::MakeObject;

// (self id, other id) of every collision handler run.
std::vector<std::pair<int32_t, int32_t>> g_Runs;

RValue* NoteCollision(QBObjectBase* self, QBObjectBase* other, RValue* result, int, RValue**) {
    g_Runs.emplace_back(static_cast<CInstance*>(self)->id, static_cast<CInstance*>(other)->id);
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_o_Collision_0", NoteCollision, nullptr}};
void BodiesInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

class CollisionEventsTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        CompiledCode_SetGame(BodiesInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        g_Runs.clear();
    }
    void TearDown() override {
        // Instances and objects (with the handlers' code records) go before the code table.
        CollisionTest::TearDown();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
    }
    // Gives object a collision handler for other (both then take part in collision events).
    static void OnCollision(CObjectKW* object, int32_t other) {
        object->AddOwnEvent(EVENT_TYPE_COLLISION, other, std::make_unique<CEvent>(object->index))->Load(0);
        object->flags |= OBJECT_DEF_COLLISION_EVENTS;
        if (CObjectKW* o = Object_FindRecord(other)) o->flags |= OBJECT_DEF_COLLISION_EVENTS;
    }
};

TEST_F(CollisionEventsTest, ARestingOverlapFiresOncePerStepEveryStep) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* a = MakeObject(0);
    MakeObject(1);
    OnCollision(a, 1);
    CInstance* ia = Place(0, 0, 0, s->index);
    CInstance* ib = Place(1, 4, 0, s->index);
    Collision_AddInstance(ia);
    Collision_AddInstance(ib);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        g_Runs.clear();
        Collision_DispatchEvents();
        // Both were candidates in the first step: still one pair, one run.
        ASSERT_EQ(g_Runs.size(), 1u);
        EXPECT_EQ(g_Runs[0], std::make_pair(ia->id, ib->id));
        EXPECT_EQ(Collision_LastCollisionCount(), 1);
    }
    // Apart, nothing fires; and once nothing changes the phase has no candidates left.
    ib->SetPosition(40, 0);
    g_Runs.clear();
    Collision_DispatchEvents();
    Collision_DispatchEvents();
    EXPECT_TRUE(g_Runs.empty());
    EXPECT_EQ(Collision_LastTestCount(), 0);
}

TEST_F(CollisionEventsTest, SolidInstancesEndTheStepWhereTheyWereWhenTheyStillOverlap) {
    CSprite* s = MakeBoxSprite(16, 16);
    CObjectKW* mover = MakeObject(0);
    mover->flags |= OBJECT_DEF_SOLID;
    MakeObject(1);
    OnCollision(mover, 1);
    CInstance* m = Place(0, 10, 0, s->index);
    m->xprevious = 5.0f;
    m->hspeed = 5.0f;
    CInstance* wall = Place(1, 24, 0, s->index);
    Collision_AddInstance(m);
    Collision_AddInstance(wall);
    Collision_DispatchEvents();
    ASSERT_EQ(g_Runs.size(), 1u);
    EXPECT_EQ(m->x, 5.0f) << "back, moved again, still overlapping, back again";
    EXPECT_EQ(wall->x, 24.0f);

    // Not solid: nobody moves.
    mover->flags &= ~OBJECT_DEF_SOLID;
    m->SetSolid(false);
    m->SetPosition(10, 0);
    g_Runs.clear();
    Collision_DispatchEvents();
    ASSERT_EQ(g_Runs.size(), 1u);
    EXPECT_EQ(m->x, 10.0f);
}

TEST_F(CollisionEventsTest, AnEventAgainstAParentReachesItsChildrensInstances) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* parent = MakeObject(0);
    MakeObject(1, parent);
    CObjectKW* hunter = MakeObject(2);
    OnCollision(hunter, 0);
    Object_ResolveInheritance();
    ASSERT_TRUE(hunter->HasEvent(EVENT_TYPE_COLLISION, 1)) << "expanded to the child";
    Object_FindRecord(1)->flags |= OBJECT_DEF_COLLISION_EVENTS;
    CInstance* h = Place(2, 0, 0, s->index);
    CInstance* child = Place(1, 3, 3, s->index);
    Collision_AddInstance(h);
    Collision_AddInstance(child);
    Collision_DispatchEvents();
    ASSERT_EQ(g_Runs.size(), 1u);
    EXPECT_EQ(g_Runs[0], std::make_pair(h->id, child->id));
}

TEST_F(CollisionEventsTest, ADeactivatedInstanceInTheTreeProducesNoEvents) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* a = MakeObject(0);
    MakeObject(1);
    OnCollision(a, 1);
    CInstance* ia = Place(0, 0, 0, s->index);
    CInstance* ib = Place(1, 2, 2, s->index);
    Collision_AddInstance(ia);
    Collision_AddInstance(ib);
    ib->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    ASSERT_NE(ib->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE, 0u);
    Collision_DispatchEvents();
    EXPECT_TRUE(g_Runs.empty());
    EXPECT_EQ(Collision_LastCollisionCount(), 0);
    EXPECT_GT(Collision_LastTestCount(), 0) << "it was found by the search";
}

}  // namespace

}  // namespace collision_events_test
