// parent_Hazard: the base of the hazards the player touches. ATK is the share of the player's
// total hit points a contact costs; MOVE_BACK puts the player back at its last safe position.
// The contact itself is the player's to handle.
#include "qvl.h"

// Pre-Create: the presets; a child or a room's creation code may override them.
RValue* qvl_Object_parent_Hazard_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Hazard_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::ATK, Local(0.25));
    f.line(3);
    Member_Set(f.self, mv::MOVE_BACK, SetBool(b, true));
    return result;
}
