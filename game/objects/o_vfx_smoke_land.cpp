// o_vfx_smoke_land: a dust cloud on the floor where something landed or hit it. It settles
// onto a block or platform up to 9 pixels below where it was made, drifts along its x scale
// (a mirrored pair drifts apart), rises out of the floor it overlaps, plays its animation
// once and removes itself when the animation ends, so that every jump or bump does not leave
// an instance behind.
#include "smoke_puff.h"

namespace {

constexpr double kDown = 1;

}  // namespace

RValue* qvl_Object_o_vfx_smoke_land_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_land_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    smoke_puff::Settle(f, f.self, kDown, true);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_land_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_land_Step_0", self, other, result, argc, args, 0);
    f.line(2);
    smoke_puff::Drift(f, f.self, kDown, true);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_land_Other_7(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_land_Other_7", self, other, result, argc, args, 0);
    Local undefined;
    f.line(3);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
