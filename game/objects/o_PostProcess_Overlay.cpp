// o_PostProcess_Overlay: finishes every frame with the chain of full-screen passes. Its Step
// eases the pass values toward their targets (bloom toward the room's, brightness and
// saturation toward the settings, the event-driven kicks back to rest); its Draw GUI copies
// the application surface, runs glitch, brightness and saturation, chromatic aberration,
// bloom, field of view, colour grading and radial blur over it and draws the result on the
// GUI layer. Alarm 0 starts the tile recolouring of the room (o_PostProcess_Tilemaps.cpp).
//
// At most one overlay lives: every half second it checks the shaders setting and the overlay
// count and removes itself when either says so.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "objects/post_process.h"
#include "qvl.h"

namespace {

using post_process::Greater;
using post_process::Real;

constexpr double kDepth = -900;
constexpr double kLutSprite = 68;
constexpr double kScreenshotKey = 113;  // F2
constexpr double kGlitchWidth = 384, kGlitchHeight = 216;

// The bloom pairs and the room global each follows, with its easing factor per step.
struct BloomPair {
    const SlotRef* pair;
    const SlotRef* global;
    double rate;
};
const BloomPair* BloomPairs(size_t* count) {
    static const BloomPair pairs[] = {
        {&mv::BM_intensity, &gv::ROOM_BLOOM, 0.1},         {&mv::BM_blur, &gv::ROOM_BLUR, 0.1},
        {&mv::BM_darken, &gv::ROOM_DARKEN, 0.1},           {&mv::BM_saturation, &gv::ROOM_SATURATION, 0.1},
        {&mv::BM_threshold, &gv::ROOM_THRESHOLD, 0.25},    {&mv::BM_range, &gv::ROOM_RANGE, 0.25},
    };
    *count = sizeof(pairs) / sizeof(pairs[0]);
    return pairs;
}

// member := [a, b].
void SetPair(CompiledFrame& f, QBObjectBase* me, const SlotRef& member, const RValue& a, const RValue& b) {
    Local pair;
    NewArray(f, &pair.v, a, b);
    Member_Set(me, member, pair);
}

double Element(QBObjectBase* me, const SlotRef& member, int32_t i) {
    Local array, v;
    Member_Get(me, member, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || array.v.arr == nullptr || array.v.arr->length <= i) return 0;
    Element_Get(array.v, i, v.v);
    return IsUndefined(v.v) ? 0 : v.Real();
}

void SetElement(QBObjectBase* me, const SlotRef& member, int32_t i, const RValue& value) {
    Local array;
    Member_Get(me, member, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array.v, i, value);
    Member_Set(me, member, array);
}

// Element 0 of the pair := lerp(element 0, element 1, rate) when the two differ.
void EaseElement(QBObjectBase* me, const SlotRef& pair, double rate) {
    const double current = Element(me, pair, 0), target = Element(me, pair, 1);
    if (!post_process::Differ(current, target)) return;
    SetElement(me, pair, 0, Local(current + (target - current) * rate));
}

// The LUT texture of frame LUT_index of the lookup-table sprite.
void RefreshLut(CompiledFrame& f, QBObjectBase* me) {
    Local index, texture;
    Member_Get(me, mv::LUT_index, index);
    Builtin(f, bi::sprite_get_texture, &texture.v, kLutSprite, index);
    Member_Set(me, mv::LUT_tex, texture);
}

void Settings(CompiledFrame& f, const char* name, Local& out) {
    Local key;
    Value_SetString(&key.v, name);
    Script(f, qvl_Script_game_get_settings, &out.v, "VISUAL", key);
}

}  // namespace

// Create: every pass value at rest, the bloom from the room, brightness and saturation from
// the settings; no work surfaces yet; the tile recolouring two steps later.
RValue* qvl_Object_o_PostProcess_Overlay_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, no, layers, names, count, rows;
    f.line(1);
    Member_Set(me, mv::depth, Local(kDepth));
    f.line(2);
    Settings(f, "brightness", v);
    SetPair(f, me, mv::AC_bright_diff, v, v);
    Settings(f, "saturation", v);
    SetPair(f, me, mv::AC_saturation_mix, v, v);
    size_t n = 0;
    const BloomPair* bloom = BloomPairs(&n);
    for (size_t i = 0; i < n; ++i) {
        Global_Get(*bloom[i].global, v);
        SetPair(f, me, *bloom[i].pair, v, v);
    }
    f.line(3);
    Member_Set(me, mv::CA_dis, Local(0.0));
    Member_Set(me, mv::CA_stable, Local(0.0));
    Member_Set(me, mv::RB_active, SetBool(no, false));
    Member_Set(me, mv::RB_time, Local(0.0));
    SetPair(f, me, mv::RB_pos_actual, Local(192.0), Local(108.0));
    SetPair(f, me, mv::RB_pos_final, Local(192.0), Local(108.0));
    SetPair(f, me, mv::RB_strong, Local(0.0), Local(0.0));
    SetPair(f, me, mv::RB_zoom, Local(1.0), Local(1.0));
    Member_Set(me, mv::RB_lerp_ratio, Local(0.01));
    f.line(4);
    Member_Set(me, mv::LUT_index, Local(0.0));
    Member_Set(me, mv::LUT_mix, Local(1.0));
    RefreshLut(f, me);
    f.line(5);
    Member_Set(me, mv::G_intensity, Local(0.0));
    Member_Set(me, mv::G_base, Local(0.0));
    Member_Set(me, mv::G_decay, Local(0.9));
    f.line(6);
    NewArray(f, &v.v, 50.0, 15.0, 50.0);
    Member_Set(me, mv::room_overlay_layer_col, v);
    f.line(7);
    post_process::AutotileLayers(f, mv::name, names);
    Builtin(f, bi::array_length, &count.v, names);
    Builtin(f, bi::array_create, &rows.v, count, 0.0);
    Member_Set(me, mv::tile_cmap_index, rows);
    f.line(8);
    for (const SlotRef* surface : {&mv::surfA, &mv::surfB, &mv::surfFOV}) Member_Set(me, *surface, Local(-1.0));
    Member_Set(me, mv::varcheck_t, Local(0.0));
    post_process::SetAlarm(me, 0, 2);
    return result;
}

// Room Start: the new room's bloom at once, without easing; its tiles two steps later.
RValue* qvl_Object_o_PostProcess_Overlay_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Other_4", self, other, result, argc, args, 0);
    Local v;
    f.line(1);
    size_t n = 0;
    const BloomPair* bloom = BloomPairs(&n);
    for (size_t i = 0; i < n; ++i) {
        Global_Get(*bloom[i].global, v);
        SetPair(f, f.self, *bloom[i].pair, v, v);
    }
    f.line(2);
    post_process::SetAlarm(f.self, 0, 2);
    return result;
}

// Alarm 0: the grading table again, then the tile recolouring once the room has its main tile
// layer (retried every third of a second until it has).
RValue* qvl_Object_o_PostProcess_Overlay_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Alarm_0", self, other, result, argc, args, 0);
    Local id;
    f.line(1);
    RefreshLut(f, f.self);
    f.line(2);
    Builtin(f, bi::layer_get_id, &id.v, "TILES_MAIN");
    if (!Value_EqualsInt(&id.v, -1)) {
        post_process::TileRecolouring_SetUp(f);
        return result;
    }
    f.line(3);
    post_process::SetAlarm(f.self, 0, post_process::RoomSpeed() / 3);
    return result;
}

namespace {

// Step 1: every half second the bloom targets follow the room and the overlay checks that it
// may live on. Answers false when it removed itself.
bool HalfSecondCheck(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local v, on, count, undefined;
    f.line(1);
    const double t = Real(me, mv::varcheck_t) + 1;
    Member_Set(me, mv::varcheck_t, Local(t));
    if (post_process::Less(t, post_process::RoomSpeed() * 0.5)) return true;
    size_t n = 0;
    const BloomPair* bloom = BloomPairs(&n);
    for (size_t i = 0; i < n; ++i) SetElement(me, *bloom[i].pair, 1, *Global_Get(*bloom[i].global, v));
    Script(f, qvl_Script_game_get_settings, &on.v, "VISUAL", "SHADERS", "enable");
    Builtin(f, bi::instance_number, &count.v, static_cast<double>(game_asset::object_o_PostProcess_Overlay));
    Member_Set(me, mv::varcheck_t, Local(0.0));
    if (!IsUndefined(on.v) && on.Truthy() && !Value_GreaterInt(&count.v, 1)) return true;
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return false;
}

// Step 3: the aberration decays by 0.91 a step while it is above its resting value and snaps
// to it within 0.01.
void DecayAberration(QBObjectBase* me) {
    const double stable = Real(me, mv::CA_stable);
    double dis = Real(me, mv::CA_dis);
    if (!post_process::Greater(std::fabs(dis), std::fabs(stable))) return;
    dis *= 0.91;
    if (!post_process::Greater(std::fabs(dis - stable), 0.01)) dis = stable;
    Member_Set(me, mv::CA_dis, Local(dis));
}

// Step 5: a held blur keeps its time, a released one counts down; the centre, strength and
// zoom ease toward their targets while there is time left.
void EaseRadialBlur(QBObjectBase* me) {
    const double time = Real(me, mv::RB_time);
    if (!post_process::Greater(time, 0)) return;
    Local active;
    Member_Get(me, mv::RB_active, active);
    Member_Set(me, mv::RB_time, Local(time + (active.Truthy() ? 0 : -1)));
    for (int32_t i = 0; i < 2; ++i) {
        const double actual = Element(me, mv::RB_pos_actual, i), target = Element(me, mv::RB_pos_final, i);
        if (post_process::Differ(actual, target))
            SetElement(me, mv::RB_pos_actual, i, Local(actual + (target - actual) * 0.05));
    }
    const double rate = Real(me, mv::RB_lerp_ratio);
    EaseElement(me, mv::RB_strong, rate);
    EaseElement(me, mv::RB_zoom, rate);
}

// Step 6: F2 asks the camera controller for a room screenshot, in a debug run only (the
// runner's debug_mode), so a released game never writes screenshots on a stray key.
void ScreenshotKey(CompiledFrame& f) {
    Local pressed, debug, yes;
    Builtin(f, bi::keyboard_check_pressed, &pressed.v, kScreenshotKey);
    if (!pressed.Truthy()) return;
    BuiltinGlobal_Get(mv::debug_mode, debug.v);
    if (!debug.Truthy()) return;
    Target_Set(static_cast<int32_t>(obj::o_Controller_camera), mv::screenshot_mode, SetBool(yes, true));
}

}  // namespace

// Step: the half-second check, brightness and saturation, aberration, bloom, radial blur, the
// screenshot key and the glitch decay, in that order.
RValue* qvl_Object_o_PostProcess_Overlay_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v;
    if (!HalfSecondCheck(f)) return result;
    f.line(2);
    // A settings record without the two values leaves the targets where they were.
    Settings(f, "brightness", v);
    if (!IsUndefined(v.v)) SetElement(me, mv::AC_bright_diff, 1, v);
    Settings(f, "saturation", v);
    if (!IsUndefined(v.v)) SetElement(me, mv::AC_saturation_mix, 1, v);
    for (const SlotRef* pair : {&mv::AC_bright_diff, &mv::AC_saturation_mix}) {
        const double current = Element(me, *pair, 0), target = Element(me, *pair, 1);
        SetElement(me, *pair, 0, Local(current + (target - current) * 0.1));
    }
    f.line(3);
    DecayAberration(me);
    f.line(4);
    size_t n = 0;
    const BloomPair* bloom = BloomPairs(&n);
    for (size_t i = 0; i < n; ++i) EaseElement(me, *bloom[i].pair, bloom[i].rate);
    f.line(5);
    EaseRadialBlur(me);
    f.line(6);
    ScreenshotKey(f);
    f.line(7);
    const double glitch = Real(me, mv::G_intensity) * Real(me, mv::G_decay);
    const double base = Real(me, mv::G_base);
    Member_Set(me, mv::G_intensity, Local(glitch < base ? base : glitch));
    return result;
}

namespace {

bool SurfaceExists(CompiledFrame& f, const SlotRef& member) {
    Local id, exists;
    Member_Get(f.self, member, id);
    Builtin(f, bi::surface_exists, &exists.v, id);
    return exists.Truthy();
}

// The glitch pass: the frame drawn through the glitch shader over the copy in surfA, with the
// jumble drawn afresh every frame. A glitch shader that cannot be set up leaves surfA as it is.
void GlitchPass(CompiledFrame& f, const RValue& surf_a) {
    Local active, r, app, intensity;
    f.line(1);
    Builtin(f, bi::surface_set_target, nullptr, surf_a);
    f.line(2);
    Script(f, qvl_Script_vexglitch_activate, &active.v, kGlitchWidth, kGlitchHeight);
    if (active.Truthy()) {
        f.line(3);
        Script(f, qvl_Script_vexglitch_config_preset, nullptr, 0.0);
        f.line(4);
        Script(f, qvl_Script_vexglitch_set_jumbleness, nullptr, 0.5);
        Script(f, qvl_Script_vexglitch_set_jumble_speed, nullptr, 2.5);
        f.line(5);
        Builtin(f, bi::random_range, &r.v, 0.2, 0.4);
        Script(f, qvl_Script_vexglitch_set_jumble_resolution, nullptr, r);
        Builtin(f, bi::random_range, &r.v, 0.2, 0.4);
        Script(f, qvl_Script_vexglitch_set_jumble_shift, nullptr, r);
        f.line(6);
        Script(f, qvl_Script_vexglitch_set_channel_shift, nullptr, 0.01);
        Script(f, qvl_Script_vexglitch_set_channel_dispersion, nullptr, 0.05);
        f.line(7);
        Script(f, qvl_Script_vexglitch_set_intensity, nullptr, *Member_Get(f.self, mv::G_intensity, intensity));
        f.line(8);
        BuiltinGlobal_Get(mv::application_surface, app.v);
        Builtin(f, bi::draw_surface, nullptr, app, 0.0, 0.0);
    }
    f.line(9);
    Builtin(f, bi::shader_reset, nullptr);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// The passes in their order over surfA, each leaving its result there.
void RunChain(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local a, b, fov, app, v[6], pos;
    Member_Get(me, mv::surfA, a);
    Member_Get(me, mv::surfB, b);
    Member_Get(me, mv::surfFOV, fov);
    f.line(21);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(22);
    BuiltinGlobal_Get(mv::application_surface, app.v);
    Builtin(f, bi::surface_copy, nullptr, a, 0.0, 0.0, app);
    f.line(23);
    if (post_process::Greater(Real(me, mv::G_intensity), 0)) GlitchPass(f, a);
    f.line(24);
    Script(f, qvl_Script_draw_surface_bright_sat, nullptr, a, b, Local(Element(me, mv::AC_bright_diff, 0)),
           Local(Element(me, mv::AC_saturation_mix, 0)));
    f.line(25);
    const double dis = Real(me, mv::CA_dis);
    if (post_process::Greater(std::fabs(dis), 0))
        Script(f, qvl_Script_draw_surface_chroma_aberration, nullptr, a, b, Local(dis));
    f.line(26);
    const SlotRef* bloom[] = {&mv::BM_threshold, &mv::BM_range, &mv::BM_intensity,
                              &mv::BM_blur,      &mv::BM_darken, &mv::BM_saturation};
    for (int i = 0; i < 6; ++i) v[i] = Element(me, *bloom[i], 0);
    Script(f, qvl_Script_draw_surface_bloom, nullptr, a, b, v[0], v[1], v[2], v[3], v[4], v[5]);
    f.line(27);
    Script(f, qvl_Script_draw_surface_fov, nullptr, a, b, fov);
    f.line(28);
    if (post_process::Greater(Real(me, mv::LUT_index), 0)) {
        Local mix, table;
        Script(f, qvl_Script_draw_surface_recolorize_LUT, nullptr, a, b, *Member_Get(me, mv::LUT_mix, mix),
               *Member_Get(me, mv::LUT_tex, table));
    }
    f.line(29);
    if (post_process::Greater(Real(me, mv::RB_time), 0))
        Script(f, qvl_Script_draw_surface_radial_blur, nullptr, a, b, *Member_Get(me, mv::RB_pos_actual, pos),
               Local(Element(me, mv::RB_strong, 0)), Local(Element(me, mv::RB_zoom, 0)));
    f.line(30);
    Builtin(f, bi::draw_surface, nullptr, a, 0.0, 0.0);
}

// The work surfaces at the view's size, each one that does not exist.
void MakeSurfaces(CompiledFrame& f) {
    Local w, h, made;
    f.line(31);
    Script(f, qvl_Script_camera_get_width, &w.v);
    Script(f, qvl_Script_camera_get_height, &h.v);
    for (const SlotRef* surface : {&mv::surfA, &mv::surfB, &mv::surfFOV}) {
        if (SurfaceExists(f, *surface)) continue;
        Builtin(f, bi::surface_create, &made.v, w, h);
        Member_Set(f.self, *surface, made);
    }
}

}  // namespace

// Draw GUI: the chain over the room's frame when all three work surfaces exist; otherwise the
// missing ones are made and nothing is drawn this frame. The field-of-view pass needs the
// third surface too, so the chain waits for it as well.
RValue* qvl_Object_o_PostProcess_Overlay_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Draw_64", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    if (SurfaceExists(f, mv::surfA) && SurfaceExists(f, mv::surfB) && SurfaceExists(f, mv::surfFOV))
        RunChain(f);
    else
        MakeSurfaces(f);
    return result;
}

// Clean Up: the three work surfaces go with the overlay.
RValue* qvl_Object_o_PostProcess_Overlay_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_CleanUp_0", self, other, result, argc, args, 0);
    Local id;
    f.line(1);
    for (const SlotRef* surface : {&mv::surfA, &mv::surfB, &mv::surfFOV})
        Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, *surface, id));
    return result;
}

// Draw: nothing in the room's own pass; the overlay draws only on the GUI layer.
RValue* qvl_Object_o_PostProcess_Overlay_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Overlay_Draw_0", self, other, result, argc, args, 0);
    return result;
}
