// The room particle source: its two presets (embers through its own emitter, soul particles
// as instances in the view's lower two thirds), an unknown preset, and its emitter going with it.
#include "game_assets.h"
#include "game_room_support.h"

namespace room_particle_source_test {

namespace {

using gametest::GameRoomTest;

constexpr double kSource = game_asset::object_o_rm_particle_system;
constexpr double kSoul = game_asset::object_o_vfx_soul_particle_A;

class ParticleSourceTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(MakeMainController(), nullptr);
        (void)LogLines();
    }
    // A source whose room code chose the preset (set before its Create, as room code does).
    QBObjectBase* Source(double preset) {
        Local made, vars, value(preset);
        CallBuiltin("json_parse", vars, "{}");
        Object_SetVar(vars.v.obj, Variable_FindSlotId("particle_system_name"), ARRAY_NO_INDEX, &value.v);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kSource, vars);
        return Instance_Of(made.v);
    }
    bool Logged(const std::string& text) {
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ParticleSourceTest, AnUnknownPresetIsLoggedAndGoneAfterOneStep) {
    QBObjectBase* source = Source(2);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Get(source, "p_index"), 2);
    EXPECT_EQ(Count(kSource), 1);
    Step();
    EXPECT_EQ(Count(kSource), 0);
    EXPECT_TRUE(Logged("Error initializing the particle system 2"));
}

TEST_F(ParticleSourceTest, SoulParticlesAppearInTheLowerPartOfTheView) {
    QBObjectBase* source = Source(1);
    ASSERT_NE(source, nullptr);
    Set(source, "xspd_offset", 0.5);
    Step();  // alarm 0: running
    EXPECT_TRUE(Logged("Initializing particle system index 1"));
    for (int i = 0; i < 60; ++i) {
        Set(source, "RNG", 0);  // every step's interval is over at once
        Step();
    }
    const int32_t souls = Count(kSoul);
    ASSERT_GT(souls, 0);
    EXPECT_LE(souls, 120) << "at most two a spawn";
    Local made, cx, cy;
    Call(qvl_Script_camera_get_x, cx);
    Call(qvl_Script_camera_get_y, cy);
    for (int32_t i = 0; i < souls; ++i) {
        CallBuiltin("instance_find", made, kSoul, static_cast<double>(i));
        QBObjectBase* soul = Instance_Of(made.v);
        // A soul wanders once made, so where it was placed is its start.
        const double x = Get(soul, "xstart") - cx.Real(), y = Get(soul, "ystart") - cy.Real();
        EXPECT_TRUE(x >= 0 && x <= 384 && x == static_cast<int32_t>(x)) << x << " from the view's left";
        EXPECT_TRUE(y >= 72 && y <= 216 && y == static_cast<int32_t>(y)) << y << " from the view's top";
        EXPECT_EQ(Get(soul, "xspd_offset"), 0.5);
    }
}

TEST_F(ParticleSourceTest, TheEmbersEmitterGoesWithTheSource) {
    QBObjectBase* source = Source(0);
    ASSERT_NE(source, nullptr);
    Step();
    EXPECT_TRUE(Logged("Initializing particle system index 0"));
    Local system, emitter, exists, out;
    Object_GetVar(source, Variable_FindSlotId("p_system"), ARRAY_NO_INDEX, &system.v);
    Object_GetVar(source, Variable_FindSlotId("p_emitter"), ARRAY_NO_INDEX, &emitter.v);
    CallBuiltin("part_emitter_exists", exists, system, emitter);
    ASSERT_TRUE(exists.Truthy());
    for (int i = 0; i < 5; ++i) {
        Set(source, "RNG", 0);
        Step();
    }
    EXPECT_EQ(Get(source, "TIME"), 0) << "each step's burst starts the count again";
    Local id(Get(source, "id"));
    CallBuiltin("instance_destroy", out, id);
    room_->RemoveMarkedInstances(false);
    CallBuiltin("part_emitter_exists", exists, system, emitter);
    EXPECT_FALSE(exists.Truthy());
}

}  // namespace

}  // namespace room_particle_source_test
