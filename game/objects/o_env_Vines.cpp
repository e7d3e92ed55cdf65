// o_env_Vines: hanging vines that rock gently about their origin through the sway shader, take
// the room's colour-map variant of their sprite and are cut by the player's attacks (a cut
// vine hides at once and ends two seconds later). They ignore the player's body.
#include "player_character.h"
#include "scenery.h"

RValue* qvl_Object_o_env_Vines_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Vines_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, scenery::IRand(f, MemberReal(me, mv::image_number)));
    MemberReal_Set(me, mv::image_xscale, scenery::Choose(f, -1, 1));
    MemberReal_Set(me, mv::wave_t, scenery::IRand(f, 360));
    Member_Set(me, mv::die, SetBool(b, false));
    MemberReal_Set(me, mv::die_t, player_character::RoomSpeed() * 2);
    f.line(2);
    scenery::LeafParticles(f);
    f.line(3);
    player_character::SetAlarm(me, 0, 10);
    return result;
}

RValue* qvl_Object_o_env_Vines_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Vines_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    scenery::TakeColourMapVariant(f, "s_env_vines_0");
    return result;
}

RValue* qvl_Object_o_env_Vines_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Vines_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (scenery::CountDownCut(f)) return result;
    f.line(2);
    MemberReal_Set(me, mv::wave_t, MemberReal(me, mv::wave_t) + 1);
    return result;
}

// Draw: 4 pixels above the origin, rocking up to 4 degrees either way with the phase.
RValue* qvl_Object_o_env_Vines_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Vines_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (player_character::Truthy(me, mv::die)) return result;
    const double wave = MemberReal(me, mv::wave_t);
    f.line(1);
    scenery::SwayShader(f, wave);
    f.line(2);
    Local sprite, frame;
    Builtin(f, bi::draw_sprite_ext, nullptr, *Member_Get(me, mv::sprite_index, sprite),
            *Member_Get(me, mv::image_index, frame), MemberReal(me, mv::x), MemberReal(me, mv::y) - 4,
            MemberReal(me, mv::image_xscale), 1.0, 4 * scenery::Trig(f, bi::dsin, wave), -1.0, 1.0);
    f.line(3);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}

RValue* qvl_Object_o_env_Vines_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Vines_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    scenery::FreeEmitter(f);
    return result;
}
