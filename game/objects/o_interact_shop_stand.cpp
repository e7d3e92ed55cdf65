// o_interact_shop_stand: the shop's stand. It draws its own sprite behind most things and
// shows the interaction icon while the player touches it; using it does nothing of its own
// (the player still goes into its interaction state, as with any interactable).
#include "player_character.h"

// Pre-Create: the parent's presets, then its own sprite drawn.
RValue* qvl_Object_o_interact_shop_stand_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_shop_stand_PreCreate_0", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    Member_Set(f.self, mv::DRAW_SELF, SetBool(yes, true));
    return result;
}

// Create: the parent's, then behind the player and most of the room.
RValue* qvl_Object_o_interact_shop_stand_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_shop_stand_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    player_character::SetReal(f.self, mv::depth, 5);
    return result;
}
