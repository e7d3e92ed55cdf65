// The physics world and its step: bodies made from objects' shapes, sub-steps for update
// speeds against the game speed, a paused world, gravity waking bodies, the setters, the
// write-back with an offset, worlds freed and copied, and a determinism hash.
#include <string>

#include "code/console.h"
#include "physics_test_support.h"
#include "sprite/sprite.h"

namespace physics_world_test {

namespace {

using phystest::ErrorOf;
using phystest::PhysicsTest;

// Shared ground for the tests that build bodies from an object's shape. One sprite and one object
// at index 0 serve every instance New makes. Shape rewrites that object, so a body takes whatever
// shape was set last before CreatePhysicsBody is called.
class PhysicsWorldTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        sprite_ = insttest::MakeSprite(16, 16, {0, 0, 15, 15}, 8, 8);
        object_ = worldtest::MakeObject(0);
        object_->SetName("o_body");
        object_->spriteIndex = sprite_->index;
    }
    // The object with physics on, the given shape and points.
    void Shape(int32_t shape, std::vector<PhysicsPoint> points) {
        object_->physicsEnabled = true;
        object_->shape = shape;
        // The count has to be read before the move on the next line, which leaves points without
        // its contents.
        object_->physicsPointCount = static_cast<int32_t>(points.size());
        object_->physicsPoints = std::move(points);
        object_->density = 0.5f;
        object_->restitution = 0.25f;
        object_->sensor = true;
        object_->collisionGroup = -2;
    }
    // Index 0 ties the instance to object_. It gets no body here, so a test can still set scale or
    // shape before it calls CreatePhysicsBody.
    CInstance* New(float x = 0.0f, float y = 0.0f) {
        CInstance* i = worldtest::MakeInstance(0, x, y);
        i->spriteIndex = sprite_->index;
        return i;
    }
    CSprite* sprite_ = nullptr;
    CObjectKW* object_ = nullptr;
};

// For a circle the first point is the centre relative to the instance's origin and the x of the
// second is the radius, both in pixels before image scale. Here the centre lands 4 * 2 = 8 right
// and 6 * 2 = 12 down, and the radius is 20 * 2 = 40 pixels, or 4 in world units at 0.1 per pixel.
TEST_F(PhysicsWorldTest, ACircleTakesItsRadiusAndOffsetFromTheScaledPoints) {
    Shape(0, {{4.0f, 6.0f}, {20.0f, 0.0f}});
    CInstance* inst = New(100.0f, 50.0f);
    inst->imageXScale = inst->imageYScale = 2.0f;
    inst->CreatePhysicsBody(room_.get());
    ASSERT_NE(inst->physicsBody, nullptr);
    const CPhysicsObject& record = *inst->physicsBody;
    const b2Fixture* f = record.body->GetFixtureList();
    ASSERT_EQ(f->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.1f * 20.0f * 2.0f);
    // The offset leads from the body back to the instance's origin, so it is the scaled centre
    // with its sign turned.
    EXPECT_FLOAT_EQ(record.offsetX, -8.0f);
    EXPECT_FLOAT_EQ(record.offsetY, -12.0f);
    EXPECT_FLOAT_EQ(record.body->GetPosition().x, (100.0f + 8.0f) * 0.1f) << "the body sits at the circle";
    EXPECT_EQ(record.body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.25f);
    EXPECT_TRUE(f->IsSensor());
    EXPECT_EQ(f->GetFilterData().groupIndex, -2);
    EXPECT_EQ(PhysicsFixture_Count(), 0) << "the definition is freed once bound";
}

TEST_F(PhysicsWorldTest, BadObjectShapesRaiseTheirErrorsAndLeaveNothingBehind) {
    struct Case {
        int32_t shape;
        std::vector<PhysicsPoint> points;
        float xscale, yscale;
        const char* message;
    };
    // In order: a circle needs two points and has one; scales of 2 and 1 would make an ellipse; a
    // polygon needs three vertices and has two; three points on one line enclose no area.
    const Case cases[] = {
        {0, {{0.0f, 0.0f}}, 1.0f, 1.0f, "Corrupt shape data for o_body\n"},
        {0,
         {{0.0f, 0.0f}, {8.0f, 0.0f}},
         2.0f,
         1.0f,
         "Image scale for physics object using circle collision should not vary across axes: o_body\n"},
        {1, {{0.0f, 0.0f}, {8.0f, 0.0f}}, 1.0f, 1.0f, "Too few vertices in polygon shape fixture for o_body"},
        {1,
         {{0.0f, 0.0f}, {8.0f, 0.0f}, {16.0f, 0.0f}},
         1.0f,
         1.0f,
         "Degenerate polygon shape fixture for o_body"},
    };
    for (const Case& c : cases) {
        Shape(c.shape, c.points);
        CInstance* inst = New();
        inst->imageXScale = c.xscale;
        inst->imageYScale = c.yscale;
        // The message is looked for inside the error text, so whatever surrounds it does not
        // matter.
        EXPECT_NE(ErrorOf([&] { inst->CreatePhysicsBody(room_.get()); }).find(c.message), std::string::npos)
            << c.message;
        EXPECT_EQ(inst->physicsBody, nullptr);
        EXPECT_EQ(World()->World()->GetBodyCount(), 0) << "the library never saw the shape";
        EXPECT_EQ(PhysicsFixture_Count(), 0) << "no fixture definition leaked by the error";
    }
}

// Shape 2 also ends as a polygon fixture, which the casts below rely on. Scaling x by -1 reverses
// the winding of the points, so their order must be reversed too, because Box2D wants polygons
// wound counter-clockwise.
TEST_F(PhysicsWorldTest, APolygonIsScaledAndTurnedRoundWhenMirrored) {
    Shape(2, {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 20.0f}});
    CInstance* plain = New();
    plain->CreatePhysicsBody(room_.get());
    CInstance* mirrored = New();
    mirrored->imageXScale = -1.0f;
    mirrored->CreatePhysicsBody(room_.get());
    ASSERT_NE(plain->physicsBody, nullptr);
    ASSERT_NE(mirrored->physicsBody, nullptr);
    const auto* a =
        static_cast<const b2PolygonShape*>(plain->physicsBody->body->GetFixtureList()->GetShape());
    const auto* b =
        static_cast<const b2PolygonShape*>(mirrored->physicsBody->body->GetFixtureList()->GetShape());
    ASSERT_EQ(a->m_count, 3);
    ASSERT_EQ(b->m_count, 3);
    // Starting values far outside the shape, so the first vertex replaces both. The loop's fixed 3
    // rests on the two count assertions above.
    float maxX = -1e9f, minX = 1e9f;
    for (int i = 0; i < 3; ++i)
        maxX = std::max(maxX, a->m_vertices[i].x), minX = std::min(minX, b->m_vertices[i].x);
    EXPECT_FLOAT_EQ(maxX, 1.0f);
    EXPECT_FLOAT_EQ(minX, -1.0f) << "mirrored to the left";
    // A positive cross product means counter-clockwise. The mirrored points in their old order,
    // (0, 0), (-1, 0), (-1, 2), would give -1 * 2 - 0 * -1 = -2.
    EXPECT_GT(b2Cross(b->m_vertices[1] - b->m_vertices[0], b->m_vertices[2] - b->m_vertices[0]), 0.0f)
        << "still a proper outline";
}

// One instance goes through each refusal in turn and then succeeds. The last call shows that the
// earlier nulls came from the one thing missing each time and not from the instance itself.
TEST_F(PhysicsWorldTest, NothingIsMadeWithoutPointsPhysicsSpriteOrWorld) {
    Shape(1, {});
    CInstance* inst = New();
    // Missing points are reported on the console and raise no error, so the output is captured
    // instead of using ErrorOf.
    Console_BeginCapture();
    inst->CreatePhysicsBody(room_.get());
    EXPECT_NE(Console_EndCapture().find("Physics data with no vertices found, ignoring"), std::string::npos);
    EXPECT_EQ(inst->physicsBody, nullptr);
    object_->physicsPoints = {{0, 0}, {8, 0}, {8, 8}};
    object_->physicsPointCount = 40;  // a count past the points held reads only those held
    inst->CreatePhysicsBodyInWorld(nullptr);
    EXPECT_EQ(inst->physicsBody, nullptr);
    object_->physicsEnabled = false;
    inst->CreatePhysicsBody(room_.get());
    EXPECT_EQ(inst->physicsBody, nullptr);
    object_->physicsEnabled = true;
    // The count of 40 still stands against three points, so this success also covers the oversized
    // count.
    inst->CreatePhysicsBody(room_.get());
    ASSERT_NE(inst->physicsBody, nullptr);
}

// Where a body dropped from rest is after one update, integrated step by step as the
// library does (velocity first, then position).
float FallAfter(std::initializer_list<float> steps, float g) {
    float v = 0.0f, y = 0.0f;
    for (float dt : steps) {
        // Velocity must change first: with the position first, a single step would leave y at 0.
        // For g = 10, one step of 1/60 gives y = 0.002778, while two of 1/120 give 0.000694 +
        // 0.001389 = 0.002083, so the cases can be told apart by y alone.
        v += dt * g;
        y += dt * v;
    }
    return y;
}

TEST_F(PhysicsWorldTest, SubStepsFollowTheUpdateSpeedAgainstTheGameSpeed) {
    struct Case {
        int32_t updateSpeed;
        std::initializer_list<float> steps;
    };
    // Update speed over the game speed of 60 gives the number of steps: 120 is two, 90 is one and
    // a half, 30 is half a step. A fraction becomes one shorter step, scaled by what is left over.
    // Zero and negative speeds take no step.
    const Case cases[] = {
        {60, {1.0f / 60.0f}},
        {30, {0.5f * (1.0f / 30.0f)}},
        {120, {1.0f / 120.0f, 1.0f / 120.0f}},
        {90, {1.0f / 90.0f, 0.5f * (1.0f / 90.0f)}},
        {0, {}},
        {-5, {}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so every box starts at rest at y 0 with the default gravity
        // of 10 that FallAfter is given.
        room_->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, c.updateSpeed);
        CInstance* box = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
        PhysicsWorldUpdate(World(), 60, false);
        EXPECT_NEAR(box->physicsBody->body->GetPosition().y, FallAfter(c.steps, 10.0f), 1e-7f)
            << c.updateSpeed;
        EXPECT_FLOAT_EQ(box->y, box->physicsBody->body->GetPosition().y / 0.1f)
            << "written back even without a step";
    }
    // No game speed: nothing at all happens, not even the write-back.
    CInstance* box = Box(0, 20.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    // 77 differs from the x of 20 the box was made at, so a write-back from the body could be
    // noticed.
    box->SetPosition(77.0f, 0.0f);
    PhysicsWorldUpdate(World(), 0, false);
    EXPECT_EQ(box->x, 77.0f);
}

TEST_F(PhysicsWorldTest, APausedWorldKeepsBodiesPreviousPositionsAndEvents) {
    CInstance* box = Box(0, 10.0f, 10.0f, 5.0f, 5.0f, 1.0f);
    Run(1);
    // A copy, since GetPosition returns a reference that would follow the body through the later
    // steps.
    const b2Vec2 at = box->physicsBody->body->GetPosition();
    const float previousY = box->physicsBody->previousY;
    World()->paused = true;
    Run(5);
    EXPECT_EQ(box->physicsBody->body->GetPosition().y, at.y);
    EXPECT_EQ(box->physicsBody->previousY, previousY);
    World()->paused = false;
    Run(1);
    EXPECT_GT(box->physicsBody->body->GetPosition().y, at.y);
    // previousY is in world units, like the body's position, and not in pixels. After the pause it
    // holds the spot where the body stood still, so the pause left no gap.
    EXPECT_EQ(box->physicsBody->previousY, at.y) << "the position before the latest step";
}

TEST_F(PhysicsWorldTest, GravityWakesDynamicBodiesUnlessItIsZero) {
    CInstance* box = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    CInstance* wall = Box(0, 100.0f, 0.0f, 5.0f, 5.0f, 0.0f);
    // New bodies start awake, so they are put to sleep first; otherwise the checks for waking
    // would pass by themselves.
    box->physicsBody->body->SetAwake(false);
    wall->physicsBody->body->SetAwake(false);
    // Zero has to come before the real gravity, while the box is still asleep.
    World()->SetGravity(0.0f, 0.0f);
    EXPECT_FALSE(box->physicsBody->body->IsAwake());
    World()->SetGravity(0.0f, 3.0f);
    EXPECT_TRUE(box->physicsBody->body->IsAwake());
    EXPECT_FALSE(wall->physicsBody->body->IsAwake()) << "only dynamic bodies";
    EXPECT_EQ(World()->Gravity().y, 3.0f) << "unscaled";
    // One NaN component refuses the whole vector: the valid y of 1 is not taken either.
    EXPECT_FALSE(World()->SetGravity(std::nanf(""), 1.0f));
    EXPECT_EQ(World()->Gravity().y, 3.0f);
}

// The order of calls matters. The zero velocity and the spin are tried while the body is still
// static, because the first non-zero linear velocity turns it kinematic for the rest of the test.
TEST_F(PhysicsWorldTest, VelocityOnAStaticBodyMakesItKinematicAndZeroOnlyWakesIt) {
    CInstance* wall = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 0.0f);
    CPhysicsObject* r = wall->physicsBody;
    r->body->SetAwake(false);
    Instance_SetPhysicsLinearVelocity(r, 0.0f, 0.0f);
    EXPECT_EQ(r->body->GetType(), b2_staticBody);
    Instance_SetPhysicsAngularVelocity(r, 90.0f);
    EXPECT_EQ(r->body->GetAngularVelocity(), 0.0f) << "static bodies keep theirs";
    Instance_SetPhysicsLinearVelocity(r, 2.0f, 0.0f);
    EXPECT_EQ(r->body->GetType(), b2_kinematicBody);
    EXPECT_EQ(r->body->GetLinearVelocity().x, 2.0f);
    EXPECT_TRUE(r->body->IsAwake());
    // Degrees go in and radians are stored with the same sign, so 180 becomes pi.
    Instance_SetPhysicsRotation(r, 180.0f);
    EXPECT_FLOAT_EQ(r->body->GetAngle(), 3.1415927f);
    // The position is in world units and reaches the body unscaled.
    Instance_SetPhysicsPosition(r, 1.0f, 2.0f);
    EXPECT_EQ(r->body->GetPosition(), b2Vec2(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(r->body->GetAngle(), 3.1415927f) << "the angle is kept";
}

TEST_F(PhysicsWorldTest, AnOffsetBodyKeepsTheInstanceOriginInPlaceAsItTurns) {
    Shape(0, {{10.0f, 0.0f}, {4.0f, 0.0f}});  // a circle centred 10 pixels right of the origin
    object_->sensor = false;
    CInstance* wheel = New(50.0f, 50.0f);
    wheel->CreatePhysicsBody(room_.get());
    // Without gravity the step leaves the centre where it is, so any move of the origin comes from
    // the turn alone.
    World()->SetGravity(0.0f, 0.0f);
    b2Body* body = wheel->physicsBody->body;
    // The centre is at 50 + 10 = 60 pixels, which is 6 at a scale of 0.1.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 6.0f);
    body->SetTransform(body->GetPosition(), 3.1415927f / 2.0f);  // a quarter turn
    Run(1);
    // The offset from centre to origin is (-10, 0). Turned by +90 degrees it becomes (0, -10), and
    // added to the centre at (60, 50) it puts the origin at (60, 40).
    EXPECT_NEAR(wheel->x, 60.0f, 1e-4f) << "origin 10 pixels from the centre, turned";
    EXPECT_NEAR(wheel->y, 40.0f, 1e-4f);
    // The sign flips on the way back: the body's +pi/2 is the instance's -90 degrees.
    EXPECT_NEAR(wheel->imageAngle, -90.0f, 1e-4f);
}

// Three ways to lose a body: the deleted flag, which takes effect in the next update;
// Instance_FreePhysics, which acts at once; and the end of the world itself, which must clear the
// instance's pointer so that it does not dangle.
TEST_F(PhysicsWorldTest, DeletedInstancesLoseTheirBodiesAndWorldsForgetTheirInstances) {
    CInstance* box = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    CInstance* other = Box(0, 40.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    box->instanceFlags |= INSTANCE_FLAG_DELETED;
    Run(1);
    EXPECT_EQ(box->physicsBody, nullptr);
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
    Instance_FreePhysics(other);
    EXPECT_EQ(World()->World()->GetBodyCount(), 0);
    CInstance* kept = Box(0, 0.0f, 0.0f, 5.0f, 5.0f, 1.0f);
    room_->physicsWorld.reset();
    EXPECT_EQ(kept->physicsBody, nullptr) << "a freed world leaves no record behind";

    // A world can stand alone, outside a room. Its gravity of 9 differs from the default of 10
    // checked below, so a copy that merely started fresh would be caught.
    CPhysicsWorld source(0.05f, 120);
    source.SetGravity(0.0f, 9.0f);
    source.iterations = 4;
    auto copy = source.Copy();
    EXPECT_EQ(copy->scale, 0.05f);
    EXPECT_EQ(copy->updateSpeed, 120);
    EXPECT_EQ(copy->Gravity().y, 9.0f);
    EXPECT_EQ(copy->iterations, 4);
    EXPECT_EQ(CPhysicsWorld(1.0f, 60).Gravity().y, 10.0f);
    EXPECT_EQ(CPhysicsWorld(1.0f, 60).contacts.Capacity(), 10);
}

// Many touching bodies make the result depend on the order in which contacts are solved, so a
// difference between runs has many chances to reach the hash.
class PhysicsDeterminismTest : public PhysicsTest {
protected:
    // A pyramid of boxes on a floor with a heavy box thrown at it, run for a number of
    // updates; the hash of the world afterwards.
    uint64_t RunPyramid(int32_t updates) {
        // Replacing the world drops all bodies of an earlier run, so each call starts from the
        // same state.
        room_->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 60);
        Box(0, 320.0f, 470.0f, 320.0f, 10.0f, 0.0f);
        // Rows of 8 down to 1 make 36 boxes. Each row moves 11 pixels right, half the spacing of
        // 22, so a box stands midway over two below: 211 lies between 200 and 222.
        for (int32_t row = 0; row < 8; ++row)
            for (int32_t i = 0; i < 8 - row; ++i)
                Box(0, 200.0f + row * 11.0f + i * 22.0f, 449.0f - row * 21.0f, 10.0f, 10.0f, 1.0f);
        CInstance* ball = Box(0, 20.0f, 300.0f, 8.0f, 8.0f, 4.0f);
        Instance_SetPhysicsLinearVelocity(ball->physicsBody, 30.0f, 0.0f);
        // Taken before the run, because two worlds that never moved would also hash alike and make
        // the comparison worthless.
        const uint64_t before = PhysicsWorld_Hash(World());
        Run(updates);
        EXPECT_NE(PhysicsWorld_Hash(World()), before) << "the world moved";
        return PhysicsWorld_Hash(World());
    }
};

TEST_F(PhysicsDeterminismTest, TheSameRoomRunTwiceGivesTheSameWorldBitForBit) {
    const uint64_t first = RunPyramid(240);
    const uint64_t second = RunPyramid(240);
    EXPECT_EQ(first, second);
    // Shows that the hash notices a single step, so the equality above means something.
    EXPECT_NE(RunPyramid(241), first) << "one more step is another state";
}

}  // namespace

}  // namespace physics_world_test
