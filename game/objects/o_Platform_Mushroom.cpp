// o_Platform_Mushroom: a mushroom platform: drawn by its own sprite, so no platform tiles. Its
// Alarm 1 is not built yet.
#include "qvl.h"

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_Mushroom_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Mushroom_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::create_tile, SetBool(b, false));
    return result;
}
