// o_rm_camera_view: a camera zone placed in a room, the rectangle within which the view may
// move while the zone is applied, and what entering it changes besides the view (music,
// darkness, a slow vertical swing). It only holds this data; the room set-up, transitions,
// zone switches and the player's return to a safe position apply it to the camera
// controller, which reads its swing values every step while it is applied.
#include "objects/o_rm_camera_view.h"
#include "objects.h"

// Pre-create: the defaults, one view at zoom 1 from the room's origin. The room's own
// pre-create code for the instance runs after this and before Create.
RValue* qvl_Object_o_rm_camera_view_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_camera_view_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::area_song, Local(-4.0));
    Member_Set(f.self, mv::area_darkness, Local(-1.0));
    Member_Set(f.self, mv::camera_id, Local(0.0));
    Member_Set(f.self, mv::LEFT, Local(0.0));
    Member_Set(f.self, mv::RIGHT, Local(384.0));
    Member_Set(f.self, mv::TOP, Local(0.0));
    Member_Set(f.self, mv::BOTTOM, Local(216.0));
    Member_Set(f.self, mv::camera_swing_v, SetBool(no, false));
    Member_Set(f.self, mv::camera_swing_amplitude, Local(8.0));
    Member_Set(f.self, mv::camera_swing_yoff, Local(0.0));
    return result;
}

// Create: the limit pairs from the edges as they stand now (later edge changes do not reach
// them), and not yet the zone the switches applied last.
RValue* qvl_Object_o_rm_camera_view_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_camera_view_Create_0", self, other, result, argc, args, 0);
    Local a, b, pair, no;
    f.line(1);
    NewArray(f, &pair.v, *Member_Get(f.self, mv::LEFT, a), *Member_Get(f.self, mv::RIGHT, b));
    Member_Set(f.self, mv::x_limits, pair);
    f.line(2);
    NewArray(f, &pair.v, *Member_Get(f.self, mv::TOP, a), *Member_Get(f.self, mv::BOTTOM, b));
    Member_Set(f.self, mv::y_limits, pair);
    f.line(3);
    Member_Set(f.self, mv::active, SetBool(no, false));
    return result;
}

void CameraZone_Apply(CompiledFrame& f, const RValue& id) {
    Local zoneId, xs, ys, zones(obj::o_rm_camera_view);
    const int32_t camera = static_cast<int32_t>(obj::o_Controller_camera);
    for (WithScope w(f, zones); w.Next();) {
        Member_Get(f.self, mv::camera_id, zoneId);
        if (!Value_Equals(&zoneId.v, &id)) continue;
        Member_Get(f.self, mv::x_limits, xs);
        Member_Get(f.self, mv::y_limits, ys);
        Target_Set(camera, mv::xborder, xs);
        Target_Set(camera, mv::yborder, ys);
        Target_Set(camera, mv::camera_setting_id, *Member_Get(f.self, mv::id, zoneId));
        Script(f, qvl_Script_camera_set_borders, nullptr, xs, ys);
    }
}

namespace {

bool ZoneHolds(CompiledFrame& f, double x, double y) {
    Local left, right, top, bottom;
    Member_Get(f.self, mv::LEFT, left);
    Member_Get(f.self, mv::RIGHT, right);
    Member_Get(f.self, mv::TOP, top);
    Member_Get(f.self, mv::BOTTOM, bottom);
    return x >= left.Real() && x <= right.Real() && y >= top.Real() && y <= bottom.Real();
}

}  // namespace

double CameraZone_ForArrival(CompiledFrame& f, double written, double x, double y) {
    Local zoneId, zones(obj::o_rm_camera_view);
    bool found = false;
    double lowest = 0;
    for (WithScope w(f, zones); w.Next();) {
        if (!ZoneHolds(f, x, y)) continue;
        Member_Get(f.self, mv::camera_id, zoneId);
        double zone = zoneId.Real();
        if (zone == written) return written;
        if (!found || zone < lowest) lowest = zone;
        found = true;
    }
    if (!found) return written;
    Script(f, qvl_Script_log_write, nullptr, "Arrival outside its camera zone, taking the zone that holds it:", lowest);
    return lowest;
}
