// o_env_Portal: a small black triangle that spins a degree per drawn frame about the
// instance, shrinks through a point and grows again turned half a turn (the clock sets its
// size, so every portal of a room breathes in step), its edges split into colour fringes by
// the chromatic-aberration shader.
#include "scenery.h"

namespace {

constexpr double kAberrationShader = 5;

}  // namespace

RValue* qvl_Object_o_env_Portal_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Portal_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::deg, 0);
    MemberReal_Set(f.self, mv::len, 0);
    MemberReal_Set(f.self, mv::depth, -50);
    return result;
}

RValue* qvl_Object_o_env_Portal_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_Portal_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local now;
    BuiltinGlobal_Get(mv::current_time, now.v);
    f.line(1);
    const double len = 24 * scenery::Trig(f, bi::dcos, now.Real() / 25);
    MemberReal_Set(me, mv::len, len);
    f.line(2);
    const double deg = MemberReal(me, mv::deg) + 1;
    MemberReal_Set(me, mv::deg, deg);
    f.line(3);
    const double distance = 3 * scenery::Trig(f, bi::dsin, now.Real() / 10);
    f.line(4);
    Local uniform;
    Builtin(f, bi::shader_set, nullptr, kAberrationShader);
    Builtin(f, bi::shader_get_uniform, &uniform.v, kAberrationShader, "u_Distance");
    Builtin(f, bi::shader_set_uniform_f, nullptr, uniform, distance);
    f.line(5);
    Builtin(f, bi::draw_set_colour, nullptr, 0.0);
    f.line(6);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    double corner[6];
    for (int k = 0; k < 3; ++k) {
        Local dx, dy;
        Builtin(f, bi::lengthdir_x, &dx.v, len, deg + 120 * k);
        Builtin(f, bi::lengthdir_y, &dy.v, len, deg + 120 * k);
        corner[2 * k] = x + dx.Real();
        corner[2 * k + 1] = y + dy.Real();
    }
    f.line(7);
    Local no;
    Builtin(f, bi::draw_triangle, nullptr, corner[0], corner[1], corner[2], corner[3], corner[4], corner[5],
            SetBool(no, false));
    f.line(8);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}
