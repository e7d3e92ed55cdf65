// Room r_Limbo_Intro_00: the opening room's pre-create code.
#include "qvl.h"

// o_rm_particle_system (instance 5): soul particles rather than embers.
RValue* qvl_RoomCC_r_Limbo_Intro_00_5_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_r_Limbo_Intro_00_5_PreCreate", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::particle_system_name, Local(1.0));
    return result;
}
