// The collision query built-ins: the tree search and the list walk of every query find
// exactly what a brute-force scan of the room finds on random scenes (moving instances,
// absent ones, a parent and child object, an object kept out of the tree, whole-pixel
// boxes); the *_list forms' filling and ordering; place_*, position_* and distance_*; and
// the pure geometry built-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collision_scene.h"
#include "function/function_collision.h"
#include "object/collision_shape.h"
#include "object/instance_iterator.h"
#include "object/object_table.h"

namespace collision_functions_test {

namespace {

using insttest::MakeObject;
using scenetest::CallId;
using scenetest::CallInto;
using scenetest::CallReal;
using scenetest::ErrorOf;
using scenetest::ListIds;
using scenetest::MakeBoxSprite;
using scenetest::Num;
using scenetest::Result;
using scenetest::SceneTest;

using Found = std::set<CInstance*>;

// Duplicates vanish in the set, which lets Check compare the list's size with the set's size to
// detect an instance reported twice.
Found AsSet(const std::vector<CInstance*>& v) {
    return Found(v.begin(), v.end());
}

// ---- Tree, lists and brute force agree ---------------------------------------------------------

class QueryAgreementTest : public SceneTest {
protected:
    // Objects: 0 parent of 1, 2 plain, 3 kept out of the tree.
    void BuildScene(uint32_t seed, int count) {
        // The seed fixes the sequence of draws, so adding, removing or reordering a draw below
        // changes every scene and query that follows it.
        rng_.seed(seed);
        CObjectKW* parent = MakeObject(0);
        MakeObject(1, parent);
        MakeObject(2);
        CObjectKW* outside = MakeObject(3);
        // Without this flag the instances of object 3 can only be found by walking lists, so a
        // query for every object has to combine both ways of searching.
        outside->flags &= ~OBJECT_DEF_MAY_USE_TREE;
        Object_ResolveInheritance();
        // A small box, a wide one with its origin in the middle and a tall thin one, so boxes lie
        // differently around their instance positions.
        sprites_ = {MakeBoxSprite(8, 8)->index, MakeBoxSprite(30, 12, 15, 6)->index,
                    MakeBoxSprite(3, 40)->index};
        for (int i = 0; i < count; ++i) {
            const int32_t object = static_cast<int32_t>(rng_() % 4);
            CInstance* in = Place(object, Coord(), Coord(), sprites_[rng_() % sprites_.size()]);
            if (rng_() % 5 == 0) {
                in->SetSolid(true);
                Collision_AddInstance(in);
            }
            // One draw decides all three cases, so an instance gets at most one of these flags and
            // about 3 in 16 count as absent.
            const uint32_t r = rng_() % 16;
            if (r == 0) in->instanceFlags |= INSTANCE_FLAG_DELETED;
            if (r == 1) in->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
            if (r == 2) in->instanceFlags |= INSTANCE_FLAG_DESTROY_PENDING;
            // Absent instances are kept too, so later picks can move them, use them as self or
            // name them as the target.
            all_.push_back(in);
        }
    }

    float Coord() { return std::uniform_real_distribution<float>(-20.0f, 300.0f)(rng_); }
    // Small compared with the spread of the scene, so a shape built from it stays close to the
    // instance it starts from.
    float Offset() { return std::uniform_real_distribution<float>(-12.0f, 12.0f)(rng_); }

    // One time in six the target is everything (-3), one time in six a single instance id, and
    // otherwise an object index from 0 to 3. Index 0 also covers the instances of its child,
    // object 1.
    int32_t RandomTarget() {
        switch (rng_() % 6) {
            case 0:
                return -3;
            case 1:
                return all_[rng_() % all_.size()]->id;
            default:
                return static_cast<int32_t>(rng_() % 4);
        }
    }

    // What a scan of the room's active list finds: present instances of the target that
    // pass test.
    template <class Test>
    Found Brute(int32_t target, const CInstance* skip, Test&& test) {
        // Deliberately uses no tree and no per-object list, so it shares only the shape tests
        // themselves with the queries it judges.
        Found found;
        for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr; in = in->next) {
            if ((in->instanceFlags & INSTANCE_SKIP_EVENTS) != 0 || in == skip) continue;
            // An instance matches by -3, by its own id, or by object. Only numbers below 100000
            // are taken as object indices, and those match descendants as well: target 0 accepts
            // an instance of object 1 through Object_IsAncestor.
            const bool match =
                target == -3 || in->id == target ||
                (target < 100000 && (in->objectIndex == target || Object_IsAncestor(in->object, target)));
            if (match && test(in)) found.insert(in);
        }
        return found;
    }

    // Runs query on both paths into lists and checks both against the brute-force set,
    // and that the single-result form gives one of them (or none when there are none).
    template <class Query>
    void Check(const Found& expected, Query&& query, const std::string& what) {
        SCOPED_TRACE(what);
        // RunQueries compares these two counters at its end, to be sure the checks did not pass
        // merely because nothing was ever found.
        ++checks_;
        if (!expected.empty()) ++hits_;
        // Auto leaves the choice between tree and lists to the query, while List forces the walk;
        // both must give the same set.
        for (CollisionQueryPath path : {CollisionQueryPath::Auto, CollisionQueryPath::List}) {
            CollisionQuery_SetPath(path);
            std::vector<CInstance*> list;
            EXPECT_EQ(query(&list), nullptr) << "a query with a list returns none";
            EXPECT_EQ(list.size(), AsSet(list).size()) << "no instance is found twice";
            EXPECT_EQ(AsSet(list), expected) << (path == CollisionQueryPath::Auto ? "auto" : "list");
            // With no list the query may stop at its first find. Which instance that is depends on
            // the search order, so only membership in the expected set is required.
            CInstance* first = query(nullptr);
            if (expected.empty()) {
                EXPECT_EQ(first, nullptr);
            } else {
                EXPECT_EQ(expected.count(first), 1u);
            }
        }
        // The path is a global setting, so it goes back to Auto before any other query runs.
        CollisionQuery_SetPath(CollisionQueryPath::Auto);
    }

    // Self at (x, y) against the target, by brute force (self put back afterwards).
    Found BrutePlace(CInstance* self, float x, float y, int32_t target) {
        const float ox = self->x;
        const float oy = self->y;
        // Self is really moved for the scan, because the shape test reads the position and box
        // from the instance itself.
        self->SetPosition(x, y);
        Found found =
            Brute(target, self, [&](CInstance* in) { return Instance_CollidesWith(self, in, true); });
        // Only the position is restored here; RunQueries brings the box up to date itself in its
        // even rounds.
        self->SetPosition(ox, oy);
        return found;
    }

    // Each round moves three instances, picks a target and a shape near it, and compares every
    // query with its brute-force answer. The expected set has to be computed after the moves,
    // since it describes the scene as it stands at that moment.
    void RunQueries(int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // Some instances move between queries, so the tree's dirty list is exercised.
            for (int m = 0; m < 3; ++m) all_[rng_() % all_.size()]->SetPosition(Coord(), Coord());
            const int32_t target = RandomTarget();
            // Mostly around an instance of the target, so most queries have something to find.
            const Found ofTarget = Brute(target, nullptr, [](CInstance*) { return true; });
            const CInstance* near = all_[rng_() % all_.size()];
            // About 8 times in 10 the shape is placed near a real match. When the target has no
            // present instance, the random pick above stays, which still covers queries that find
            // nothing.
            if (!ofTarget.empty() && rng_() % 10 < 8)
                near = *std::next(ofTarget.begin(), rng_() % ofTarget.size());
            const float x1 = near->x + Offset(), y1 = near->y + Offset();
            // The second corner lies up to 24 from the first on either side, so corners also
            // arrive swapped: x1 = 50 with an offset of -10 gives x2 = 30. Queries and shape tests
            // both receive them in that order.
            const float x2 = x1 + Offset() * 2.0f, y2 = y1 + Offset() * 2.0f;
            const bool precise = (rng_() % 2) != 0;
            CInstance* self = all_[rng_() % all_.size()];
            const bool notMe = (rng_() % 2) != 0;
            // The scan leaves out self exactly when the query is told to, so both sides apply the
            // same exclusion.
            const CInstance* skip = notMe ? self : nullptr;
            const std::string where = "round " + std::to_string(round) + " target " + std::to_string(target);
            Check(
                Brute(target, skip,
                      [&](CInstance* in) { return Instance_CollidesPoint(in, x1, y1, precise); }),
                [&](std::vector<CInstance*>* l) {
                    return Collision_Point(self, x1, y1, target, precise, notMe, l);
                },
                where + " point");
            Check(
                Brute(target, skip,
                      [&](CInstance* in) { return Instance_CollidesRectangle(in, x1, y1, x2, y2, precise); }),
                [&](std::vector<CInstance*>* l) {
                    return Collision_Rectangle(self, x1, y1, x2, y2, target, precise, notMe, l);
                },
                where + " rectangle");
            // The two points are the corners of the box around the ellipse, not a centre and
            // radii.
            Check(
                Brute(target, skip,
                      [&](CInstance* in) { return Instance_CollidesEllipse(in, x1, y1, x2, y2, precise); }),
                [&](std::vector<CInstance*>* l) {
                    return Collision_CircleEllipse(self, x1, y1, x2, y2, target, precise, notMe, l);
                },
                where + " ellipse");
            Check(
                Brute(target, skip,
                      [&](CInstance* in) { return Instance_CollidesLine(in, x1, y1, x2, y2, precise); }),
                [&](std::vector<CInstance*>* l) {
                    return Collision_Line(self, x1, y1, x2, y2, target, precise, notMe, l);
                },
                where + " line");
            // In whole-pixel mode the expected point loses its fraction toward zero, so 27.9
            // becomes 27 and -3.9 becomes -3. The query still gets the untouched x1 and y1 and has
            // to do this itself.
            const float px = Collision_IsIntegerMode() ? std::trunc(x1) : x1;
            const float py = Collision_IsIntegerMode() ? std::trunc(y1) : y1;
            // This query has no self to leave out and no precise switch, so the scan skips nobody
            // and always tests precisely.
            Check(
                Brute(target, nullptr,
                      [&](CInstance* in) { return Instance_CollidesPoint(in, px, py, true); }),
                [&](std::vector<CInstance*>* l) { return Instance_Position(x1, y1, target, l); },
                where + " position");
            // The remaining checks place self, which needs a present instance; an absent one ends
            // the round here.
            if ((self->instanceFlags & INSTANCE_SKIP_EVENTS) != 0) continue;
            // Computed before the box is refreshed below, because the scan moves self there and
            // back and would undo that refresh.
            const Found placed = BrutePlace(self, x2, y2, target);
            // Half the time self's box is fresh (and must come back exactly); otherwise it is
            // stale, and the query brings it up to date first.
            if (round % 2 == 0) self->ComputeBoundingBox(true);
            // Read from the flag rather than from the round number, so the box comparison below
            // applies whenever the box was in fact up to date.
            const bool fresh = (self->instanceFlags & INSTANCE_FLAG_BBOX_STALE) == 0;
            const float oldX = self->x, oldY = self->y;
            const InstanceBBox oldBox = self->bbox;
            Check(
                placed, [&](std::vector<CInstance*>* l) { return Instance_Place(self, x2, y2, target, l); },
                where + " place");
            // The query tries self at (x2, y2) but must leave it where it was, whether or not it
            // found something and on both paths.
            EXPECT_EQ(self->x, oldX);
            EXPECT_EQ(self->y, oldY);
            if (fresh) {
                EXPECT_EQ(self->bbox.left, oldBox.left) << "the trial box is put back";
                EXPECT_EQ(self->bbox.bottom, oldBox.bottom);
                EXPECT_EQ(self->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
            }
            // Being blocked does not depend on the round's target: any solid instance met at the
            // new place counts, so the scan runs over everything and then looks for the solid
            // flag.
            const Found solid = BrutePlace(self, x2, y2, -3);
            const bool blocked = std::any_of(solid.begin(), solid.end(), [](const CInstance* in) {
                return (in->instanceFlags & INSTANCE_FLAG_SOLID) != 0;
            });
            // The answer is a yes or no rather than instances, so Check does not fit and both
            // paths are run by hand.
            for (CollisionQueryPath path : {CollisionQueryPath::Auto, CollisionQueryPath::List}) {
                CollisionQuery_SetPath(path);
                EXPECT_EQ(Instance_PlaceFree(self, x2, y2), !blocked) << where << " place_free";
            }
            CollisionQuery_SetPath(CollisionQueryPath::Auto);
        }
        // After all the moves the tree must still be consistent in itself, which matching query
        // results alone would not prove.
        std::string error;
        EXPECT_TRUE(Collision_CheckTree(&error)) << error;
        // The scenes are dense enough that most queries find something to compare.
        EXPECT_GT(hits_, checks_ / 5) << hits_ << " of " << checks_;
    }

    int checks_ = 0;
    int hits_ = 0;  // checks whose expected set was not empty
    // Shared by scene building and queries, so the number of instances built also shifts the
    // queries drawn afterwards.
    std::mt19937 rng_;
    std::vector<int32_t> sprites_;
    std::vector<CInstance*> all_;
};

TEST_F(QueryAgreementTest, ALargeSceneSearchedThroughTheTree) {
    BuildScene(11, 240);
    // If this did not choose the tree, both paths in Check would walk lists and agree without
    // testing the tree at all, so the test stops here.
    ASSERT_EQ(Collision_PrepareTarget(0, nullptr), 1) << "the scene is large enough for the tree";
    RunQueries(300);
    EXPECT_TRUE(AllObjectsQueried);
}

TEST_F(QueryAgreementTest, ASmallSceneTestedDirectly) {
    // Seven instances are spread over four objects, so targets with one instance or none come up
    // often.
    BuildScene(23, 7);
    RunQueries(400);
}

TEST_F(QueryAgreementTest, WholePixelBoxes) {
    // Switched on before the scene is built, so the instances are placed and queried under the
    // same mode.
    Collision_SetIntegerMode(true);
    BuildScene(5, 160);
    RunQueries(300);
}

TEST_F(SceneTest, NoCurrentRoomFindsNothing) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    CInstance* a = Place(0, 0, 0, s->index);
    CInstance* b = Place(0, 5, 5, s->index);
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    // The point lies in both boxes and the target is everything, so only the missing room can
    // explain the -4, which stands for no instance.
    EXPECT_EQ(CallId(F_CollisionPoint, a, {6, 6, -3, 0, 0}), -4);
    EXPECT_EQ(CallId(F_InstancePlace, a, {5, 5, 0}), -4);
    // With nothing to search there is nothing in the way, so the place counts as free.
    EXPECT_EQ(CallReal(F_PlaceFree, a, {5, 5}), 1.0);
    g_CurrentRoom = room;
    // The point (6, 6) lies in a, which covers 0 to 10, and in b, which starts at 5. The last
    // argument excludes self, leaving b as the only answer.
    EXPECT_EQ(CallId(F_CollisionPoint, a, {6, 6, 0, 0, 1}), b->id) << "with the room back, not me";
}

// ---- List results -------------------------------------------------------------------------------

TEST_F(SceneTest, ListFormsAppendInDistanceOrderAndCountOnlyWhatTheyAdd) {
    // The origin is in the middle and the boxes are 100 wide, so all three instances cover the
    // point (0, 0) and differ only in distance: 40, 5 and 20.
    CSprite* s = MakeBoxSprite(100, 100, 50, 50);
    MakeObject(0);
    CInstance* far = Place(0, 40, 0, s->index);
    CInstance* near = Place(0, 5, 0, s->index);
    CInstance* middle = Place(0, -20, 0, s->index);
    const int32_t list = DsList_Create();
    RValue marker = Num(77);
    DsList_Find(list)->Add(&marker);
    // The last two arguments are the list and whether to order the finds. The result is 3 although
    // the list then holds 4 values, since the marker was already there.
    EXPECT_EQ(CallReal(F_CollisionPointList, nullptr, {0, 0, 0, 0, 0, double(list), 1}), 3.0);
    ASSERT_EQ(DsList_Find(list)->GetCount(), 4);
    EXPECT_EQ(DsList_Find(list)->GetValue(0)->real, 77.0) << "what the list held stays first";
    // The marker is no instance and shows as -1; the finds follow it at distances 5, 20 and 40, so
    // ordering touches only the added part.
    EXPECT_EQ(ListIds(list), (std::vector<int32_t>{-1, near->id, middle->id, far->id}));
    // Unordered: the order visited (the object's list).
    const int32_t plain = DsList_Create();
    EXPECT_EQ(CallReal(F_CollisionPointList, nullptr, {0, 0, 0, 0, 0, double(plain), 0}), 3.0);
    EXPECT_EQ(ListIds(plain), (std::vector<int32_t>{far->id, near->id, middle->id}));
    // The reference points of the shapes: the rectangle's centre and the line's start.
    const int32_t byCentre = DsList_Create();
    // The centre is (35, 0), which puts the instances at distances 5, 30 and 55: the reverse of
    // their order by position along the line test below.
    CallReal(F_CollisionRectangleList, nullptr, {20, -5, 50, 5, 0, 0, 0, double(byCentre), 1});
    EXPECT_EQ(ListIds(byCentre), (std::vector<int32_t>{far->id, near->id, middle->id}));
    const int32_t byStart = DsList_Create();
    // From the start (-30, 0) the distances are 10, 35 and 70. Measuring from the line's middle at
    // 7.5 would have put near first.
    CallReal(F_CollisionLineList, nullptr, {-30, 0, 45, 0, 0, 0, 0, double(byStart), 1});
    EXPECT_EQ(ListIds(byStart), (std::vector<int32_t>{middle->id, near->id, far->id}));
    const int32_t none = DsList_Create();
    EXPECT_EQ(CallReal(F_CollisionPointList, nullptr, {500, 500, 0, 0, 0, double(none), 1}), 0.0);
    EXPECT_EQ(DsList_Find(none)->GetCount(), 0);
}

TEST_F(SceneTest, PlaceAndPositionListsAppendWhatTheQueryMeetsFromTheQueryPoint) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    MakeObject(1);
    CInstance* a = Place(0, 0, 0, s->index);
    CInstance* b = Place(1, 20, 0, s->index);
    CInstance* c = Place(1, 26, 0, s->index);
    Place(1, 100, 100, s->index);
    // Self moved to (25, 0) meets b and c; ordered, c (1 away from the point) comes first.
    const int32_t placed = DsList_Create();
    EXPECT_EQ(CallReal(F_InstancePlaceList, a, {25, 0, 1, double(placed), 1}), 2.0);
    EXPECT_EQ(ListIds(placed), (std::vector<int32_t>{c->id, b->id}));
    const int32_t placedAsFound = DsList_Create();
    // Without ordering, b comes first although it is 5 away and c only 1, because b was placed
    // earlier.
    EXPECT_EQ(CallReal(F_InstancePlaceList, a, {25, 0, 1, double(placedAsFound), 0}), 2.0);
    EXPECT_EQ(ListIds(placedAsFound), (std::vector<int32_t>{b->id, c->id}));
    // The point (27, 5) lies in b and c: c is nearer to it; the point far away meets none.
    const int32_t atPoint = DsList_Create();
    // Distance is taken to the instance positions, not to the boxes, which both contain the point:
    // about 5.1 to c and 8.6 to b.
    EXPECT_EQ(CallReal(F_InstancePositionList, nullptr, {27, 5, 1, double(atPoint), 1}), 2.0);
    EXPECT_EQ(ListIds(atPoint), (std::vector<int32_t>{c->id, b->id}));
    const int32_t empty = DsList_Create();
    EXPECT_EQ(CallReal(F_InstancePositionList, nullptr, {500, 500, 1, double(empty), 1}), 0.0);
    EXPECT_EQ(DsList_Find(empty)->GetCount(), 0);
    EXPECT_EQ(ErrorOf([&] {
                  CallReal(F_InstancePositionList, nullptr, {27, 5, 1, 99, 0});
              }),
              "Data structure with index does not exist.");
}

TEST_F(SceneTest, AMissingListRaisesBeforeAnythingIsSearched) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    CInstance* a = Place(0, 0, 0, s->index);
    // List 99 was not created, so the id must raise an error instead of the query returning a
    // count of 0.
    EXPECT_EQ(ErrorOf([&] {
                  CallReal(F_CollisionCircleList, a, {0, 0, 5, 0, 0, 0, 99, 0});
              }),
              "Data structure with index does not exist.");
    EXPECT_EQ(ErrorOf([&] {
                  CallReal(F_InstancePlaceList, a, {0, 0, 0, 99, 0});
              }),
              "Data structure with index does not exist.");
}

// ---- Single results ----------------------------------------------------------------------------

TEST_F(SceneTest, SingleResultsAreReferencesOrNoone) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    MakeObject(1);
    CInstance* a = Place(0, 0, 0, s->index);
    CInstance* b = Place(1, 20, 0, s->index);
    EXPECT_EQ(CallId(F_CollisionPoint, a, {25, 5, 1, 1, 0}), b->id);
    EXPECT_EQ(CallId(F_CollisionPoint, a, {5, 5, 0, 0, 1}), -4) << "not me";
    EXPECT_EQ(CallId(F_CollisionPoint, a, {5, 5, -1, 0, 0}), a->id) << "-1 is self";
    EXPECT_EQ(CallId(F_CollisionPoint, a, {25, 5, -2, 0, 0}, b), b->id) << "-2 is other";
    // Radius 0: the degenerate ellipse at the point, tested as the degenerate rectangle.
    EXPECT_EQ(CallId(F_CollisionCircle, a, {25, 5, 0, -3, 0, 0}),
              CallId(F_CollisionRectangle, a, {25, 5, 25, 5, -3, 0, 0}));
    EXPECT_EQ(CallId(F_CollisionCircle, a, {25, 5, 2, -3, 0, 0}), b->id);
    // The circle reaches left only to x 31, while b ends at 30.
    EXPECT_EQ(CallId(F_CollisionCircle, a, {35, 5, 4, -3, 0, 0}), -4);
    EXPECT_EQ(CallId(F_CollisionEllipse, a, {15, -5, 40, 3, 1, 0, 0}), b->id);
    // The line crosses both boxes, so excluding self is what makes b the only possible result.
    EXPECT_EQ(CallId(F_CollisionLine, a, {-5, 5, 50, 5, -3, 0, 1}), b->id);
    EXPECT_EQ(CallId(F_CollisionRectangle, a, {12, 12, 18, 18, -3, 0, 0}), -4);
    EXPECT_EQ(CallId(F_InstancePosition, nullptr, {21, 1, double(b->id)}), b->id) << "an instance id";
    // The point lies in b alone, and b belongs to object 1, so asking for object 0 finds none.
    EXPECT_EQ(CallId(F_InstancePosition, nullptr, {21, 1, 0}), -4);
    // Moved to 15, self covers 15 to 25 and overlaps b, which starts at 20.
    EXPECT_EQ(CallId(F_InstancePlace, a, {15, 0, -3}), b->id);
    EXPECT_EQ(CallId(F_InstancePlace, a, {0, 0, -3}), -4) << "self never meets itself";
    EXPECT_EQ(CallId(F_InstancePlace, a, {15, 0, 77}), -4) << "no such object";
}

TEST_F(SceneTest, PlaceAndPositionBuiltIns) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    CObjectKW* wall = MakeObject(1);
    CInstance* a = Place(0, 0, 0, s->index);
    CInstance* w = PlaceSolid(1, 30, 0, s->index);
    (void)wall;
    struct Case {
        BuiltinHandler handler;
        // An initializer_list only refers to its numbers. They last as long as the table because
        // each row is initialized in place there; assigning a braced list to this field later
        // would leave it referring to numbers already gone.
        std::initializer_list<double> args;
        double expected;
    };
    // The wall covers x 30 to 40. Self is 10 wide, so at 15 it ends at 25 and is clear, while at
    // 25 it ends at 35 and overlaps. The points 35 and 45 lie inside and beyond the wall.
    const Case cases[] = {
        {F_PlaceFree, {15, 0}, 1},
        {F_PlaceFree, {25, 0}, 0},
        {F_PlaceEmpty, {25, 0}, 0},
        {F_PlaceEmpty, {25, 0, 0}, 1},  // only instances of object 0, self excluded
        {F_PlaceEmpty, {25, 0, 1}, 0},
        {F_PlaceMeeting, {25, 0, 1}, 1},
        {F_PlaceMeeting, {25, 0, -4}, 0},  // noone: nothing searched
        {F_PlaceMeeting, {25, 0, double(w->id)}, 1},
        {F_PlaceMeeting, {15, 0, 1}, 0},
        {F_PositionEmpty, {35, 5}, 0},
        {F_PositionEmpty, {45, 5}, 1},
        {F_PositionMeeting, {35, 5, 1}, 1},
        {F_PositionMeeting, {35, 5, 0}, 0},
        {F_PositionMeeting, {5, 5, -1}, 1},
    };
    for (const Case& c : cases) {
        // The row's index comes from its address in the table, so a failure names the row.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(CallReal(c.handler, a, c.args), c.expected);
    }
    Result r;
    // Called without CallReal because that gives back a plain double, which would hide whether the
    // result was a bool.
    CallInto(r, F_PositionMeeting, a, {Num(35), Num(5), Num(1)});
    EXPECT_EQ(Value_Kind(&r.v), VALUE_BOOL) << "position_meeting gives a bool";
    EXPECT_TRUE(Collision_PositionMeeting(a, w, 35, 5, -2));
    EXPECT_FALSE(Collision_PositionMeeting(nullptr, nullptr, 35, 5, -1)) << "no self instance";
    EXPECT_EQ(a->x, 0.0f) << "the place queries put self back";
}

TEST_F(SceneTest, SelfThatIsNotAnInstance) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    Place(0, 0, 0, s->index);
    // The two yes or no queries answer as if nothing were met when there is no self, unlike the
    // four below, which raise an error.
    EXPECT_EQ(CallReal(F_PlaceFree, nullptr, {0, 0}), 1.0);
    EXPECT_EQ(CallReal(F_PlaceMeeting, nullptr, {0, 0, 0}), 0.0);
    // Three zeros serve all four handlers, so the error must come from the missing self and not
    // from a missing argument.
    for (BuiltinHandler h : {F_InstancePlace, F_PlaceEmpty, F_PlaceSnapped, F_DistanceToPoint}) {
        EXPECT_EQ(ErrorOf([&] {
                      Result r;
                      CallInto(r, h, nullptr, {Num(0), Num(0), Num(0)});
                  }),
                  "current self is not an instance");
    }
}

TEST_F(SceneTest, PlaceSnappedAndDistances) {
    CSprite* s = MakeBoxSprite(10, 10);
    MakeObject(0);
    MakeObject(1);
    // The position is 0.0005 past 32, twice the snap of 16, and still counts as snapped; 0.002
    // past it below does not, so the tolerance lies between the two.
    CInstance* a = Place(0, 32.0005f, 0, s->index);
    EXPECT_EQ(CallReal(F_PlaceSnapped, a, {16, 0}), 1.0);
    a->SetPosition(32.002f, 0);
    EXPECT_EQ(CallReal(F_PlaceSnapped, a, {16, 0}), 0.0);
    EXPECT_EQ(CallReal(F_PlaceSnapped, a, {-16, -1}), 1.0) << "snaps of 0 or less are not tested";
    a->SetPosition(0, 0);
    EXPECT_EQ(CallReal(F_DistanceToObject, a, {0}), 1000000.0) << "the only instance is self";
    Place(1, 40, 50, s->index);  // gaps 30 and 40
    Place(1, 200, 0, s->index);
    // The boxes are 30 apart across and 40 down, giving 50. The second instance is 190 away, so
    // the nearest one decides.
    EXPECT_DOUBLE_EQ(CallReal(F_DistanceToObject, a, {1}), 50.0);
    // Self must be left out for the target -3 as well, or the distance to its own box would make
    // this 0.
    EXPECT_DOUBLE_EQ(CallReal(F_DistanceToObject, a, {-3}), 50.0);
    EXPECT_EQ(CallReal(F_DistanceToPoint, a, {5, 5}), 0.0) << "inside the box";
    // The point is 3 right of the box's edge at 10 and 4 above its top at 0, so the distance is 5.
    EXPECT_DOUBLE_EQ(CallReal(F_DistanceToPoint, a, {13, -4}), 5.0);
}

// ---- Geometry -----------------------------------------------------------------------------------

TEST(CollisionGeometryTest, PointsAndRectangles) {
    struct Case {
        BuiltinHandler handler;
        std::initializer_list<double> args;
        double expected;
    };
    // The rectangle forms give three answers: 1 when the first shape lies wholly in the second, 2
    // when they meet in another way, and 0 when they do not. Edges differ by shape: rectangles
    // sharing an edge give 2, while a rectangle meeting the triangle only at its corner (10, 0)
    // gives 0. For circles, a point exactly at the radius, such as (3, 4) with radius 5, is
    // inside.
    const Case cases[] = {
        {F_PointInRectangle, {5, 5, 0, 0, 10, 10}, 1},
        {F_PointInRectangle, {10, 10, 0, 0, 10, 10}, 1},
        {F_PointInRectangle, {5, 5, 10, 10, 0, 0}, 0},  // corners are not reordered
        {F_PointInCircle, {3, 4, 0, 0, 5}, 1},
        {F_PointInCircle, {3, 4.01, 0, 0, 5}, 0},
        {F_PointInTriangle, {1, 1, 0, 0, 10, 0, 0, 10}, 1},
        {F_PointInTriangle, {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // on the edge opposite the first vertex
        {F_PointInTriangle, {5, 0, 0, 0, 10, 0, 0, 10}, 1},  // on an edge through the first vertex
        {F_PointInTriangle, {-1, 1, 0, 0, 10, 0, 0, 10}, 0},
        {F_RectangleInRectangle, {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {F_RectangleInRectangle, {10, 10, 0, 0, 0, 0, 10, 10}, 1},  // normalised
        {F_RectangleInRectangle, {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {F_RectangleInRectangle, {0, 0, 10, 10, 2, 2, 4, 4}, 2},     // the destination inside
        {F_RectangleInRectangle, {10, 0, 20, 10, 0, 0, 10, 10}, 2},  // sharing an edge
        {F_RectangleInRectangle, {-5, 4, 15, 6, 4, -5, 6, 15}, 2},   // a cross: no corner inside
        {F_RectangleInRectangle, {11, 0, 20, 10, 0, 0, 10, 10}, 0},
        {F_RectangleInCircle, {-1, -1, 1, 1, 0, 0, 5}, 1},
        {F_RectangleInCircle, {0, 0, 10, 10, 0, 0, 5}, 2},
        {F_RectangleInCircle, {6, 6, 10, 10, 0, 0, 5}, 0},
        {F_RectangleInCircle, {5, -1, 10, 1, 0, 0, 5}, 2},  // touching at the nearest point
        {F_RectangleInTriangle, {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {F_RectangleInTriangle, {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {F_RectangleInTriangle, {-5, -5, 20, 20, 0, 0, 10, 0, 0, 10}, 2},  // the triangle inside
        {F_RectangleInTriangle, {-5, -5, 0, 0, 1, 1, 10, 1, 1, 10}, 0},
        {F_RectangleInTriangle, {10, -5, 15, 5, 0, 0, 10, 0, 0, 10}, 0},  // touching along x = 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // No self is passed, because these built-ins work from their numbers alone and need
        // neither a room nor instances.
        EXPECT_EQ(CallReal(c.handler, nullptr, c.args), c.expected);
    }
}

}  // namespace

}  // namespace collision_functions_test
