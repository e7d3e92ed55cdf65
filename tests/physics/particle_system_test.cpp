// The liquid itself, without scripts: shapes, filling groups, removal and the index shift,
// joining, automatic destruction of empty groups, the system's limits, and particles that
// fall onto a static fixture and settle on it.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "physics/particle_shape.h"
#include "physics/particle_system.h"

namespace particle_system_test {

namespace {

// Tests particle shapes and the particle system, stepped by hand either with no Box2D world or
// with one holding a static cup. A shape answers whether a point lies inside it, and creating a
// group fills such a shape with particles on a grid. A group is a range of indices, First() up to
// but not including Last(), in the system's single numbering. Destroying a particle only requests
// its removal: the next Step carries it out and moves later particles down, so counts are checked
// after a step, and an index taken before it may then name another particle.
TEST(ParticleShapeTest, PointsInsideEachKindOfShape) {
    const ParticleShape circle = ParticleShape::Circle(b2Vec2(1, 1), -2.0f);  // the radius's size counts
    const ParticleShape box = ParticleShape::Box(b2Vec2(0, 0), 1.0f, 5.0f);
    ParticleShape triangle = ParticleShape::Polygon();
    for (b2Vec2 p : {b2Vec2(0, 0), b2Vec2(4, 0), b2Vec2(0, 4), b2Vec2(1, 1)}) triangle.AddPoint(p);  // (1,1) inside
    triangle.Finish();
    struct Case {
        const ParticleShape* shape;
        b2Vec2 point;
        bool inside;
    } cases[] = {
        {&circle, b2Vec2(1, 3), true},      {&circle, b2Vec2(3, 3), false},  {&box, b2Vec2(1, -5), true},
        {&box, b2Vec2(1.01f, 0), false},    {&box, b2Vec2(0, 5.01f), false}, {&triangle, b2Vec2(1, 1), true},
        {&triangle, b2Vec2(2, 2), true},    {&triangle, b2Vec2(3, 3), false}, {&triangle, b2Vec2(-0.1f, 1), false},
    };
    // Borders count as inside: (1, 3) is exactly 2 from the circle's centre, and (2, 2) lies on
    // the triangle's sloping side, x + y = 4. (3, 3) is about 2.83 from the circle's centre, so
    // outside.
    for (const Case& c : cases)
        EXPECT_EQ(c.shape->TestPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(ParticleShapeTest, PolygonsWithoutAreaHoldNothingAndStopAtEightPoints) {
    ParticleShape line = ParticleShape::Polygon();
    // Points along one diagonal enclose no area, so even (1, 1), one of the points themselves, is
    // not inside.
    for (float x : {0.0f, 1.0f, 2.0f}) line.AddPoint(b2Vec2(x, x));
    line.Finish();
    b2Vec2 lower, upper;
    EXPECT_FALSE(line.Bounds(&lower, &upper));
    EXPECT_FALSE(line.TestPoint(b2Vec2(1, 1)));

    ParticleShape many = ParticleShape::Polygon();
    // Steps of about an eighth of a turn place eight separate points round the unit circle. The
    // ninth is refused and the count stays at 8.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(many.AddPoint(b2Vec2(std::cos(i * 0.785f), std::sin(i * 0.785f))));
    EXPECT_FALSE(many.AddPoint(b2Vec2(5, 5)));
    EXPECT_EQ(many.PointCount(), 8);
    EXPECT_FALSE(ParticleShape::Box(b2Vec2(0, 0), 1, 1).TestPoint(b2Vec2(0, 0)) == false);
}

class ParticleSystemTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so particle indices start at 0 and a radius
    // or maximum set in one test does not reach the next.
    CParticleSystem system;
    // A group of the box's particles at (x, y).
    CParticleGroup* Group(float x, float y, float halfWidth = 1.0f, float halfHeight = 1.0f, uint32_t flags = 0) {
        ParticleGroupDef def;
        def.position = b2Vec2(x, y);
        def.groupFlags = flags;
        return system.CreateGroup(def, ParticleShape::Box(b2Vec2(0, 0), halfWidth, halfHeight));
    }
    int32_t Single(float x, float y) {
        ParticleDef def;
        def.position = b2Vec2(x, y);
        return system.CreateParticle(def);
    }
};

TEST_F(ParticleSystemTest, AGroupFillsItsShapeOnAGridOfThreeQuarterDiameters) {
    system.SetRadius(0.5f);  // stride 0.75
    ParticleGroupDef def;
    def.position = b2Vec2(10, 20);
    def.angle = 0.5f;
    def.linearVelocity = b2Vec2(1, 0);
    def.angularVelocity = 2.0f;
    CParticleGroup* g = system.CreateGroup(def, ParticleShape::Box(b2Vec2(0, 0), 1.5f, 0.75f));
    // Grid lines from the shape's low edge up to but not at its high edge: columns -1.5,
    // -0.75, 0, 0.75 by rows -0.75, 0.
    ASSERT_EQ(g->Count(), 8);
    EXPECT_EQ(g->First(), 0);
    for (int32_t i = g->First(); i < g->Last(); ++i) {
        // Undoing the group's position and angle brings the particle back into the shape's own
        // frame, where the turned box can be checked with plain limits on x and y.
        const b2Vec2 local = b2MulT(g->transform, system.Position(i));
        EXPECT_LE(std::fabs(local.x), 1.5f + 1e-4f);
        EXPECT_LE(std::fabs(local.y), 0.75f + 1e-4f);
        // Each particle starts with the group's motion at its place.
        const b2Vec2 expected = def.linearVelocity + b2Cross(def.angularVelocity, system.Position(i) - def.position);
        EXPECT_NEAR(system.Velocity(i).x, expected.x, 1e-4f);
        EXPECT_NEAR(system.Velocity(i).y, expected.y, 1e-4f);
    }
    // The centre is the mean of the grid, not of the box: the columns average (-1.5 - 0.75 + 0 +
    // 0.75) / 4 = -0.375 and the rows (-0.75 + 0) / 2 = -0.375.
    const b2Vec2 centre = b2Mul(g->transform, b2Vec2(-0.375f, -0.375f));
    EXPECT_NEAR(system.GroupCentre(g).x, centre.x, 1e-4f);
    EXPECT_NEAR(system.GroupCentre(g).y, centre.y, 1e-4f);
    // Each particle weighs one grid cell, 0.75 * 0.75 = 0.5625, so eight weigh 4.5.
    EXPECT_NEAR(system.GroupMass(g), 8 * 0.75f * 0.75f, 1e-4f);
}

TEST_F(ParticleSystemTest, RemovedParticlesGoAtTheNextStepAndLaterOnesMoveDown) {
    const int32_t a = Single(0, 0), b = Single(5, 0), c = Single(10, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    system.DestroyParticle(b);
    system.DestroyParticle(7);  // out of range: ignored
    EXPECT_EQ(system.Count(), 3) << "removal waits for the step";
    // With no world there are no fixtures to meet, and zero gravity keeps the particles where they
    // were placed.
    system.Step(nullptr, 1.0f / 60.0f, b2Vec2(0, 0));
    ASSERT_EQ(system.Count(), 2);
    // c had index 2; with b gone it is found at 1, still at x = 10.
    EXPECT_FLOAT_EQ(system.Position(1).x, 10.0f);
}

TEST_F(ParticleSystemTest, GroupsStayContiguousThroughRemovalAndJoining) {
    system.SetRadius(0.25f);
    CParticleGroup* first = Group(0, 0);
    const int32_t loose = Single(50, 50);
    CParticleGroup* second = Group(100, 0);
    const int32_t n1 = first->Count(), n2 = second->Count();
    ASSERT_GT(n1, 2);
    system.DestroyParticle(first->First());
    system.DestroyParticle(loose);
    system.Step(nullptr, 1.0f / 60.0f, b2Vec2(0, 0));
    EXPECT_EQ(first->Count(), n1 - 1);
    // second began at n1 + 1, after first's n1 particles and the loose one. Two particles before
    // it were removed, so it now begins at n1 - 1.
    EXPECT_EQ(second->First(), n1 - 1);
    system.JoinGroups(second, first);  // first is gone; its particles follow second's
    EXPECT_EQ(second->Count(), n1 - 1 + n2);
    // Joining must leave one unbroken range, so the owner of each index in it is checked, not just
    // the count.
    for (int32_t i = second->First(); i < second->Last(); ++i) EXPECT_EQ(system.GroupOf(i), second);
}

TEST_F(ParticleSystemTest, AnEmptiedGroupIsDestroyedAndReportedUnlessItMayBeEmpty) {
    std::vector<CParticleGroup*> gone;
    // The pointer is only stored and later compared; the group is being destroyed, so it must not
    // be read through after the step.
    system.onGroupDestroyed = [&gone](CParticleGroup* g) { gone.push_back(g); };
    CParticleGroup* doomed = Group(0, 0);
    CParticleGroup* kept = Group(10, 0, 1, 1, PARTICLE_GROUP_CAN_BE_EMPTY);
    system.DestroyGroupParticles(doomed);
    system.DestroyGroupParticles(kept);
    // Both groups become empty during this step. The flag on the second is what keeps it, so kept
    // can still be read below.
    system.Step(nullptr, 1.0f / 60.0f, b2Vec2(0, 0));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], doomed);
    EXPECT_EQ(kept->Count(), 0);
    EXPECT_EQ(system.Count(), 0);
}

TEST_F(ParticleSystemTest, TheMaximumCountAndTheHardLimitBoundTheSystem) {
    system.SetMaxCount(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Single(float(i), 0), i);
    // A full system answers -1 and creates nothing.
    EXPECT_EQ(Single(9, 9), -1);
    system.SetMaxCount(0);  // no maximum of its own
    // A shape this large is given up as a whole and leaves an empty group, while the merely
    // oversized one below is filled as far as the limit allows.
    CParticleGroup* huge = Group(0, 0, 1.0e6f, 1.0e6f);  // far more cells than any system may hold
    EXPECT_EQ(huge->Count(), 0);
    // The stride becomes 0.75 * 0.02 = 0.015, so a side of 16 holds about 1067 cells, and the
    // square about 1.14 million.
    system.SetRadius(0.01f);
    CParticleGroup* big = Group(0, 0, 8.0f, 8.0f);  // ~1.1 million cells: filled up to the limit
    EXPECT_EQ(system.Count(), kParticleHardLimit);
    // The three single particles made earlier still take up part of the limit.
    EXPECT_EQ(big->Count(), kParticleHardLimit - 3);
}

TEST_F(ParticleSystemTest, WallParticlesNeverMove) {
    ParticleDef wall;
    wall.flags = PARTICLE_FLAG_WALL;
    wall.position = b2Vec2(0, 0);
    // The wall particle gets both a velocity and gravity, so staying exactly at the origin can
    // only come from its flag. The ordinary particle beside it has to move, which shows that the
    // steps had an effect.
    wall.velocity = b2Vec2(3, 3);
    const int32_t w = system.CreateParticle(wall);
    const int32_t water = Single(0, 0.5f);
    for (int i = 0; i < 10; ++i) system.Step(nullptr, 1.0f / 60.0f, b2Vec2(0, 10));
    EXPECT_EQ(system.Position(w).x, 0.0f);
    EXPECT_EQ(system.Position(w).y, 0.0f);
    EXPECT_GT(system.Position(water).y, 0.5f);
}

// A pool of liquid dropped into a static cup: nothing passes through the floor or walls,
// and after eight seconds it has come to rest in the cup.
TEST(ParticleLiquidTest, LiquidFallsIntoACupAndSettles) {
    b2World world(b2Vec2(0, 10));
    b2BodyDef bodyDef;
    b2Body* cup = world.CreateBody(&bodyDef);
    b2PolygonShape floor, left, right;
    // Gravity is positive, so y grows downwards. The floor's top is at 10.5 - 0.5 = 10 and the
    // walls' inner faces are at x = -5 and 5, the limits checked below.
    floor.SetAsBox(5.0f, 0.5f, b2Vec2(0, 10.5f), 0);
    left.SetAsBox(0.5f, 5.0f, b2Vec2(-5.5f, 5), 0);
    right.SetAsBox(0.5f, 5.0f, b2Vec2(5.5f, 5), 0);
    cup->CreateFixture(&floor, 0);
    cup->CreateFixture(&left, 0);
    cup->CreateFixture(&right, 0);

    CParticleSystem system;
    system.SetRadius(0.15f);
    ParticleGroupDef def;
    def.position = b2Vec2(0, 3);
    // The pool covers x from -2 to 2 and y from 1.5 to 4.5, clear of walls and floor. With a
    // stride of 0.75 * 0.3 = 0.225 it holds roughly 250 particles.
    CParticleGroup* pool = system.CreateGroup(def, ParticleShape::Box(b2Vec2(0, 0), 2.0f, 1.5f));
    const int32_t count = pool->Count();
    ASSERT_GT(count, 100);
    const float dt = 1.0f / 60.0f;
    for (int step = 0; step < 480; ++step) {
        // The liquid is not part of the Box2D world: it is stepped separately, with the same dt
        // and with the world's gravity passed in, or the two would drift apart in time.
        world.Step(dt, 8, 3);
        system.Step(&world, dt, world.GetGravity());
    }
    ASSERT_EQ(system.Count(), count);
    // Lowest means greatest y here, so it starts at 0 and is raised by max, while highest starts
    // beyond the cup at 100 and is brought down by min.
    float fastest = 0.0f, mean = 0.0f, lowest = 0.0f, highest = 100.0f;
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 p = system.Position(i);
        EXPECT_TRUE(p.x > -5.0f && p.x < 5.0f && p.y < 10.0f) << "particle " << i << " left the cup";
        fastest = std::max(fastest, system.Velocity(i).Length());
        mean += system.Velocity(i).Length() / static_cast<float>(count);
        lowest = std::max(lowest, p.y);
        highest = std::min(highest, p.y);
    }
    EXPECT_GT(lowest, 9.5f) << "the liquid reached the floor";
    // The pool's area of 4 * 3 = 12 spread over a cup 10 wide is about 1.2 deep, putting the
    // surface near y = 8.8. A pile that had not spread would reach above 8.
    EXPECT_GT(highest, 8.0f) << "and spread out across it";
    // At rest, give or take the jostling of a liquid (a drop falls at 10 m/s here).
    EXPECT_LT(mean, 0.1f) << "and has come to rest";
    EXPECT_LT(fastest, 1.0f);
}

}  // namespace

}  // namespace particle_system_test
