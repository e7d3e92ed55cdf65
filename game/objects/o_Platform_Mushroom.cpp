// o_Platform_Mushroom: a mushroom cap the player stands on: drawn by its own sprite, so no
// platform tiles. It drops the player through like every platform; its mask comes back once
// no player pixel is left in the cap's area.
#include "objects/o_Platform.h"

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

// Alarm 1: the restore over the cap's 48 by 32 pixels centred on its x, pixel by pixel.
RValue* qvl_Object_o_Platform_Mushroom_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Mushroom_Alarm_1", self, other, result, argc, args, 0);
    Local x, y;
    Member_Get(f.self, mv::x, x.v);
    Member_Get(f.self, mv::y, y.v);
    return Platform_RestoreMask(f, result, x.Real() - 24, y.Real(), x.Real() + 24, y.Real() + 32, true);
}
