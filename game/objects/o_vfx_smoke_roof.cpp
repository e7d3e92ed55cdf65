// o_vfx_smoke_roof: a dust cloud falling from a ceiling that something hit. It plays its
// animation once (a negative image_xscale mirrors it) and removes itself when the animation
// ends, so that every jump or bump does not leave an instance behind.
#include "qvl.h"

RValue* qvl_Object_o_vfx_smoke_roof_Other_7(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_smoke_roof_Other_7", self, other, result, argc, args, 0);
    Local undefined;
    f.line(1);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
