// o_Platform_Water: a platform floating on water: it draws itself, so the autotiler paints nothing
// for it. Its floating is not built yet.
#include "qvl.h"

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_Water_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Water_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::create_tile, SetBool(b, false));
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, false));
    // It carries the player itself: the unsticking check leaves a head inside it alone.
    Member_Set(f.self, mv::stuck_check, SetBool(b, false));
    return result;
}
