// Script asset _PLAYER, the return to the last safe position: behind a dark flash the player
// is put back where it last stood safely, and the camera zone of that place is put back in
// force (without leaving the zone it was hit in).
#include "game_assets.h"
#include "qvl.h"

namespace {

constexpr double kNoone = -4;
constexpr double kWater = game_asset::object_o_Block_Water;
constexpr double kZones = game_asset::object_o_rm_camera_view;
constexpr double kCamera = game_asset::object_o_Controller_camera;
constexpr double kMain = game_asset::object_o_Controller_main;
// Red 7, green 7, blue 30: the near-black blue the return flashes in, not the flash's white.
constexpr double kReturnColour = 1967879;
// The scripted event that sets the room's darkness from a percentage.
constexpr double kDarknessEvent = 15;

double Real(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Real();
}

// The zone that is f.self is put in force: the camera's zone and limits, its region active,
// its music and darkness, and the main controller told to redo the activation.
void ActivateZone(CompiledFrame& f, const RValue& zone) {
    Local id, xs, ys, x0, x1, y0, y1, song, dark, yes;
    SetBool(yes, true);
    Member_Get(f.self, mv::id, id);
    Target_Set(static_cast<int32_t>(kCamera), mv::camera_index, zone);
    Target_Set(static_cast<int32_t>(kCamera), mv::camera_setting_id, id);
    Member_Get(f.self, mv::x_limits, xs);
    Member_Get(f.self, mv::y_limits, ys);
    Element_Get(xs, 0, x0);
    Element_Get(xs, 1, x1);
    Element_Get(ys, 0, y0);
    Element_Get(ys, 1, y1);
    Script(f, qvl_Script_camera_set_xborders, nullptr, x0, x1);
    Script(f, qvl_Script_camera_set_yborders, nullptr, y0, y1);
    Builtin(f, bi::instance_activate_region, nullptr, x0, y0, x1, y1, yes);
    Member_Get(f.self, mv::area_song, song);
    if (!Value_EqualsInt(&song.v, static_cast<int32_t>(kNoone))) Script(f, qvl_Script_song_play, nullptr, song);
    Member_Get(f.self, mv::area_darkness, dark);
    if (Value_GreaterEqualInt(&dark.v, 0)) Script(f, qvl_Script_event_start, nullptr, kDarknessEvent, dark);
    Member_Set(f.self, mv::active, yes);
    Target_Set(static_cast<int32_t>(kMain), mv::varcheck_deactivate, yes);
}

}  // namespace

// player_set_back_last_postion(player, zone = 0): the player returns to last_x, last_y behind
// a flash in this room, on land unless that place is in water, and the inactive zones with
// that id are put in force.
RValue* qvl_Script_player_set_back_last_postion(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_set_back_last_postion", self, other, result, argc, args, 2);
    Local zero(0.0), exists, px, py, left, jump, made, water, precise, notme, active, camera, onLand;
    f.line(1);
    Default(f, 1, zero);
    const RValue& zone = f.arg(1);
    f.line(2);
    Builtin(f, bi::instance_exists, &exists.v, f.arg(0));
    if (!exists.Truthy()) return result;
    QBObjectBase* player = Instance_Of(f, f.arg(0));
    f.line(3);
    Member_Get(player, mv::last_x, px);
    Member_Get(player, mv::last_y, py);
    SetBool(left, Real(player, mv::image_xscale) == -1);
    Script(f, qvl_Script_room_goto_ext, &made.v, "FLASH", -1.0, px, py, left, SetBool(jump, false), zone);
    f.line(4);
    Member_Set(Instance_Of(f, made), mv::COLOR, Local(kReturnColour));
    f.line(5);
    Builtin(f, bi::collision_point, &water.v, px, Local(py.Real() + 2), kWater, SetBool(precise, true),
            SetBool(notme, true));
    if (Value_EqualsInt(&water.v, static_cast<int32_t>(kNoone))) {
        Value_SetInt64(&onLand.v, 0);
        Member_Set(player, mv::main_state, onLand);
    }
    f.line(6);
    for (WithScope w(f, Local(kZones)); w.Next();) {
        Member_Get(f.self, mv::active, active);
        Member_Get(f.self, mv::camera_id, camera);
        if (active.Truthy() || !Value_Equals(&camera.v, &zone)) continue;
        ActivateZone(f, zone);
    }
    return result;
}
