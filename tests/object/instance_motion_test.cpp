// Instance motion: friction and gravity, motion_add, starting and ending path following,
// the path advance with every end action, and the step's motion phase with its End Of Path
// event.
#include <cmath>
#include <limits>

#include "../code/internal_call_support.h"
#include "event_test_support.h"
#include "function/function_path.h"
#include "object/instance_motion.h"
#include "path/path.h"
#include "path/path_table.h"

namespace instance_motion_test {

namespace {

using evtest::DispatchTest;
using evtest::g_Seen;
using evtest::MakeInstance;

constexpr int32_t kOther = 7;
constexpr int32_t kEndOfPath = 8;

// Adds a path table holding one known path to the event fixture. The table is emptied before and
// after each test, so no path carries over into the next.
class MotionTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        Path_FreeAll();
        // A straight open path of 100 pixels to the right.
        line_ = Path_Add();
        CPath* p = Path_Find(line_);
        // An open path keeps its end (100, 0) apart from its start (0, 0), which lets the tests
        // tell restarting from continuing.
        p->SetClosed(false);
        // The point speed of 100 is a percentage: path speed 50 then moves 50 pixels, half of this
        // path, in one step.
        p->AddPoint(0, 0, 100);
        p->AddPoint(100, 0, 100);
    }
    void TearDown() override {
        Path_FreeAll();
        DispatchTest::TearDown();
    }
    // A new instance of an object without handlers.
    CInstance* Plain() { return new CInstance(0, 0, nextId_++, -1, false); }

    int32_t line_ = -1;
    // Raised by each Plain() call, so the instances it makes within a test have different ids.
    int32_t nextId_ = 200001;
};

// A failure is reported at these lines rather than at the caller's, so loops using this helper
// benefit from a SCOPED_TRACE.
void ExpectAt(const CInstance* i, float x, float y) {
    EXPECT_NEAR(i->x, x, 1e-4);
    EXPECT_NEAR(i->y, y, 1e-4);
}

// Friction takes its amount off the size of the speed and stops at zero: 0.3 less 0.5 would be
// -0.2, so the result is 0. A negative speed moves up towards zero, and a negative friction speeds
// up, 2 to 3.
TEST_F(MotionTest, FrictionSlowsDownToRestButNeverReverses) {
    const struct {
        float speed, friction, expected;
    } cases[] = {
        {0.3f, 0.5f, 0.0f}, {2.0f, 0.5f, 1.5f},  {-2.0f, 0.5f, -1.5f}, {-0.3f, 0.5f, 0.0f},
        {0.0f, 0.5f, 0.0f}, {2.0f, -1.0f, 3.0f}, {2.0f, 0.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        CInstance* i = Plain();
        // Direction 90 points up and y grows downwards, so vspeed is the negated speed: 1.5 left
        // of 2 gives -1.5.
        i->SetDirection(90);
        i->SetSpeed(c.speed);
        i->friction = c.friction;
        Instance_ApplyFrictionGravity(i);
        EXPECT_NEAR(i->speed, c.expected, 1e-6);
        EXPECT_NEAR(i->vspeed, -c.expected, 1e-6) << "the components follow";
        EXPECT_NEAR(i->hspeed, 0.0f, 1e-6);
    }
}

TEST_F(MotionTest, GravityAddsToTheComponentsEveryStep) {
    CInstance* i = Plain();
    i->gravity = 1;
    // Direction 270 points down, so each step adds 1 to vspeed and gives 1, 2 and 3.
    i->gravityDirection = 270;
    for (int step = 1; step <= 3; ++step) {
        Instance_ApplyFrictionGravity(i);
        EXPECT_NEAR(i->vspeed, static_cast<float>(step), 1e-5);
    }
    EXPECT_NEAR(i->hspeed, 0.0f, 1e-5);
    // Checked exactly, unlike hspeed: a rounding remainder in a component must not show in the
    // speed or direction worked out from it.
    EXPECT_EQ(i->speed, 3.0f);
    EXPECT_EQ(i->direction, 270.0f);

    CInstance* j = Plain();
    // 3 to the right and 4 up make a 3-4-5 triangle: speed 5, at the angle whose tangent is 4/3,
    // about 53.13 degrees.
    Instance_AddMotion(j, 0, 3);
    Instance_AddMotion(j, 90, 4);
    EXPECT_NEAR(j->hspeed, 3.0f, 1e-5);
    EXPECT_NEAR(j->vspeed, -4.0f, 1e-5);
    EXPECT_EQ(j->speed, 5.0f);
    EXPECT_NEAR(j->direction, 53.13010f, 1e-3);
}

TEST_F(MotionTest, StartingAPathPlacesTheInstanceOrKeepsItWhereItIs) {
    CInstance* absolute = Plain();
    absolute->SetPosition(300, 300);
    // After the path come speed, scale, orientation, the relative flag and the end action. Not
    // being relative, the instance jumps from (300, 300) to the path's own start.
    Instance_StartPath(absolute, line_, 4, 1, 0, false, PATH_END_STOP);
    ExpectAt(absolute, 0, 0);
    const PathTimeLineState& s = *absolute->pathTimeLine;
    EXPECT_EQ(s.pathIndex, line_);
    EXPECT_EQ(s.pathPosition, 0.0f);
    EXPECT_EQ(s.pathSpeed, 4.0f);
    EXPECT_EQ(s.pathXOrigin, 0.0f);

    CInstance* backwards = Plain();
    // A negative speed starts from the far end. The previous position is set to 1 as well, so the
    // record does not suggest a move from 0.
    Instance_StartPath(backwards, line_, -4, 1, 0, false, PATH_END_STOP);
    ExpectAt(backwards, 100, 0);
    EXPECT_EQ(backwards->pathTimeLine->pathPosition, 1.0f);
    EXPECT_EQ(backwards->pathTimeLine->pathPositionPrevious, 1.0f);

    CInstance* relative = Plain();
    relative->SetPosition(30, 40);
    // The origin is chosen so that the path's start falls on the instance. It stays at (30, 40),
    // and the first step of 4 pixels leads to x 34.
    Instance_StartPath(relative, line_, 4, 1, 0, true, PATH_END_STOP);
    ExpectAt(relative, 30, 40);
    EXPECT_EQ(relative->pathTimeLine->pathXOrigin, 30.0f);
    Instance_AdvancePath(relative);
    ExpectAt(relative, 34, 40);

    // No path, an empty path, or a negative scale: the instance follows nothing.
    const int32_t empty = Path_Add();
    // Index 99 names no path, and the empty path has no points to stand on.
    const struct {
        int32_t index;
        float scale;
    } refused[] = {{99, 1}, {empty, 1}, {line_, -1}};
    for (const auto& c : refused) {
        CInstance* i = Plain();
        i->SetPosition(5, 5);
        Instance_StartPath(i, c.index, 4, c.scale, 0, false, PATH_END_STOP);
        // The record exists even after a refusal, and its index of -1 is what says that no path is
        // followed.
        EXPECT_EQ(i->pathTimeLine->pathIndex, -1);
        ExpectAt(i, 5, 5);
        EXPECT_FALSE(Instance_AdvancePath(i));
    }
}

TEST_F(MotionTest, EveryEndActionAtTheEndOfAnOpenPath) {
    // Two steps of 50 reach the end at x 100. Restart goes back to x 0. Continue also resets the
    // position to 0 but moves the origin to 100, so the next step reaches 150. Reverse stays at
    // position 1 and negates the speed. The unlisted action 7 ends like a stop.
    const struct {
        int32_t action;
        bool following;               // path index kept
        float position, speed, x, y;  // after the step that reaches the end
        float nextX;                  // after one step more
    } cases[] = {
        {PATH_END_STOP, false, 1, 50, 100, 0, 100},
        {PATH_END_RESTART, true, 0, 50, 0, 0, 50},
        {PATH_END_CONTINUE, true, 0, 50, 100, 0, 150},
        {PATH_END_REVERSE, true, 1, -50, 100, 0, 50},
        {7, false, 1, 50, 100, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        CInstance* i = Plain();
        Instance_StartPath(i, line_, 50, 1, 0, false, c.action);
        EXPECT_FALSE(Instance_AdvancePath(i));
        ExpectAt(i, 50, 0);
        EXPECT_TRUE(Instance_AdvancePath(i)) << "the end is reached";
        const PathTimeLineState& s = *i->pathTimeLine;
        // Stopping clears the index alone; position and speed keep their last values, as the
        // table's first row shows.
        EXPECT_EQ(s.pathIndex, c.following ? line_ : -1);
        EXPECT_EQ(s.pathPosition, c.position);
        EXPECT_EQ(s.pathSpeed, c.speed);
        ExpectAt(i, c.x, c.y);
        // Placed exactly, with no speed of its own left over.
        EXPECT_EQ(i->hspeed, 0.0f);
        EXPECT_EQ(i->vspeed, 0.0f);
        EXPECT_EQ(i->speed, 0.0f);
        // The end is reported once. A stopped instance has no path left, and the others are
        // halfway along after this step.
        EXPECT_FALSE(Instance_AdvancePath(i));
        EXPECT_NEAR(i->x, c.nextX, 1e-4);
    }
}

TEST_F(MotionTest, RunningBackwardsEndsAtTheStart) {
    CInstance* i = Plain();
    Instance_StartPath(i, line_, -50, 1, 0, false, PATH_END_STOP);
    EXPECT_FALSE(Instance_AdvancePath(i));
    ExpectAt(i, 50, 0);
    // The step goes from x 100 to 50, and leftwards is 180 degrees.
    EXPECT_EQ(i->direction, 180.0f) << "direction follows the path motion";
    // Position 0 counts as an end when the speed is negative, just as 1 does when it is positive.
    EXPECT_TRUE(Instance_AdvancePath(i));
    ExpectAt(i, 0, 0);
    EXPECT_EQ(i->pathTimeLine->pathIndex, -1);
    EXPECT_EQ(i->pathTimeLine->pathPosition, 0.0f);

    CInstance* r = Plain();
    Instance_StartPath(r, line_, -50, 1, 0, false, PATH_END_REVERSE);
    Instance_AdvancePath(r);
    EXPECT_TRUE(Instance_AdvancePath(r));
    // Turned round at the start: the speed changes sign and the position stays 0, ready to run
    // forwards.
    EXPECT_EQ(r->pathTimeLine->pathSpeed, 50.0f);
    EXPECT_EQ(r->pathTimeLine->pathPosition, 0.0f);
}

TEST_F(MotionTest, APathWithSpeedZeroNeverEndsByItself) {
    CInstance* i = Plain();
    Instance_StartPath(i, line_, 0, 1, 0, false, PATH_END_STOP);
    for (int step = 0; step < 3; ++step) EXPECT_FALSE(Instance_AdvancePath(i));
    EXPECT_EQ(i->pathTimeLine->pathIndex, line_);
    // Standing on the end is not enough to finish: without the need for movement, an instance at
    // rest there would end its path by itself.
    Instance_SetPathPosition(i, 1);
    EXPECT_FALSE(Instance_AdvancePath(i)) << "at the end, not moving";
    EXPECT_EQ(i->pathTimeLine->pathIndex, line_);
    ExpectAt(i, 100, 0);
}

TEST_F(MotionTest, OrientationScaleAndPointSpeedShapeTheMotion) {
    // Both points get half speed, so the factor is the same along the whole line: path speed 100
    // moves 50 pixels a step.
    Path_Find(line_)->ChangePoint(0, 0, 0, 50);
    Path_Find(line_)->ChangePoint(1, 100, 0, 50);
    CInstance* i = Plain();
    i->SetPosition(10, 10);
    // Doubled to 200 pixels, turned upwards and starting at (10, 10), the path ends at (10, -190).
    // A quarter of it leads to y 10 - 50 = -40.
    Instance_StartPath(i, line_, 100, 2, 90, true, PATH_END_CONTINUE);
    // Speed factor 50 at scale 2: a quarter of the path per step; the path turned up and doubled.
    Instance_AdvancePath(i);
    EXPECT_NEAR(i->pathTimeLine->pathPosition, 0.25f, 1e-6);
    ExpectAt(i, 10, -40);
    // Three more quarters bring the position to the end, where the continue action applies.
    for (int step = 0; step < 3; ++step) Instance_AdvancePath(i);
    // The end: the origin moved by the path's end-to-start offset, turned and scaled.
    EXPECT_NEAR(i->pathTimeLine->pathXOrigin, 10.0f, 1e-4);
    EXPECT_NEAR(i->pathTimeLine->pathYOrigin, -190.0f, 1e-4);
    ExpectAt(i, 10, -190);
    // The new round starts from the moved origin: -190 - 50 = -240.
    Instance_AdvancePath(i);
    ExpectAt(i, 10, -240);
}

TEST_F(MotionTest, PathSettersClampThePositionAndReadDefaultsWithoutARecord) {
    CInstance* i = Plain();
    // The result is a set of stand-alone defaults, so merely looking at an instance without a path
    // costs it no record.
    const PathTimeLineState none = Instance_ReadPathTimeLine(i);
    EXPECT_EQ(i->pathTimeLine, nullptr) << "reading makes no record";
    EXPECT_EQ(none.pathIndex, -1);
    EXPECT_EQ(none.pathSpeed, 0.0f);
    EXPECT_EQ(none.timelineIndex, -1);
    EXPECT_EQ(none.timelinePosition, -1.0f);
    EXPECT_EQ(none.timelineSpeed, -1.0f);

    // NaN needs its own care, since every ordered comparison with it is false and a plain clamp
    // may let it through; it is stored as 0. Infinity is simply too large and becomes 1.
    const struct {
        float given, stored;
    } cases[] = {{-0.5f, 0},
                 {0.25f, 0.25f},
                 {1.5f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) {
        Instance_SetPathPosition(i, c.given);
        Instance_SetPathPositionPrevious(i, c.given);
        EXPECT_EQ(i->pathTimeLine->pathPosition, c.stored) << c.given;
        EXPECT_EQ(i->pathTimeLine->pathPositionPrevious, c.stored) << c.given;
    }
    Instance_SetTimeLineSpeed(i, 2);
    EXPECT_EQ(Instance_ReadPathTimeLine(i).timelineSpeed, 2.0f);

    // A scale of 0 cannot move the position to NaN.
    Instance_StartPath(i, line_, 10, 1, 0, false, PATH_END_STOP);
    // A step's share of the path shrinks as the scale grows, 10 of 100 pixels being 0.1 at scale
    // 1, so a scale of 0 would mean dividing by zero.
    Instance_SetPathScale(i, 0);
    Instance_AdvancePath(i);
    EXPECT_FALSE(std::isnan(i->pathTimeLine->pathPosition));
    EXPECT_FALSE(std::isnan(i->x));

    i->SetPosition(7, 8);
    // Setting the path position leaves x and y alone, as the saved 7 and 8 below show.
    Instance_SetPathPosition(i, 0.5f);
    Instance_SavePreviousPosition(i);
    EXPECT_EQ(i->xprevious, 7.0f);
    EXPECT_EQ(i->yprevious, 8.0f);
    EXPECT_EQ(i->pathTimeLine->pathPositionPrevious, 0.5f);
}

TEST_F(MotionTest, TheMotionPhaseFiresEndOfPathOnceForInstancesThatExistedWhenItBegan) {
    CObjectKW* object = evtest::MakeObject(0);
    evtest::On(object, kOther, kEndOfPath, evtest::kLog);
    evtest::Link();
    CInstance* ending = MakeInstance(0);
    CInstance* later = MakeInstance(0);
    CInstance* moving = MakeInstance(0);
    for (CInstance* i : {ending, later}) {
        Instance_StartPath(i, line_, 50, 1, 0, false, PATH_END_STOP);
        // Halfway along with speed 50, both instances reach the end in a single step.
        Instance_SetPathPosition(i, 0.5f);
    }
    // As if made during this phase: it reaches the end but is too young for the event.
    later->creationStamp = PassCounter + 1;
    // This one follows no path and moves by its own speeds, (2, -1) in each phase.
    moving->hspeed = 2;
    moving->vspeed = -1;

    Motion_Step();
    // Two instances reach the end but one event is logged: the age check holds back the event, not
    // the motion.
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].id, ending->id);
    EXPECT_EQ(g_Seen[0].type, kOther);
    EXPECT_EQ(g_Seen[0].subtype, kEndOfPath);
    ExpectAt(ending, 100, 0);
    EXPECT_EQ(later->pathTimeLine->pathIndex, -1) << "its path still ended";
    ExpectAt(moving, 2, -1);

    Motion_RunPhase(ending);  // the same list, from its first instance
    EXPECT_EQ(g_Seen.size(), 1u) << "a stopped path does not end again";
    ExpectAt(moving, 4, -2);
}

TEST_F(MotionTest, PathStartAndPathEndBuiltIns) {
    // The function table is cleared first and last, so the calls by name find the path functions
    // registered here and other tests do not inherit them.
    Function_Clear();
    PathFunctions_RegisterInstance();
    CInstance* i = Plain();
    i->SetPosition(3, 3);
    RValue result{};
    Value_InitUnset(&result);
    {
        inttest::Args a;
        // The last argument means absolute, the opposite sense of the relative flag of
        // Instance_StartPath. With 1 and a negative speed, the instance moves to the path's own
        // end at (100, 0).
        a.Real(line_).Real(-5).Real(PATH_END_REVERSE).Real(1);
        inttest::Call("path_start", &result, i, i, a);
    }
    ExpectAt(i, 100, 0);
    EXPECT_EQ(i->pathTimeLine->pathScale, 1.0f);
    EXPECT_EQ(i->pathTimeLine->pathEndAction, PATH_END_REVERSE);
    {
        inttest::Args a;
        // With 0 the path is laid from where the instance stands, so x stays 100 and becomes the
        // origin.
        a.Real(line_).Real(5).Real(PATH_END_STOP).Real(0);
        inttest::Call("path_start", &result, i, i, a);
    }
    ExpectAt(i, 100, 0);
    EXPECT_EQ(i->pathTimeLine->pathXOrigin, 100.0f) << "relative: the path starts where the instance is";
    {
        inttest::Args none;
        inttest::Call("path_end", &result, i, i, none);
        inttest::Call("path_end", &result, nullptr, nullptr, none);  // no instance: nothing
    }
    // The first path_end took the instance off its path, so the advance that follows has nothing
    // to do and reports no end.
    EXPECT_EQ(i->pathTimeLine->pathIndex, -1);
    EXPECT_FALSE(Instance_AdvancePath(i));
    Value_Destroy(&result);
    Function_Clear();
}

}  // namespace

}  // namespace instance_motion_test
