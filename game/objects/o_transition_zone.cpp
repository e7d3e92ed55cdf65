// o_transition_zone: the square wipe of a room change into another zone. It starts a wave of
// squares across the screen in its direction; when the wave has reached the far edge (the
// squares set state 28) it fades music and ambience out and changes the room after 1.66
// seconds (the parent's Alarm 0); in the new room's first step (its Alarm 1, set to 2 and
// counted down once in the phase that set it) it applies the camera zone and goes. The lines
// of squares (o_vfx_transition_square) carry on into the new room and uncover it themselves.
#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::Same;

namespace {

constexpr double kCovering = 27, kCovered = 3, kUncovering = 28, kFinished = 22;

void SetState(QBObjectBase* self, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(self, mv::state, v);
}

}  // namespace

// Create: the parent's values, then the wipe to the right until room_goto_ext says otherwise.
RValue* qvl_Object_o_transition_zone_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_zone_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    Member_Set(f.self, mv::DIR, Local(0.0));
    return result;
}

// Step: covering, the wave starts on the next step; once the wave has covered the screen the
// room change is armed, music and ambience fade out, and the screen waits (22).
RValue* qvl_Object_o_transition_zone_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_zone_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double state = Real(me, mv::state);
    f.line(2);
    if (Same(state, kCovering)) {
        if (player_character::Alarm(me, 2) == -1) player_character::SetAlarm(me, 2, 1);
    } else if (Same(state, kUncovering)) {
        if (player_character::Alarm(me, 0) == -1)
            player_character::SetAlarm(me, 0, player_character::RoomSpeed() * 1.66);
        Script(f, qvl_Script_song_play, nullptr, 6.0);
        Script(f, qvl_Script_noise_play, nullptr, 5.0);
        SetState(me, kFinished);
    }
    return result;
}

// Alarm 2: the first line of squares, at the edge the wave leaves from.
RValue* qvl_Object_o_transition_zone_Alarm_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_zone_Alarm_2", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local made, dir;
    f.line(3);
    // The bottom edge for an upward wave, the right edge for a leftward one, else the top-left
    // corner: a direction that is not 0 to 3 goes right, as the squares take it.
    double x = 8, y = 8;
    const double direction = Real(me, mv::DIR);
    if (Same(direction, 1)) y = 208;
    if (Same(direction, 2)) x = 376;
    Member_Get(me, mv::DIR, dir);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, Real(me, mv::depth),
            static_cast<double>(game_asset::object_o_vfx_transition_square));
    QBObjectBase* square = Instance_Of(f, made);
    Member_Set(square, mv::DIR, dir);
    player_character::SetAlarm(square, 0, 1);
    SetState(me, kCovered);
    return result;
}

// Alarm 1 (the new room's first step): the parent's camera zone, then the screen goes.
RValue* qvl_Object_o_transition_zone_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_transition_zone_Alarm_1", self, other, result, argc, args, 0);
    Local undefined;
    f.line(5);
    Builtin(f, bi::event_inherited, nullptr);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
