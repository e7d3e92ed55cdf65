// o_vfx_bubble: a small air bubble released under water (the drowning tick makes a burst of
// them). It drifts up a quarter of its speed a step while the speed decays by 5 %; once the
// speed is above -0.005 it shows its popping frame, slows faster, and every quarter second
// checks that water still lies about 12 pixels above it: without water there, or once it has
// all but stopped, it pops. The runner draws it (no Draw event).
#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kPopFrame = 3;
constexpr double kRising = -0.005;   // faster than this (more negative) it is still rising
constexpr double kStopped = -0.0025;  // at or above this it has all but stopped
constexpr double kWaterAbove = 12;

}  // namespace

RValue* qvl_Object_o_vfx_bubble_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_bubble_Create_0", self, other, result, argc, args, 0);
    Local v;
    f.line(1);
    Script(f, qvl_Script_rand, &v.v, -1.0, -0.25);
    Member_Set(f.self, mv::yspd, v);
    f.line(2);
    MemberReal_Set(f.self, mv::varcheck_time, 0);
    f.line(3);
    Builtin(f, bi::irandom, &v.v, MemberReal(f.self, mv::image_number));
    Member_Set(f.self, mv::image_index, v);
    f.line(4);
    MemberReal_Set(f.self, mv::image_speed, 0);
    return result;
}

RValue* qvl_Object_o_vfx_bubble_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_bubble_Step_0", self, other, result, argc, args, 0);
    Local yspd, bound, speed, checked, water, undefined;
    QBObjectBase* me = f.self;
    f.line(1);
    Member_Get(me, mv::yspd, yspd);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + yspd.Real() / 4);
    f.line(2);
    MemberReal_Set(me, mv::varcheck_time, MemberReal(me, mv::varcheck_time) + 1);
    f.line(3);
    bound = kRising;
    if (Value_Less(&yspd.v, &bound.v)) {
        MemberReal_Set(me, mv::yspd, yspd.Real() * 0.95);
        return result;
    }
    f.line(4);
    MemberReal_Set(me, mv::image_index, kPopFrame);
    MemberReal_Set(me, mv::yspd, yspd.Real() * 0.75);
    Member_Get(me, mv::yspd, yspd);
    f.line(5);
    BuiltinGlobal_Get(mv::room_speed, speed);
    bound = speed.Real() / 4;
    Member_Get(me, mv::varcheck_time, checked);
    if (!Value_GreaterEqual(&checked.v, &bound.v)) return result;
    f.line(6);
    bound = kStopped;
    bool pop = Value_GreaterEqual(&yspd.v, &bound.v);
    if (!pop) {
        Builtin(f, bi::place_meeting, &water.v, MemberReal(me, mv::x),
                MemberReal(me, mv::y) - yspd.Real() - kWaterAbove, obj::o_Block_Water);
        pop = !water.Truthy();
    }
    if (pop) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    f.line(7);
    MemberReal_Set(me, mv::varcheck_time, 0);
    return result;
}
