// Fixture definitions and bodies through the built-ins: outlines and their convexity test,
// shapes the library would refuse, body types, fixture ids, offsets, forces and overlaps.
#include <string>

#include "physics_test_support.h"

namespace physics_fixture_test {

namespace {

using phystest::Call;
using phystest::ErrorOf;
using phystest::PhysicsTest;

// Checks the fixture built-ins by calling them by name and looking at the return value, the error
// text and the body that results. A definition is made, given a shape and then bound to an
// instance, in that order, because a bind without a shape raises an error. ErrorOf returns the
// text of the first error raised, or "<no error>" when the call goes through. The world's scale is
// 0.1, so 10 pixels in a call become 1 metre on the body. Definitions and bodies live apart: a
// bound fixture outlives the definition it came from.
constexpr const char* kOutlineRefused =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

class PhysicsFixtureTest : public PhysicsTest {
protected:
    // The base set-up opens the room and registers the built-ins, so it has to run first. Object 0
    // gets a name because the error for too few vertices quotes it.
    void SetUp() override {
        PhysicsTest::SetUp();
        worldtest::MakeObject(0)->SetName("o_crate");
    }
    double NewFixture() { return Call("physics_fixture_create", {}); }
    void AddPoint(double f, double x, double y) { Call("physics_fixture_add_point", {f, x, y}); }
};

TEST_F(PhysicsFixtureTest, OutlinesMustBeClockwiseOnScreenConvexAndAtMostEight) {
    const double cw = NewFixture();
    Call("physics_fixture_set_polygon_shape", {cw});
    // With y growing downwards, going right and then down is clockwise on screen. The first turn
    // has the cross product 10 * 10 - 0 * 0 = 100, which is positive.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
        EXPECT_EQ(ErrorOf([&] { AddPoint(cw, x, y); }), "<no error>");

    const double ccw = NewFixture();
    Call("physics_fixture_set_polygon_shape", {ccw});
    AddPoint(ccw, 0, 0);
    AddPoint(ccw, 0, 10);
    // Two points make no turn, so only the third can show the wrong order. Here the turn is 0 * 0
    // - 10 * 10 = -100. The earlier points are added outside ErrorOf and would fail the test if
    // they raised.
    EXPECT_NE(ErrorOf([&] { AddPoint(ccw, 10, 10); }).find("is concave or ordered anti-clockwise"),
              std::string::npos);

    // A concave fourth point raises the convexity error, then the built-in's own.
    const double concave = NewFixture();
    Call("physics_fixture_set_polygon_shape", {concave});
    AddPoint(concave, 0, 0);
    AddPoint(concave, 10, 0);
    AddPoint(concave, 10, 10);
    // This call is not inside ErrorOf, so trapping is on for it alone to keep its errors from
    // ending the test.
    Error_SetTrapped(true);
    AddPoint(concave, 9, 2);
    Error_SetTrapped(false);
    // The point (9, 3) lies inside the triangle of the first three points. The turn at it is (-1)
    // * (-3) - (-7) * (-9) = -60, against +100 at the second point, so the signs differ. With
    // trapping off again, the first error ends the call and is the one compared.
    EXPECT_EQ(ErrorOf([&] { AddPoint(concave, 9, 3); }), "ERROR: The polygon shape for fixture " +
                                                             std::to_string(int(concave)) +
                                                             " is concave or ordered anti-clockwise");

    // A ninth point raises only the built-in's error.
    const double octagon = NewFixture();
    Call("physics_fixture_set_polygon_shape", {octagon});
    for (int i = 0; i < 8; ++i) {
        // The two minus signs cancel in y: i = 1 gives about (7.07, 7.07) and i = 2 gives (0, 10).
        // The points therefore run clockwise on screen, and all eight must be accepted.
        const double a = -i * 3.14159265 / 4.0;
        AddPoint(octagon, 10 * std::cos(a), -10 * std::sin(a));
    }
    EXPECT_EQ(ErrorOf([&] { AddPoint(octagon, 0, 0); }), kOutlineRefused);
    // A box has no point list: nothing is added and nothing is written.
    const double box = NewFixture();
    Call("physics_fixture_set_box_shape", {box, 4, 4});
    EXPECT_EQ(ErrorOf([&] { AddPoint(box, 0, 0); }), kOutlineRefused);
    // A definition that never had a shape gets its own message, distinct from the one for a shape
    // that takes no points.
    EXPECT_EQ(ErrorOf([&] { AddPoint(NewFixture(), 0, 0); }),
              "physics_fixture_add_point called without shape having been set");
}

TEST_F(PhysicsFixtureTest, ShapesTheLibraryWouldRefuseAreRefusedFirst) {
    CInstance* crate = worldtest::MakeInstance(0, 10, 10);
    // NaN needs its own row: an ordered comparison with NaN is false, so a check written only as
    // "size <= 0" would let it through.
    const std::vector<std::vector<double>> refused = {
        {0, 0},   // zero-size box
        {-3, 4},  // negative half width
        {std::nan(""), 4},
    };
    for (const auto& size : refused) {
        const double f = NewFixture();
        EXPECT_NE(ErrorOf([&] {
                      Call("physics_fixture_set_box_shape", {f, size[0], size[1]});
                  }),
                  "<no error>");
        // The bind shows that the refused setter left no half-made shape behind: the definition
        // still counts as having none.
        EXPECT_NE(ErrorOf([&] {
                      Call("physics_fixture_bind", {f, double(crate->id)});
                  }).find("No fixture shape"),
                  std::string::npos);
    }
    const double circle = NewFixture();
    EXPECT_NE(ErrorOf([&] { Call("physics_fixture_set_circle_shape", {circle, 0}); }), "<no error>");
    // Both ends are at (1, 1), so the edge has no length.
    const double edge = NewFixture();
    EXPECT_NE(ErrorOf([&] { Call("physics_fixture_set_edge_shape", {edge, 1, 1, 1, 1}); }), "<no error>");

    const double few = NewFixture();
    Call("physics_fixture_set_polygon_shape", {few});
    AddPoint(few, 0, 0);
    AddPoint(few, 10, 0);
    // Two points are accepted while the outline is being built. The lower limit can only be
    // checked at the bind, when no more points are expected.
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_fixture_bind", {few, double(crate->id)});
              }),
              "Too few vertices in polygon shape fixture for o_crate");
    const double chain = NewFixture();
    Call("physics_fixture_set_chain_shape", {chain, 1});
    AddPoint(chain, 0, 0);
    AddPoint(chain, 10, 0);
    // A loop needs three points, so two are refused at the bind. The failed bind leaves the
    // definition usable: one more point is added and the same definition then binds.
    EXPECT_NE(ErrorOf([&] {
                  Call("physics_fixture_bind", {chain, double(crate->id)});
              }).find("chain"),
              std::string::npos);
    AddPoint(chain, 10, 10);
    EXPECT_EQ(Call("physics_fixture_bind", {chain, double(crate->id)}), 0.0) << "a loop of three is a shape";
    // Only the last bind succeeded, so a count of 1 also proves that the refused binds left no
    // empty body in the world.
    EXPECT_EQ(World()->World()->GetBodyCount(), 1);
}

TEST_F(PhysicsFixtureTest, DensityAndTheKinematicFlagChooseTheTypeOfANewBodyOnly) {
    struct Case {
        double density;
        bool kinematic;
        b2BodyType type;
    };
    // Density above 0 gives a dynamic body. At density 0 the kinematic flag decides between
    // kinematic and static.
    const Case cases[] = {
        {0, false, b2_staticBody}, {0, true, b2_kinematicBody}, {0.5, false, b2_dynamicBody}};
    for (const Case& c : cases) {
        // Each case needs an instance without a body, since the type is chosen only when the body
        // is made.
        CInstance* crate = worldtest::MakeInstance(0, 10, 10);
        const double f = NewFixture();
        Call("physics_fixture_set_box_shape", {f, 4, 4});
        Call("physics_fixture_set_density", {f, c.density});
        if (c.kinematic) Call("physics_fixture_set_kinematic", {f});
        // Fixture ids count per body: each new instance starts again at 0.
        EXPECT_EQ(Call("physics_fixture_bind", {f, double(crate->id)}), 0.0);
        EXPECT_EQ(crate->physicsBody->body->GetType(), c.type);
        // A second fixture of another density leaves the type alone.
        const double g = NewFixture();
        Call("physics_fixture_set_circle_shape", {g, 2});
        // The density is picked to give another type if it had a say: 0 becomes 2, which would
        // make a dynamic body, and 0.5 becomes 0, which would make a static one.
        Call("physics_fixture_set_density", {g, c.density > 0 ? 0.0 : 2.0});
        EXPECT_EQ(Call("physics_fixture_bind", {g, double(crate->id)}), 1.0);
        EXPECT_EQ(crate->physicsBody->body->GetType(), c.type);
    }
}

TEST_F(PhysicsFixtureTest, FixtureIdsCountFromZeroAndAreNotReused) {
    CInstance* crate = worldtest::MakeInstance(0, 10, 10);
    const double f = NewFixture();
    Call("physics_fixture_set_box_shape", {f, 4, 4});
    const double target = crate->id;
    EXPECT_EQ(Call("physics_fixture_bind", {f, target}), 0.0);
    // One definition can be bound repeatedly; each bind adds a separate fixture with its own id.
    EXPECT_EQ(Call("physics_fixture_bind", {f, target}), 1.0);
    // The result is the number of fixtures removed, so removing the same id again gives 0 and
    // raises nothing.
    EXPECT_EQ(Call("physics_remove_fixture", {target, 1}), 1.0);
    EXPECT_EQ(Call("physics_remove_fixture", {target, 1}), 0.0);
    // Id 1 is free again but is not handed out, so an id kept by a game can't come to mean another
    // fixture.
    EXPECT_EQ(Call("physics_fixture_bind", {f, target}), 2.0);
    Call("physics_fixture_delete", {f});
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_fixture_bind", {f, target});
              }),
              "The physics fixture does not exist");
    // Ids 0 and 2 are still on the body although their definition has been deleted.
    EXPECT_EQ(crate->physicsBody->body->GetFixtureList()->GetNext()->GetNext(), nullptr)
        << "two fixtures left";
}

TEST_F(PhysicsFixtureTest, BindExtMovesTheShapeAndLeavesTheBodyAtTheInstance) {
    CInstance* crate = worldtest::MakeInstance(0, 100, 50);
    const double f = NewFixture();
    Call("physics_fixture_set_circle_shape", {f, 3});
    // The offset of 10 pixels goes into the circle's own centre as 10 * 0.1 = 1 metre. The body
    // stays at 100 * 0.1 = 10 metres.
    EXPECT_EQ(Call("physics_fixture_bind_ext", {f, double(crate->id), 10, 0}), 0.0);
    const b2Body* body = crate->physicsBody->body;
    EXPECT_FLOAT_EQ(body->GetPosition().x, 10.0f);
    const auto* circle = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(circle->m_p.x, 1.0f) << "10 pixels right of the body origin";
    // An update copies the body's place back to the instance. Had the offset moved the body, x
    // would now read 110.
    PhysicsWorldUpdate(World(), 60, false);
    EXPECT_FLOAT_EQ(crate->x, 100.0f);
}

TEST_F(PhysicsFixtureTest, ForcesMoveOnlyDynamicBodiesAndOverlapsFindShapes) {
    CInstance* wall = Box(0, 0, 0, 5, 5, 0);
    // Density 0 makes the wall static. It is put to sleep first so that a force or impulse that
    // reached it would show as a wake-up.
    wall->physicsBody->body->SetAwake(false);
    Call("physics_apply_force", {0, 0, 100, 0}, wall);
    Call("physics_apply_impulse", {0, 0, 100, 0}, wall);
    EXPECT_FALSE(wall->physicsBody->body->IsAwake()) << "not even woken";
    EXPECT_EQ(wall->physicsBody->body->GetLinearVelocity().x, 0.0f);

    CInstance* crate = Box(0, 100, 0, 5, 5, 1);
    // The impulse is applied at the crate's centre, (100, 0), and points along x.
    Call("physics_apply_impulse", {100, 0, 1, 0}, crate);
    EXPECT_GT(crate->physicsBody->body->GetLinearVelocity().x, 0.0f);
    EXPECT_NE(ErrorOf([&] { Call("physics_apply_force", {std::nan(""), 0, 1, 0}, crate); }), "<no error>");

    EXPECT_EQ(Call("physics_test_overlap", {100, 0, 0, -1}, crate), 1.0) << "its own body, where it is";
    EXPECT_EQ(Call("physics_test_overlap", {300, 0, 0, -1}, crate), 0.0);
    // The overlap is tried at the given place, not where the body is: the crate's shape is set at
    // x = 4, turned 45 degrees, and meets the wall at 0 while the crate itself stays at 100.
    EXPECT_EQ(Call("physics_test_overlap", {4, 0, 45, double(wall->id)}, crate), 1.0);
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_test_overlap", {0, 0, 0, -1}, worldtest::MakeInstance(0));
              }),
              "The instance does not have an associated physics representation");
}

TEST_F(PhysicsFixtureTest, MaterialsReadAndWriteTheInstancesFixtures) {
    CInstance* crate = Box(0, 0, 0, 5, 5, 1);
    EXPECT_EQ(Call("physics_set_friction", {0, -1}, crate), 0.0);
    EXPECT_EQ(Call("physics_get_friction", {0}, crate), 0.0) << "raised to 0";
    const float mass = crate->physicsBody->body->GetMass();
    // The box is 10 by 10 pixels, which is 1 square metre, so its mass goes from 1 to 2. Box2D
    // does not update the mass when a density changes; it has to be recomputed.
    Call("physics_set_density", {0, 2}, crate);
    EXPECT_FLOAT_EQ(crate->physicsBody->body->GetMass(), 2 * mass) << "the mass follows";
    EXPECT_EQ(Call("physics_get_density", {7}, crate), 0.0) << "no such fixture";
    // The centre is given in pixels: 1 becomes 0.1 metre on the body. The mass of 5 replaces the
    // one worked out from the fixtures.
    Call("physics_mass_properties", {5, 1, 0, 0}, crate);
    EXPECT_FLOAT_EQ(crate->physicsBody->body->GetMass(), 5.0f);
    EXPECT_FLOAT_EQ(crate->physicsBody->body->GetLocalCenter().x, 0.1f);
    EXPECT_EQ(ErrorOf([&] { Call("physics_get_density", {0}, worldtest::MakeInstance(0)); }),
              "The instance does not have an associated physics representation");
}

}  // namespace

}  // namespace physics_fixture_test
