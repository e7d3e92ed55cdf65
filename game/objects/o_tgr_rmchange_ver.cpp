// o_tgr_rmchange_ver: a camera-zone switch on a horizontal border, the zone camera_id_top
// above it and camera_id_bottom below. User Event 0 applies the upper zone, User Event 1 the
// lower one; the player's contact runs the one of the side it stands on.
#include "objects/o_tgr_rmchange.h"

RValue* qvl_Object_o_tgr_rmchange_ver_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_ver_PreCreate_0", self, other, result, argc, args, 0);
    CameraSwitch_Presets(f, mv::camera_id_top, mv::camera_id_bottom);
    return result;
}

RValue* qvl_Object_o_tgr_rmchange_ver_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_ver_Create_0", self, other, result, argc, args, 0);
    CameraSwitch_Create(f);
    return result;
}

// User Event 0: the zone above.
RValue* qvl_Object_o_tgr_rmchange_ver_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_ver_Other_10", self, other, result, argc, args, 0);
    Local id;
    CameraZone_Switch(f, *Member_Get(f.self, mv::camera_id_top, id));
    return result;
}

// User Event 1: the zone below.
RValue* qvl_Object_o_tgr_rmchange_ver_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_ver_Other_11", self, other, result, argc, args, 0);
    Local id;
    CameraZone_Switch(f, *Member_Get(f.self, mv::camera_id_bottom, id));
    return result;
}
