// o_tgr_rmchange_hor: a camera-zone switch on a vertical border, the zone camera_id_left to
// its left and camera_id_right to its right. User Event 0 applies the left zone, User Event
// 1 the right one; the player's contact runs the one of the side it stands on (see
// parent_Player_triggers.cpp). Also the zone procedure both switches share.
#include "objects.h"
#include "objects/o_tgr_rmchange.h"

namespace {

constexpr int32_t kNoDarkness = 0;  // a zone's darkness below this keeps the room's
constexpr int32_t kKeepMusic = -4;  // a zone's song that keeps the music playing
constexpr double kGreen = 65280;
constexpr double kDarknessEvent = 15;

// Steps 1 to 10 for one zone v (f.self inside the with-block); speed is the switch's.
void ApplyZone(CompiledFrame& f, const RValue& id, const RValue& speed) {
    const int32_t camera = static_cast<int32_t>(obj::o_Controller_camera);
    QBObjectBase* zone = f.self;
    Local xs, ys, left, right, top, bottom, zoneId, song, dark, yes;
    f.line(1);
    Target_Set(camera, mv::transition_spd, speed);
    f.line(2);
    Target_Set(camera, mv::camera_index, id);
    f.line(3);
    Target_Set(camera, mv::camera_setting_id, *Member_Get(zone, mv::id, zoneId));
    Member_Get(zone, mv::x_limits, xs);
    Member_Get(zone, mv::y_limits, ys);
    Element_Get(xs, 0, left);
    Element_Get(xs, 1, right);
    Element_Get(ys, 0, top);
    Element_Get(ys, 1, bottom);
    f.line(4);
    Script(f, qvl_Script_camera_set_xborders, nullptr, left, right);
    f.line(5);
    Script(f, qvl_Script_camera_set_yborders, nullptr, top, bottom);
    f.line(6);
    // The far edges go in as the region's size: the region starts at the zone's corner and
    // reaches at least to its far corner.
    Builtin(f, bi::instance_activate_region, nullptr, left, top, right, bottom, true);
    f.line(7);
    Member_Get(zone, mv::area_song, song);
    if (Value_NotEqualsInt(&song.v, kKeepMusic)) Script(f, qvl_Script_song_play, nullptr, song);
    f.line(8);
    Member_Get(zone, mv::area_darkness, dark);
    if (Value_GreaterEqualInt(&dark.v, kNoDarkness))
        Script(f, qvl_Script_event_start, nullptr, kDarknessEvent, dark);
    f.line(9);
    Member_Set(zone, mv::active, SetBool(yes, true));
    f.line(10);
    Target_Set(static_cast<int32_t>(obj::o_Controller_main), mv::varcheck_deactivate, yes);
}

}  // namespace

void CameraZone_Switch(CompiledFrame& f, const RValue& id) {
    Local speed, zones(obj::o_rm_camera_view), active, zoneId, no;
    // Read before the with-block: inside it self is the zone, which has no speed of its own.
    Member_Get(f.self, mv::transition_speed, speed);
    for (WithScope w(f, zones); w.Next();) {
        const bool isActive = Value_AsBool(Member_Get(f.self, mv::active, active));
        const bool same = Value_Equals(Member_Get(f.self, mv::camera_id, zoneId), &id);
        if (!isActive && same)
            ApplyZone(f, id, speed);
        else if (isActive && !same)
            Member_Set(f.self, mv::active, SetBool(no, false));
    }
}

void CameraSwitch_Presets(CompiledFrame& f, const SlotRef& first, const SlotRef& second) {
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, first, Local(-1.0));
    Member_Set(f.self, second, Local(-1.0));
    Member_Set(f.self, mv::transition_speed, Local(1.0));
}

void CameraSwitch_Create(CompiledFrame& f) {
    Local box;
    f.line(1);
    Member_Set(f.self, mv::image_speed, Local(0.0));
    Member_Set(f.self, mv::image_blend, Local(kGreen));
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(f.self, mv::hitbox, box);
}

RValue* qvl_Object_o_tgr_rmchange_hor_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_hor_PreCreate_0", self, other, result, argc, args, 0);
    CameraSwitch_Presets(f, mv::camera_id_left, mv::camera_id_right);
    return result;
}

RValue* qvl_Object_o_tgr_rmchange_hor_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_hor_Create_0", self, other, result, argc, args, 0);
    CameraSwitch_Create(f);
    return result;
}

// User Event 0: the zone to the left.
RValue* qvl_Object_o_tgr_rmchange_hor_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_hor_Other_10", self, other, result, argc, args, 0);
    Local id;
    CameraZone_Switch(f, *Member_Get(f.self, mv::camera_id_left, id));
    return result;
}

// User Event 1: the zone to the right.
RValue* qvl_Object_o_tgr_rmchange_hor_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_rmchange_hor_Other_11", self, other, result, argc, args, 0);
    Local id;
    CameraZone_Switch(f, *Member_Get(f.self, mv::camera_id_right, id));
    return result;
}
