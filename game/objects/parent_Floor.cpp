// parent_Floor: the base of every floor: the footstep surface, whether the room's autotiler
// paints it and whether the player's unsticking check may push the player down out of it
// (stuck_check; floors that move the player themselves turn it off). Its collision,
// footsteps and tiles belong to the player and the autotiler.
#include "qvl.h"

// Pre-Create: the presets; a room's creation code may override them.
RValue* qvl_Object_parent_Floor_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Floor_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::FOOTSTEP_SOUND, Local("gravel"));
    Member_Set(f.self, mv::DRAW_TILE, SetBool(b, true));
    Member_Set(f.self, mv::stuck_check, SetBool(b, true));
    return result;
}
