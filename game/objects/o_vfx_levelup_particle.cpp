// o_vfx_levelup_particle: a spark of the level-up burst. It swings upward in arcs that turn
// half again as fast and move a quarter slower at each turn-around, grows in, shrinks once
// more than 48 pixels up, fades over at most 200 steps and trails copies in hue 0 and 15 (its
// own tint cycles through the hues, three steps behind). The runner draws and moves it.
#include <algorithm>
#include <cmath>

#include "member_numbers.h"
#include "qvl.h"

namespace {

// COL := [hue, hue + 15] at saturation 200, value 255.
void SetColours(CompiledFrame& f, QBObjectBase* me) {
    Local a, b, pair;
    const double hue = MemberReal(me, mv::HUE);
    Builtin(f, bi::make_colour_hsv, &a.v, hue, 200.0, 255.0);
    Builtin(f, bi::make_colour_hsv, &b.v, hue + 15, 200.0, 255.0);
    NewArray(f, &pair.v, a, b);
    Member_Set(me, mv::COL, pair);
}

void TurnAround(QBObjectBase* me, double xoff) {
    MemberReal_Set(me, mv::SEP, MemberReal(me, mv::SEP) * 1.5);
    MemberReal_Set(me, mv::xoff, xoff);
    MemberReal_Set(me, mv::speed, MemberReal(me, mv::speed) * 0.75);
}

}  // namespace

RValue* qvl_Object_o_vfx_levelup_particle_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_particle_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, col, c0, c1, colours, alphas, interval, undefined;
    f.line(1);
    MemberReal_Set(me, mv::direction, 180);
    MemberReal_Set(me, mv::speed, 1);
    MemberReal_Set(me, mv::image_xscale, 0);
    MemberReal_Set(me, mv::image_yscale, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 2);
    MemberReal_Set(me, mv::HUE, 0);
    MemberReal_Set(me, mv::SEP, 2.5);
    MemberReal_Set(me, mv::xoff, -1);
    MemberReal_Set(me, mv::varcheck_t, 0);
    SetColours(f, me);
    f.line(2);
    Member_Get(me, mv::COL, col);
    NewArray(f, &colours.v, *Element_Get(col, 0, c0), *Element_Get(col, 1, c1));
    NewArray(f, &alphas.v, 0.65, 0.0);
    Script(f, qvl_Script_particles_set_value, &interval.v, 2.0);
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.5, interval,
           undefined);
    return result;
}

RValue* qvl_Object_o_vfx_levelup_particle_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_particle_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local scale, undefined;
    f.line(1);
    const double dir =
        std::clamp(MemberReal(me, mv::direction) + MemberReal(me, mv::SEP) * MemberReal(me, mv::xoff), 0.0, 180.0);
    MemberReal_Set(me, mv::direction, dir);
    f.line(2);
    const double hue = MemberReal(me, mv::HUE);
    MemberReal_Set(me, mv::HUE, hue < 255 ? hue + 1 : 0);
    f.line(3);
    MemberReal_Set(me, mv::image_alpha, MemberReal(me, mv::image_alpha) - 0.005);
    f.line(4);
    // The built-in direction is kept within 0..360, so read back what it holds.
    const double heading = std::round(MemberReal(me, mv::direction));
    if (heading == 0) TurnAround(me, 1);
    else if (heading == 180) TurnAround(me, -1);
    f.line(5);
    MemberReal_Set(me, mv::varcheck_t, MemberReal(me, mv::varcheck_t) + 1);
    if (MemberReal(me, mv::varcheck_t) >= 3) {
        const double y = MemberReal(me, mv::y), high = MemberReal(me, mv::ystart) - 48;
        double s = MemberReal(me, mv::image_xscale);
        s = y < high ? s + (0 - s) * 0.01 : s + (1 - s) * 0.1;
        MemberReal_Set(me, mv::image_xscale, s);
        MemberReal_Set(me, mv::image_yscale, s);
        if (MemberReal(me, mv::image_alpha) <= 0.0001 || (s <= 0.05 && y < high))
            Script(f, qvl_Script_del, nullptr, undefined, undefined);
        Local col, c0;
        Member_Get(me, mv::COL, col);
        Member_Set(me, mv::image_blend, *Element_Get(col, 0, c0));
        SetColours(f, me);
        MemberReal_Set(me, mv::varcheck_t, 0);
    }
    f.line(6);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) - 0.075);
    return result;
}
