// o_transition_vclose: dark bars closing from the top and bottom of the screen, which lock the
// player and hold for three quarters of a second before opening again. It never changes the
// room (its own Alarm 0 replaces the parent's). Not built: the hand-over to a cutscene when
// the bars have closed (GOTO is then a cutscene's number), as no cutscene runner exists.
#include "player_character.h"

using player_character::Real;

namespace {

constexpr double kCovering = 27, kCovered = 3, kUncovering = 28;
constexpr double kDark = 1967879;

void SetState(QBObjectBase* self, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(self, mv::state, v);
}

}  // namespace

// Create: the parent's values, closing from nothing, the player locked.
RValue* qvl_Object_o_transition_vclose_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_vclose_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    SetState(f.self, kCovering);
    Member_Set(f.self, mv::h, Local(0.0));
    Script(f, qvl_Script_player_set_can_move, nullptr, false);
    return result;
}

// Step: closing, the bars ease towards 124 pixels and hold once past 108; opening, they ease
// towards -16 and the screen goes once they are gone.
RValue* qvl_Object_o_transition_vclose_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_vclose_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    const double state = Real(me, mv::state), h = Real(me, mv::h);
    if (player_character::Same(state, kCovering)) {
        f.line(2);
        const double grown = h + (124 - h) * 0.075;
        Member_Set(me, mv::h, Local(grown));
        if (player_character::Greater(grown, 108)) {
            SetState(me, kCovered);
            player_character::SetAlarm(me, 0, player_character::RoomSpeed() * 0.75);
        }
    } else if (player_character::Same(state, kUncovering)) {
        f.line(4);
        const double shrunk = h + (-16 - h) * 0.1;
        Member_Set(me, mv::h, Local(shrunk));
        if (player_character::Less(shrunk, 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    return result;
}

// Alarm 0: the bars open.
RValue* qvl_Object_o_transition_vclose_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_vclose_Alarm_0", self, other, result, argc, args, 0);
    f.line(3);
    SetState(f.self, kUncovering);
    return result;
}

// Draw GUI End: a bar from the top edge and one from the bottom edge of the 384 x 216 GUI.
RValue* qvl_Object_o_transition_vclose_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_vclose_Draw_75", self, other, result, argc, args, 0);
    const double h = Real(f.self, mv::h);
    f.line(5);
    Script(f, qvl_Script_GUI_init, nullptr);
    Builtin(f, bi::draw_set_colour, nullptr, kDark);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, 384.0, h, false);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 216.0, 384.0, 216 - h, false);
    return result;
}
