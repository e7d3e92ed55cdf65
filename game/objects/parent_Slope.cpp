// parent_Slope and its two ceiling slopes: `kind` tells the player which slopes it may walk up
// (0, every floor slope) and which it only meets overhead (1, o_Slope45_TL and o_Slope45_TR).
#include "qvl.h"

namespace {

// The floor presets first, then the slope's kind.
RValue* SlopePreCreate(CompiledFrame& f, RValue* result, double kind) {
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::kind, Local(kind));
    return result;
}

}  // namespace

RValue* qvl_Object_parent_Slope_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Slope_PreCreate_0", self, other, result, argc, args, 0);
    return SlopePreCreate(f, result, 0);
}

RValue* qvl_Object_o_Slope45_TL_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Slope45_TL_PreCreate_0", self, other, result, argc, args, 0);
    return SlopePreCreate(f, result, 1);
}

RValue* qvl_Object_o_Slope45_TR_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Slope45_TR_PreCreate_0", self, other, result, argc, args, 0);
    return SlopePreCreate(f, result, 1);
}
