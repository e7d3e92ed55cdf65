// Script asset _VFX: the short-lived effect objects. Built so far: vfx_create, which places an
// effect at the effect depth and tells it whether to stay silent. The five wrappers (dust at
// the bottom and top, debris in front and behind, silhouettes) are not built.
#include "qvl.h"

namespace {

constexpr double kNoone = -4;
constexpr double kEffectDepth = -25;

}  // namespace

RValue* qvl_GlobalScript__VFX(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__VFX", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::vfx_create, qvl_Script_vfx_create);
    return result;
}

// vfx_create(x, y, object, sound = true): the effect at (x, y), depth -25, with mute = not
// sound; -4 and nothing made when the object is -4.
RValue* qvl_Script_vfx_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create", self, other, result, argc, args, 4);
    Default(f, 3, true);
    Local made, mute;
    f.line(1);
    if (Value_EqualsInt(&f.arg(2), static_cast<int32_t>(kNoone))) return Return(f, Local(kNoone));
    f.line(2);
    Builtin(f, bi::instance_create_depth, &made.v, f.arg(0), f.arg(1), kEffectDepth, f.arg(2));
    f.line(3);
    Member_Set(Instance_Of(f, made), mv::mute, SetBool(mute, !Value_AsBool(&f.arg(3))));
    return Return(f, made);
}
