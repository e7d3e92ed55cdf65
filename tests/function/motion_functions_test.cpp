// The movement built-ins: move_and_collide's straight and sliding trials, limits and list
// of instances met; wrapping, snapping and random free places; moving to and out of
// contact; plain and advanced bounces; and the motion setters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "code/array.h"
#include "collision_scene.h"
#include "function/function_motion.h"
#include "support/random.h"

namespace motion_functions_test {

namespace {

using insttest::MakeObject;
using scenetest::CallInto;
using scenetest::CallReal;
using scenetest::ErrorOf;
using scenetest::MakeBoxSprite;
using scenetest::Num;
using scenetest::RefId;
using scenetest::Result;
using scenetest::SceneTest;
using scenetest::Undefined;

class MotionTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MakeObject(0);
        MakeObject(1);
    }

    // The ids move_and_collide(args) returns, in order.
    std::vector<int32_t> Collide(CInstance* self, std::vector<RValue> args) {
        Result r;
        CallInto(r, F_MoveAndCollide, self, std::move(args));
        std::vector<int32_t> ids;
        EXPECT_EQ(Value_Kind(&r.v), VALUE_ARRAY);
        if (Value_Kind(&r.v) != VALUE_ARRAY) return ids;
        for (int32_t i = 0; i < Array_GetLength(r.v.arr); ++i)
            ids.push_back(RefId(*Array_GetElementPtr(r.v.arr, i)));
        return ids;
    }
    // Calls a handler that returns nothing.
    static void Do(BuiltinHandler handler, CInstance* self, std::vector<RValue> args) {
        Result r;
        CallInto(r, handler, self, std::move(args));
    }
};

TEST_F(MotionTest, MoveAndCollide) {
    CSprite* small = MakeBoxSprite(4, 4);
    CSprite* tall = MakeBoxSprite(4, 40, 0, 20);
    CInstance* self = Place(0, 0, 0, small->index);
    CInstance* block = Place(1, 10, 0, small->index);

    // No displacement: nothing met, no move.
    EXPECT_TRUE(Collide(self, {Num(0), Num(0), Num(1)}).empty());
    EXPECT_EQ(self->x, 0.0f);

    // Straight into a block with nothing above or below it: blocked at the third step,
    // then the first free diagonal trial (the second pair, above) takes self past it; the
    // block is listed once although three trials met it.
    EXPECT_EQ(Collide(self, {Num(12), Num(0), Num(1)}), std::vector<int32_t>{block->id});
    EXPECT_NEAR(self->x, 6.0f + 0.70710677f * 3.0f, 1e-4);
    EXPECT_NEAR(self->y, -2.0f * 0.70710677f * 3.0f, 1e-4);

    // One iteration against a tall wall: the straight trial and one pair of diagonals, all
    // blocked, so self stays.
    self->SetPosition(0, 0);
    block->SetSprite(tall->index);
    EXPECT_EQ(Collide(self, {Num(12), Num(0), Num(1), Num(1)}), std::vector<int32_t>{block->id});
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);

    // A horizontal limit of 0 (all 8 arguments given) keeps x; y moves freely.
    EXPECT_TRUE(Collide(self, {Num(5), Num(5), Num(1), Num(4), Num(0), Num(0), Num(0), Num(-1)}).empty());
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_NEAR(self->y, 5.0f, 1e-5);
    // Undefined limits are no limits.
    self->SetPosition(0, 0);
    EXPECT_TRUE(Collide(self, {Num(-5), Num(0), Num(1), Undefined(), Undefined(), Undefined(), Undefined(),
                               Undefined()})
                    .empty());
    EXPECT_NEAR(self->x, -5.0f, 1e-5);

    // Already overlapping the object: nothing happens.
    self->SetPosition(11, 0);
    EXPECT_TRUE(Collide(self, {Num(-8), Num(0), Num(1)}).empty());
    EXPECT_EQ(self->x, 11.0f);
    // Noone: nothing happens; iterations below 1: nothing happens.
    self->SetPosition(0, 0);
    EXPECT_TRUE(Collide(self, {Num(5), Num(0), Num(-4)}).empty());
    EXPECT_TRUE(Collide(self, {Num(5), Num(0), Num(1), Num(0)}).empty());
    EXPECT_EQ(self->x, 0.0f);
    // A displacement that is not a number goes nowhere.
    EXPECT_TRUE(Collide(self, {Num(std::nan("")), Num(0), Num(1)}).empty());
    EXPECT_EQ(self->x, 0.0f);

    EXPECT_EQ(ErrorOf([&] {
                  Collide(nullptr, {Num(1), Num(0), Num(1)});
              }),
              "Error:: move_and_collide::current self is not an instance");
}

TEST_F(MotionTest, MoveAndCollideCustomSlideAndMeetingOrder) {
    CSprite* small = MakeBoxSprite(4, 4);
    CInstance* self = Place(0, 0, 0, small->index);
    CInstance* ahead = Place(1, 10, 0, small->index);
    CInstance* up = Place(1, 8, -7, small->index);
    // Sliding upward only (offset (0, -5)): at the third step the straight trial and the
    // first upward slide meet ahead, the second meets up, and the pass has no more slides.
    EXPECT_EQ(Collide(self, {Num(12), Num(0), Num(1), Num(4), Num(0), Num(-5)}),
              (std::vector<int32_t>{ahead->id, up->id}));
    EXPECT_EQ(self->x, 6.0f);
    EXPECT_EQ(self->y, 0.0f);
    // The default slide tries both sides: the second pair's downward trial is free.
    self->SetPosition(0, 0);
    EXPECT_EQ(Collide(self, {Num(12), Num(0), Num(1)}), (std::vector<int32_t>{ahead->id, up->id}));
    EXPECT_NEAR(self->y, 2.0f * 0.70710677f * 3.0f, 1e-4);
}

TEST_F(MotionTest, WrapSnapAndRandomPlaces) {
    CSprite* s = MakeBoxSprite(16, 16);
    CInstance* self = Place(0, 0, 0, s->index);
    struct WrapCase {
        float x, y;
        bool horizontal, vertical;
        float margin;
        float ex, ey;
    };
    const WrapCase wraps[] = {
        {-1, 5, true, false, 0, 639, 5},   {645, 5, true, false, 0, 5, 5},   {-1, 5, true, false, 10, -1, 5},
        {-1, -1, false, true, 0, -1, 479}, {700, 500, true, true, 8, 44, 4},
    };
    for (const WrapCase& c : wraps) {
        self->SetPosition(c.x, c.y);
        Do(F_MoveWrap, self, {Num(c.horizontal), Num(c.vertical), Num(c.margin)});
        EXPECT_EQ(self->x, c.ex) << c.x;
        EXPECT_EQ(self->y, c.ey) << c.y;
    }
    struct SnapCase {
        float x, hsnap, ex;
    };
    const SnapCase snaps[] = {{24, 16, 32}, {8, 16, 0}, {40, 16, 32}, {7, 0, 7}, {7, -4, 7}, {-24, 16, -32}};
    for (const SnapCase& c : snaps) {
        self->SetPosition(c.x, 3);
        Do(F_MoveSnap, self, {Num(c.hsnap), Num(0)});
        EXPECT_EQ(self->x, c.ex) << c.x << " by " << c.hsnap;
        EXPECT_EQ(self->y, 3.0f);
    }
    Random_SetSeed(42);
    for (int i = 0; i < 40; ++i) {
        Do(F_MoveRandom, self, {Num(32), Num(32)});
        EXPECT_EQ(std::fmod(self->x, 32.0f), 0.0f);
        EXPECT_EQ(std::fmod(self->y, 32.0f), 0.0f);
        EXPECT_GE(self->x, 0.0f);
        EXPECT_LE(self->x + 16.0f, 640.0f);
        EXPECT_LE(self->y + 16.0f, 480.0f);
    }
}

TEST_F(MotionTest, MoveRandomWithNoFreeWidthOrNoFreePlace) {
    // A box exactly as wide and high as the room: one possible place, no remainder by zero.
    CSprite* roomSized = MakeBoxSprite(640, 480);
    CInstance* self = Place(0, 100, 100, roomSized->index);
    Do(F_MoveRandom, self, {Num(0), Num(0)});
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    // Wider than the room: the range is taken by its size, never divided by zero.
    CSprite* wide = MakeBoxSprite(700, 10);
    self->SetSprite(wide->index);
    Do(F_MoveRandom, self, {Num(0), Num(0)});
    EXPECT_GE(self->x, 0.0f);
    EXPECT_LT(self->x, 60.0f);
    // Every place blocked by a solid instance covering the room: self stays.
    CSprite* small = MakeBoxSprite(8, 8);
    self->SetSprite(small->index);
    self->SetPosition(-50, -50);
    PlaceSolid(1, -100, -100, MakeBoxSprite(900, 700)->index);
    Do(F_MoveRandom, self, {Num(0), Num(0)});
    EXPECT_EQ(self->x, -50.0f);
    // Without a room nothing happens.
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    Do(F_MoveRandom, self, {Num(0), Num(0)});
    g_CurrentRoom = room;
    EXPECT_EQ(self->x, -50.0f);
}

TEST_F(MotionTest, ContactAndOutside) {
    CSprite* s = MakeBoxSprite(10, 10);
    CInstance* self = Place(0, 0, 0, s->index);
    PlaceSolid(1, 30, 0, s->index);
    struct Case {
        BuiltinHandler handler;
        float startX, direction, maxDistance, ex;
    };
    const Case cases[] = {
        {F_MoveContactSolid, 0, 0, -1, 20},   // up to touching
        {F_MoveContactSolid, 0, 0, 5, 5},     // at most 5 steps
        {F_MoveContactSolid, 0, 0, 4.5f, 4},  // 4.5 rounds to 4 (halves to even)
        {F_MoveContactSolid, 25, 0, -1, 25},  // not free where it stands: stays
        {F_MoveContactSolid, 0, 180, 3, -3},  // away from the wall
        {F_MoveContactAll, 0, 0, -1, 20},
        {F_MoveOutsideSolid, 25, 180, -1, 20},  // out of the wall
        {F_MoveOutsideSolid, 25, 180, 2, 23},   // not far enough
        {F_MoveOutsideSolid, 0, 180, -1, 0},    // already free
        {F_MoveOutsideAll, 35, 0, -1, 40},
        {F_MoveContactSolid, 0, std::nanf(""), -1, 0},  // a direction that is not a number
        {F_MoveOutsideSolid, 25, std::nanf(""), -1, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        self->SetPosition(c.startX, 0);
        Do(c.handler, self, {Num(c.direction), Num(c.maxDistance)});
        EXPECT_NEAR(self->x, c.ex, 1e-4);
        EXPECT_NEAR(self->y, 0.0f, 1e-4);
    }
}

TEST_F(MotionTest, Bounces) {
    CSprite* s = MakeBoxSprite(10, 10);
    CSprite* tallWall = MakeBoxSprite(4, 400, 0, 200);
    CInstance* self = Place(0, 0, 0, s->index);
    CInstance* wall = PlaceSolid(1, 12, 0, tallWall->index);
    // Plain: the horizontal step is blocked, the vertical one free.
    self->SetHSpeed(5);
    self->SetVSpeed(2);
    Do(F_MoveBounceSolid, self, {Num(0)});
    EXPECT_EQ(self->hspeed, -5.0f);
    EXPECT_EQ(self->vspeed, 2.0f);
    // Plain with only the diagonal blocked: both reverse.
    wall->SetSprite(s->index);
    wall->SetPosition(12, 12);
    self->SetHSpeed(5);
    self->SetVSpeed(5);
    Do(F_MoveBounceSolid, self, {Num(0)});
    EXPECT_EQ(self->hspeed, -5.0f);
    EXPECT_EQ(self->vspeed, -5.0f);
    // Nothing blocked: nothing changes.
    self->SetHSpeed(-3);
    self->SetVSpeed(0);
    Do(F_MoveBounceAll, self, {Num(0)});
    EXPECT_EQ(self->hspeed, -3.0f);
    // Advanced, head on into a tall wall: the free headings at -70 and 70 degrees mirror
    // the direction to 180.
    wall->SetSprite(tallWall->index);
    wall->SetPosition(12, 0);
    self->SetDirection(0);
    self->SetSpeed(5);
    Do(F_MoveBounceSolid, self, {Num(1)});
    EXPECT_NEAR(self->direction, 180.0f, 1e-4);
    // Advanced with the heading free: nothing changes.
    self->SetDirection(180);
    Do(F_MoveBounceSolid, self, {Num(1)});
    EXPECT_NEAR(self->direction, 180.0f, 1e-4);
    // Stuck in the wall: back to the previous position first.
    self->xprevious = -7;
    self->yprevious = 1;
    self->SetPosition(10, 0);
    Do(F_MoveBounceSolid, self, {Num(0)});
    EXPECT_EQ(self->x, -7.0f);
    EXPECT_EQ(self->y, 1.0f);
}

TEST_F(MotionTest, MotionSetters) {
    CInstance* self = Place(0, 0, 0, MakeBoxSprite(4, 4)->index);
    Do(F_MotionSet, self, {Num(90), Num(3)});
    EXPECT_NEAR(self->hspeed, 0.0f, 1e-6);
    EXPECT_NEAR(self->vspeed, -3.0f, 1e-6);
    Do(F_MotionAdd, self, {Num(0), Num(4)});
    EXPECT_NEAR(self->hspeed, 4.0f, 1e-6);
    EXPECT_NEAR(self->speed, 5.0f, 1e-5);
    Do(F_MoveTowardsPoint, self, {Num(3), Num(4), Num(10)});
    EXPECT_NEAR(self->hspeed, 6.0f, 1e-5);
    EXPECT_NEAR(self->vspeed, 8.0f, 1e-5);
    EXPECT_NEAR(self->speed, 10.0f, 1e-5);
    for (BuiltinHandler h : {F_MotionSet, F_MoveSnap, F_MoveWrap, F_MoveContactSolid, F_MoveBounceAll}) {
        EXPECT_EQ(ErrorOf([&] {
                      Do(h, nullptr, {Num(0), Num(0), Num(0)});
                  }),
                  "current self is not an instance");
    }
}

}  // namespace

}  // namespace motion_functions_test
