// o_Controller_camera: the one object that moves the game's view. The main controller creates
// it once and it is carried from room to room. Every step it keeps the camera of view 0 on
// the player (a little ahead in the player's facing, above or below as the up and down
// actions ask) or on a point scripts choose, inside limits that ease toward a camera zone's,
// zooms by steps toward a target, swings in zones that ask for it, shakes and rumbles the
// pad while a shake lasts, and on request renders the whole room into one PNG.
//
// The player (parent_Player) is read through the object by slot id: x, y, image_xscale,
// state and yspd. With no player instance the view follows the point xTo, yTo.
#include <cmath>

#include "objects.h"
#include "qvl.h"

namespace {

// The game's picture at zoom 1; the view is this times screen_ratio.
constexpr double kBaseWidth = 384;
constexpr double kBaseHeight = 216;
// How far before the picture the view matrix's eye stands, and the projection's far plane.
constexpr double kEyeDistance = 1000;
constexpr double kFarPlane = 32000;
// What a room screenshot's surface is cleared to (red 7, green 7, blue 30) before the room.
constexpr double kShotClearColour = 1967879;
// The script epsilon: a shake at or below it counts as none.
constexpr double kEpsilon = 0.00001;

double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}
void SetReal(QBObjectBase* object, const SlotRef& var, double value) {
    Member_Set(object, var, Local(value));
}
void SetBoolVar(QBObjectBase* object, const SlotRef& var, bool value) {
    Local v;
    Member_Set(object, var, SetBool(v, value));
}
// out := object.var[i].
RValue* PairGet(QBObjectBase* object, const SlotRef& var, int32_t i, Local& out) {
    Local pair;
    Member_Get(object, var, pair);
    return Element_Get(pair, i, out);
}
// object.var[i] := value; a pair shared with another variable is copied first, so only this
// variable's pair changes.
void PairSet(QBObjectBase* object, const SlotRef& var, int32_t i, const RValue& value) {
    Local pair;
    Member_Get(object, var, pair);
    Element_Set(pair, i, value);
    Member_Set(object, var, pair);
}

// out := view_camera[0].
RValue* ViewCamera(Local& out) {
    Value_SetUndefined(&out.v);
    Variable_GetBuiltin(nullptr, mv::view_camera.id, 0, &out.v);
    return &out.v;
}

// The camera's view matrix: looking from (x, y, -1000) toward (x, y, 1000), y down the screen.
void SetLookAt(CompiledFrame& f, const RValue& camera, double x, double y) {
    Local matrix;
    Builtin(f, bi::matrix_build_lookat, &matrix.v, x, y, -kEyeDistance, x, y, kEyeDistance, 0.0, 1.0, 0.0);
    Builtin(f, bi::camera_set_view_mat, nullptr, camera, matrix);
}
void SetOrtho(CompiledFrame& f, const RValue& camera, const RValue& width, const RValue& height) {
    Local matrix;
    Builtin(f, bi::matrix_build_projection_ortho, &matrix.v, width, height, 1.0, kFarPlane);
    Builtin(f, bi::camera_set_proj_mat, nullptr, camera, matrix);
}

// self.var := [0, size], a pair of its own.
void NewPair(CompiledFrame& f, const SlotRef& var, const RValue& size) {
    Local pair;
    NewArray(f, &pair.v, 0.0, size);
    Member_Set(f.self, var, pair);
}

// The screenshot is given up: one error line naming the room, its size and the surface
// error's own message, and the mode ends.
void RefuseShot(CompiledFrame& f, QBQVLException& e) {
    Local message, room, name, width, height;
    Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &message.v);
    BuiltinGlobal_Get(mv::room, room);
    Builtin(f, bi::room_get_name, &name.v, room);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    Script(f, qvl_Script_log_error, nullptr, "Screenshot of room", name, width, "x", height,
           "refused, the room is larger than the largest surface:", message);
    SetBoolVar(f.self, mv::screenshot_mode, false);
}

// Step 6: the point to follow from the player's position, facing and the look actions; x and
// y move part of the way there. Nothing moves while the player is in state 7 or 8.
void FollowPlayer(CompiledFrame& f, QBObjectBase* player) {
    Local screenRatio, one(1.0), up, down;
    if (Value_Equals(Member_Get(f.self, mv::screen_ratio, screenRatio), &one.v))
        SetReal(f.self, mv::vw_spd, 0.66);
    Local state;
    Member_Get(player, mv::state, state);
    if (Value_EqualsInt(&state.v, 7) || Value_EqualsInt(&state.v, 8)) return;
    Script(f, qvl_Script_key_press, &up.v, 3.0, 1.0);
    Script(f, qvl_Script_key_press, &down.v, 4.0, 1.0);
    Local yspd, five(5.0);
    double look = -24;
    if (down.Truthy() && Value_EqualsInt(&state.v, 4))
        look = 32;
    else if (Value_GreaterEqual(Member_Get(player, mv::yspd, yspd), &five.v))
        look = 32;
    else if (up.Truthy())
        look = -64;
    Local xTo, yTo, low, high;
    PairGet(f.self, mv::xborder_final, 0, low);
    PairGet(f.self, mv::xborder_final, 1, high);
    const double playerX = Real(player, mv::x);
    Builtin(f, bi::clamp, &xTo.v, playerX + Real(player, mv::image_xscale) * 32, low.Real() + 192,
            high.Real() - 192);
    Member_Set(f.self, mv::xTo, xTo);
    PairGet(f.self, mv::yborder_final, 0, low);
    PairGet(f.self, mv::yborder_final, 1, high);
    Builtin(f, bi::clamp, &yTo.v, Real(player, mv::y) + look, low.Real() + 108, high.Real() - 108);
    Member_Set(f.self, mv::yTo, yTo);
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
    SetReal(f.self, mv::x, x + (xTo.Real() - x) / 35);
    SetReal(f.self, mv::y, y + (yTo.Real() - y) / 10);
}

}  // namespace

// Create (also run again by camera_reset): the camera of view 0, its matrices at the
// controller's position, and every variable to its start value. x and y stay.
RValue* qvl_Object_o_Controller_camera_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_camera_Create_0", self, other, result, argc, args, 0);
    Local camera, width, height, base(kBaseWidth), baseHeight(kBaseHeight);
    f.line(1);
    Member_Set(f.self, mv::camera_id, *ViewCamera(camera));
    f.line(2);
    SetLookAt(f, camera, Real(f.self, mv::x), Real(f.self, mv::y));
    SetOrtho(f, camera, base, baseHeight);
    f.line(3);
    SetReal(f.self, mv::camera_index, 0);
    SetReal(f.self, mv::camera_setting_id, -4);
    SetReal(f.self, mv::camera_swing_t, 0);
    SetBoolVar(f.self, mv::player_lock, true);
    SetReal(f.self, mv::shake, 0);
    SetReal(f.self, mv::xTo, 0);
    SetReal(f.self, mv::yTo, 0);
    SetReal(f.self, mv::vw_spd, 1);
    SetReal(f.self, mv::zoom_spd, 0.1);
    SetReal(f.self, mv::transition_spd, 1);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    NewPair(f, mv::xborder, width);
    NewPair(f, mv::xborder_final, width);
    NewPair(f, mv::yborder, height);
    NewPair(f, mv::yborder_final, height);
    SetReal(f.self, mv::screen_ratio, 1);
    SetReal(f.self, mv::final_screen_ratio, 1);
    SetBoolVar(f.self, mv::screenshot_mode, false);
    SetReal(f.self, mv::depth, -2000);
    return result;
}

// Step.
RValue* qvl_Object_o_Controller_camera_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_camera_Step_0", self, other, result, argc, args, 0);
    Local camera, mode, a, b, spd, next, exists, lock;
    f.line(1);
    const double ratio = Real(f.self, mv::screen_ratio);
    const double w = kBaseWidth * ratio, h = kBaseHeight * ratio;
    f.line(2);
    if (Member_Get(f.self, mv::screenshot_mode, mode), mode.Truthy()) {
        Builtin(f, bi::event_user, nullptr, 0.0);
        return result;
    }
    f.line(3);
    Member_Get(f.self, mv::camera_id, camera);
    Builtin(f, bi::camera_set_view_size, nullptr, camera, w, h);
    f.line(4);
    const double transition = Real(f.self, mv::transition_spd);
    const struct {
        const SlotRef *current, *target;
        double rate;
    } kLimits[] = {{&mv::xborder, &mv::xborder_final, 0.33}, {&mv::yborder, &mv::yborder_final, 0.16}};
    for (int32_t i = 0; i < 2; ++i) {
        for (const auto& limit : kLimits) {
            PairGet(f.self, *limit.current, i, a);
            PairGet(f.self, *limit.target, i, b);
            if (!Value_NotEquals(&a.v, &b.v)) continue;
            Builtin(f, bi::lerp, &next.v, a, b, transition * limit.rate);
            PairSet(f.self, *limit.current, i, next);
        }
    }
    f.line(5);
    Local ratioNow, target;
    Member_Get(f.self, mv::screen_ratio, ratioNow);
    Member_Get(f.self, mv::final_screen_ratio, target);
    if (Value_NotEquals(&ratioNow.v, &target.v)) {
        Member_Get(f.self, mv::zoom_spd, spd);
        if (Value_Less(&target.v, &ratioNow.v))
            Sub(ratioNow, ratioNow, spd);
        else
            Add(ratioNow, ratioNow, spd);
        Member_Set(f.self, mv::screen_ratio, ratioNow);
    }
    f.line(6);
    Member_Get(f.self, mv::player_lock, lock);
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (lock.Truthy() && exists.Truthy()) {
        FollowPlayer(f, Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player)));
    } else {
        f.line(7);
        const double x = Real(f.self, mv::x), y = Real(f.self, mv::y), speed = Real(f.self, mv::vw_spd);
        SetReal(f.self, mv::x, x + (Real(f.self, mv::xTo) - x) / 100 * speed);
        SetReal(f.self, mv::y, y + (Real(f.self, mv::yTo) - y) / 50 * speed);
    }
    f.line(8);
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
    SetLookAt(f, camera, x, y);
    f.line(9);
    double swing = 0;
    Local zone, swings;
    Member_Get(f.self, mv::camera_setting_id, zone);
    Builtin(f, bi::instance_exists, &exists.v, zone);
    if (exists.Truthy()) {
        QBObjectBase* setting = Instance_Of(f, zone);
        if (Member_Get(setting, mv::camera_swing_v, swings), swings.Truthy()) {
            const double t = Real(f.self, mv::camera_swing_t) + 1;
            SetReal(f.self, mv::camera_swing_t, t);
            Local sine;
            Builtin(f, bi::dsin, &sine.v, t);
            swing = Real(setting, mv::camera_swing_yoff) +
                    Real(setting, mv::camera_swing_amplitude) * sine.Real();
        }
    }
    f.line(10);
    Local left, top;
    PairGet(f.self, mv::xborder, 0, a);
    PairGet(f.self, mv::xborder, 1, b);
    Builtin(f, bi::clamp, &left.v, x - w / 2, a, b.Real() - w);
    PairGet(f.self, mv::yborder, 0, a);
    PairGet(f.self, mv::yborder, 1, b);
    Builtin(f, bi::clamp, &top.v, y - h / 2 + swing, a.Real() + swing, b.Real() - h + swing);
    f.line(11);
    double shake = Real(f.self, mv::shake);
    if (std::abs(shake) > kEpsilon) {
        shake = std::abs(shake) > 0.005 ? shake * 0.9 : 0;
        SetReal(f.self, mv::shake, shake);
        Local dx, dy;
        Script(f, qvl_Script_rand, &dx.v, -shake, shake);
        Script(f, qvl_Script_rand, &dy.v, -shake, shake);
        left = left.Real() + dx.Real() * 16;
        top = top.Real() + dy.Real() * 16;
    }
    f.line(12);
    Builtin(f, bi::camera_set_view_pos, nullptr, camera, left, top);
    f.line(13);
    Local gamepad;
    if (Global_Get(gv::GP_ENABLE, gamepad), gamepad.Truthy()) {
        const double strength = std::abs(shake) > kEpsilon ? shake * 0.75 : 0;
        Script(f, qvl_Script_device_gamepad_vibrate, nullptr, 0.0, -1.0, strength);
    }
    return result;
}

// Room Start: the view starts on the player without easing; no zone is applied until the
// room's set-up or the transition that brought the player applies one.
RValue* qvl_Object_o_Controller_camera_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_camera_Other_4", self, other, result, argc, args, 0);
    Local exists, lock;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (exists.Truthy() && (Member_Get(f.self, mv::player_lock, lock), lock.Truthy())) {
        QBObjectBase* player = Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player));
        const double x = Real(player, mv::x), y = Real(player, mv::y);
        SetReal(f.self, mv::x, x);
        SetReal(f.self, mv::y, y);
        SetReal(f.self, mv::xTo, x + Real(player, mv::image_xscale) * 48);
        SetReal(f.self, mv::yTo, y);
        SetReal(f.self, mv::vw_spd, 1);
    }
    f.line(2);
    SetReal(f.self, mv::camera_setting_id, -4);
    SetReal(f.self, mv::camera_swing_t, 0);
    return result;
}

// User event 0, the screenshot set-up: every instance active and the whole room in view for
// the next frame's picture, captured by alarm 0. The application surface is asked for the
// room's size first: a room larger than the largest surface is refused before anything
// else changes.
RValue* qvl_Object_o_Controller_camera_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_camera_Other_10", self, other, result, argc, args, 0);
    Local surface, width, height, camera, zero(0.0);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    f.line(4);
    try {
        ScriptTryScope scope;
        BuiltinGlobal_Get(mv::application_surface, surface);
        Builtin(f, bi::surface_resize, nullptr, surface, width, height);
    } catch (QBQVLException& e) {
        RefuseShot(f, e);
        return result;
    }
    f.line(1);
    Builtin(f, bi::instance_activate_all, nullptr);
    f.line(2);
    Member_Get(f.self, mv::camera_id, camera);
    SetLookAt(f, camera, 0, 0);
    SetOrtho(f, camera, width, height);
    f.line(3);
    Builtin(f, bi::camera_set_view_pos, nullptr, camera, zero, zero);
    Builtin(f, bi::camera_set_view_size, nullptr, camera, width, height);
    f.line(5);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    return result;
}

// Alarm 0, the screenshot capture (before the Step of the frame after the set-up): the frame
// drawn with the whole room goes into working_directory + "screenshots/" + the room's name +
// ".png", and the application surface and the mode go back to normal.
RValue* qvl_Object_o_Controller_camera_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_camera_Alarm_0", self, other, result, argc, args, 0);
    Local shot, width, height, path, room, name, app, zero(0.0);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    BuiltinGlobal_Get(mv::application_surface, app);
    f.line(1);
    try {
        ScriptTryScope scope;
        Builtin(f, bi::surface_create, &shot.v, width, height);
    } catch (QBQVLException& e) {
        // The device's own limit can be below the application surface's.
        Builtin(f, bi::surface_resize, nullptr, app, kBaseWidth, kBaseHeight);
        RefuseShot(f, e);
        return result;
    }
    f.line(2);
    BuiltinGlobal_Get(mv::working_directory, path);
    Add(path, path, Local("screenshots/"));
    BuiltinGlobal_Get(mv::room, room);
    Builtin(f, bi::room_get_name, &name.v, room);
    Add(path, path, name);
    Add(path, path, Local(".png"));
    f.line(3);
    Builtin(f, bi::surface_set_target, nullptr, shot);
    Builtin(f, bi::draw_clear_alpha, nullptr, kShotClearColour, 0.0);
    Builtin(f, bi::draw_surface, nullptr, app, zero, zero);
    Builtin(f, bi::surface_reset_target, nullptr);
    f.line(4);
    Builtin(f, bi::surface_save, nullptr, shot, path);
    Builtin(f, bi::surface_free, nullptr, shot);
    f.line(5);
    Builtin(f, bi::surface_resize, nullptr, app, kBaseWidth, kBaseHeight);
    f.line(6);
    SetBoolVar(f.self, mv::screenshot_mode, false);
    return result;
}
