// Instances' physics bodies: the object's shape scaled into the world's fixture, the shape
// errors, and the world's bookkeeping of bodies and fixture definitions.
#include <string>

#include "../object/instance_test_support.h"
#include "code/console.h"
#include "code/script_error.h"
#include "physics/physics_world.h"

namespace {

using insttest::MakeObject;
using insttest::MakeSprite;

class PhysicsBodyTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Error_ResetStateForTest();
        Error_SetVariableNamesLoaded(true);  // raised errors throw
        sprite_ = MakeSprite(16, 16, {0, 0, 15, 15}, 8, 8);
    }
    void TearDown() override {
        Error_ResetStateForTest();
        InstanceTest::TearDown();
    }
    // An object with physics on, the given shape and points.
    CObjectKW* PhysicsObject(int32_t shape, std::vector<PhysicsPoint> points) {
        CObjectKW* o = MakeObject(0);
        o->SetName("o_body");
        o->physicsEnabled = true;
        o->shape = shape;
        o->physicsPointCount = static_cast<int32_t>(points.size());
        o->physicsPoints = std::move(points);
        o->spriteIndex = sprite_->index;
        o->density = 0.5f;
        o->restitution = 0.25f;
        o->sensor = true;
        o->collisionGroup = -2;
        return o;
    }
    CSprite* sprite_ = nullptr;
    CPhysicsWorld world_{0.1f, 60};
};

TEST_F(PhysicsBodyTest, ACircleTakesItsRadiusAndOffsetFromTheScaledPoints) {
    PhysicsObject(0, {{4.0f, 6.0f}, {20.0f, 0.0f}});
    auto* inst = new CInstance(0, 0, 1, 0, true);
    inst->imageXScale = inst->imageYScale = 2.0f;
    inst->CreatePhysicsBodyInWorld(&world_);
    ASSERT_NE(inst->physicsBody, nullptr);
    const CPhysicsBody& body = *inst->physicsBody;
    EXPECT_EQ(body.instance, inst);
    EXPECT_EQ(body.fixture.shape, PhysicsShapeKind::Circle);
    EXPECT_FLOAT_EQ(body.fixture.radius, 0.1f * 20.0f * 2.0f);
    EXPECT_FLOAT_EQ(body.offset.x, -8.0f);
    EXPECT_FLOAT_EQ(body.offset.y, -12.0f);
    EXPECT_EQ(body.fixture.density, 0.5f);
    EXPECT_EQ(body.fixture.restitution, 0.25f);
    EXPECT_TRUE(body.fixture.sensor);
    EXPECT_EQ(body.fixture.collisionGroup, -2);
    EXPECT_EQ(PhysicsFixture_Count(), 0) << "the definition is freed once bound";
}

TEST_F(PhysicsBodyTest, BadCircleShapesRaiseTheirErrorsAndLeaveNothingBehind) {
    struct Case {
        std::vector<PhysicsPoint> points;
        float xscale, yscale;
        const char* message;
    };
    const Case cases[] = {
        {{{0.0f, 0.0f}}, 1.0f, 1.0f, "Corrupt shape data for o_body\n"},
        {{{0.0f, 0.0f}, {8.0f, 0.0f}},
         2.0f,
         1.0f,
         "Image scale for physics object using circle collision should not vary across axes: o_body\n"},
    };
    for (const Case& c : cases) {
        PhysicsObject(0, c.points);
        auto* inst = new CInstance(0, 0, 1, 0, true);
        inst->imageXScale = c.xscale;
        inst->imageYScale = c.yscale;
        try {
            inst->CreatePhysicsBodyInWorld(&world_);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const QBQVLException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(inst->physicsBody, nullptr);
        EXPECT_EQ(world_.BodyCount(), 0);
        EXPECT_EQ(PhysicsFixture_Count(), 0) << "no fixture definition leaked by the error";
    }
    // Scales within 0.0001 of each other are accepted.
    PhysicsObject(0, {{0.0f, 0.0f}, {8.0f, 0.0f}});
    auto* inst = new CInstance(0, 0, 1, 0, true);
    inst->imageYScale = 1.00005f;
    EXPECT_NO_THROW(inst->CreatePhysicsBodyInWorld(&world_));
    EXPECT_NE(inst->physicsBody, nullptr);
}

TEST_F(PhysicsBodyTest, APolygonIsScaledAndTurnedRoundWhenMirrored) {
    PhysicsObject(2, {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 20.0f}});
    auto* plain = new CInstance(0, 0, 1, 0, true);
    plain->CreatePhysicsBodyInWorld(&world_);
    ASSERT_NE(plain->physicsBody, nullptr);
    const auto& points = plain->physicsBody->fixture.points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].x, 1.0f);
    EXPECT_FLOAT_EQ(points[2].y, 2.0f);

    auto* mirrored = new CInstance(0, 0, 2, 0, true);
    mirrored->imageXScale = -1.0f;
    mirrored->CreatePhysicsBodyInWorld(&world_);
    ASSERT_NE(mirrored->physicsBody, nullptr);
    const auto& flipped = mirrored->physicsBody->fixture.points;
    ASSERT_EQ(flipped.size(), 3u);
    EXPECT_FLOAT_EQ(flipped[0].x, -1.0f) << "last point first";
    EXPECT_FLOAT_EQ(flipped[0].y, 2.0f);
    EXPECT_FLOAT_EQ(flipped[2].x, 0.0f);
    EXPECT_EQ(world_.BodyCount(), 2);
}

TEST_F(PhysicsBodyTest, NothingIsMadeWithoutPhysicsSpriteWorldOrPoints) {
    CObjectKW* o = PhysicsObject(1, {});
    auto* inst = new CInstance(0, 0, 1, 0, true);
    Console_BeginCapture();
    inst->CreatePhysicsBodyInWorld(&world_);
    EXPECT_NE(Console_EndCapture().find("Physics data with no vertices found, ignoring"), std::string::npos);
    EXPECT_EQ(inst->physicsBody, nullptr);

    o->physicsPoints = {{0, 0}, {1, 0}, {1, 1}};
    o->physicsPointCount = 40;  // a count past the points held reads only those held
    inst->CreatePhysicsBodyInWorld(nullptr);
    EXPECT_EQ(inst->physicsBody, nullptr);
    inst->spriteIndex = -1;
    inst->CreatePhysicsBodyInWorld(&world_);
    EXPECT_EQ(inst->physicsBody, nullptr);
    inst->spriteIndex = sprite_->index;
    o->physicsEnabled = false;
    inst->CreatePhysicsBodyInWorld(&world_);
    EXPECT_EQ(inst->physicsBody, nullptr);
    o->physicsEnabled = true;
    inst->CreatePhysicsBodyInWorld(&world_);
    ASSERT_NE(inst->physicsBody, nullptr);
    EXPECT_EQ(inst->physicsBody->fixture.points.size(), 3u);
}

TEST_F(PhysicsBodyTest, TheWorldDestroysBodiesAndForgetsThemWhenItGoes) {
    PhysicsObject(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    auto* inst = new CInstance(0, 0, 1, 0, true);
    {
        CPhysicsWorld world(0.1f, 30);
        inst->CreatePhysicsBodyInWorld(&world);
        inst->CreatePhysicsBodyInWorld(&world);
        EXPECT_EQ(world.BodyCount(), 1) << "a second body replaces the first";
        EXPECT_NE(inst->physicsBody, nullptr);
        EXPECT_TRUE(world.DestroyBody(inst));
        EXPECT_EQ(inst->physicsBody, nullptr);
        EXPECT_FALSE(world.DestroyBody(inst));
        inst->CreatePhysicsBodyInWorld(&world);
        EXPECT_NE(inst->physicsBody, nullptr);
    }
    EXPECT_EQ(inst->physicsBody, nullptr) << "a freed world leaves no body behind";

    // An instance freed while its world lives takes its body with it.
    inst->CreatePhysicsBodyInWorld(&world_);
    ASSERT_EQ(world_.BodyCount(), 1);
    Instance_Destroy(inst);
    EXPECT_EQ(world_.BodyCount(), 0);

    CPhysicsWorld source(0.05f, 120);
    source.SetGravity(0.0f, 9.0f);
    auto copy = source.Copy();
    EXPECT_EQ(copy->pixelsToMetres, 0.05f);
    EXPECT_EQ(copy->updateRate, 120);
    EXPECT_EQ(copy->gravity.y, 9.0f);
    EXPECT_EQ(copy->iterations, 10);
    EXPECT_EQ(CPhysicsWorld(1.0f, 60).gravity.y, 10.0f);
}

}  // namespace
