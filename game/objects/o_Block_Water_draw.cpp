// The drawing of o_Block_Water: additive, so the water brightens what lies behind it. Its
// surface row and body come from its own sprite, two faint layers of a scrolling texture lie
// over them, the scene just above the surface is mirrored into the pool, and two gradients
// tint the surface band and fade the body with depth. A filler pool is a plain body drawn
// from where it was placed. The texture and the mirror each keep one reused surface.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects/o_Block_Water.h"
#include "player_character.h"

using player_character::Truthy;

namespace {

// Sets the surface as the drawing target; false when it cannot be targeted (no graphics
// device), when there is nothing to draw into and no target to reset.
bool Target(CompiledFrame& f, const RValue& surface) {
    Local ok;
    Builtin(f, bi::surface_set_target, &ok.v, surface);
    return ok.Truthy();
}

constexpr double kTexture = game_asset::sprite_spr_water_texture;
constexpr double kOverlay = game_asset::sprite_spr_water_reflex_overlay;
constexpr double kShader = 7;  // the water reflection shader
constexpr double kWhite = 16777215, kTeal = 8421376, kBlue = 16711680, kBlack = 0;
constexpr double kMirrorMax = 32;  // pixels of scene mirrored, however deep the pool

bool SurfaceExists(CompiledFrame& f, const SlotRef& var) {
    Local id, out;
    Builtin(f, bi::surface_exists, &out.v, *Member_Get(f.self, var, id));
    return out.Truthy();
}

double Width(QBObjectBase* me) {
    return MemberReal(me, mv::image_xscale) * 16;
}
double Height(QBObjectBase* me) {
    return MemberReal(me, mv::image_yscale) * 16;
}

// The reflection strip's size: as wide as the pool but never wider than the room, as high as
// the pool but never more than 32 pixels.
void StripSize(QBObjectBase* me, double& rw, double& rh) {
    Local roomWidth;
    BuiltinGlobal_Get(mv::room_width, roomWidth);
    rw = std::min(Width(me), roomWidth.Real());
    rh = std::min(Height(me), kMirrorMax);
}

double CameraValue(CompiledFrame& f, CompiledFunction fn) {
    Local out;
    Script(f, fn, &out.v);
    return out.Real();
}

void TextureLayers(CompiledFrame& f, QBObjectBase* me) {
    if (!SurfaceExists(f, mv::water_tex_surf)) {
        Builtin(f, bi::event_user, nullptr, 1.0);
        return;
    }
    const double t = MemberReal(me, mv::y_time);
    Local c, surf;
    Builtin(f, bi::dcos, &c.v, t / 2);
    const double ox = c.Real() * 16, oy = std::fmod(t / 8, 32.0);
    const double top = Truthy(me, mv::is_filler) ? -4 : 4 + MemberReal(me, mv::y_off);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), w = Width(me), h = Height(me);
    Member_Get(me, mv::water_tex_surf, surf);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.066);
    Builtin(f, bi::draw_surface_part, nullptr, surf, 16 + ox, 32 - oy, w, h, x, y + top);
    Builtin(f, bi::draw_surface_part, nullptr, surf, 16 - ox / 2, 32 + oy, w, h, x, y + top);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
}

void FillerBody(CompiledFrame& f, QBObjectBase* me) {
    const double x = MemberReal(me, mv::x), y0 = MemberReal(me, mv::ystart), w = Width(me), h = Height(me);
    Local sprite;
    Member_Get(me, mv::sprite_index, sprite);
    Builtin(f, bi::draw_sprite_ext, nullptr, sprite, 0.0, x, y0 - 4, MemberReal(me, mv::image_xscale),
            MemberReal(me, mv::image_yscale) + 0.25, 0.0, kWhite, 0.75);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.35);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x, y0 - 4, x + w, y0 + h + 4, kBlue, kBlue, kBlack, kBlack, false);
}

void LiveBody(CompiledFrame& f, QBObjectBase* me) {
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y), off = MemberReal(me, mv::y_off);
    const double xs = MemberReal(me, mv::image_xscale), ys = MemberReal(me, mv::image_yscale);
    const double w = Width(me), h = Height(me);
    Local sprite;
    Member_Get(me, mv::sprite_index, sprite);
    Builtin(f, bi::draw_sprite_ext, nullptr, sprite, 1.0, x, y + off, xs, 1.0, 0.0, kWhite, 0.75);
    if (ys > 1) Builtin(f, bi::draw_sprite_ext, nullptr, sprite, 0.0, x, y + 16 + off, xs, ys, 0.0, kWhite, 0.75);
    if (Truthy(me, mv::water_reflex)) Builtin(f, bi::event_user, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.45);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x, y + 4 + off, x + w - 1, y + 16 + off, kTeal, kTeal, kBlue, kBlue,
            false);
    if (ys > 1)
        Builtin(f, bi::draw_rectangle_colour, nullptr, x, y + 17 + off, x + w - 1, y + 17 + h + off, kBlue, kBlue,
                kBlack, kBlack, false);
}

// Settings.VISUAL.SHADERS.bloom; a record without it counts as off.
bool BloomOn() {
    Local node;
    Global_Get(gv::Settings, node.v);
    for (const SlotRef* member : {&mv::VISUAL, &mv::SHADERS, &mv::bloom}) {
        QBObjectBase* record = Struct_Of(node.v);
        Local next;
        if (record == nullptr || !Object_GetVar(record, member->id, ARRAY_NO_INDEX, &next.v)) return false;
        node = next;
    }
    return node.Truthy();
}

}  // namespace

RValue* qvl_Object_o_Block_Water_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(2);
    if (Truthy(me, mv::water_texture)) TextureLayers(f, me);
    f.line(3);
    if (Truthy(me, mv::is_filler)) {
        FillerBody(f, me);
    } else {
        f.line(4);
        LiveBody(f, me);
    }
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}

// User Event 0: the reflection. A missing surface is made (empty) and used from the next Draw;
// otherwise the strip of this frame's scene right above the surface line is copied, overlaid,
// and drawn upside down into the pool through the reflection shader, additively at a third.
RValue* qvl_Object_o_Block_Water_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    double rw = 0, rh = 0;
    StripSize(me, rw, rh);
    f.line(1);
    if (!SurfaceExists(f, mv::water_surf)) {
        Local made;
        Builtin(f, bi::surface_create, &made.v, rw, rh);
        Member_Set(me, mv::water_surf, made);
        return result;
    }
    f.line(2);
    const double cx = CameraValue(f, qvl_Script_camera_get_x), cy = CameraValue(f, qvl_Script_camera_get_y);
    const double s = MemberReal(me, mv::y_off) + 4, x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    Local surf, app, time, size;
    Member_Get(me, mv::water_surf, surf);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    if (!Target(f, surf)) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    BuiltinGlobal_Get(mv::application_surface, app);
    Builtin(f, bi::draw_surface_part, nullptr, app, x - cx, y - cy - rh + s, rw, rh, 0.0, 0.0);
    Builtin(f, bi::draw_sprite_ext, nullptr, kOverlay, 0.0, 0.0, 0.0, rw / 16, 1.0, 0.0, kWhite, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
    Builtin(f, bi::shader_set, nullptr, kShader);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_Time_x, time), MemberReal(me, mv::wave_t));
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_Size, size), rw, rh);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    Builtin(f, bi::draw_surface_ext, nullptr, surf, x, y + rh + s, 1.0, -1.0, 0.0, kWhite, 0.33);
    Builtin(f, bi::shader_reset, nullptr);
    return result;
}

// User Event 1: the texture surface, (w + 32) x (h + 64) so that both layers can scroll within
// it, painted once with the texture stretched over it and softened when bloom is on.
RValue* qvl_Object_o_Block_Water_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Water_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double tw = Width(me) + 32, th = Height(me) + 64;
    f.line(2);
    if (!SurfaceExists(f, mv::water_tex_surf)) {
        Local made;
        Builtin(f, bi::surface_create, &made.v, tw, th);
        Member_Set(me, mv::water_tex_surf, made);
    }
    // Without a graphics device no surface can be made: there is nothing to paint into.
    if (!SurfaceExists(f, mv::water_tex_surf)) return result;
    f.line(3);
    Local surf;
    Member_Get(me, mv::water_tex_surf, surf);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    if (!Target(f, surf)) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(4);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kTexture, 0.0, 0.0, 0.0, tw, th);
    Builtin(f, bi::surface_reset_target, nullptr);
    f.line(5);
    if (BloomOn()) Script(f, qvl_Script_draw_surface_blur, nullptr, surf, tw, th, 0.66);
    return result;
}
