// The instance iterator: special targets, objects with descendants, instance ids, and
// instances whose object or activation changed during the phase.
#include <vector>

#include "code/global_struct.h"
#include "code/script_exception.h"
#include "event_test_support.h"
#include "object/instance_iterator.h"

namespace instance_iterator_test {

namespace {

using namespace evtest;

// Everything the iterator yields for target, acting on nothing.
std::vector<QBObjectBase*> Yield(int32_t target, QBObjectBase* self = nullptr, QBObjectBase* other = nullptr,
                                 bool includeDeactivated = false) {
    std::vector<QBObjectBase*> out;
    InstanceIterator it;
    it.Begin(target, self, other, includeDeactivated);
    for (QBObjectBase* o = it.Current(); o != nullptr && out.size() < 100; o = it.Current()) {
        EXPECT_EQ(it.Current(), o) << "Current repeats until Next";
        out.push_back(o);
        it.Next();
    }
    return out;
}

using List = std::vector<QBObjectBase*>;

// Objects 0, 1 (a child of 0) and 2, linked.
void MakeParentChildAndOther() {
    MakeObject(0);
    MakeObject(1, 0);
    MakeObject(2);
    Link();
}

TEST_F(DispatchTest, SpecialTargetsObjectsAndIdsSelectWhatTheyName) {
    MakeParentChildAndOther();
    CInstance* p1 = MakeInstance(0);
    CInstance* c1 = MakeInstance(1);
    CInstance* p2 = MakeInstance(0);
    CInstance* x = MakeInstance(2);
    GlobalStruct_Create(0, 0);
    QBObjectBase* global = GlobalStruct_Get();
    ASSERT_NE(global, nullptr);

    struct Case {
        int32_t target;
        List expected;
    };
    const Case cases[] = {
        {-1, {x}},         {-2, {p1}},     {-3, {p1, c1, p2, x}},
        {-4, {}},          {-5, {global}}, {-6, {}},
        {0, {p1, c1, p2}},  // the parent: its own and its child's, in link order
        {1, {c1}},         {2, {x}},       {7, {}},
        {99999, {}},       {c1->id, {c1}}, {c1->id + 1000, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Yield(c.target, x, p1), c.expected) << c.target;

    // Without a current room -3 selects nothing.
    g_CurrentRoom = nullptr;
    EXPECT_TRUE(Yield(-3).empty());
    g_CurrentRoom = room_.get();

    // A destroyed instance: found by id while the map still holds it, not after.
    c1->instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_EQ(Yield(c1->id), (List{c1}));
    Instance_Unregister(c1);
    EXPECT_TRUE(Yield(c1->id).empty());
    Instance_Register(c1);
    GlobalStruct_Clear();
}

// Instance_GetFirst (behind "@@GetInstance@@") takes the first instance the iterator
// selects, passing over destroyed and destroy-pending ones.
TEST_F(DispatchTest, GetFirstTakesTheFirstLiveInstanceOfTheSelection) {
    MakeParentChildAndOther();
    CInstance* p1 = MakeInstance(0);
    CInstance* c1 = MakeInstance(1);
    CInstance* x = MakeInstance(2);
    struct Case {
        int32_t target;
        QBObjectBase* expected;
    };
    const Case cases[] = {{0, p1}, {1, c1}, {2, x}, {-3, p1}, {7, nullptr}, {-4, nullptr}, {-1, x}, {-2, p1}};
    for (const Case& c : cases) EXPECT_EQ(Instance_GetFirst(x, p1, c.target), c.expected) << c.target;
    p1->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
    EXPECT_EQ(Instance_GetFirst(nullptr, nullptr, 0), c1);
    EXPECT_EQ(Instance_GetFirst(nullptr, nullptr, -3), c1);
    c1->instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_EQ(Instance_GetFirst(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Instance_GetFirst(nullptr, nullptr, -3), x);
}

TEST_F(DispatchTest, ActingOnTheTakenInstanceDoesNotChangeWhatFollows) {
    MakeObject(0);
    Link();
    CInstance* made[4];
    for (CInstance*& m : made) m = MakeInstance(0);
    List seen;
    InstanceIterator it;
    it.Begin(0, nullptr, nullptr, false);
    while (QBObjectBase* o = it.Current()) {
        it.Next();
        auto* instance = static_cast<CInstance*>(o);
        seen.push_back(instance);
        // Taken out of its object's lists at once: harsher than a destroy or deactivation.
        instance->object->RemoveInstance(instance);
    }
    EXPECT_EQ(seen, (List{made[0], made[1], made[2], made[3]}));
    for (CInstance* m : made) m->object->AddInstance(m);
}

TEST_F(DispatchTest, AnInstanceChangedThisPhaseIsFoundUnderItsOldAndItsNewObject) {
    MakeObject(0);
    MakeObject(1);
    MakeObject(2, 1);  // a child of the new object
    Link();
    CInstance* a = MakeInstance(0);
    CInstance* b = MakeInstance(1);
    CInstance* changed = MakeInstance(0);
    CInstance* bChild = MakeInstance(2);
    changed->SetObject(1);
    ASSERT_TRUE(PendingObjectChangeList.Contains(changed));

    EXPECT_EQ(Yield(0), (List{a, changed}));
    EXPECT_EQ(Yield(1), (List{b, bChild, changed}));
    EXPECT_EQ(Yield(2), (List{bChild}));

    // An object whose own list is empty still finds the instance changed into it.
    MakeObject(3);
    CInstance* lone = MakeInstance(0);
    lone->SetObject(3);
    EXPECT_EQ(Yield(3), (List{lone}));

    UpdateActiveLists();
    EXPECT_EQ(Yield(0), (List{a}));
    EXPECT_EQ(Yield(1), (List{b, bChild, changed}));
}

TEST_F(DispatchTest, ActivatedAndDeactivatedInstancesAreFoundAsTheirListsSay) {
    MakeObject(0);
    Link();
    CInstance* active = MakeInstance(0);
    // Deactivated earlier: out of the object's lists, held in the room's deactivated list.
    CInstance* asleep = MakeInstance(0);
    CInstance* woken = MakeInstance(0);
    for (CInstance* i : {asleep, woken}) {
        i->object->RemoveInstance(i);
        TestRoom_MoveToDeactivated(room_.get(), i);
        i->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    }
    // Activated during this phase: still in the deactivated list, waiting to move back.
    woken->instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    ActivationChangeList.Add(woken);
    // Another one activated this phase but already moved back must not come twice.
    CInstance* moved = MakeInstance(0);
    ActivationChangeList.Add(moved);

    EXPECT_EQ(Yield(0), (List{active, moved, woken}));
    EXPECT_EQ(Yield(0, nullptr, nullptr, true), (List{active, moved, woken, asleep, woken}));
    EXPECT_EQ(Yield(-3), (List{active, moved}));
}

}  // namespace

}  // namespace instance_iterator_test
