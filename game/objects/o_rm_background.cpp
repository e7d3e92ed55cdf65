// o_rm_background: one parallax layer of a room. At its creation it makes a room layer of its
// own holding the background sprite, blurred the more the farther the layer lies from depth
// 100 (foreground layers most), and then moves that layer against the camera every step. The
// instance draws just in front of its layer: an optional fill below a background shorter than
// the room and a faint tint in the overlay's colour that builds up over the far layers as haze.
#include <algorithm>
#include <cmath>

#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kOverlay = 57;     // o_PostProcess_Overlay
constexpr double kScreenFill = 30;  // plain sprite stretched over the view for the tint
constexpr double kViewW = 384, kViewH = 216;
constexpr double kEpsilon = 0.00001;

double CameraScript(CompiledFrame& f, CompiledFunction fn) {
    Local out;
    Script(f, fn, &out.v);
    return out.Real();
}

bool OverlayExists(CompiledFrame& f) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, kOverlay);
    return exists.Truthy();
}

void SetFlag(QBObjectBase* me, const SlotRef& var, bool value) {
    Local b;
    Member_Set(me, var, SetBool(b, value));
}

// The overlay's colour [red, green, blue] as one colour value.
void OverlayColour(CompiledFrame& f, Local& out) {
    Local rgb, r, g, b;
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Get(f.self, mv::room_overlay_layer_col, rgb);
        break;
    }
    Element_Get(rgb, 0, r);
    Element_Get(rgb, 1, g);
    Element_Get(rgb, 2, b);
    Builtin(f, bi::make_colour_rgb, &out.v, r, g, b);
}

// The layer's new position from the view's corner: with camera_lock it rides with the view
// and lags by the factor, else it sits in the room shifted by the factor.
double Follow(bool locked, double base, double view, double factor) {
    return locked ? base + view + view * factor : base + view * factor;
}

}  // namespace

RValue* qvl_Object_o_rm_background_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::bg_name, scenery::kNone);
    MemberReal_Set(me, mv::bg_layer, 0);
    MemberReal_Set(me, mv::bg_alpha, 1);
    SetFlag(me, mv::camera_lock, true);
    MemberReal_Set(me, mv::pos_x, 0);
    MemberReal_Set(me, mv::pos_y, 0);
    MemberReal_Set(me, mv::pos_x_offset, 0);
    MemberReal_Set(me, mv::pos_y_offset, 0);
    SetFlag(me, mv::tiled_x, true);
    SetFlag(me, mv::tiled_y, false);
    SetFlag(me, mv::fill_y, false);
    for (const SlotRef* bound : {&mv::x_min, &mv::x_max, &mv::y_min, &mv::y_max}) MemberReal_Set(me, *bound, -1);
    SetFlag(me, mv::is_foreground, false);
    return result;
}

RValue* qvl_Object_o_rm_background_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v;
    f.line(1);
    const double place = MemberReal(me, mv::bg_layer);
    const bool foreground = player_character::Truthy(me, mv::is_foreground);
    const double depth = (foreground ? -550 : 100) + place * 2;
    MemberReal_Set(me, mv::depth, depth);
    f.line(2);
    Member_Set(me, mv::bx, *Member_Get(me, mv::pos_x, v));
    Member_Set(me, mv::by, *Member_Get(me, mv::pos_y, v));
    Member_Set(me, mv::xoff, *Member_Get(me, mv::pos_x_offset, v));
    Member_Set(me, mv::yoff, *Member_Get(me, mv::pos_y_offset, v));
    Member_Set(me, mv::xtiled, *Member_Get(me, mv::tiled_x, v));
    Member_Set(me, mv::ytiled, *Member_Get(me, mv::tiled_y, v));
    MemberReal_Set(me, mv::_vw_x, CameraScript(f, qvl_Script_camera_get_x));
    MemberReal_Set(me, mv::_vw_y, CameraScript(f, qvl_Script_camera_get_y));
    f.line(3);
    Local number, name, layer, element, sprite, flag;
    Builtin(f, bi::string, &number.v, depth);
    Add(name, Local("BG_LAYER_"), number);
    Builtin(f, bi::layer_create, &layer.v, depth, name);
    Member_Set(me, mv::bg_layer, layer);
    f.line(4);
    Builtin(f, bi::layer_background_create, &element.v, layer, *Member_Get(me, mv::bg_name, sprite));
    Member_Set(me, mv::bg_layer_id, element);
    Builtin(f, bi::layer_background_htiled, nullptr, element, *Member_Get(me, mv::xtiled, flag));
    Builtin(f, bi::layer_background_vtiled, nullptr, element, *Member_Get(me, mv::ytiled, flag));
    Builtin(f, bi::layer_background_alpha, nullptr, element, *Member_Get(me, mv::bg_alpha, v));
    f.line(5);
    Local fx, yes;
    Builtin(f, bi::fx_create, &fx.v, "_filter_large_blur");
    // A data file without the blur filter gives no filter: the layer then stays sharp.
    if (Value_Kind(&fx.v) == VALUE_OBJECT) {
        Builtin(f, bi::fx_set_parameter, nullptr, fx, "g_Radius", std::abs(depth - 100) * 0.1 + 0.33);
        Builtin(f, bi::fx_set_single_layer, nullptr, fx, SetBool(yes, true));
        Builtin(f, bi::layer_set_fx, nullptr, layer, fx);
    }
    f.line(6);
    if (Value_EqualsInt(&sprite.v, static_cast<int32_t>(scenery::kNone))) {
        scenery::Del(f);
        return result;
    }
    f.line(7);
    MemberReal_Set(me, mv::depth, depth - 1);
    f.line(8);
    if (OverlayExists(f)) {
        Local colour;
        OverlayColour(f, colour);
        Member_Set(me, mv::_col_top, colour);
    }
    return result;
}

RValue* qvl_Object_o_rm_background_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (std::abs(CameraScript(f, qvl_Script_camera_get_zoom) - 1) <= kEpsilon) {
        MemberReal_Set(me, mv::_vw_x, CameraScript(f, qvl_Script_camera_get_x));
        MemberReal_Set(me, mv::_vw_y, CameraScript(f, qvl_Script_camera_get_y));
    }
    f.line(2);
    const double px = MemberReal(me, mv::xoff) * 3, py = MemberReal(me, mv::yoff) * 3;
    f.line(3);
    const bool locked = player_character::Truthy(me, mv::camera_lock);
    double x = Follow(locked, MemberReal(me, mv::bx), MemberReal(me, mv::_vw_x), px);
    double y = Follow(locked, MemberReal(me, mv::by), MemberReal(me, mv::_vw_y), py);
    f.line(4);
    const double xMin = MemberReal(me, mv::x_min), yMin = MemberReal(me, mv::y_min);
    if (xMin != -1 && yMin != -1) {
        x = std::clamp(x, xMin, std::max(xMin, MemberReal(me, mv::x_max)));
        y = std::clamp(y, yMin, std::max(yMin, MemberReal(me, mv::y_max)));
    }
    MemberReal_Set(me, mv::x, x);
    MemberReal_Set(me, mv::y, y);
    f.line(5);
    Local layer;
    Member_Get(me, mv::bg_layer, layer);
    Builtin(f, bi::layer_x, nullptr, layer, x);
    Builtin(f, bi::layer_y, nullptr, layer, y);
    return result;
}

RValue* qvl_Object_o_rm_background_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sprite;
    Member_Get(me, mv::bg_name, sprite);
    f.line(1);
    if (player_character::Truthy(me, mv::fill_y)) {
        Local layer, lx, ly, info, w, h, roomW, roomH;
        Member_Get(me, mv::bg_layer, layer);
        Builtin(f, bi::layer_get_x, &lx.v, layer);
        Builtin(f, bi::layer_get_y, &ly.v, layer);
        Builtin(f, bi::sprite_get_info, &info.v, sprite);
        if (QBObjectBase* s = Struct_Of(info.v)) {
            const double width = MemberReal(s, mv::width), height = MemberReal(s, mv::height);
            BuiltinGlobal_Get(mv::room_width, roomW.v);
            BuiltinGlobal_Get(mv::room_height, roomH.v);
            if (width > 0)
                Builtin(f, bi::draw_sprite_part_ext, nullptr, sprite, 0.0, 0.0, height - 1, width, height, lx,
                        ly.Real() + height - 1, roomW.Real() / width, roomH, -1.0, 1.0);
        }
    }
    f.line(2);
    // A background made before the overlay existed has no tint colour: it draws no tint, as
    // it would without an overlay, until the room is built again.
    Local tint;
    if (!player_character::Truthy(me, mv::is_foreground) && OverlayExists(f) && scenery::HasMember(me, mv::_col_top, tint)) {
        const double cx = CameraScript(f, qvl_Script_camera_get_x), cy = CameraScript(f, qvl_Script_camera_get_y);
        Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kScreenFill, 0.0, cx, cy, cx + kViewW, cy + kViewH, tint,
                0.1);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    }
    return result;
}
