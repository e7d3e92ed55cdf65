// Room rm_sandbox: the pre-create code of the room's furniture: on the right, by the water, a
// platform running along between two stop markers and a lamp hanging from a ceiling block; in
// the middle, a lift resting on the floor that rides up to a stop 160 pixels higher and back.
#include "qvl.h"

// o_Platform_Moving: three tiles wide, one pixel a step to the right at first.
RValue* qvl_RoomCC_rm_sandbox_platform_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_platform_PreCreate", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::xspd_max, Local(1.0));
    return result;
}

// o_env_break_lamp: it hangs on a chain from the ceiling block 60 pixels above it.
RValue* qvl_RoomCC_rm_sandbox_lamp_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_lamp_PreCreate", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::is_hanging, SetBool(yes, true));
    return result;
}

// o_interact_elevator: two pixels a step, free to leave upwards from the floor.
RValue* qvl_RoomCC_rm_sandbox_lift_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_lift_PreCreate", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::spd, Local(2.0));
    f.line(2);
    Member_Set(f.self, mv::can_go_up, SetBool(yes, true));
    return result;
}

// o_interact_elevator_gizmo at the lift's resting place: disarmed while the lift rests on it,
// and the way back out of it is up.
RValue* qvl_RoomCC_rm_sandbox_lift_bottom_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_lift_bottom_PreCreate", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Member_Set(f.self, mv::active, SetBool(b, false));
    f.line(2);
    Member_Set(f.self, mv::go_up, SetBool(b, true));
    return result;
}

// o_interact_elevator_gizmo at the top stop: the only way on is back down.
RValue* qvl_RoomCC_rm_sandbox_lift_top_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_lift_top_PreCreate", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::go_down, SetBool(yes, true));
    return result;
}
