// Script asset _PARTICLES (particle counts): counts scaled by the particle-amount setting.
#include "qvl.h"

// particles_set_value(count): ceil(count x Settings.VISUAL.particles).
RValue* qvl_Script_particles_set_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_set_value", self, other, result, argc, args, 1);
    Local settings, visual, amount, scaled;
    f.line(1);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::particles, amount);
    f.line(2);
    return Builtin(f, bi::ceil, result, Mul(scaled, f.arg(0), amount));
}
