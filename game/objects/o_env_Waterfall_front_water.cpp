// o_env_Waterfall_front_water: a foreground waterfall that ends in a pool. It keeps the state
// of its scrolling, parallaxed curtain for the main controller, which draws every visible one;
// its lower end bobs on the pool's surface, it throws droplets and spray into the pool it was
// created over (through that pool's own emitters, at the pool's current surface line) and it
// plays a soft splash from an audio emitter at its foot every third burst. An invisible one
// stops scrolling and following the camera but keeps splashing and sounding.
#include <cmath>

#include "objects/o_Block_Water.h"
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kSplashSound = game_asset::sound_snd_water_splash;
constexpr double kSplashGain = 0.25;
constexpr double kScroll = 32;        // the curtain texture's scroll period in pixels
constexpr double kPoolBelow = 9;      // a pool is looked for this far below the foot
constexpr double kRectangle = 0, kLinear = 0, kGaussian = 1;

double CameraX(CompiledFrame& f) {
    Local out;
    Script(f, qvl_Script_camera_get_x, &out.v);
    return out.Real();
}

// The bursts into the pool, run as the pool: droplets over the 16 pixels where the water lands
// (x + 8 to x + 24 at scale 1), scaled by the particle setting, 4 to 6 pixels below the
// surface line; one spray particle on a 48-pixel strip 5 pixels below it, whatever the setting.
void Splash(CompiledFrame& f, double x, double scale) {
    QBObjectBase* pool = f.self;
    Local system, emitters, types, e0, e1, t0, t1;
    Member_Get(pool, mv::part_system, system);
    if (Value_EqualsInt(&system.v, -1)) return;  // a pool without the game's particle systems
    Member_Get(pool, mv::part_emitter, emitters);
    Member_Get(pool, mv::part_particle, types);
    Element_Get(emitters, 0, e0);
    Element_Get(emitters, 1, e1);
    Element_Get(types, 0, t0);
    Element_Get(types, 1, t1);
    const double line = water::SurfaceLine(pool);
    Builtin(f, bi::part_emitter_region, nullptr, system, e0, x + 8 * scale, x + 24 * scale, line + 4, line + 6,
            kRectangle, kGaussian);
    const double droplets = water::Scaled(f, water::IRand(f, 4, 8));
    Builtin(f, bi::part_emitter_burst, nullptr, system, e0, t0, droplets);
    Builtin(f, bi::part_emitter_region, nullptr, system, e1, x - 8 * scale, x + 40 * scale, line + 5, line + 5,
            kRectangle, kLinear);
    Builtin(f, bi::part_emitter_burst, nullptr, system, e1, t1, 1.0);
}

}  // namespace

RValue* qvl_Object_o_env_Waterfall_front_water_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_water_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, pool, emitter;
    f.line(1);
    Member_Set(me, mv::end_in_water, SetBool(yes, true));
    MemberReal_Set(me, mv::t_water, 0);
    MemberReal_Set(me, mv::yoff_water, 6);
    f.line(2);
    MemberReal_Set(me, mv::xoff, scenery::Rand(f, 0.075, 0.15));
    MemberReal_Set(me, mv::yoff, -scenery::IRand(f, kScroll));
    f.line(3);
    MemberReal_Set(me, mv::t, scenery::IRand(f, 360));
    MemberReal_Set(me, mv::t_particles, scenery::IRand(f, 4));
    f.line(4);
    const double x = MemberReal(me, mv::x), foot = MemberReal(me, mv::bbox_bottom);
    Builtin(f, bi::collision_point, &pool.v, x, foot + kPoolBelow, obj::o_Block_Water, false, true);
    Member_Set(me, mv::water_linked, pool);
    f.line(5);
    Script(f, qvl_Script_audio_emit_create, &emitter.v, x, foot, 192.0, 320.0);
    Member_Set(me, mv::aud_emit, emitter);
    MemberReal_Set(me, mv::sfx_t, 0);
    f.line(6);
    MemberReal_Set(me, mv::depth, -490);
    return result;
}

RValue* qvl_Object_o_env_Waterfall_front_water_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_water_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (player_character::Truthy(me, mv::visible)) {
        // The remainder keeps the sign: a negative start climbs by 2 until it is in 0 to 31.
        MemberReal_Set(me, mv::yoff, std::fmod(MemberReal(me, mv::yoff) + 2, kScroll));
        MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 1);
        const double x = MemberReal(me, mv::xstart) - MemberReal(me, mv::xoff) * CameraX(f);
        MemberReal_Set(me, mv::x, x);
        Local emitter;
        Builtin(f, bi::audio_emitter_position, nullptr, *Member_Get(me, mv::aud_emit, emitter), x,
                MemberReal(me, mv::bbox_bottom), 0.0);
    }
    f.line(2);
    if (!player_character::Truthy(me, mv::end_in_water)) return result;
    const double tWater = MemberReal(me, mv::t_water) + 1;
    MemberReal_Set(me, mv::t_water, tWater);
    const double counted = MemberReal(me, mv::t_particles) + 1;
    MemberReal_Set(me, mv::t_particles, counted);
    MemberReal_Set(me, mv::yoff_water, 6 + 2 * scenery::Trig(f, bi::dsin, tWater / 2));
    if (player_character::Less(counted, 4)) return result;
    f.line(3);
    const double x = MemberReal(me, mv::x), scale = MemberReal(me, mv::image_xscale);
    Local pool;
    Member_Get(me, mv::water_linked, pool);
    for (WithScope w(f, pool); w.Next();) Splash(f, x, scale);
    const double bursts = MemberReal(me, mv::sfx_t) + 1;
    MemberReal_Set(me, mv::sfx_t, bursts);
    if (!player_character::Less(bursts, 3)) {
        Local emitter;
        Script(f, qvl_Script_audio_emit_play_sfx, nullptr, *Member_Get(me, mv::aud_emit, emitter), kSplashSound,
               kSplashGain);
        MemberReal_Set(me, mv::sfx_t, 0);
    }
    MemberReal_Set(me, mv::t_particles, scenery::IRand(f, 4));
    return result;
}

// Draw: nothing; the main controller draws the curtain (this event keeps the runner from
// drawing the sprite).
RValue* qvl_Object_o_env_Waterfall_front_water_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_water_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    return result;
}

RValue* qvl_Object_o_env_Waterfall_front_water_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Waterfall_front_water_CleanUp_0", self, other, result, argc, args, 0);
    Local emitter;
    f.line(1);
    Builtin(f, bi::audio_emitter_free, nullptr, *Member_Get(f.self, mv::aud_emit, emitter));
    return result;
}
