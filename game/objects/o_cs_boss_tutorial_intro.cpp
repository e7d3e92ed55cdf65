// o_cs_boss_tutorial_intro: the tutorial boss's entrance. Its body drops from 216 pixels above
// its spot, stretched as it falls and squashed on impact, with a falling whistle that fades as
// it nears the ground; the landing shakes the camera, throws debris and dust and turns the
// player to face it. A little over a second later the real boss takes its place, the player
// is free, the bars leave, the boss music starts, the room's area doors go and the body goes.
#include <cmath>

#include "game_assets.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Real;
using player_character::SetInt;
using player_character::SetReal;

namespace {

constexpr int32_t kFalling = 27, kLanded = 3;
constexpr double kDropHeight = 216;
constexpr double kWhistle = game_asset::sound_snd_fall_whistle;
constexpr double kImpact = game_asset::sound_snd_impact;
constexpr double kMusic = game_asset::sound_msc_boss_tutorial;
constexpr double kDust = game_asset::object_o_vfx_smoke_land;
constexpr double kBoss = game_asset::object_o_enm_boss_Tutorial;
constexpr double kAreaDoor = game_asset::object_o_interact_area_door;
constexpr double kParentPlayer = 127;

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

double RandReal(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_rand, &v.v, a, b);
    return v.Real();
}

// The whistle's voice, when one was started: with the effects volume at 0 sfx_play starts
// none, and the fall goes on in silence.
bool HasWhistle(QBObjectBase* me, Local& voice) {
    Member_Get(me, mv::sfx_fall, voice);
    return !IsUndefined(voice.v);
}

// The player is free again, held a second in its prompt pose and turned to face the body.
void TurnPlayer(CompiledFrame& f, QBObjectBase* me) {
    Local yes, exists, found;
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(yes, true));
    Builtin(f, bi::instance_exists, &exists.v, kParentPlayer);
    if (!exists.Truthy()) return;
    QBObjectBase* player = Instance_Of(f, *Builtin(f, bi::instance_find, &found.v, kParentPlayer, 0.0));
    SetInt(player, mv::state, 12);
    player_character::SetAlarm(player, 5, player_character::RoomSpeed());
    const double away = Real(me, mv::x) - Real(player, mv::x);
    SetReal(player, mv::image_xscale, away > 0 ? 1 : away < 0 ? -1 : 0);
}

void Land(CompiledFrame& f, QBObjectBase* me) {
    Local count, voice, dust;
    f.line(6);
    SetReal(me, mv::y, Real(me, mv::yTo));
    SetInt(me, mv::state, kLanded);
    f.line(7);
    Script(f, qvl_Script_camera_set_shake, nullptr, 75.0);
    f.line(8);
    Script(f, qvl_Script_sfx_play, nullptr, kImpact, 0.66, 1.1);
    f.line(9);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    Script(f, qvl_Script_irand, &count.v, 6.0, 8.0);
    for (int32_t i = 0; i < count.Real(); ++i) {
        const double px = RandReal(f, x - 24, x + 24);
        const double h = RandReal(f, -0.5, 0.5), v = RandReal(f, -2, -1);
        Script(f, qvl_Script_vfx_create_debris, nullptr, px, y, h, v);
        Script(f, qvl_Script_vfx_create_debris_back, nullptr, px, y, h * 1.1, v * 0.85);
    }
    f.line(10);
    TurnPlayer(f, me);
    f.line(11);
    if (HasWhistle(me, voice)) Builtin(f, bi::audio_stop_sound, nullptr, voice);
    f.line(12);
    for (const double side : {-8.0, 8.0})
        for (const double facing : {-1.0, 1.0}) {
            Script(f, qvl_Script_vfx_create, &dust.v, x + side, y, kDust);
            Member_Set(Instance_Of(f, dust), mv::image_xscale, Local(facing));
        }
}

// The boss in the body's place and depth, control back, bars out, the boss music, no way out.
void HandOver(CompiledFrame& f, QBObjectBase* me) {
    Local yes, undefined;
    f.line(14);
    Builtin(f, bi::instance_create_depth, nullptr, Real(me, mv::x), Real(me, mv::y), Real(me, mv::depth),
            kBoss);
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(yes, true));
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, undefined);
    Script(f, qvl_Script_song_play, nullptr, kMusic, undefined, undefined, undefined, undefined);
    Script(f, qvl_Script_del, nullptr, kAreaDoor, undefined);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_cs_boss_tutorial_intro_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cs_boss_tutorial_intro_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local voice;
    f.line(1);
    SetReal(me, mv::depth, -5);
    SetReal(me, mv::image_xscale, 1);
    SetReal(me, mv::image_yscale, 1);
    SetReal(me, mv::y, Real(me, mv::y) - kDropHeight);
    SetReal(me, mv::yspd, 0);
    SetReal(me, mv::grav, 0.1);
    SetReal(me, mv::yTo, Real(me, mv::ystart));
    SetInt(me, mv::state, kFalling);
    SetReal(me, mv::t_die, 0);
    f.line(2);
    Script(f, qvl_Script_sfx_play, &voice.v, kWhistle, 0.1);
    Member_Set(me, mv::sfx_fall, voice);
    return result;
}

RValue* qvl_Object_o_cs_boss_tutorial_intro_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cs_boss_tutorial_intro_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state, voice, level;
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, kFalling)) {
        f.line(1);
        const double yspd = Real(me, mv::yspd) + Real(me, mv::grav);
        SetReal(me, mv::yspd, yspd);
        SetReal(me, mv::y, Real(me, mv::y) + yspd);
        f.line(2);
        // How far there is still to fall, as a share of the drop: 1 at the top, 0 on the spot.
        const double d = std::fabs(Real(me, mv::y) - Real(me, mv::yTo)) * 0.004629629629629629;
        f.line(3);
        SetReal(me, mv::image_xscale, 0.66 - d);
        SetReal(me, mv::image_yscale, 1.33 + d);
        f.line(4);
        if (HasWhistle(me, voice)) {
            Script(f, qvl_Script_game_get_settings, &level.v, "GAME", "sfx_vol");
            Builtin(f, bi::audio_sound_gain, nullptr, voice, d * level.Real(), 1.0);
        }
        f.line(5);
        if (!player_character::Less(Real(me, mv::y), Real(me, mv::yTo))) Land(f, me);
        return result;
    }
    f.line(13);
    SetReal(me, mv::image_xscale, Lerp(Real(me, mv::image_xscale), 1, 0.2));
    SetReal(me, mv::image_yscale, Lerp(Real(me, mv::image_yscale), 1, 0.2));
    SetReal(me, mv::t_die, Real(me, mv::t_die) + 1);
    if (player_character::Greater(Real(me, mv::t_die), player_character::RoomSpeed() * 1.16)) HandOver(f, me);
    return result;
}
