// The collision tree of the room: which instances are in it, the dirty list that brings
// moved boxes up to date before a search, removal of entries whose box changed, rebuilds
// from the room's lists and how query targets are prepared.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collision_test_support.h"

namespace collision_tree_test {

namespace {

using colltest::CollisionTest;
using colltest::MakeBoxSprite;
using insttest::MakeObject;

// Gathers what the tree's visit reports for a rectangle; returning true keeps the search going to
// the end. The search sweeps the dirty list first, so a call also refreshes the boxes of moved
// instances. A set hides an entry reported twice, which is why the tests check the tree count and
// structure separately.
std::set<CInstance*> SearchAll(float x1, float y1, float x2, float y2) {
    std::set<CInstance*> hits;
    Collision_Search(x1, y1, x2, y2, [&](CInstance* in) {
        hits.insert(in);
        return true;
    });
    return hits;
}

// Reads the instance's own flag, not the tree. The tests pair it with Collision_TreeCount or
// Collision_CheckTree, because flag and entry have to agree.
bool InTree(const CInstance* in) {
    return (in->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0;
}

// One object for each reason an instance is let in or kept out. The objects get indices 0 to 3, so
// in[o] below is the instance of object o.
TEST_F(CollisionTest, OnlyInstancesThatCanMatterEnterTheTree) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* plain = MakeObject(0);
    CObjectKW* solid = MakeObject(1);
    solid->flags |= OBJECT_DEF_SOLID;
    CObjectKW* events = MakeObject(2);
    events->flags |= OBJECT_DEF_COLLISION_EVENTS;
    // Solid alone would let its instance in, as object 1 shows; clearing the may-use-tree bit has
    // to win over that.
    CObjectKW* outOfTree = MakeObject(3);
    outOfTree->flags = (outOfTree->flags | OBJECT_DEF_SOLID) & ~OBJECT_DEF_MAY_USE_TREE;
    (void)plain;
    std::vector<CInstance*> in;
    for (int32_t o = 0; o < 4; ++o) {
        // Place only puts the instance in the room's and the object's lists. Whether it enters the
        // tree is decided by Collision_AddInstance, which is called for all four.
        in.push_back(Place(o, 10.0f * static_cast<float>(o), 0, s->index));
        Collision_AddInstance(in.back());
    }
    EXPECT_FALSE(InTree(in[0])) << "no events, not solid, never queried";
    EXPECT_TRUE(InTree(in[1]));
    EXPECT_TRUE(InTree(in[2]));
    EXPECT_FALSE(InTree(in[3])) << "its object may not use the tree";
    EXPECT_EQ(Collision_TreeCount(), 2);
    EXPECT_TRUE(in[2]->inCollisionEventList) << "an instance of an object with events is a candidate";
    EXPECT_FALSE(in[1]->inCollisionEventList);
    // Querying the plain object puts its instance in (a tree of height 1: not fewer).
    CObjectKW* found = nullptr;
    EXPECT_EQ(Collision_PrepareTarget(0, &found), 1);
    EXPECT_EQ(found, plain);
    EXPECT_TRUE(InTree(in[0]));
    // The mark stays on the object after the query. The rebuild test below shows that it is enough
    // to let in an instance that is neither solid nor has events.
    EXPECT_NE(plain->flags & OBJECT_DEF_COLLISION_QUERIED, 0u);
}

// The results of Collision_PrepareTarget as used here: 1 to search the tree, 2 to test the target
// directly, -1 when there is nothing to test.
TEST_F(CollisionTest, QueryTargetsChooseTheTreeOrADirectTest) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* many = MakeObject(0);
    CObjectKW* few = MakeObject(1);
    MakeObject(2);  // no instances
    CObjectKW* managed = MakeObject(3);
    managed->flags |= OBJECT_DEF_MANAGED;
    CObjectKW* solid = MakeObject(4);
    solid->flags |= OBJECT_DEF_SOLID;
    // Only these 40 solid instances are added to the tree. The 22 placed after them are in the
    // room's and objects' lists alone, so any later growth of the count comes from a query.
    for (int i = 0; i < 40; ++i) Collision_AddInstance(Place(4, static_cast<float>(i * 10), 0, s->index));
    for (int i = 0; i < 20; ++i) Place(0, static_cast<float>(i * 10), 50, s->index);
    Place(1, 0, 100, s->index);
    Place(3, 0, 150, s->index);
    // The direct-test case below needs this: one instance is fewer than the height only once the
    // height is at least 2. In a tree of height 1 the same query would choose the tree.
    ASSERT_GT(Collision_TreeHeight(), 1);
    CObjectKW* out = nullptr;
    // The fixture numbers instances from 100001, so this is the first one placed. An instance id
    // names no object, hence the null out value.
    EXPECT_EQ(Collision_PrepareTarget(100001, &out), 2) << "an instance id";
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Collision_PrepareTarget(77, &out), -1) << "no such object";
    EXPECT_EQ(Collision_PrepareTarget(2, &out), -1) << "no instances";
    EXPECT_EQ(Collision_PrepareTarget(1, &out), 2) << "fewer instances than the tree is high";
    EXPECT_EQ(out, few);
    Collision_RollbackActive = true;
    EXPECT_EQ(Collision_PrepareTarget(3, &out), 2) << "managed while a rollback session runs";
    Collision_RollbackActive = false;
    // 40 at this point. Querying object 0 brings in its 20 instances, making 60; the query for all
    // instances then adds the single ones of objects 1 and 3, making 62.
    const int32_t before = Collision_TreeCount();
    EXPECT_EQ(Collision_PrepareTarget(0, &out), 1);
    EXPECT_EQ(Collision_TreeCount(), before + 20);
    EXPECT_EQ(Collision_PrepareTarget(0, &out), 1) << "asked again: nothing inserted twice";
    EXPECT_EQ(Collision_TreeCount(), before + 20);
    // All instances: every object's instances join once.
    EXPECT_EQ(Collision_PrepareTarget(-3, &out), 1);
    EXPECT_TRUE(AllObjectsQueried);
    EXPECT_EQ(Collision_TreeCount(), before + 22);
    std::string error;
    EXPECT_TRUE(Collision_CheckTree(&error)) << error;
    (void)many;
}

// Inserts (3 in 10), changes (6 in 10) and removals (1 in 10) run against a plain list of live
// instances. The argument evaluation order in the Place call is unspecified, so the sequence can
// differ between compilers; the expected hits are computed from the live list and hold for any
// sequence.
TEST_F(CollisionTest, RandomMovesKeepTheTreeEqualToABruteForceScan) {
    CSprite* small = MakeBoxSprite(6, 4);
    CSprite* large = MakeBoxSprite(30, 20, 15, 10);
    CObjectKW* o = MakeObject(0);
    o->flags |= OBJECT_DEF_SOLID;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-200.0f, 200.0f);
    std::vector<CInstance*> live;
    for (int step = 0; step < 1500; ++step) {
        const int op = static_cast<int>(rng() % 10);
        if (op < 3 || live.empty()) {
            CInstance* in = Place(0, pos(rng), pos(rng), (rng() % 2) != 0 ? small->index : large->index);
            Collision_AddInstance(in);
            live.push_back(in);
        } else if (op < 9) {
            CInstance* in = live[rng() % live.size()];
            // Each change goes through a setter and alters the box in its own way: moved, mirrored
            // and stretched, rotated, or given the other sprite's size and origin. Nothing here
            // touches the tree directly.
            switch (rng() % 4) {
                case 0:
                    in->SetPosition(pos(rng), pos(rng));
                    break;
                case 1:
                    in->SetImageXScale(-1.5f);
                    break;
                case 2:
                    in->SetImageAngle(static_cast<float>(rng() % 360));
                    break;
                default:
                    in->SetSprite(in->spriteIndex == small->index ? large->index : small->index);
                    break;
            }
        } else {
            const size_t i = rng() % live.size();
            // The instance stays allocated and in the room's list; only its tree entry and its
            // place in live go, so later scans no longer expect it.
            live[i]->RemoveFromCollisionTree();
            live[i]->instanceFlags |= INSTANCE_FLAG_DELETED;
            live.erase(live.begin() + static_cast<long>(i));
        }
        // Checking on every 50th step only, 30 times in all, lets many changes pile up in the
        // dirty list before one search has to settle them.
        if (step % 50 != 0) continue;
        const float x = pos(rng);
        const float y = pos(rng);
        // Has to come before the scan: the scan reads in->bbox directly, and a moved instance's
        // box is out of date until the search has swept the dirty list.
        const std::set<CInstance*> found = SearchAll(x, y, x + 60.0f, y + 40.0f);  // brings boxes up to date
        std::set<CInstance*> expected;
        for (CInstance* in : live) {
            const InstanceBBox& b = in->bbox;
            // A negative scale may leave left greater than right, so the edges are ordered first.
            // The comparisons include equality because touching edges count as a hit in the tree.
            if (std::min(b.left, b.right) <= x + 60.0f && x <= std::max(b.left, b.right) &&
                std::min(b.top, b.bottom) <= y + 40.0f && y <= std::max(b.top, b.bottom))
                expected.insert(in);
        }
        ASSERT_EQ(found, expected) << "step " << step;
        std::string error;
        ASSERT_TRUE(Collision_CheckTree(&error)) << "step " << step << ": " << error;
        // Object 0 is solid, so every live instance has exactly one entry. This also catches a
        // duplicate entry, which the set of hits would hide.
        ASSERT_EQ(Collision_TreeCount(), static_cast<int32_t>(live.size()));
    }
}

// Removal cannot rely on the instance's current box leading to its entry, since the box may have
// changed without the tree being told.
TEST_F(CollisionTest, AnEntryWhoseBoxChangedSinceInsertionIsStillRemoved) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* o = MakeObject(0);
    o->flags |= OBJECT_DEF_SOLID;
    std::vector<CInstance*> all;
    for (int i = 0; i < 30; ++i) {
        all.push_back(Place(0, static_cast<float>(i * 20), 0, s->index));
        Collision_AddInstance(all.back());
    }
    CInstance* moved = all[12];
    moved->x = 5000.0f;  // written directly: no dirty mark, the tree still holds the old box
    // The box is now near 5000 while the entry is still at 12 * 20 = 240, so looking only where
    // the current box lies would miss it.
    moved->ComputeBoundingBox(false);
    moved->RemoveFromCollisionTree();
    EXPECT_FALSE(InTree(moved));
    EXPECT_EQ(Collision_TreeCount(), 29);
    // The rectangle covers the old box, which starts at 240, and neither neighbour: entry 11
    // starts at 220 and is 8 wide, entry 13 starts at 260.
    EXPECT_TRUE(SearchAll(230, -5, 250, 5).empty()) << "its old entry is gone";
    // A box holding NaN overlaps nothing, yet its entry still goes.
    CInstance* broken = all[3];
    // Every ordered comparison with NaN is false, so no overlap test with this box can succeed,
    // not even against its own entry.
    broken->bbox.left = std::numeric_limits<float>::quiet_NaN();
    broken->RemoveFromCollisionTree();
    EXPECT_EQ(Collision_TreeCount(), 28);
    std::string error;
    EXPECT_TRUE(Collision_CheckTree(&error)) << error;
}

TEST_F(CollisionTest, MovedInstancesAreFoundWhereTheyAreNow) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* o = MakeObject(0);
    o->flags |= OBJECT_DEF_SOLID;
    CInstance* in = Place(0, 0, 0, s->index);
    Collision_AddInstance(in);
    in->SetPosition(100, 100);
    EXPECT_TRUE(in->inDirtyList);
    // The point of the order here: the setter only marks the instance dirty, and the search moves
    // the entry to the new place before it looks.
    EXPECT_EQ(SearchAll(101, 101, 102, 102), std::set<CInstance*>{in});
    EXPECT_FALSE(in->inDirtyList) << "the search swept the dirty list";
    // The old place must be empty too, or the sweep would have added a second entry instead of
    // moving the first.
    EXPECT_TRUE(SearchAll(0, 0, 4, 4).empty());
}

// No instance is handed to Collision_AddInstance, so whatever the tree holds afterwards was taken
// from the room's lists by the rebuild.
TEST_F(CollisionTest, ARebuildFillsTheTreeFromTheRoomsLists) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* solid = MakeObject(0);
    solid->flags |= OBJECT_DEF_SOLID;
    CObjectKW* queried = MakeObject(1);
    queried->flags |= OBJECT_DEF_COLLISION_QUERIED;
    CInstance* a = Place(0, 0, 0, s->index);
    CInstance* b = Place(1, 20, 0, s->index);
    CInstance* gone = Place(0, 40, 0, s->index);
    gone->instanceFlags |= INSTANCE_FLAG_DELETED;
    auto* asleep = new CInstance(60, 0, 100050, 0, true);
    asleep->spriteIndex = s->index;
    // The in-tree flag is set by hand with no entry behind it, so the test can see the rebuild
    // clear it.
    asleep->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_COLLISION_TREE;
    colltest::AppendDeactivated(asleep);
    // Compared as a difference, so the counter's starting value does not matter.
    const int64_t rebuilds = Collision_RebuildCount();

    Collision_RebuildTree(false);
    EXPECT_EQ(Collision_RebuildCount(), rebuilds + 1);
    EXPECT_TRUE(InTree(a));
    EXPECT_TRUE(InTree(b));
    EXPECT_FALSE(InTree(gone)) << "excluded by the mask";
    EXPECT_FALSE(InTree(asleep)) << "the deactivated list loses the flag";
    EXPECT_EQ(Collision_TreeCount(), 2);

    // With true the rebuild also forgets past queries. The queried mark was the only thing letting
    // b in, so b drops out, while a stays because its object is solid.
    Collision_RebuildTree(true);
    EXPECT_EQ(queried->flags & OBJECT_DEF_COLLISION_QUERIED, 0u) << "queried marks cleared";
    EXPECT_TRUE(InTree(a));
    EXPECT_FALSE(InTree(b));
    EXPECT_EQ(Collision_TreeCount(), 1);
    std::string error;
    EXPECT_TRUE(Collision_CheckTree(&error)) << error;
}

TEST_F(CollisionTest, ResetEmptiesTheTreeAndTheLists) {
    CSprite* s = MakeBoxSprite(8, 8);
    CObjectKW* o = MakeObject(0);
    o->flags |= OBJECT_DEF_SOLID | OBJECT_DEF_COLLISION_EVENTS;
    CInstance* in = Place(0, 0, 0, s->index);
    Collision_AddInstance(in);
    in->SetPosition(3, 3);
    // Both memberships are asserted before the reset; otherwise the checks that they are gone
    // would pass without showing anything.
    ASSERT_TRUE(in->inDirtyList);
    ASSERT_TRUE(in->inCollisionEventList);
    Collision_ResetTree();
    EXPECT_EQ(Collision_TreeCount(), 0);
    EXPECT_FALSE(in->inDirtyList);
    EXPECT_FALSE(in->inCollisionEventList);
    // The link is kept in the instance itself, so it has to be cleared along with the mark.
    EXPECT_EQ(in->dirtyNext, nullptr);
}

}  // namespace

}  // namespace collision_tree_test
