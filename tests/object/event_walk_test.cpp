// The walk behind every list-driven pass: what it reaches when a visit appends to the
// list being walked, where a node without an instance ends it, and an instance changed
// into another object during the phase.
#include <vector>

#include "event_test_support.h"

namespace event_walk_test {

namespace {

using namespace evtest;

std::vector<int32_t> Ids(const std::vector<CInstance*>& instances) {
    std::vector<int32_t> out;
    for (const CInstance* instance : instances) out.push_back(instance->id);
    return out;
}

// The ids a walk of (Step, 0) visits, each visit first doing what act says.
template <class Act>
std::vector<int32_t> WalkStep(Act&& act) {
    std::vector<int32_t> visited;
    EventLists_Walk(
        EVENT_TYPE_STEP, 0, PassCounter++, [](CEvent*) {},
        [&](CInstance* instance, CEvent*) {
            visited.push_back(instance->id);
            act(instance);
        });
    return visited;
}

TEST_F(DispatchTest, AWalkTakesTheSuccessorBeforeEachVisit) {
    CObjectKW* o = MakeObject(0);
    On(o, EVENT_TYPE_STEP, 0, kLog);
    Link();
    CInstance* a = MakeInstance(0);
    CInstance* b = MakeInstance(0);
    CInstance* c = MakeInstance(0);
    // An instance from before the pass that leaves the list and comes back (as a
    // reactivated one does): its stamp does not keep it out.
    CInstance* back = MakeInstance(0);
    o->RemoveInstance(back);

    struct Case {
        const char* what;
        CInstance* at;  // the visit that appends back
        std::vector<CInstance*> expected;
    };
    const Case cases[] = {
        {"appended while a middle one is visited: reached", a, {a, b, c, back}},
        {"appended while the last is visited: not reached", c, {a, b, c}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        for (CInstance* instance : {a, b, c, back}) o->RemoveInstance(instance);
        for (CInstance* instance : {a, b, c}) o->AddInstance(instance);
        const std::vector<int32_t> visited = WalkStep([&](CInstance* instance) {
            if (instance == test.at) o->AddInstance(back);
        });
        EXPECT_EQ(visited, Ids(test.expected));
    }
}

TEST_F(DispatchTest, ANodeWithoutAnInstanceEndsItsObjectsWalk) {
    CObjectKW* first = MakeObject(0);
    CObjectKW* second = MakeObject(1);
    On(first, EVENT_TYPE_STEP, 0, kLog);
    On(second, EVENT_TYPE_STEP, 0, kLog);
    Link();
    CInstance* before = MakeInstance(0);
    first->instances.Insert(nullptr);
    MakeInstance(0);  // after the empty node: not reached
    CInstance* other = MakeInstance(1);
    EXPECT_EQ(WalkStep([](CInstance*) {}), Ids({before, other}));
    EXPECT_TRUE(first->instances.Remove(nullptr));
}

TEST_F(DispatchTest, AnInstanceChangedDuringThePhaseRunsItsNewObjectsStepInItsOldPlace) {
    CObjectKW* first = MakeObject(0);
    CObjectKW* second = MakeObject(1);
    MakeObject(2);  // no Step handler
    On(first, EVENT_TYPE_STEP, 0, kLog);
    On(second, EVENT_TYPE_STEP, 0, kLog);
    Link();
    CInstance* a = MakeInstance(0);
    CInstance* toSecond = MakeInstance(0);
    CInstance* toNone = MakeInstance(0);
    CInstance* b = MakeInstance(1);
    // instance_change: the lists are relinked only after the phase.
    toSecond->SetObject(1);
    toNone->SetObject(2);
    ASSERT_TRUE(first->instances.Contains(toSecond));

    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[0].id, a->id);
    EXPECT_EQ(g_Seen[0].objectIndex, 0);
    EXPECT_EQ(g_Seen[1].id, toSecond->id);
    EXPECT_EQ(g_Seen[1].objectIndex, 1) << "the new object's handler";
    EXPECT_EQ(g_Seen[2].id, b->id);
    for (const Seen& seen : g_Seen) EXPECT_EQ(seen.depth, 1);

    // Once relinked it is visited in its new object's list, still once.
    UpdateActiveLists();
    g_Seen.clear();
    EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    std::vector<int32_t> ids;
    for (const Seen& seen : g_Seen) ids.push_back(seen.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{a->id, b->id, toSecond->id}));
}

}  // namespace

}  // namespace event_walk_test
