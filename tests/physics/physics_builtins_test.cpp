// The physics built-in group: its names in order, every built-in in a room without a
// world, the world built-ins, and debug drawing through a recording target.
#include <string>

#include "graphics/draw_state.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_draw_target.h"
#include "physics_test_support.h"

namespace physics_builtins_test {

namespace {

using phystest::Call;
using phystest::ErrorOf;
using phystest::PhysicsTest;

// Records the drawing calls.
struct Recorder : PhysicsDrawTarget {
    std::vector<std::string> calls;
    void SetColour(uint32_t c) override {
        // The colour is stored in the draw state as well as recorded, so a test can compare what a
        // draw leaves behind with the last colour asked for.
        Draw_State().colour = c;
        calls.push_back("colour " + std::to_string(c));
    }
    void Line(float x1, float y1, float x2, float y2) override {
        // Coordinates are cut to whole numbers, so the strings compare exactly but 99.9 would be
        // recorded as 99.
        calls.push_back("line " + std::to_string(int(x1)) + "," + std::to_string(int(y1)) + " " +
                        std::to_string(int(x2)) + "," + std::to_string(int(y2)));
    }
    // Triangles keep no coordinates, so tests can only count them.
    void Triangle(float, float, float, float, float, float) override { calls.push_back("triangle"); }
    void Ellipse(float x1, float y1, float x2, float y2, bool outline) override {
        calls.push_back(std::string(outline ? "ellipse " : "disc ") + std::to_string(int(x1)) + "," +
                        std::to_string(int(y1)) + " " + std::to_string(int(x2)) + "," +
                        std::to_string(int(y2)));
    }
};

class PhysicsBuiltinTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        PhysicsDraw_SetTarget(&recorder_);
        worldtest::MakeObject(0);
    }
    void TearDown() override {
        // The target is cleared before the fixture goes, as recorder_ is a member and the pointer
        // would otherwise outlive it.
        PhysicsDraw_SetTarget(nullptr);
        PhysicsTest::TearDown();
    }
    Recorder recorder_;
};

// Built-ins are also called by index, so order matters: a name inserted ahead of
// physics_fixture_create would move it from 6 to 7 and shift all the later ones. The last id, 97,
// is the count less one.
TEST_F(PhysicsBuiltinTest, TheGroupHoldsNinetyEightNamesInOrder) {
    EXPECT_EQ(Function_GetCount(), 98);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("physics_world_create", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Function_Find("physics_fixture_create", &id));
    EXPECT_EQ(id, 6);
    ASSERT_TRUE(Function_Find("physics_apply_force", &id));
    EXPECT_EQ(id, 25);
    ASSERT_TRUE(Function_Find("physics_joint_distance_create", &id));
    EXPECT_EQ(id, 41);
    ASSERT_TRUE(Function_Find("physics_particle_set_gravity_scale", &id));
    EXPECT_EQ(id, 97);
}

TEST_F(PhysicsBuiltinTest, WithoutAWorldEveryBuiltInReportsOnceAndNoneMakesAWorld) {
    // The room stays current and only its world goes, which gives a different error from having no
    // room at all.
    room_->physicsWorld.reset();
    CInstance* self = worldtest::MakeInstance(0);
    const int32_t count = Function_GetCount();
    for (int32_t id = 0; id < count; ++id) {
        const std::string name = Function_GetEntry(id)->name;
        if (name == "physics_world_create" || name.find("physics_fixture_") == 0 ||
            name == "physics_joint_enable_motor" || name == "physics_joint_get_value" ||
            name == "physics_joint_set_value")
            continue;  // they need no world (or fail first on the id)
        Error_SetTrapped(true);
        // The flag is cleared on each pass, or one built-in's error would count for the next.
        Error_SetRaised(false);
        // Each built-in gets sixteen zeros, whatever number it takes. The vector is never resized
        // after this, so the pointers into it stay valid.
        std::vector<RValue> args(16);
        std::vector<RValue*> pointers;
        for (RValue& a : args) Value_InitReal(&a, 0.0), pointers.push_back(&a);
        RValue result{};
        Value_InitUndefined(&result);
        Builtin_CallByIndex(self, self, &result, 16, id, pointers.data());
        EXPECT_TRUE(Error_WasRaised()) << name;
        Error_SetTrapped(false);
        EXPECT_EQ(room_->physicsWorld, nullptr) << name;
        Value_Destroy(&result);
    }
    EXPECT_EQ(ErrorOf([&] { Call("physics_pause_enable", {1}); }),
              "physics_pause_enable() The current room does not have a physics world representation");
    // The expected text spells the name without "get_", unlike the name being called.
    EXPECT_EQ(ErrorOf([&] { Call("physics_particle_get_max_count", {}); }),
              "physics_particle_max_count() The current room does not have a physics world representation");
    Call("physics_world_create", {0.25});
    ASSERT_NE(room_->physicsWorld, nullptr);
    // 0.25 is exact in binary, so the float can be compared for equality.
    EXPECT_EQ(World()->scale, 0.25f);
    EXPECT_EQ(World()->updateSpeed, 60);
    EXPECT_NE(ErrorOf([&] { Call("physics_world_create", {0}); }), "<no error>") << "a scale of 0";
    // With no current room even the gravity call fails with the message about creating a world.
    // The room is put back afterwards.
    g_CurrentRoom = nullptr;
    EXPECT_EQ(ErrorOf([&] {
                  Call("physics_world_gravity", {0, 1});
              }),
              "No room is available to create a physics world for");
    g_CurrentRoom = room_.get();
}


TEST_F(PhysicsBuiltinTest, WorldSettingsReachTheWorld) {
    Call("physics_world_update_speed", {120});
    Call("physics_world_update_iterations", {4});
    Call("physics_world_gravity", {1, 2});
    Call("physics_pause_enable", {1});
    EXPECT_EQ(World()->updateSpeed, 120);
    EXPECT_EQ(World()->iterations, 4);
    // Gravity comes back as given, without the world's pixel scale applied.
    EXPECT_EQ(World()->Gravity(), b2Vec2(1.0f, 2.0f));
    EXPECT_TRUE(World()->paused);
}

TEST_F(PhysicsBuiltinTest, WorldDebugDrawingMapsTheFlagsAndLeavesTheLastColour) {
    // Red sits in the low byte: 0.9 * 256 = 230.4 is cut to 230, while 1.0 * 256 = 256 does not
    // fit a byte and leaves 0.
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.9f, 0.0f, 1.0f)), 230u) << "0.9 is 230; 1.0 wraps to 0";
    EXPECT_EQ(PhysicsDebug_LibraryFlags(16 | 32 | 128), 0u);
    // Five bits go in and five come out, but not unchanged: 1 | 2 | 4 | 8 | 64 is 0x4F, and the
    // result must be 0x1F.
    EXPECT_EQ(PhysicsDebug_LibraryFlags(1 | 2 | 4 | 8 | 64), 0x1Fu);
    CInstance* a = Box(0, 100, 100, 10, 10, 1);
    CInstance* b = Box(0, 200, 100, 10, 10, 1);
    Call("physics_joint_distance_create", {double(a->id), double(b->id), 100, 100, 200, 100, 0});
    // This runs while the recorder is still empty, so any call at all would show.
    Call("physics_world_draw_debug", {16});
    EXPECT_TRUE(recorder_.calls.empty()) << "bit 16 draws nothing";
    Call("physics_world_draw_debug", {1 | 2});
    // A four-sided polygon takes two triangles, so two boxes make four.
    EXPECT_EQ(std::count(recorder_.calls.begin(), recorder_.calls.end(), "triangle"), 4) << "two solid boxes";
    EXPECT_NE(std::find(recorder_.calls.begin(), recorder_.calls.end(), "line 100,100 200,100"),
              recorder_.calls.end())
        << "the joint";
    // Searches backwards for the latest colour call and drops the seven characters of "colour " to
    // leave its number.
    const std::string last = [&] {
        for (auto it = recorder_.calls.rbegin(); it != recorder_.calls.rend(); ++it)
            if (it->rfind("colour ", 0) == 0) return it->substr(7);
        return std::string();
    }();
    EXPECT_EQ(std::to_string(Draw_State().colour), last);
    // The flags are back to zero once the call returns, so one call's choice does not carry into
    // the next.
    EXPECT_EQ(World()->DebugRender()->GetFlags(), 0u);
}

TEST_F(PhysicsBuiltinTest, AnInstancesDebugDrawingPutsAnOffsetCircleAtTheBodyOrigin) {
    CInstance* wheel = worldtest::MakeInstance(0, 100, 100);
    const double f = Call("physics_fixture_create", {});
    Call("physics_fixture_set_circle_shape", {f, 10});
    Call("physics_fixture_bind_ext", {f, double(wheel->id), 30, 0});
    Draw_State().colour = 0x123456;
    Call("physics_draw_debug", {}, wheel);
    ASSERT_EQ(recorder_.calls.size(), 1u);
    // The circle of radius 10 is bound at 30, 0 but drawn around the body at 100, 100, giving 90
    // to 110 on both axes. Drawn with the offset it would span 120 to 140 in x.
    EXPECT_EQ(recorder_.calls[0], "ellipse 90,90 110,110");
    EXPECT_EQ(Draw_State().colour, 0x123456u) << "drawn in the current colour";
}

}  // namespace

}  // namespace physics_builtins_test
