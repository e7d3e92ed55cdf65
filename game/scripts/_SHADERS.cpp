// Script asset _SHADERS: the scripts through which the rest of the game drives the post-process
// overlay. Each writes fields of every overlay instance; with no overlay the writes go nowhere
// and nothing is reported. The radial-blur and chromatic-aberration scripts return at once
// while the shaders setting is off; the colour-grading and glitch scripts write regardless.
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

RValue* qvl_GlobalScript__SHADERS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SHADERS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::shaders_radial_activate, qvl_Script_shaders_radial_activate);
    BindMethod(gv::shaders_radial_deactivate, qvl_Script_shaders_radial_deactivate);
    BindMethod(gv::shaders_chroma_set_stable, qvl_Script_shaders_chroma_set_stable);
    BindMethod(gv::shaders_chroma_set_distance, qvl_Script_shaders_chroma_set_distance);
    BindMethod(gv::shaders_lut_set_index, qvl_Script_shaders_lut_set_index);
    BindMethod(gv::shaders_lut_set_mix, qvl_Script_shaders_lut_set_mix);
    BindMethod(gv::shaders_glitch_set_intensity, qvl_Script_shaders_glitch_set_intensity);
    BindMethod(gv::shaders_glitch_set_base, qvl_Script_shaders_glitch_set_base);
    BindMethod(gv::shaders_glitch_set_decay, qvl_Script_shaders_glitch_set_decay);
    BindMethod(gv::shaders_glitch_set, qvl_Script_shaders_glitch_set);
    BindMethod(gv::shaders_glitch_reset, qvl_Script_shaders_glitch_reset);
    return result;
}

namespace {

constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;
constexpr double kLutSprite = 68;  // one colour-grading table per frame

// Settings.VISUAL.SHADERS.enable.
bool ShadersOn(CompiledFrame& f) {
    Local on;
    Script(f, qvl_Script_game_get_settings, &on.v, "VISUAL", "SHADERS", "enable");
    return on.Truthy();
}

// pair[1] := value on the instance's array member (the target its Step eases toward).
void SetTarget(QBObjectBase* overlay, const SlotRef& pair, const RValue& value) {
    Local array;
    Member_Get(overlay, pair, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array, 1, value);
    Member_Set(overlay, pair, array);
}
void SetTarget(QBObjectBase* overlay, const SlotRef& pair, double value) {
    SetTarget(overlay, pair, Local(value).v);
}

// member := value on every overlay.
void SetOnOverlays(CompiledFrame& f, const SlotRef& member, const RValue& value) {
    for (WithScope w(f, Local(kOverlay)); w.Next();) Member_Set(f.self, member, value);
}

}  // namespace

// shaders_radial_activate(time, strong, zoom, lerp_ratio = 0.125): a radial-blur pulse held
// until released, its strength and zoom eased toward the targets, centred on the first player
// in view coordinates (with no player the centre keeps its target).
RValue* qvl_Script_shaders_radial_activate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_radial_activate", self, other, result, argc, args, 4);
    Local yes, exists, player(static_cast<double>(obj::parent_Player));
    Default(f, 3, Local(0.125));
    f.line(1);
    if (!ShadersOn(f)) return result;
    f.line(2);
    Builtin(f, bi::instance_exists, &exists.v, player);
    Local dx, dy;
    if (exists.Truthy()) {
        Local px, py, cx, cy;
        QBObjectBase* first = Instance_Of(f, player.v);
        Member_Get(first, mv::x, px);
        Member_Get(first, mv::y, py);
        Script(f, qvl_Script_camera_get_x, &cx.v);
        Script(f, qvl_Script_camera_get_y, &cy.v);
        Sub(dx, px, cx);
        Sub(dy, py, cy);
    }
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Set(f.self, mv::RB_active, SetBool(yes, true));
        Member_Set(f.self, mv::RB_time, f.arg(0));
        SetTarget(f.self, mv::RB_strong, f.arg(1));
        SetTarget(f.self, mv::RB_zoom, f.arg(2));
        Member_Set(f.self, mv::RB_lerp_ratio, f.arg(3));
        if (!exists.Truthy()) continue;
        Local centre;
        NewArray(f, &centre.v, dx, dy);
        Member_Set(f.self, mv::RB_pos_final, centre);
    }
    return result;
}

// shaders_chroma_set_stable(stable = 0): the resting aberration the decay stops at.
RValue* qvl_Script_shaders_chroma_set_stable(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_chroma_set_stable", self, other, result, argc, args, 1);
    Default(f, 0, Local(0.0));
    f.line(1);
    if (!ShadersOn(f)) return result;
    f.line(2);
    SetOnOverlays(f, mv::CA_stable, f.arg(0));
    return result;
}

// shaders_lut_set_index(index): the colour-grading table (0: no grading). The texture is
// looked up even with no overlay to take it.
RValue* qvl_Script_shaders_lut_set_index(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_lut_set_index", self, other, result, argc, args, 1);
    Local texture;
    f.line(1);
    Builtin(f, bi::sprite_get_texture, &texture.v, kLutSprite, f.arg(0));
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Set(f.self, mv::LUT_index, f.arg(0));
        Member_Set(f.self, mv::LUT_tex, texture);
    }
    return result;
}

// shaders_lut_set_mix(mix = 1): the grading's strength.
RValue* qvl_Script_shaders_lut_set_mix(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_lut_set_mix", self, other, result, argc, args, 1);
    Default(f, 0, Local(1.0));
    f.line(1);
    SetOnOverlays(f, mv::LUT_mix, f.arg(0));
    return result;
}

// shaders_glitch_set_intensity(intensity): a glitch kick, decayed by the overlay each step.
RValue* qvl_Script_shaders_glitch_set_intensity(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_glitch_set_intensity", self, other, result, argc, args, 1);
    f.line(1);
    SetOnOverlays(f, mv::G_intensity, f.arg(0));
    return result;
}

// shaders_glitch_set_base(base): the floor the glitch intensity never decays below.
RValue* qvl_Script_shaders_glitch_set_base(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_glitch_set_base", self, other, result, argc, args, 1);
    f.line(1);
    SetOnOverlays(f, mv::G_base, f.arg(0));
    return result;
}

// shaders_glitch_set_decay(decay): the factor applied to the glitch intensity each step.
RValue* qvl_Script_shaders_glitch_set_decay(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_glitch_set_decay", self, other, result, argc, args, 1);
    f.line(1);
    SetOnOverlays(f, mv::G_decay, f.arg(0));
    return result;
}

// shaders_glitch_set(intensity, base, decay = 0.9): the three glitch setters in that order.
RValue* qvl_Script_shaders_glitch_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_glitch_set", self, other, result, argc, args, 3);
    Default(f, 2, Local(0.9));
    f.line(1);
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, f.arg(0));
    Script(f, qvl_Script_shaders_glitch_set_base, nullptr, f.arg(1));
    Script(f, qvl_Script_shaders_glitch_set_decay, nullptr, f.arg(2));
    return result;
}

// shaders_glitch_reset(): no glitch, no floor, the usual decay.
RValue* qvl_Script_shaders_glitch_reset(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_glitch_reset", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, 0.0);
    Script(f, qvl_Script_shaders_glitch_set_base, nullptr, 0.0);
    Script(f, qvl_Script_shaders_glitch_set_decay, nullptr, 0.9);
    return result;
}

// shaders_chroma_set_distance(distance): every overlay's CA_dis := distance, which its Step
// then decays back to the resting value.
RValue* qvl_Script_shaders_chroma_set_distance(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_chroma_set_distance", self, other, result, argc, args, 1);
    f.line(1);
    if (!ShadersOn(f)) return result;
    f.line(2);
    for (WithScope w(f, Local(kOverlay)); w.Next();) Member_Set(f.self, mv::CA_dis, f.arg(0));
    return result;
}

// shaders_radial_deactivate(): the radial blur lets go: not active, its strength eased toward
// 0 and its zoom toward 1 at 0.055 a step, over the time it has left.
RValue* qvl_Script_shaders_radial_deactivate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_radial_deactivate", self, other, result, argc, args, 0);
    Local off;
    f.line(1);
    if (!ShadersOn(f)) return result;
    f.line(2);
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Set(f.self, mv::RB_active, SetBool(off, false));
        SetTarget(f.self, mv::RB_strong, 0);
        SetTarget(f.self, mv::RB_zoom, 1);
        Member_Set(f.self, mv::RB_lerp_ratio, Local(0.055));
    }
    return result;
}
