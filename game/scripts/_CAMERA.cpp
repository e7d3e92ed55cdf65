// Script asset _CAMERA: how the rest of the game steers and queries the camera controller.
// Every script reads or writes the controller's variables (the setters on every instance of
// it; there is one) and keeps no state of its own. The size and position getters answer from
// the main controller's copies, which it refreshes once a step, not from the camera itself.
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kCamera = static_cast<int32_t>(obj::o_Controller_camera);
constexpr int32_t kMain = static_cast<int32_t>(obj::o_Controller_main);

// out := var of the camera controller (an error when there is none).
RValue* CameraGet(const SlotRef& var, RValue& out) {
    return Target_Get(kCamera, var, out);
}
// var := value on every camera controller.
void CameraSet(const SlotRef& var, const RValue& value) {
    Target_Set(kCamera, var, value);
}
void CameraSetBool(const SlotRef& var, bool b) {
    Local value;
    CameraSet(var, SetBool(value, b));
}
// target pair var: element i := value, on every camera controller (each writes its own pair).
void CameraSetElement(const SlotRef& var, int32_t i, const RValue& value) {
    Variable_SetElementOnInstances(kCamera, var.id, i, &value);
}

}  // namespace

RValue* qvl_GlobalScript__CAMERA(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__CAMERA", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::camera_set, qvl_Script_camera_set);
    BindMethod(gv::camera_move_to, qvl_Script_camera_move_to);
    BindMethod(gv::camera_set_zoom, qvl_Script_camera_set_zoom);
    BindMethod(gv::camera_set_xborders, qvl_Script_camera_set_xborders);
    BindMethod(gv::camera_set_yborders, qvl_Script_camera_set_yborders);
    BindMethod(gv::camera_set_borders, qvl_Script_camera_set_borders);
    BindMethod(gv::camera_set_shake, qvl_Script_camera_set_shake);
    BindMethod(gv::camera_get_width, qvl_Script_camera_get_width);
    BindMethod(gv::camera_get_height, qvl_Script_camera_get_height);
    BindMethod(gv::camera_get_x, qvl_Script_camera_get_x);
    BindMethod(gv::camera_get_y, qvl_Script_camera_get_y);
    BindMethod(gv::camera_get_xborders, qvl_Script_camera_get_xborders);
    BindMethod(gv::camera_get_zoom, qvl_Script_camera_get_zoom);
    BindMethod(gv::camera_reset, qvl_Script_camera_reset);
    return result;
}

// camera_set(lock, x = its x, y = its y, xTo = its x, yTo = its y, speed = its vw_spd):
// places the view at once and sets what it follows; the object, or noone without a
// controller. The defaults are read first, so leaving one out needs the controller.
RValue* qvl_Script_camera_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set", self, other, result, argc, args, 6);
    Local x, y, found;
    f.line(1);
    if (IsUndefined(f.arg(1)) || IsUndefined(f.arg(3))) CameraGet(mv::x, x);
    if (IsUndefined(f.arg(2)) || IsUndefined(f.arg(4))) CameraGet(mv::y, y);
    Default(f, 1, x);
    Default(f, 2, y);
    Default(f, 3, x);
    Default(f, 4, y);
    if (IsUndefined(f.arg(5))) CameraGet(mv::vw_spd, f.argRef(5));
    f.line(2);
    Builtin(f, bi::instance_exists, &found.v, static_cast<double>(kCamera));
    if (!found.Truthy()) return Return(f, Local(-4.0));
    f.line(3);
    CameraSet(mv::player_lock, f.arg(0));
    CameraSet(mv::x, f.arg(1));
    CameraSet(mv::y, f.arg(2));
    CameraSet(mv::xTo, f.arg(3));
    CameraSet(mv::yTo, f.arg(4));
    CameraSet(mv::vw_spd, f.arg(5));
    return Return(f, Local(static_cast<double>(kCamera)));
}

// camera_move_to(x, y, speed = vw_spd): the view glides to the point; the player is let go.
RValue* qvl_Script_camera_move_to(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_move_to", self, other, result, argc, args, 3);
    f.line(1);
    if (IsUndefined(f.arg(2))) CameraGet(mv::vw_spd, f.argRef(2));
    f.line(2);
    CameraSet(mv::xTo, f.arg(0));
    CameraSet(mv::yTo, f.arg(1));
    CameraSet(mv::vw_spd, f.arg(2));
    CameraSetBool(mv::player_lock, false);
    return result;
}

// camera_set_zoom(zoom, target, zoom speed): the zoom target; what else changes depends on
// how many arguments were given. A target (an instance or object) is looked at instead of
// the player; one argument alone gives the view back to the player; a speed also makes
// point following fast.
RValue* qvl_Script_camera_set_zoom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set_zoom", self, other, result, argc, args, 3);
    Local x, y;
    f.line(1);
    if (argc >= 2 && !IsUndefined(f.arg(1))) {
        QBObjectBase* target = Instance_Of(f, f.arg(1));
        CameraSetBool(mv::player_lock, false);
        CameraSet(mv::xTo, *Member_Get(target, mv::x, x));
        CameraSet(mv::yTo, *Member_Get(target, mv::y, y));
    }
    f.line(2);
    if (argc == 1) CameraSetBool(mv::player_lock, true);
    f.line(3);
    if (argc >= 3) {
        CameraSet(mv::zoom_spd, f.arg(2));
        CameraSet(mv::vw_spd, Local(10.0));
    }
    f.line(4);
    CameraSet(mv::final_screen_ratio, f.arg(0));
    return result;
}

// camera_set_xborders(left, right): the horizontal target limits (the current ones ease).
RValue* qvl_Script_camera_set_xborders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set_xborders", self, other, result, argc, args, 2);
    f.line(1);
    CameraSetElement(mv::xborder_final, 0, f.arg(0));
    CameraSetElement(mv::xborder_final, 1, f.arg(1));
    return result;
}

// camera_set_yborders(top, bottom): the vertical target limits.
RValue* qvl_Script_camera_set_yborders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set_yborders", self, other, result, argc, args, 2);
    f.line(1);
    CameraSetElement(mv::yborder_final, 0, f.arg(0));
    CameraSetElement(mv::yborder_final, 1, f.arg(1));
    return result;
}

// camera_set_borders(x pair, y pair = [noone, noone]): both target pairs; a y pair holding
// noone leaves the vertical targets as they are. The pairs are indexed without checks.
RValue* qvl_Script_camera_set_borders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set_borders", self, other, result, argc, args, 2);
    Local noones, a, b;
    f.line(1);
    if (IsUndefined(f.arg(1))) {
        NewArray(f, &noones.v, -4.0, -4.0);
        Default(f, 1, noones);
    }
    f.line(2);
    Element_Get(f.argRef(0), 0, a);
    Element_Get(f.argRef(0), 1, b);
    Script(f, qvl_Script_camera_set_xborders, nullptr, a, b);
    f.line(3);
    Element_Get(f.argRef(1), 0, a);
    Element_Get(f.argRef(1), 1, b);
    if (Value_NotEqualsInt(&a.v, -4) && Value_NotEqualsInt(&b.v, -4))
        Script(f, qvl_Script_camera_set_yborders, nullptr, a, b);
    return result;
}

// camera_set_shake(strength in percent): a strength above 0 (its sign dropped) replaces the
// running shake, larger or smaller; 0 changes nothing.
RValue* qvl_Script_camera_set_shake(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_set_shake", self, other, result, argc, args, 1);
    Local strength, fraction;
    f.line(1);
    Builtin(f, bi::abs, &strength.v, f.arg(0));
    f.line(2);
    if (Value_GreaterInt(&strength.v, 0)) CameraSet(mv::shake, Div(fraction, strength, Local(100.0)));
    return result;
}

// The view's size and left and top edges, as the main controller copied them this step.
RValue* qvl_Script_camera_get_width(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_width", self, other, result, argc, args, 0);
    f.line(1);
    return Target_Get(kMain, mv::CAMERA_W, *result);
}
RValue* qvl_Script_camera_get_height(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_height", self, other, result, argc, args, 0);
    f.line(1);
    return Target_Get(kMain, mv::CAMERA_H, *result);
}
RValue* qvl_Script_camera_get_x(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_x", self, other, result, argc, args, 0);
    f.line(1);
    return Target_Get(kMain, mv::VW_X, *result);
}
RValue* qvl_Script_camera_get_y(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_y", self, other, result, argc, args, 0);
    f.line(1);
    return Target_Get(kMain, mv::VW_Y, *result);
}

// camera_get_xborders(): the horizontal target pair itself (not the easing one).
RValue* qvl_Script_camera_get_xborders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_xborders", self, other, result, argc, args, 0);
    f.line(1);
    return CameraGet(mv::xborder_final, *result);
}

// camera_get_zoom(): the current zoom factor (not the target).
RValue* qvl_Script_camera_get_zoom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_get_zoom", self, other, result, argc, args, 0);
    f.line(1);
    return CameraGet(mv::screen_ratio, *result);
}

// camera_reset(): the controller's Create again, which restores everything but its position.
RValue* qvl_Script_camera_reset(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_camera_reset", self, other, result, argc, args, 0);
    Local camera(static_cast<double>(kCamera));
    f.line(1);
    for (WithScope w(f, camera); w.Next();) Builtin(f, bi::event_perform, nullptr, 0.0, 0.0);
    return result;
}
