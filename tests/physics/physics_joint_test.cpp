// Joints through the built-ins: instance resolution and the creators' errors in order, the
// value selectors' units, the gear refusal, ropes, and joints going with their bodies.
#include <string>

#include "physics_test_support.h"

namespace physics_joint_test {

namespace {

using phystest::Call;
using phystest::ErrorOf;
using phystest::PhysicsTest;

// Builds joints between a static ground box and two dynamic boxes, then reads and changes them
// through numbered value selectors. A creator takes instance ids or object indexes and returns a
// positive handle; PhysicsJoint_Find gives null once that joint is gone. Bad arguments raise
// errors, but a gear on the wrong kind of joint just returns -1. Units depend on the selector and
// on the direction, so a value read from a joint can't always be written back unchanged.
constexpr double kPi = 3.14159265358979;

class PhysicsJointTest : public PhysicsTest {
protected:
    // The order matters to the object index test: the wheel must be the first instance of object
    // 1, before the crate. The ground's density of 0 makes it static; the other two are dynamic.
    void SetUp() override {
        PhysicsTest::SetUp();
        worldtest::MakeObject(0);
        worldtest::MakeObject(1);
        ground_ = Box(0, 100, 100, 50, 5, 0);
        wheel_ = Box(1, 100, 50, 5, 5, 1);
        crate_ = Box(1, 150, 50, 5, 5, 1);
    }
    double Id(CInstance* i) const { return i->id; }
    double Revolute(CInstance* a, CInstance* b) {
        // The pivot (100, 50) is the wheel's centre. The limits are -45 to 90 degrees and switched
        // on; the motor is left off for a test to enable.
        return Call("physics_joint_revolute_create", {Id(a), Id(b), 100, 50, -45, 90, 1, 0, 0, 0, 0});
    }
    CInstance* ground_ = nullptr;
    CInstance* wheel_ = nullptr;
    CInstance* crate_ = nullptr;
};

TEST_F(PhysicsJointTest, ADistanceJointReadsPixelsAndIsWrittenInMetres) {
    const double j = Call("physics_joint_distance_create", {Id(wheel_), Id(crate_), 100, 50, 150, 50, 0});
    ASSERT_GT(j, 0.0);
    // The anchors are 50 pixels apart, which the joint holds as 5 metres. Reading divides by the
    // scale of 0.1 again.
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 15}), 50.0, 1e-4);
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 0}), 100.0, 1e-4);
    // Writing does not apply the scale: 50 is stored as metres, and 50 / 0.1 reads back as 500.
    Call("physics_joint_set_value", {j, 15, 50});
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 15}), 500.0, 1e-3) << "50 metres, read back in pixels";
    Call("physics_joint_set_value", {j, 18, 4});
    EXPECT_EQ(Call("physics_joint_get_value", {j, 18}), 4.0);
    // On a revolute joint selector 19 is the lower limit. A distance joint has none and gives 0
    // without raising an error.
    EXPECT_EQ(Call("physics_joint_get_value", {j, 19}), 0.0) << "a selector the kind does not have";
}

TEST_F(PhysicsJointTest, RevoluteAnglesAreRadiansButItsLimitsAreDegrees) {
    const double j = Revolute(ground_, wheel_);
    ASSERT_GT(j, 0.0);
    // The wheel is turned directly, without a step, so the joint's angle is exactly the 0.5
    // radians set here.
    wheel_->physicsBody->body->SetTransform(wheel_->physicsBody->body->GetPosition(), 0.5f);
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 8}), 0.5, 1e-6);
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 19}), -45.0, 1e-4);
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 20}), 90.0, 1e-4);
    Call("physics_joint_set_value", {j, 19, -10});
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 19}), -10.0, 1e-4);
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 20}), 90.0, 1e-4) << "upper limit kept";
    // 120 is above the upper limit of 90. Box2D asserts that lower <= upper, so the value must be
    // stopped before it gets there, and the old limit stays.
    Call("physics_joint_set_value", {j, 19, 120});
    EXPECT_NEAR(Call("physics_joint_get_value", {j, 19}), -10.0, 1e-4)
        << "a lower limit above the upper is refused";
    Call("physics_joint_set_value", {j, 7, 2});
    Call("physics_joint_enable_motor", {j, 1});
    EXPECT_EQ(Call("physics_joint_get_value", {j, 7}), 2.0);
    EXPECT_TRUE(static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int(j))->joint)->IsMotorEnabled());
    (void)kPi;
}

TEST_F(PhysicsJointTest, AGearNeedsRevoluteOrPrismaticJoints) {
    const double r1 = Revolute(ground_, wheel_);
    const double r2 =
        Call("physics_joint_revolute_create", {Id(ground_), Id(crate_), 150, 50, 0, 0, 0, 0, 0, 0, 0});
    const double d = Call("physics_joint_distance_create", {Id(ground_), Id(crate_), 100, 100, 150, 50, 0});
    // The distance joint d is what gets this refused. No error is raised, so a caller has to look
    // at the result.
    EXPECT_EQ(Call("physics_joint_gear_create", {Id(wheel_), Id(crate_), r1, d, 1}), -1.0);
    const int32_t before = PhysicsJoint_Count();
    const double gear = Call("physics_joint_gear_create", {Id(wheel_), Id(crate_), r1, r2, 2});
    EXPECT_GT(gear, 0.0);
    EXPECT_EQ(PhysicsJoint_Count(), before + 1);
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_joint_gear_create", {Id(wheel_), Id(crate_), r1, 999, 1});
              }),
              "A joint does not exist");
    // Deleting a joint a gear is built on takes the gear with it.
    Call("physics_joint_delete", {r1});
    // A Box2D gear keeps pointers to both of its joints, so it must be destroyed before either of
    // them. The other joint, r2, is not touched.
    EXPECT_EQ(PhysicsJoint_Find(int(gear)), nullptr);
    EXPECT_NE(PhysicsJoint_Find(int(r2)), nullptr);
}

TEST_F(PhysicsJointTest, CreatorsResolveInstancesAndCheckInTheirOrder) {
    // An object index takes its first instance.
    const double j = Call("physics_joint_distance_create", {0, 1, 100, 100, 100, 50, 0});
    ASSERT_GT(j, 0.0);
    EXPECT_EQ(PhysicsJoint_Find(int(j))->joint->GetBodyB(), wheel_->physicsBody->body);
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_joint_distance_create", {123456, 1, 0, 0, 0, 0, 0});
              }),
              "Unable to find instance: 123456");
    // An instance made without a fixture has no body for a joint to hold.
    CInstance* bare = worldtest::MakeInstance(0);
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_joint_rope_create", {Id(bare), Id(wheel_), 0, 0, 0, 0, 10, 0});
              }),
              "physics_rope_distance_create: An instance does not have an associated physics representation");
    EXPECT_NE(ErrorOf([&] {
                  Call("physics_joint_weld_create", {Id(wheel_), Id(wheel_), 0, 0, 0, 0, 0, 0});
              }),
              "<no error>")
        << "a joint between one body is refused";
    EXPECT_EQ(ErrorOf([&] { Call("physics_joint_get_value", {9999, 0}); }), "A joint does not exist");
    EXPECT_NE(
        ErrorOf([&] {
            Call("physics_joint_pulley_create", {Id(wheel_), Id(crate_), 100, 0, 150, 0, 0, 0, 0, 0, 0, 0});
        }),
        "<no error>")
        << "a pulley ratio of 0";
    EXPECT_NE(ErrorOf([&] {
                  Call("physics_joint_prismatic_create",
                       {Id(wheel_), Id(crate_), 100, 50, 0, 0, 0, 1, 0, 0, 0, 0, 0});
              }),
              "<no error>")
        << "an axis without a direction";
}

TEST_F(PhysicsJointTest, ARopeHoldsItsBodiesWithinItsLengthAndJointsGoWithTheirBodies) {
    // The anchors start 50 pixels apart and the rope allows 60, which leaves 10 pixels of slack.
    const double rope =
        Call("physics_joint_rope_create", {Id(ground_), Id(wheel_), 100, 100, 100, 50, 60, 0});
    ASSERT_GT(rope, 0.0);
    EXPECT_NEAR(Call("physics_joint_get_value", {rope, 22}), 60.0, 1e-4);
    EXPECT_EQ(Call("physics_joint_get_value", {rope, 15}), 0.0) << "a rope has no length of its own";
    Run(120);
    const float hanging = wheel_->y;
    // y grows downwards, so 100 - y is the wheel's height above the ground's centre. The extra
    // half pixel leaves room for solver error.
    EXPECT_LE(100.0f - hanging, 60.5f) << "it stays within the rope";
    const double weld = Call("physics_joint_weld_create", {Id(wheel_), Id(crate_), 120, 50, 0, 2, 0.5, 0});
    ASSERT_GT(weld, 0.0);
    // The wheel is the second body of the rope and the first of the weld, so both sides of a joint
    // are covered.
    Instance_FreePhysics(wheel_);
    EXPECT_EQ(PhysicsJoint_Find(int(rope)), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(int(weld)), nullptr);
    Run(1);  // the library holds no joint naming the freed body
    EXPECT_EQ(World()->World()->GetJointCount(), 0);
}

}  // namespace

}  // namespace physics_joint_test
