// Which objects take part in collision events and the pair set: handlers named through a
// parent's children, pairs in either direction kept once, and the same order every run.
#include <vector>

#include "event_test_support.h"
#include "object/collision_pairs.h"

namespace collision_pairs_test {

namespace {

using namespace evtest;

TEST_F(DispatchTest, CollisionHandlersMarkBothObjectsAndCollectEachPairOnce) {
    CObjectKW* a = MakeObject(0);
    CObjectKW* p = MakeObject(1);
    CObjectKW* c = MakeObject(2, 1);
    CObjectKW* b = MakeObject(3);
    CObjectKW* bystander = MakeObject(4);
    CObjectKW* loner = MakeObject(5);
    On(a, EVENT_TYPE_COLLISION, 1, kLog);       // A with P, and so with P's child C
    On(b, EVENT_TYPE_COLLISION, 0, kLog);       // B with A
    On(a, EVENT_TYPE_COLLISION, 3, kLog);       // A with B: the same pair as B with A
    On(loner, EVENT_TYPE_COLLISION, 99, kLog);  // names no object
    Object_ResolveInheritance();

    // A, B and the loner have collision handlers.
    EXPECT_EQ(CollisionPairs_Build(true), 3);
    for (CObjectKW* marked : {a, p, c, b, loner})
        EXPECT_NE(marked->flags & OBJECT_DEF_COLLISION_EVENTS, 0u) << marked->index;
    EXPECT_EQ(bystander->flags & OBJECT_DEF_COLLISION_EVENTS, 0u);

    const CollisionPairSet& pairs = CollisionPairs_Get();
    EXPECT_EQ(pairs.Count(), 3);  // {A,P}, {A,C}, {A,B}
    EXPECT_TRUE(pairs.Contains(0, 1));
    EXPECT_TRUE(pairs.Contains(2, 0));
    EXPECT_TRUE(pairs.Contains(0, 3));
    EXPECT_TRUE(pairs.Contains(3, 0));
    EXPECT_FALSE(pairs.Contains(1, 2));
    EXPECT_FALSE(pairs.Contains(5, 99));
    EXPECT_EQ(CollisionPairSet::KeyOf(2, 5), (uint64_t{5} << 32) | 2u);
    EXPECT_EQ(CollisionPairSet::KeyOf(5, 2), CollisionPairSet::KeyOf(2, 5));

    // A second build makes the same set in the same order.
    const std::vector<uint64_t> first = pairs.Keys();
    CollisionPairs_Build(true);
    EXPECT_EQ(pairs.Keys(), first);

    // Without pairs the objects are still marked and nothing is counted.
    CollisionPairs_Get().Clear();
    EXPECT_EQ(CollisionPairs_Build(false), 0);
    EXPECT_EQ(pairs.Count(), 0);
}

}  // namespace

}  // namespace collision_pairs_test
