// Room rm_sandbox: the test room's pre-create code. Its one camera zone spans the whole room
// and is the first applied, so the view follows the player everywhere in it.
#include "qvl.h"

// o_rm_init (instance 0): the room starts in camera zone 0 and saves the game on entry.
RValue* qvl_RoomCC_rm_sandbox_0_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_0_PreCreate", self, other, result, argc, args, 0);
    Local yes;
    f.line(1);
    Member_Set(f.self, mv::first_camera, Local(0.0));
    f.line(2);
    Member_Set(f.self, mv::auto_save, SetBool(yes, true));
    return result;
}

// o_rm_camera_view (instance 10): zone 0 is the room, 1152 x 432.
RValue* qvl_RoomCC_rm_sandbox_10_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_10_PreCreate", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::camera_id, Local(0.0));
    Member_Set(f.self, mv::LEFT, Local(0.0));
    Member_Set(f.self, mv::RIGHT, Local(1152.0));
    Member_Set(f.self, mv::TOP, Local(0.0));
    Member_Set(f.self, mv::BOTTOM, Local(432.0));
    return result;
}


// o_interact_chest: two cabbages (item 138), its opening recorded in event flag [1][4], so
// it stays open on later visits.
RValue* qvl_RoomCC_rm_sandbox_chest_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_chest_PreCreate", self, other, result, argc, args, 0);
    f.line(1);
    Member_Set(f.self, mv::ITEM_ID, Local(138.0));
    Member_Set(f.self, mv::ITEM_AMOUNT, Local(2.0));
    Member_Set(f.self, mv::ev_flag, Local(4.0));
    Member_Set(f.self, mv::act_flag, Local(1.0));
    return result;
}

// o_tgr_transition: the room's exit on the right, a fade into room 30, where the player
// stands on the floor at its left end, in camera zone 0.
RValue* qvl_RoomCC_rm_sandbox_exit_PreCreate(QVL_PARAMS) {
    CompiledFrame f("qvl_RoomCC_rm_sandbox_exit_PreCreate", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::room_to, Local(30.0));
    Member_Set(f.self, mv::player_x, Local(48.0));
    Member_Set(f.self, mv::player_y, Local(144.0));
    Member_Set(f.self, mv::player_to_left, SetBool(no, false));
    Member_Set(f.self, mv::transition, Local("FADE"));
    Member_Set(f.self, mv::first_camera, Local(0.0));
    return result;
}
