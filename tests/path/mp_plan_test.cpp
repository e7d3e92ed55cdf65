// The linear and potential-field planners: steps that move the instance, path builders that
// only write the path, what blocks in each form, the settings, and the limits that end a
// search.
#include "path/mp_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "function/collision_scene.h"
#include "object/collision_query.h"
#include "path/path.h"

namespace mp_plan_test {

namespace {

using scenetest::MakeBoxSprite;
using scenetest::SceneTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MPPointDirection, ScreenAngles) {
    const struct {
        float x2, y2, direction;
    } cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270},
                 {0, 0, 0}, {1, -1, 45}, {1, 1, 315},  {-1, 1, 225}};
    for (const auto& c : cases) {
        EXPECT_NEAR(MP_PointDirection(5, 5, 5 + c.x2, 5 + c.y2), c.direction, 1e-4) << c.x2 << "," << c.y2;
    }
}

TEST(MPPotentialSettings, NumbersRaisedToOne) {
    MP_PotentialSettings(0, 0, 0, false);
    const MPPotentialSettings& s = MP_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1.0f);
    EXPECT_EQ(s.rotationStep, 1.0f);
    EXPECT_EQ(s.lookAhead, 1.0f);
    EXPECT_FALSE(s.rotateOnSpot);
    MP_PotentialSettings(kNaN, -5, 0.5f, true);
    EXPECT_EQ(s.maxRotation, 1.0f);
    EXPECT_EQ(s.rotationStep, 1.0f);
    EXPECT_EQ(s.lookAhead, 1.0f);
    EXPECT_TRUE(s.rotateOnSpot);
    MP_PotentialSettings(45, 5, 2.5f, true);
    EXPECT_EQ(s.maxRotation, 45.0f);
    EXPECT_EQ(s.rotationStep, 5.0f);
    EXPECT_EQ(s.lookAhead, 2.5f);
    MP_ResetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 30.0f);
}

class MPPlanTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MP_ResetPotentialSettings();
        insttest::MakeObject(0);
        insttest::MakeObject(1);
        small_ = MakeBoxSprite(2, 2);
    }
    void TearDown() override {
        MP_ResetPotentialSettings();
        SceneTest::TearDown();
    }
    // The planned instance: a 2 x 2 box of object 0.
    CInstance* Self(float x, float y) { return Place(0, x, y, small_->index); }
    // A w x h obstacle of object 1 with its corner at (x, y).
    CInstance* Obstacle(float x, float y, int32_t w, int32_t h, bool solid) {
        CSprite* s = MakeBoxSprite(w, h);
        return solid ? PlaceSolid(1, x, y, s->index) : Place(1, x, y, s->index);
    }
    // The path's points as (x, y).
    static std::vector<std::pair<float, float>> PointsOf(const CPath& path) {
        std::vector<std::pair<float, float>> out;
        for (int32_t i = 0; i < path.GetCount(); ++i)
            out.emplace_back(path.GetPoint(i).x, path.GetPoint(i).y);
        return out;
    }

    CSprite* small_ = nullptr;
};

using Points = std::vector<std::pair<float, float>>;
const MPBlockers kSolid = MPBlockers::CheckAll(false);

TEST_F(MPPlanTest, LinearStepWalksThenArrives) {
    CInstance* self = Self(0, 0);
    self->SetDirection(123);
    EXPECT_FALSE(MP_LinearStep(self, 10, 0, 4, kSolid));
    EXPECT_EQ(self->x, 4.0f);
    EXPECT_EQ(self->direction, 0.0f);
    EXPECT_FALSE(MP_LinearStep(self, 10, 0, 4, kSolid));
    EXPECT_EQ(self->x, 8.0f);
    EXPECT_TRUE(MP_LinearStep(self, 10, 0, 4, kSolid));
    EXPECT_EQ(self->x, 10.0f);
    EXPECT_TRUE(MP_LinearStep(self, 10, 0, 4, kSolid));  // already there
    EXPECT_FALSE(MP_LinearStep(self, 10, -20, 5, kSolid));
    EXPECT_EQ(self->y, -5.0f);
    EXPECT_EQ(self->direction, 90.0f);
}

TEST_F(MPPlanTest, LinearStepReachingASolidGoalCountsWithoutMoving) {
    CInstance* self = Self(8, 0);
    Obstacle(9, -2, 4, 4, true);
    EXPECT_TRUE(MP_LinearStep(self, 10, 0, 4, kSolid));
    EXPECT_EQ(self->x, 8.0f);
    // Out of reach and blocked: neither moves nor arrives; a goal that is not a number never
    // moves the instance.
    self->SetPosition(0, 0);
    EXPECT_FALSE(MP_LinearStep(self, 10, 0, 9, kSolid));
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_FALSE(MP_LinearStep(self, kNaN, 0, 4, kSolid));
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(MPPlanTest, WhatBlocksInEachForm) {
    // A non-solid obstacle of object 1 over the step's target (5, 0), then the same solid.
    const struct {
        bool solid;
        MPBlockers blockers;
        bool moves;
    } cases[] = {
        {false, MPBlockers::CheckAll(false), true}, {false, MPBlockers::CheckAll(true), false},
        {false, MPBlockers::Object(1), false},      {false, MPBlockers::Object(0), true},
        {true, MPBlockers::CheckAll(false), false}, {true, MPBlockers::Object(0), true},
    };
    for (const auto& c : cases) {
        CInstance* self = Self(0, 0);
        CInstance* obstacle = Obstacle(4, -2, 4, 4, c.solid);
        MP_LinearStep(self, 10, 0, 5, c.blockers);
        EXPECT_EQ(self->x, c.moves ? 5.0f : 0.0f)
            << c.solid << " " << c.blockers.byObject << c.blockers.object;
        // By instance id as well as by object.
        self->SetPosition(0, 0);
        MP_LinearStep(self, 10, 0, 5, MPBlockers::Object(obstacle->id));
        EXPECT_EQ(self->x, 0.0f);
        self->SetPosition(-500, -500);
        obstacle->SetPosition(500, 500);
    }
}

TEST_F(MPPlanTest, LinearPathRecordsStepsAndRestoresTheInstance) {
    CInstance* self = Self(0, 0);
    self->SetDirection(123);
    CPath path;
    path.SetKind(PATH_KIND_SMOOTH);
    EXPECT_TRUE(MP_LinearPath(self, &path, 10, 0, 4, kSolid));
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
    EXPECT_EQ(path.GetPoint(2).speed, 100.0f);
    EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    EXPECT_EQ(self->direction, 123.0f);

    // An obstacle on the line: the path ends at the last free position.
    Obstacle(11, -2, 4, 4, true);
    EXPECT_FALSE(MP_LinearPath(self, &path, 20, 0, 4, kSolid));
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {4, 0}, {8, 0}}));
    EXPECT_EQ(self->x, 0.0f);

    // Step sizes of 0 or less (or not a number) leave the path alone.
    for (float step : {0.0f, -4.0f, kNaN}) {
        EXPECT_FALSE(MP_LinearPath(self, &path, 20, 0, step, kSolid));
        EXPECT_EQ(path.GetCount(), 3);
    }
}

TEST_F(MPPlanTest, LinearPathWithTinyStepsStopsAtTheCap) {
    CInstance* self = Self(0, 0);
    CPath path;
    EXPECT_FALSE(MP_LinearPath(self, &path, 1000, 0, 0.001f, kSolid));
    EXPECT_EQ(path.GetCount(), MP_MAX_PLAN_STEPS + 1);
    EXPECT_NEAR(path.GetPoint(MP_MAX_PLAN_STEPS).x, MP_MAX_PLAN_STEPS * 0.001f, 1.0f);
    EXPECT_EQ(self->x, 0.0f);
}

TEST_F(MPPlanTest, PotentialStepTurnsWithinTheLimit) {
    // Facing away from the goal: only a direction within 30 degrees of 180 may be taken, and
    // g - m comes before g + m, so the first that works is 210 (m = 150).
    CInstance* self = Self(0, 0);
    self->SetDirection(180);
    EXPECT_FALSE(MP_PotentialStep(self, 100, 0, 2, kSolid));
    EXPECT_NEAR(self->direction, 210.0f, 1e-3);
    EXPECT_NEAR(self->x, -std::sqrt(3.0f), 1e-4);
    EXPECT_NEAR(self->y, 1.0f, 1e-4);
    // Facing the goal: straight at it.
    self->SetPosition(0, 0);
    self->SetDirection(0);
    EXPECT_FALSE(MP_PotentialStep(self, 100, 0, 2, kSolid));
    EXPECT_EQ(self->x, 2.0f);
    EXPECT_EQ(self->y, 0.0f);
    // Within reach: onto the goal; a solid goal within reach counts without a move.
    EXPECT_TRUE(MP_PotentialStep(self, 3.5f, 0, 2, kSolid));
    EXPECT_EQ(self->x, 3.5f);
    Obstacle(5, -1, 4, 4, true);
    EXPECT_TRUE(MP_PotentialStep(self, 5.5f, 0, 2, kSolid));
    EXPECT_EQ(self->x, 3.5f);
}

TEST_F(MPPlanTest, PotentialStepBoxedInTurnsOnTheSpot) {
    CInstance* self = Self(50, 50);
    Obstacle(0, 0, 100, 100, true);
    for (float expected : {30.0f, 60.0f, 90.0f}) {
        EXPECT_FALSE(MP_PotentialStep(self, 90, 50, 2, kSolid));
        EXPECT_NEAR(self->direction, expected, 1e-4);
        EXPECT_EQ(self->x, 50.0f);
        EXPECT_EQ(self->y, 50.0f);
    }
    MP_PotentialSettings(45, 10, 3, false);
    EXPECT_FALSE(MP_PotentialStep(self, 90, 50, 2, kSolid));
    EXPECT_NEAR(self->direction, 90.0f, 1e-4);
    MP_PotentialSettings(45, 10, 3, true);
    EXPECT_FALSE(MP_PotentialStep(self, 90, 50, 2, kSolid));
    EXPECT_NEAR(self->direction, 135.0f, 1e-4);
}

TEST_F(MPPlanTest, PotentialPathGoesAroundAnObstacle) {
    CInstance* self = Self(0, 0);
    Obstacle(20, -6, 4, 12, true);
    CPath path;
    ASSERT_TRUE(MP_PotentialPath(self, &path, 40, 0, 2, 4, kSolid));
    const Points p = PointsOf(path);
    EXPECT_EQ(p.front(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(p.back(), (std::pair<float, float>{40, 0}));
    EXPECT_LE(path.GetLength(), 40.0f * 4.0f + 2.0f);
    bool leftTheLine = false;
    for (const auto& [x, y] : p) {
        EXPECT_TRUE(Instance_PlaceFree(self, x, y)) << x << "," << y;
        leftTheLine |= y != 0.0f;
    }
    EXPECT_TRUE(leftTheLine);
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    EXPECT_EQ(self->direction, 0.0f);

    // Within one step of the start: the start and the goal.
    ASSERT_TRUE(MP_PotentialPath(self, &path, 1, 1, 2, 1, kSolid));
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {1, 1}}));
}

TEST_F(MPPlanTest, PotentialPathGivesUp) {
    CInstance* self = Self(50, 50);
    self->SetDirection(10);
    CPath path;
    path.AddPoint(7, 7, 7);
    // Factors below 1 and step sizes of 0 or less: at once, path alone.
    EXPECT_FALSE(MP_PotentialPath(self, &path, 90, 50, 2, 0.5f, kSolid));
    EXPECT_FALSE(MP_PotentialPath(self, &path, 90, 50, 0, 2, kSolid));
    EXPECT_FALSE(MP_PotentialPath(self, &path, 90, 50, 2, kNaN, kSolid));
    EXPECT_EQ(PointsOf(path), (Points{{7, 7}}));

    // Boxed in: the path stops growing and the search ends after 101 idle steps, each
    // recorded; the instance keeps its place and direction.
    CInstance* box = Obstacle(0, 0, 100, 100, true);
    EXPECT_FALSE(MP_PotentialPath(self, &path, 90, 50, 2, 2, kSolid));
    EXPECT_EQ(path.GetCount(), 1 + 101);
    EXPECT_EQ(self->x, 50.0f);
    EXPECT_EQ(self->direction, 10.0f);

    // Beyond the length limit: a wall across the way and a factor that allows little detour.
    box->SetPosition(-5000, -5000);
    self->SetPosition(0, 0);
    self->SetDirection(0);
    Obstacle(200, -1000, 4, 2000, true);
    EXPECT_FALSE(MP_PotentialPath(self, &path, 300, 0, 2, 1.5f, kSolid));
    EXPECT_GT(path.GetLength(), 450.0f);
    EXPECT_LT(path.GetLength(), 450.0f + 2.5f);
}

}  // namespace

}  // namespace mp_plan_test
