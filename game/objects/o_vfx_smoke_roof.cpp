// o_vfx_smoke_roof: a dust cloud falling from a ceiling that something hit. It settles under
// a block up to 9 pixels above where it was made, drifts along its x scale (a mirrored pair
// drifts apart), sinks out of the block it overlaps, plays its animation once and removes
// itself when the animation ends, so that every jump or bump does not leave an instance
// behind.
#include "smoke_puff.h"

namespace {

constexpr double kUp = -1;

}  // namespace

RValue* qvl_Object_o_vfx_smoke_roof_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_roof_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    smoke_puff::Settle(f, f.self, kUp, false);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_roof_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_roof_Step_0", self, other, result, argc, args, 0);
    f.line(2);
    smoke_puff::Drift(f, f.self, kUp, false);
    return result;
}

RValue* qvl_Object_o_vfx_smoke_roof_Other_7(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_roof_Other_7", self, other, result, argc, args, 0);
    Local undefined;
    f.line(3);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
