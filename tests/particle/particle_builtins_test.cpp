// The particle built-ins as scripts call them, and the ready-made effects: the registered
// table, setters, results as reals, systems by layer name and across room changes, and the
// effects' timing at a game speed of 60, unknown kinds, sizes and rain without a room.
#include "../code/internal_call_support.h"
#include "function/function_particle.h"
#include "function/function_registry.h"
#include "particle/particle_effects.h"
#include "particle_test_support.h"
#include "platform/time_source.h"
#include "room/layer_target.h"
#include "room/room_table.h"
#include "run/frame_loop.h"

namespace particle_builtins_test {

namespace {

using inttest::Args;
using inttest::Local;

// Runs the built-ins through the function registry, the way a script call reaches them. The
// registry is emptied before registering, so that the count and the positions checked in the first
// test belong to the particle functions alone.
class ParticleBuiltinTest : public parttest::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        Function_Clear();
        Particle_RegisterFunctions();
        Effect_Reset();
    }
    // The game speed and measured frame rate are globals that the effect test changes, so they go
    // back to 0 here. The base fixture is torn down last because this one is built on top of it.
    void TearDown() override {
        Function_Clear();
        Effect_Reset();
        TimeSource_SetRate(&GameTimeSource, 0);
        g_FPS = 0;
        ParticleTest::TearDown();
    }
    // name(numbers...) and its result (undefined stays undefined: NaN).
    double Call(const char* name, std::initializer_list<double> numbers) {
        Args args;
        for (double n : numbers) args.Real(n);
        return Run(name, args);
    }
    double Run(const char* name, Args& args) {
        Local result;
        inttest::Call(name, &result.v, nullptr, nullptr, args);
        // NaN compares unequal to everything, itself included, so an undefined result fails
        // whichever EXPECT_EQ it is used in.
        if (Value_Kind(&result.v) == VALUE_UNDEFINED) return std::nan("");
        EXPECT_EQ(Value_Kind(&result.v), VALUE_NUMBER) << name;
        return result.v.real;
    }
};

TEST_F(ParticleBuiltinTest, SixtyOneBuiltInsAreRegisteredInTheirOrder) {
    // This is an ASSERT because the lines below index entries up to 60.
    ASSERT_EQ(Function_GetCount(), 61);
    EXPECT_STREQ(Function_GetEntry(0)->name, "part_type_create");
    EXPECT_EQ(Function_GetEntry(0)->argumentCount, 0);
    EXPECT_STREQ(Function_GetEntry(31)->name, "part_system_create");
    // An argument count of -1 goes with a function that accepts a varying number of arguments: the
    // tests below call this one with none and with one.
    EXPECT_EQ(Function_GetEntry(31)->argumentCount, -1);
    EXPECT_STREQ(Function_GetEntry(55)->name, "part_emitter_region");
    EXPECT_EQ(Function_GetEntry(55)->argumentCount, 8);
    EXPECT_STREQ(Function_GetEntry(60)->name, "effect_clear");
}

TEST_F(ParticleBuiltinTest, TypeSettersStoreTheirArguments) {
    const auto t = static_cast<int32_t>(Call("part_type_create", {}));
    // Two alphas are stored as three, the middle one being their mean: (1 + 0) / 2 = 0.5.
    Call("part_type_alpha2", {double(t), 1, 0});
    // The pointer is kept across the calls below, which is why no other type is created while it
    // is in use; the setters change the type in place.
    const CParticleType* p = ParticleType_Get(t);
    EXPECT_FLOAT_EQ(p->alpha1, 1);
    EXPECT_FLOAT_EQ(p->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(p->alpha3, 0);
    Call("part_type_sprite", {double(t), 3, 0, 1, 1});
    EXPECT_EQ(p->sprite, 3);
    EXPECT_TRUE(p->stretch);
    // A type shows either a sprite or a shape, so choosing a shape has to drop the sprite set just
    // before, leaving -1.
    Call("part_type_shape", {double(t), 5});
    EXPECT_EQ(p->sprite, -1);
    EXPECT_EQ(p->shape, 5);
    // The third number lands in colour3 and the last three in colourRange, so 4, 5 and 6 take its
    // places 0 to 2.
    Call("part_type_color_hsv", {double(t), 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(p->colourMode, 4);
    EXPECT_EQ(p->colour3, 3);
    EXPECT_EQ(p->colourRange[0], 4);
    EXPECT_EQ(p->colourRange[2], 6);
    // Lives are whole steps and the fraction is cut off, not rounded: 7.9 gives 7.
    Call("part_type_life", {double(t), 7.9, 9});
    EXPECT_EQ(p->lifeMin, 7);
    EXPECT_EQ(Call("part_type_exists", {double(t)}), 1);
    EXPECT_EQ(Call("part_type_exists", {double(t + 1)}), 0);
}

TEST_F(ParticleBuiltinTest, EmitterQueriesAnswerRealsAndMissingThingsAnswerMinusOneOrZero) {
    const double s = Call("part_system_create", {});
    ASSERT_EQ(s, 0);
    const double e = Call("part_emitter_create", {s});
    EXPECT_EQ(Call("part_emitter_exists", {s, e}), 1);  // a real, checked by Run
    EXPECT_EQ(Call("part_emitter_exists", {s, e + 1}), 0);
    EXPECT_EQ(Call("part_emitter_create", {s + 5}), -1);
    EXPECT_EQ(Call("part_particles_count", {s + 5}), 0);
    const double t = Call("part_type_create", {});
    Call("part_emitter_region", {s, e, 0, 10, 0, 10, 1, 0});
    Call("part_emitter_burst", {s, e, t, 12});
    EXPECT_EQ(Call("part_particles_count", {s}), 12);
    EXPECT_EQ(Call("part_system_create", {std::nan("")}), -1);  // no asset there
    Args bad;
    // A text where a number is expected has to raise a script error; ErrorOf gives "<no error>"
    // when the call goes through.
    bad.Text("x").Real(1);
    EXPECT_NE(errortest::ErrorOf([&] { Run("part_type_shape", bad); }), "<no error>");
}

TEST_F(ParticleBuiltinTest, SystemsFindLayersByNameAndFollowRoomChangesWhenPersistent) {
    Layer_Create(g_CurrentRoom, 40, "Effects");
    Args byName;
    // The lower-case spelling is on purpose: layer names are matched without regard to case, and
    // the layer found keeps its own spelling.
    byName.Text("effects");
    const double onLayer = Run("part_system_create_layer", byName);
    ASSERT_GE(onLayer, 0);
    EXPECT_STREQ(LayerOf(static_cast<int32_t>(onLayer))->name, "Effects");
    EXPECT_EQ(Call("part_system_get_layer", {onLayer}), LayerOf(static_cast<int32_t>(onLayer))->id);
    Args missing;
    missing.Text("nowhere");
    EXPECT_EQ(Run("part_system_create_layer", missing), -1);
    // Made without a layer, this system is the one that has to outlive the room; the one placed on
    // "Effects" goes away with it.
    const double kept = Call("part_system_create", {});

    // The order matters: the end of the room is handled while the old room is still current, and
    // the start once the new one is. The surviving system then gets a layer at depth 0 in the new
    // room.
    ParticleSystem_RoomEnd();
    g_CurrentRoom = NewRoom();
    ParticleSystem_RoomStart();
    EXPECT_EQ(Call("part_system_exists", {onLayer}), 0);
    EXPECT_EQ(Call("part_system_exists", {kept}), 1);
    EXPECT_EQ(LayerOf(static_cast<int32_t>(kept))->depth, 0);

    // part_system_layer moves it; the result is always -1.
    const CLayer* deep = Layer_Create(g_CurrentRoom, 900, "Deep");
    Args move;
    move.Real(kept).Text("DEEP");
    EXPECT_EQ(Run("part_system_layer", move), -1);
    EXPECT_EQ(LayerOf(static_cast<int32_t>(kept)), deep);
    // Clearing a system also undoes its move: it leaves "Deep" at 900 and is back at depth 0.
    Call("part_system_clear", {kept});
    EXPECT_EQ(LayerOf(static_cast<int32_t>(kept))->depth, 0);
}

// Layers are looked up in the room the layer built-ins act on: a layer of another target
// room is found, but the system is drawn in the current room at depth 0.
TEST_F(ParticleBuiltinTest, SystemsFindLayersInTheLayerBuiltinsTargetRoom) {
    Layer_Create(g_CurrentRoom, 40, "Effects");
    const int32_t other = Room_Add();
    ASSERT_GE(other, 0);
    const CLayer* far = Layer_Create(Room_Find(other), 70, "Far");
    Layer_SetTargetRoomIndex(other);
    Args effects;
    effects.Text("Effects");
    EXPECT_EQ(Run("part_system_create_layer", effects), -1) << "the current room's layer is not the target's";
    Args byId;
    byId.Real(far->id);
    const double placed = Run("part_system_create_layer", byId);
    ASSERT_GE(placed, 0);
    EXPECT_EQ(LayerOf(static_cast<int32_t>(placed))->depth, 0) << "drawn in the current room";
    // The target is put back before the table is emptied, since the index set above refers to a
    // room in that table.
    Layer_SetTargetRoomIndex(-1);
    Room_ResetTable();
}

TEST_F(ParticleBuiltinTest, EffectsAtGameSpeedSixtyHalveSpeedsAndDoubleLives) {
    struct Case {
        double speed, measured;
        float f;
    };
    // At a game speed of 60 the factor is 30 over the measured rate, at most 1: 30 / 60 = 0.5, 30
    // / 40 = 0.75, and 30 / 20 = 1.5 is cut to 1. At a speed of 30 it stays 1 even when 60 is
    // measured.
    const Case cases[] = {{60, 60, 0.5f}, {60, 40, 0.75f}, {30, 60, 1}, {60, 20, 1}};
    for (const Case& c : cases) {
        TimeSource_SetRate(&GameTimeSource, c.speed);
        g_FPS = static_cast<int32_t>(c.measured);
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.f) << c.speed << " " << c.measured;
    }
    TimeSource_SetRate(&GameTimeSource, 60);
    g_FPS = 60;
    // One effect above is enough to create both effect systems, as the two checks below show.
    Call("effect_create_above", {0, 100, 50, 1, 0x0000FF});
    const int32_t above = Effect_AboveSystem();
    ASSERT_TRUE(ParticleSystem_Exists(above));
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_EQ(ParticleSystem_Get(above)->depth, -15000);
    const CParticleEmitter* e = ParticleEmitter_Get(above, 0);
    ASSERT_EQ(e->count, 21);
    // Medium explosion: speed 4 x f, lives R(12 / f)..R(17 / f); the last particle is black.
    for (int32_t i = 0; i < 20; ++i) {
        // With f = 0.5 the speed is 4 x 0.5 = 2 and the lives run from 12 / 0.5 = 24 to 17 / 0.5 =
        // 34, so a slower particle lives longer.
        EXPECT_FLOAT_EQ(e->particles[i].speed, 2.0f);
        EXPECT_GE(e->particles[i].life, 24);
        EXPECT_LE(e->particles[i].life, 34);
        EXPECT_EQ(e->particles[i].colour, 0x0000FF);
    }
    EXPECT_EQ(e->particles[20].colour, 0);
    EXPECT_EQ(e->particles[20].life, 34);
}

TEST_F(ParticleBuiltinTest, EffectKindsAndSizesThatDoNothingOrFallBack) {
    Call("effect_create_below", {12, 0, 0, 1, 0});
    const int32_t below = Effect_BelowSystem();
    ASSERT_TRUE(ParticleSystem_Exists(below));  // made, but nothing drawn in it
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 0);
    // Size 5 is medium: 150 firework particles.
    Call("effect_create_below", {3, 0, 0, 5, 0});
    // The count is exactly 150 because the unknown kind 12 before it added nothing to the same
    // system.
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 150);
    Call("effect_clear", {});
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 0);
    // Rain and snow need a running room.
    g_CurrentRoom = nullptr;
    // Both calls have to return without touching the missing room, and neither may leave particles
    // behind.
    Call("effect_create_above", {10, 0, 0, 2, 0});
    Call("effect_create_above", {11, 0, 0, 2, 0});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
    // The fixture owns the room through rooms_, so the pointer can be fetched again. The same rain
    // call now works, which shows that the missing room was what stopped it.
    g_CurrentRoom = rooms_.front().get();
    Call("effect_create_above", {10, 0, 0, 2, 0});
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 9);
    for (const CParticle& p : ParticleEmitter_Get(Effect_AboveSystem(), 0)->particles) {
        // The drops start above y = 0, spread over a band 20 high, so they fall into view instead
        // of appearing in it.
        EXPECT_GE(p.y, -30.0f);
        EXPECT_LT(p.y, -10.0f);
        EXPECT_EQ(p.life, 96);  // R(480 x 0.2)
    }
    // A destroyed effect system is made again by the next effect.
    ParticleSystem_Destroy(below);
    // The system's index is asked for again below instead of reusing the old variable, since the
    // new system need not get the same index.
    Call("effect_create_below", {1, 0, 0, 0, 0});
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 1);
}

}  // namespace

}  // namespace particle_builtins_test
