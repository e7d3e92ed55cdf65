// o_haz_tp_back: a hazard that costs nothing: touching it only puts the player back at its last
// safe position.
#include "qvl.h"

// Pre-Create: the hazard's presets, then no damage.
RValue* qvl_Object_o_haz_tp_back_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_tp_back_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::ATK, Local(0.0));
    return result;
}
