// o_transition_fade: the full-screen colour fade of a room change. It covers by RATIO a step,
// waits a tenth of a second covered, changes the room (the parent's Alarm 0), waits a quarter
// of a second in the new room and uncovers at half the speed, then goes.
#include "player_character.h"

using player_character::Real;
using player_character::RoomSpeed;

namespace {

constexpr double kCovering = 27, kUncovering = 28;

double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

}  // namespace

// Create: the parent's values, then the dark fill, transparent, no step counted.
RValue* qvl_Object_o_transition_fade_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_fade_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::COLOR, Local(1967879.0));
    Member_Set(f.self, mv::alpha, Local(0.0));
    Member_Set(f.self, mv::t, Local(0.0));
    return result;
}

// Step: covering, the fill grows until opaque and then arms the room change once; uncovering,
// after a quarter of a second it fades at half the rate and the screen goes when clear.
RValue* qvl_Object_o_transition_fade_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_fade_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    const double state = Real(me, mv::state), ratio = Real(me, mv::RATIO);
    if (player_character::Same(state, kCovering)) {
        f.line(2);
        const double alpha = Clamp01(Real(me, mv::alpha) + ratio);
        Member_Set(me, mv::alpha, Local(alpha));
        if (player_character::Same(alpha, 1) && player_character::Alarm(me, 0) == -1)
            player_character::SetAlarm(me, 0, RoomSpeed() * 0.1);
    } else if (player_character::Same(state, kUncovering)) {
        f.line(4);
        const double t = Real(me, mv::t) + 1;
        Member_Set(me, mv::t, Local(t));
        if (player_character::Less(t, RoomSpeed() * 0.25)) return result;
        const double alpha = Clamp01(Real(me, mv::alpha) - ratio / 2);
        Member_Set(me, mv::alpha, Local(alpha));
        if (!player_character::Greater(alpha, 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    return result;
}

// Draw GUI End: the fill over the whole GUI.
RValue* qvl_Object_o_transition_fade_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_fade_Draw_75", self, other, result, argc, args, 0);
    Local colour, alpha;
    f.line(5);
    Script(f, qvl_Script_GUI_init, nullptr);
    Script(f, qvl_Script_draw_screen_fill, nullptr, *Member_Get(f.self, mv::COLOR, colour),
           *Member_Get(f.self, mv::alpha, alpha));
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}
