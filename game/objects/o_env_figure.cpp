// o_env_figure: the outline of a regular polygon that breathes (its radius follows a sine of
// its phase) and gains a side every half turn of that phase, its lines thickening every five
// sides. It advances once per drawn frame.
#include <cmath>

#include "member_numbers.h"

RValue* qvl_Object_o_env_figure_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_figure_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::t, 0);
    MemberReal_Set(me, mv::sides, 3);
    MemberReal_Set(me, mv::depth, -10);
    return result;
}

// Draw. The polygon is handed over as side count `sides`, radius |pulse|, first corner at
// `t` and line width thickness: the pulse is negative for half of each turn and zero at its
// start, so it can serve only as a size, never as the side count.
RValue* qvl_Object_o_env_figure_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_figure_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local t, half, sine, sides;
    f.line(1);
    t = std::fmod(MemberReal(me, mv::t) + 2, 360.0);
    Member_Set(me, mv::t, t);
    f.line(2);
    half = std::fmod(t.Real(), 180.0);
    if (Value_EqualsInt(&half.v, 0)) MemberReal_Set(me, mv::sides, MemberReal(me, mv::sides) + 1);
    f.line(3);
    Builtin(f, bi::dsin, &sine.v, t);
    const double pulse = 32 * sine.Real();
    Member_Get(me, mv::sides, sides);
    const double thickness = std::trunc(std::trunc(sides.Real()) / 5) + 1;
    f.line(4);
    Script(f, qvl_Script_draw_figure, nullptr, MemberReal(me, mv::x), MemberReal(me, mv::y), sides,
           std::fabs(pulse), t, thickness);
    return result;
}
