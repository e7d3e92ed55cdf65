// o_tgr_transition: the invisible trigger at a room's exit. The player walking into it starts
// it (its User Event 0): the music turns down, and three quarters of a second later it asks for
// the room change with its kind, target room, the player's place, facing and jump, and the
// camera zone, then goes. An exit whose kind the transition table does not know still leaves,
// with a fade, so the player is never left locked in its exit walk.
#include <cstring>

#include "player_character.h"
#include "objects/trigger_debug.h"

using player_character::Real;

namespace {


}  // namespace

// Pre-Create: the presets after the parent's; a room's creation code sets them per exit.
RValue* qvl_Object_o_tgr_transition_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_transition_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(me, mv::room_to, Local(3.0));
    Member_Set(me, mv::first_camera, Local(0.0));
    Member_Set(me, mv::player_x, Local(-1.0));
    Member_Set(me, mv::player_y, Local(-1.0));
    Member_Set(me, mv::player_to_left, SetBool(yes, true));
    Member_Set(me, mv::player_will_jump, SetBool(no, false));
    Member_Set(me, mv::transition, Local("DOOR"));
    return result;
}

// Create: unseen, not entered, and its box for the debug view.
RValue* qvl_Object_o_tgr_transition_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_transition_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, box;
    f.line(1);
    Member_Set(me, mv::visible, SetBool(no, false));
    Member_Set(me, mv::image_speed, Local(0.0));
    Member_Set(me, mv::image_blend, Local(8388736.0));
    Member_Set(me, mv::start_transition, no);
    Member_Set(me, mv::transition_t, Local(0.0));
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(me, mv::hitbox, box);
    return result;
}

// User Event 0: entered; the music fades to a quarter over half a second.
RValue* qvl_Object_o_tgr_transition_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_transition_Other_10", self, other, result, argc, args, 0);
    Local yes, channel, undefined;
    f.line(1);
    Member_Set(f.self, mv::start_transition, SetBool(yes, true));
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Script(f, qvl_Script_audio_set_volume, nullptr, channel, 0.25, 500.0, undefined);
    return result;
}

// Step, once entered: counts the steps and, three quarters of a second in, asks for the room
// change and goes.
RValue* qvl_Object_o_tgr_transition_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_transition_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local kind, target, x, y, left, jump, camera, screen, undefined;
    if (!player_character::Truthy(me, mv::start_transition)) return result;
    f.line(1);
    const double t = Real(me, mv::transition_t) + 1;
    Member_Set(me, mv::transition_t, Local(t));
    f.line(2);
    if (player_character::Less(t, player_character::RoomSpeed() * 0.75)) return result;
    Member_Get(me, mv::transition, kind);
    Member_Get(me, mv::room_to, target);
    Member_Get(me, mv::player_x, x);
    Member_Get(me, mv::player_y, y);
    Member_Get(me, mv::player_to_left, left);
    Member_Get(me, mv::player_will_jump, jump);
    Member_Get(me, mv::first_camera, camera);
    Script(f, qvl_Script_room_goto_ext, &screen.v, kind, target, x, y, left, jump, camera);
    // room_goto_ext has logged an unknown kind and made nothing: leave with a fade instead.
    const bool none = Value_Kind(&kind.v) == VALUE_STRING && std::strcmp(kind.v.str->text, "NONE") == 0;
    if (!none && player_character::IsNoone(screen.v))
        Script(f, qvl_Script_room_goto_ext, &screen.v, "FADE", target, x, y, left, jump, camera);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// Draw GUI End: the trigger's box when the debug view of triggers is on.
RValue* qvl_Object_o_tgr_transition_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_transition_Draw_75", self, other, result, argc, args, 0);
    f.line(3);
    trigger_debug::DrawHitboxWhenShown(f);
    return result;
}
