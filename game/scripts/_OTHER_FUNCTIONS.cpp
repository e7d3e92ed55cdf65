// Script asset _OTHER_FUNCTIONS: the drawing library and the small general functions the
// whole game uses. Only `rand` is built so far (the camera's shake draws with it); the
// drawing functions, irand, the common texts and the rest of the asset are not built, and
// the top-level body binds only what exists.
#include "qvl.h"

RValue* qvl_GlobalScript__OTHER_FUNCTIONS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__OTHER_FUNCTIONS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::rand, qvl_Script_rand);
    return result;
}

// rand(a, b = 0): a real in [min(a, b), max(a, b)), drawn with the runner's generator.
RValue* qvl_Script_rand(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_rand", self, other, result, argc, args, 2);
    f.line(1);
    Default(f, 1, Local(0.0));
    f.line(2);
    if (Value_Greater(&f.arg(1), &f.arg(0))) return Builtin(f, bi::random_range, result, f.arg(0), f.arg(1));
    return Builtin(f, bi::random_range, result, f.arg(1), f.arg(0));
}
