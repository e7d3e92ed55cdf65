// o_tgr_event: a trigger that starts a scripted event when the player touches it (see
// parent_Player_triggers.cpp), optionally marking an event flag, and then goes, or re-arms
// once the player has been off it for three quarters of a second.
#include "objects.h"
#include "player_character.h"

namespace {

constexpr double kRed = 255;

}  // namespace

// Pre-Create: the presets after the parent's; a room's creation code sets them per trigger.
RValue* qvl_Object_o_tgr_event_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_event_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local act, no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(me, mv::event_id, Local(-1.0));
    Value_SetInt64(&act.v, 10);
    Member_Set(me, mv::act_id, act);
    Member_Set(me, mv::flag_id, Local(-1.0));
    Member_Set(me, mv::respawn_trigger, SetBool(no, false));
    Member_Set(me, mv::tgr_data, Local(-4.0));
    return result;
}

// Create: in front of the room, red in the debug view, armed.
RValue* qvl_Object_o_tgr_event_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_event_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-10.0));
    Member_Set(f.self, mv::image_blend, Local(kRed));
    Member_Set(f.self, mv::deactivate_t, Local(0.0));
    return result;
}

// Step: the cool-down runs only while the player is off the trigger.
RValue* qvl_Object_o_tgr_event_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_event_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local x, y, touching;
    f.line(1);
    const double left = player_character::Real(me, mv::deactivate_t);
    if (!player_character::Greater(left, 0)) return result;
    Builtin(f, bi::place_meeting, &touching.v, *Member_Get(me, mv::x, x), *Member_Get(me, mv::y, y),
            obj::parent_Player);
    if (!touching.Truthy()) player_character::SetReal(me, mv::deactivate_t, left - 1);
    return result;
}
