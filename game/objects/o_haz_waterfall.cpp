// o_haz_waterfall: falling water that stings but never throws the player back: a twentieth
// of the total health a contact, and the player stays where it is.
#include "qvl.h"

// Pre-Create: the hazard's presets, then the lighter hit.
RValue* qvl_Object_o_haz_waterfall_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_waterfall_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::ATK, Local(0.05));
    Member_Set(f.self, mv::MOVE_BACK, SetBool(no, false));
    return result;
}
