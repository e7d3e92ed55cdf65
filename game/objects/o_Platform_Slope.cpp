// o_Platform_Slope: a platform on a slope: the autotiler paints nothing for it.
#include "qvl.h"

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_Slope_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Slope_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::create_tile, SetBool(b, false));
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, false));
    return result;
}
