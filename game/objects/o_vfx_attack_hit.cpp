// o_vfx_attack_hit: the spark where a player attack lands on an enemy. The attack dealer
// creates one per enemy hit and sets the hit's DMG and CRIT right after creation, so the
// frame is chosen by alarm 0 one step later: frame 0 for a critical hit, else frames 3 down
// to 0 as the damage grows by hundreds. The spark then turns by its frame number in degrees,
// shrinks and fades with the game's time speed, holds the last frame, and removes itself when
// its scale runs out (40 steps at normal speed). It has no Draw event: the runner draws it.
#include <algorithm>

#include "member_numbers.h"
#include "qvl.h"

namespace {

constexpr double kLastFrame = 3;


}  // namespace

RValue* qvl_Object_o_vfx_attack_hit_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_hit_Create_0", self, other, result, argc, args, 0);
    Local timespd, no;
    Value_SetBool(&no.v, false);
    f.line(1);
    MemberReal_Set(f.self, mv::depth, -25);
    MemberReal_Set(f.self, mv::image_angle, 0);
    Global_Get(gv::TIMESPD, timespd);
    MemberReal_Set(f.self, mv::image_speed, 0.75 * timespd.Real());
    MemberReal_Set(f.self, mv::image_alpha, 1);
    MemberReal_Set(f.self, mv::DMG, 0);
    Member_Set(f.self, mv::CRIT, no);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    return result;
}

// The frame, once the creator has set DMG and CRIT. A hit of 400 or more would give a
// negative frame, which draws no spark at all: the frame is kept between 0 and 3, so the
// strongest hits show the critical spark.
RValue* qvl_Object_o_vfx_attack_hit_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_hit_Alarm_0", self, other, result, argc, args, 0);
    Local yes, crit, frame;
    Value_SetBool(&yes.v, true);
    f.line(1);
    Member_Set(f.self, mv::visible, yes);
    f.line(2);
    Member_Get(f.self, mv::CRIT, crit);
    if (crit.Truthy()) {
        MemberReal_Set(f.self, mv::image_index, 0);
        return result;
    }
    Builtin(f, bi::ceil, &frame.v, 3 - MemberReal(f.self, mv::DMG) / 100);
    MemberReal_Set(f.self, mv::image_index, std::clamp(frame.Real(), 0.0, kLastFrame));
    return result;
}

RValue* qvl_Object_o_vfx_attack_hit_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_hit_Step_0", self, other, result, argc, args, 0);
    Local timespd, xscale, zero(0.0), frame, last(kLastFrame);
    Global_Get(gv::TIMESPD, timespd);
    const double ts = timespd.Real();
    f.line(1);
    MemberReal_Set(f.self, mv::image_angle, MemberReal(f.self, mv::image_angle) + MemberReal(f.self, mv::image_index) * ts);
    f.line(2);
    xscale = MemberReal(f.self, mv::image_xscale) - 0.025 * ts;
    Member_Set(f.self, mv::image_xscale, xscale);
    Member_Set(f.self, mv::image_yscale, xscale);
    Member_Set(f.self, mv::image_alpha, xscale);
    f.line(3);
    if (Value_LessEqual(&xscale.v, &zero.v)) Script(f, qvl_Script_del, nullptr);
    f.line(4);
    Member_Get(f.self, mv::image_index, frame);
    if (Value_GreaterEqual(&frame.v, &last.v)) Member_Set(f.self, mv::image_index, last);
    return result;
}
