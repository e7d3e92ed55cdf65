// o_env_Grass: one grass tuft on a floor. It sways through the sway shader by its own phase
// (the two pixel rows at its foot stay still), rustles when the player moves through it (the
// player's collision event; one sound per visit, re-armed once the player has left) and is
// cut by attacks: a cut tuft hides at once and ends two seconds later.
#include "player_character.h"
#include "scenery.h"

RValue* qvl_Object_o_env_Grass_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Grass_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, scenery::IRand(f, MemberReal(me, mv::image_number)));
    MemberReal_Set(me, mv::image_xscale, scenery::Choose(f, -1, 1));
    MemberReal_Set(me, mv::wave_t, scenery::IRand(f, 360));
    Member_Set(me, mv::can_sound, SetBool(b, true));
    MemberReal_Set(me, mv::check_t, 0);
    Member_Set(me, mv::die, SetBool(b, false));
    MemberReal_Set(me, mv::die_t, player_character::RoomSpeed() * 2);
    f.line(2);
    scenery::LeafParticles(f);
    f.line(3);
    player_character::SetAlarm(me, 0, 5);
    return result;
}

RValue* qvl_Object_o_env_Grass_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Grass_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    scenery::TakeColourMapVariant(f, "s_env_Grass_0");
    return result;
}

RValue* qvl_Object_o_env_Grass_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Grass_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b;
    f.line(1);
    if (scenery::CountDownCut(f)) return result;
    f.line(2);
    MemberReal_Set(me, mv::wave_t, MemberReal(me, mv::wave_t) + 1);
    if (player_character::Truthy(me, mv::can_sound)) return result;
    f.line(3);
    const double counted = MemberReal(me, mv::check_t) + 1;
    MemberReal_Set(me, mv::check_t, counted);
    if (player_character::Less(counted, player_character::RoomSpeed() / 2)) return result;
    f.line(4);
    Local meets;
    Builtin(f, bi::place_meeting, &meets.v, MemberReal(me, mv::x), MemberReal(me, mv::y), scenery::kPlayer);
    if (!meets.Truthy()) Member_Set(me, mv::can_sound, SetBool(b, true));
    MemberReal_Set(me, mv::check_t, 0);
    return result;
}

namespace {

// The foot strip (rows 6 and 7 of the frame) and the swaying top (rows 0 to 5) cover
// different rows, so either may be drawn first. Every other tuft draws its foot after its
// top: that foot and the next tuft's, drawn first, then meet in one batch with nothing between
// them. The runner holds a batch of feet back past the tops that miss its pixels, so most feet
// of a frame share one draw either way; where a top lands on a held foot, the pairs still
// halve the feet's draws.
bool footAfterTop = false;

void DrawPart(CompiledFrame& f, const Local& sprite, const Local& frame, double top, double height,
              double left, double y, double scale) {
    Builtin(f, bi::draw_sprite_part_ext, nullptr, sprite, frame, 0.0, top, 16.0, height, left, y + top, scale,
            1.0, scenery::kWhite, 1.0);
}

}  // namespace

// Draw: the still foot strip and the top of the frame through the sway shader; the left
// edge is x - 8 * image_xscale, so a mirrored tuft covers the same 16 pixels.
RValue* qvl_Object_o_env_Grass_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Grass_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (player_character::Truthy(me, mv::die)) return result;
    Local sprite, frame;
    Member_Get(me, mv::sprite_index, sprite);
    Member_Get(me, mv::image_index, frame);
    const double scale = MemberReal(me, mv::image_xscale);
    const double left = MemberReal(me, mv::x) - 8 * scale, y = MemberReal(me, mv::y);
    footAfterTop = !footAfterTop;
    f.line(1);
    if (!footAfterTop) DrawPart(f, sprite, frame, 6, 2, left, y, scale);
    f.line(2);
    scenery::SwayShader(f, MemberReal(me, mv::wave_t));
    f.line(3);
    DrawPart(f, sprite, frame, 0, 6, left, y, scale);
    f.line(4);
    Builtin(f, bi::shader_reset, nullptr);
    if (footAfterTop) DrawPart(f, sprite, frame, 6, 2, left, y, scale);
    return result;
}

RValue* qvl_Object_o_env_Grass_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Grass_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    scenery::FreeEmitter(f);
    return result;
}
