// The particle scripts on the real data file, with the main controller as the game makes it:
// counts scaled by the particle setting, the list of types by id, the three shared systems
// by band, the looks of the type table, the emitters over the screen and over the caller,
// and the grass type that each room start replaces.
#include <set>
#include <tuple>

#include "game_room_support.h"
#include "objects.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"

namespace particles_test {

namespace {

using gametest::GameRoomTest;

// The tests need a real main controller, because the scripts under test answer from its particle
// list and its three systems. Types and systems made through the helpers come on top of those, so
// tests compare counts before and after instead of expecting fixed totals.
class ParticlesTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // A fatal assertion in the base set-up leaves only that function, so without this check
        // the controller would be made in a half-built room.
        if (HasFatalFailure()) return;
        main_ = MakeMainController();
        ASSERT_NE(main_, nullptr);
    }
    // Settings.VISUAL.particles := factor.
    static void SetFactor(double factor) {
        // Writes through the pointer of the VISUAL struct, so the global Settings shows the new
        // factor without being stored back.
        Local settings, visual;
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        gametest::RecordMember(settings, {"VISUAL"}, visual);
        ASSERT_EQ(Value_Kind(&visual.v), VALUE_OBJECT);
        Set(visual.v.obj, "particles", factor);
    }
    // Takes a raw value instead of a number so that undefined and text can be passed as ids too.
    static double Particle(const RValue& id) {
        Local out;
        Call(qvl_Script_particles_get_particle, out, id);
        return out.Real();
    }
    static int32_t LiveTypes() {
        // The call demands both output arguments; the tests use just the returned count.
        int32_t highest = 0, size = 0;
        return ParticleType_CountLive(&highest, &size);
    }
    // The emitter's particles after a script bursts into a fresh system.
    struct Burst {
        // Holds indices and looks the emitter up anew on every access. Both must have been filled
        // by NewBurst, since the lookups are dereferenced directly.
        int32_t system = -1, emitter = -1;
        int32_t Count() const { return ParticleSystem_Get(system)->emitters[emitter]->count; }
        const CParticleEmitter& Emitter() const { return *ParticleSystem_Get(system)->emitters[emitter]; }
    };
    // A system of its own keeps the emitter's count free of other particles: it starts at 0 and
    // adds up over successive bursts.
    static Burst NewBurst() {
        Local system, emitter;
        CallBuiltin("part_system_create", system);
        CallBuiltin("part_emitter_create", emitter, system);
        return {static_cast<int32_t>(system.Real()), static_cast<int32_t>(emitter.Real())};
    }

    QBObjectBase* main_ = nullptr;
};

TEST_F(ParticlesTest, SetValueScalesByTheSettingAndRoundsUp) {
    // Products round up: 0.5 x 5 is 2.5 and gives 3, 1.5 x 3 is 4.5 and gives 5. A small factor
    // therefore still leaves one particle, as 0.1 x 1 shows, and only a product of 0 gives none.
    const struct {
        double factor, count, scaled;
    } kCases[] = {{0.5, 4, 2}, {0.5, 5, 3}, {0, 4, 0}, {1.5, 3, 5}, {1, 3, 3}, {0.1, 1, 1}};
    for (const auto& c : kCases) {
        SetFactor(c.factor);
        Local out;
        Call(qvl_Script_particles_set_value, out, c.count);
        EXPECT_EQ(out.Real(), c.scaled) << c.factor << " x " << c.count;
    }
}

TEST_F(ParticlesTest, ListHoldsATypeForEveryDefinedIdAndMinusFourOutsideIt) {
    // Defined ids: a live type each, all different.
    std::set<double> types;
    for (double id : {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 30}) {
        const double type = Particle(Local(id).v);
        EXPECT_TRUE(ParticleType_Exists(static_cast<int32_t>(type))) << id;
        types.insert(type);
    }
    // The set drops duplicates, so 17 entries for the 17 ids prove that no two ids share a type.
    EXPECT_EQ(types.size(), 17u);
    // No look: -4; positions the list grew over without writing: 0.
    for (double id : {0, 6, 7, 8, 9}) EXPECT_EQ(Particle(Local(id).v), -4) << id;
    EXPECT_EQ(Particle(Local(16.0).v), 0);
    // Outside the list, or no number at all: -4, never undefined.
    Local undefined, text("3");
    // 30 is the highest id in the list, which makes 31 the first position past its end.
    for (double id : {-1.0, 31.0, 1000.0, -0.5}) EXPECT_EQ(Particle(Local(id).v), -4) << id;
    EXPECT_EQ(Particle(undefined.v), -4);
    // Id 3 has a type, so -4 here shows that the text is not converted to a number.
    EXPECT_EQ(Particle(text.v), -4);
}

TEST_F(ParticlesTest, BandsPickTheControllersSystems) {
    const double fg = Get(main_, "P_SYSTEM_FG"), middle = Get(main_, "P_SYSTEM"),
                 bg = Get(main_, "P_SYSTEM_BG");
    // The band checks below would prove nothing if two of the systems were the same.
    ASSERT_TRUE(fg != middle && middle != bg && fg != bg);
    // The band is compared with -1 and 1, not by its sign: -2 and 2 both give the middle system.
    // The comparison has a small tolerance, so 1.000001 still counts as 1.
    const struct {
        double band;
        double system;
    } kBands[] = {{-1, fg}, {1, bg}, {0, middle}, {2, middle}, {1.000001, bg}, {-2, middle}};
    Local out;
    for (const auto& b : kBands) {
        Call(qvl_Script_particles_get_system, out, b.band);
        EXPECT_EQ(out.Real(), b.system) << b.band;
    }
    Call(qvl_Script_particles_get_system, out);
    EXPECT_EQ(out.Real(), middle) << "no band";
    Local undefined;
    Call(qvl_Script_particles_get_system, out, undefined);
    EXPECT_EQ(out.Real(), middle) << "an undefined band";
}

TEST_F(ParticlesTest, SetupMakesANewTypeForEveryCallAndNoneForAnIdWithoutALook) {
    Local out, undefined;
    // Counted before the refused ids, so that a type created first and then abandoned would show
    // as a difference.
    const int32_t before = LiveTypes();
    // 30.5 lies between ids and is refused, not rounded to 30.
    for (double id : {6.0, 7.0, 9.0, 0.0, 31.0, 30.5}) {
        Call(qvl_Script_particles_setup, out, id);
        EXPECT_EQ(out.Real(), -4) << id;
    }
    Call(qvl_Script_particles_setup, out, undefined);
    EXPECT_EQ(out.Real(), -4);
    Call(qvl_Script_particles_setup, out);
    EXPECT_EQ(out.Real(), -4);
    EXPECT_EQ(LiveTypes(), before) << "an id without a look leaves no type behind";

    Local first, second;
    Call(qvl_Script_particles_setup, first, 30.0);
    // 30.000001 matches id 30 within the tolerance, yet the call makes a second type: setup does
    // not hand back an earlier one.
    Call(qvl_Script_particles_setup, second, 30.000001);
    ASSERT_NE(first.Real(), second.Real());
    const CParticleType* a = ParticleType_Get(static_cast<int32_t>(first.Real()));
    const CParticleType* b = ParticleType_Get(static_cast<int32_t>(second.Real()));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->shape, 7);
    EXPECT_EQ(a->colour2, 0x00FFFF);
    EXPECT_FLOAT_EQ(a->angMax, 359);
    EXPECT_EQ(a->lifeMax, 145);
    EXPECT_TRUE(a->additive);
    // The indices differ but the looks must agree, field by field.
    EXPECT_EQ(std::tie(a->shape, a->colour1, a->colour2, a->colour3, a->lifeMin, a->lifeMax, a->additive),
              std::tie(b->shape, b->colour1, b->colour2, b->colour3, b->lifeMin, b->lifeMax, b->additive));
}

TEST_F(ParticlesTest, LooksFollowTheirDefinitions) {
    // Returns a copy, so the looks can be compared without holding pointers into the type table. A
    // missing type is reported with EXPECT, as a fatal assertion cannot be used in a function that
    // returns a value, and a default type is returned so that the checks after it can still run.
    const auto look = [](double id) {
        Local type;
        Call(qvl_Script_particles_setup, type, id);
        const CParticleType* t = ParticleType_Get(static_cast<int32_t>(type.Real()));
        EXPECT_NE(t, nullptr) << id;
        return t != nullptr ? *t : CParticleType{};
    };
    // Falling water: straight down, speeding up, shrinking, drawn at the absolute angle 270.
    const CParticleType drop = look(14);
    EXPECT_EQ(drop.shape, 3);
    // Equal minimum and maximum leave no random spread in the direction.
    EXPECT_FLOAT_EQ(drop.dirMin, 270);
    EXPECT_FLOAT_EQ(drop.dirMax, 270);
    EXPECT_FLOAT_EQ(drop.angMin, 270);
    // A relative angle would be added to the direction of travel, and 270 on top of 270 would turn
    // the drop to 180.
    EXPECT_FALSE(drop.angRelative);
    EXPECT_FLOAT_EQ(drop.speedIncr, 0.03f);
    EXPECT_FLOAT_EQ(drop.sizeIncr, -0.005f);
    EXPECT_FLOAT_EQ(drop.xScale, 0.25f);
    // The artifact glow: black and clear at both ends, white at alpha 0.66 half-way.
    const CParticleType glow = look(24);
    EXPECT_EQ(glow.sprite, 244);
    EXPECT_EQ(glow.colourMode, 2);
    EXPECT_EQ(std::tie(glow.colour1, glow.colour2, glow.colour3), std::make_tuple(0, 0xFFFFFF, 0));
    EXPECT_FLOAT_EQ(glow.alpha1, 0);
    EXPECT_FLOAT_EQ(glow.alpha2, 0.66f);
    EXPECT_FLOAT_EQ(glow.alpha3, 0);
    EXPECT_FLOAT_EQ(glow.gravAmount, 0.01f);
    // Directions run the opposite way to the falling water's 270, so this slight pull lifts the
    // glow upwards.
    EXPECT_FLOAT_EQ(glow.gravDir, 90);
    // Fire sparks: a sprite playing its frames over the life from a random frame.
    const CParticleType fire = look(3);
    EXPECT_EQ(fire.sprite, 233);
    EXPECT_TRUE(fire.animate && fire.stretch && fire.randomFrame);
    EXPECT_FLOAT_EQ(fire.sizeWiggle, 0.1f);
    EXPECT_FLOAT_EQ(fire.xScale, 1) << "scale left at the default";
    // The player's leaf: no direction set, one colour throughout for the player's stars.
    const CParticleType leaf = look(21);
    // Compared with a freshly constructed type instead of a number, so the check says that the
    // look leaves the field alone, whatever its default is.
    EXPECT_FLOAT_EQ(leaf.dirMax, CParticleType{}.dirMax);
    EXPECT_EQ(leaf.colourMode, 1);
    const CParticleType star = look(20);
    EXPECT_EQ(star.colourMode, 0);
    EXPECT_EQ(star.colour1, 0xFFFFFF);
    EXPECT_FALSE(star.additive);
}

TEST_F(ParticlesTest, GrassTypeTakesTheColoursCurrentAtItsCall) {
    Local grass, type;
    MakeArray(grass, {0x327F3F, 0x274C30});
    Variable_SetGlobalValue(Variable_FindSlotId("grass_color"), &grass.v);
    Call(qvl_Script_particles_setup, type, 13.0);
    // The global changes after the type was made. The checks below still expect the first pair of
    // colours, so setup must copy them and not read them again later.
    MakeArray(grass, {0xFFFF00, 0x9B6705});
    Variable_SetGlobalValue(Variable_FindSlotId("grass_color"), &grass.v);
    const CParticleType* t = ParticleType_Get(static_cast<int32_t>(type.Real()));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colourMode, 2);
    // Two grass colours fill three places: the first is used for the start and the middle, the
    // second for the end.
    EXPECT_EQ(std::tie(t->colour1, t->colour2, t->colour3), std::make_tuple(0x327F3F, 0x327F3F, 0x274C30));
    EXPECT_FALSE(t->additive);
}

TEST_F(ParticlesTest, ScreenEmitterCoversTheViewWidenedBySixteenAndBurstsTheCountAsGiven) {
    Set(main_, "VW_X", 100);
    Set(main_, "VW_Y", 50);
    // Half the particles are set on purpose: the burst of 3 must stay 3, where scaling here as
    // well would give 2.
    SetFactor(0.5);
    const Burst burst = NewBurst();
    Local out, type;
    CallBuiltin("part_type_create", type);
    Call(qvl_Script_particles_emitter_on_screen, out, burst.system, burst.emitter, type, 3.0);
    const CParticleEmitter& e = burst.Emitter();
    // The near edges are 100 - 16 = 84 and 50 - 16 = 34. The far edges 500 and 282 less 16 are 484
    // and 266, which makes the view 384 by 216.
    EXPECT_EQ(std::make_tuple(e.xMin, e.xMax, e.yMin, e.yMax), std::make_tuple(84.f, 500.f, 34.f, 282.f));
    EXPECT_EQ(e.regionShape, 0);
    EXPECT_EQ(e.distribution, 0);
    EXPECT_EQ(burst.Count(), 3) << "the caller scales the count";
    // A count of 0 adds nothing to the 3 already there but still sets up the emitter, now with the
    // distribution given as the optional last argument; left out above, it was 0.
    Call(qvl_Script_particles_emitter_on_screen, out, burst.system, burst.emitter, type, 0.0, 1.0);
    EXPECT_EQ(burst.Emitter().distribution, 1);
    EXPECT_EQ(burst.Count(), 3);
}

TEST_F(ParticlesTest, SelfEmitterCoversTheCallersBoxAndScalesItsCount) {
    QBObjectBase* caller = Caller();
    Set(caller, "sprite_index", 26);  // 8 x 8, origin at its centre
    Set(caller, "x", 100);
    Set(caller, "y", 60);
    const double left = Get(caller, "bbox_left"), right = Get(caller, "bbox_right");
    const double top = Get(caller, "bbox_top"), bottom = Get(caller, "bbox_bottom");
    // Half of 8 on either side of the centre gives 100 - 4 = 96 and 60 - 4 = 56. Checked first, so
    // that a caller without a proper box stops the test here.
    ASSERT_EQ(std::make_tuple(left, top), std::make_tuple(96.0, 56.0));
    const Burst burst = NewBurst();
    Local out, type;
    CallBuiltin("part_type_create", type);
    // Runs with the caller as the current instance, since the script takes the region from that
    // instance's bounding box and not from an argument.
    AsCaller(qvl_Script_particles_emitter_on_self, out, burst.system, burst.emitter, type, 3.0);
    const CParticleEmitter& e = burst.Emitter();
    EXPECT_EQ(std::make_tuple(e.xMin, e.xMax, e.yMin, e.yMax),
              std::make_tuple(float(left), float(right), float(top), float(bottom)));
    EXPECT_EQ(burst.Count(), 3);
    SetFactor(0.5);
    AsCaller(qvl_Script_particles_emitter_on_self, out, burst.system, burst.emitter, type, 3.0);
    // The count adds up over both bursts of the same emitter. Unlike the screen emitter, this
    // script applies the setting itself, so its callers must pass the unscaled count.
    EXPECT_EQ(burst.Count(), 5) << "3 then ceil(1.5)";
}

// Each room start writes a new grass type; the one it replaced goes at the next room end,
// not before (the room's placed instances still emit it), so two live at most.
TEST_F(ParticlesTest, RoomEndDestroysTheGrassTypeReplacedAtTheRoomsStart) {
    Local list, out;
    // The value is a handle to the controller's own list, so what is written through it is what
    // the lookup by id finds.
    Object_GetVar(main_, Variable_FindSlotId("particles_list"), ARRAY_NO_INDEX, &list.v);
    // Replaces position 13 without destroying the type that stood there; clearing up is left to
    // the room end.
    const auto roomStart = [&]() {
        Local type;
        Call(qvl_Script_particles_setup, type, 13.0);
        CallBuiltin("ds_list_set", out, list, 13.0, type);
        return static_cast<int32_t>(type.Real());
    };
    // Calls the event's function directly with the controller as both self and other, so no real
    // room change is needed.
    const auto roomEnd = [&]() { qvl_Object_o_Controller_main_Other_5(main_, main_, &out.v, 0, nullptr); };
    const int32_t first = static_cast<int32_t>(Particle(Local(13.0).v));
    const int32_t a = roomStart();
    EXPECT_TRUE(ParticleType_Exists(first)) << "held by the room's placed instances";
    roomEnd();
    EXPECT_FALSE(ParticleType_Exists(first));
    EXPECT_TRUE(ParticleType_Exists(a));
    // With no new type since the last room end, nothing was replaced. The handler must tell a
    // replaced type from the current one, or this second call would destroy the type still in use.
    roomEnd();  // a room without a set-up object keeps its grass type
    EXPECT_TRUE(ParticleType_Exists(a));
    const int32_t b = roomStart();
    // Taken while both a and b are alive, so the room end must lower it by exactly one.
    const int32_t live = LiveTypes();
    roomEnd();
    EXPECT_FALSE(ParticleType_Exists(a));
    EXPECT_TRUE(ParticleType_Exists(b));
    EXPECT_EQ(LiveTypes(), live - 1);
    // The list must still lead to the surviving type, or later emitters would use a destroyed one.
    EXPECT_EQ(Particle(Local(13.0).v), b);
}

}  // namespace

}  // namespace particles_test
