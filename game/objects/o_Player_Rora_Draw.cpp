// o_Player_Rora's drawing. With the recolour setting on, the sprite is drawn in up to four
// passes: a flat-colour rim while the stamina-full flash runs, the plain sprite, a banded
// overlay after a level-up, and the cloak pass that repaints the three cloak colours with the
// player's chosen ones. With it off, the plain sprite only. The shader handles are looked up
// once, at Create (only the rim's two are looked up at each use).
#include <algorithm>

#include "player_character.h"
#include "qvl.h"

namespace {

using namespace player_character;

constexpr double kLevelUpShader = 10;
constexpr double kFlatColourShader = 11;
constexpr double kCloakShader = 12;
constexpr double kHitTint = 14185438;  // pink (red 222, green 116, blue 216) while in state 19
constexpr double kWhite = 16777215;

// member := shader_get_uniform(shader, name).
void Uniform(CompiledFrame& f, const SlotRef& member, double shader, const char* name) {
    Local handle, text;
    Value_SetString(&text.v, name);
    Builtin(f, bi::shader_get_uniform, &handle.v, shader, text);
    Member_Set(f.self, member, handle);
}

// out := [shader_get_uniform(shader, a), ... b, ... c].
void Uniforms(CompiledFrame& f, RValue* out, double shader, const char* a, const char* b, const char* c) {
    Local handles[3], name;
    const char* const names[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        Value_SetString(&name.v, names[i]);
        Builtin(f, bi::shader_get_uniform, &handles[i].v, shader, name);
    }
    NewArray(f, out, handles[0], handles[1], handles[2]);
}

// The stamina-full rim: the frame in a flat green-blue at the four one-pixel offsets, its
// green and then its alpha falling over the two seconds of the flash.
void Outline(CompiledFrame& f, double outlineLeft) {
    Local colour, alpha, sprite, frame, x, y, undefined;
    Builtin(f, bi::shader_set, nullptr, kFlatColourShader);
    Builtin(f, bi::shader_get_uniform, &colour.v, kFlatColourShader, "u_newColour");
    Builtin(f, bi::shader_get_uniform, &alpha.v, kFlatColourShader, "f_newColour_alpha");
    const double t = outlineLeft / (RoomSpeed() * 2);
    Builtin(f, bi::shader_set_uniform_f, nullptr, colour, 0.0, t, 0.75);
    Builtin(f, bi::shader_set_uniform_f, nullptr, alpha, std::clamp(t * 2, 0.0, 1.0));
    Member_Get(f.self, mv::sprite_index, sprite);
    Member_Get(f.self, mv::image_index, frame);
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::y, y);
    Script(f, qvl_Script_draw_sprite_cross, nullptr, sprite, frame, x, y, undefined, undefined, undefined, undefined);
    SetReal(f.self, mv::show_outline_t, outlineLeft - 1);
    Builtin(f, bi::shader_reset, nullptr);
}

// The level-up overlay over the plain sprite: held at alpha 0.65 while more than 0.65 of its
// time is left, then fading out with it.
void LevelUpOverlay(CompiledFrame& f, double left) {
    Local shader, sprite, frame, uvs, u0, u2, handle;
    const double speed = RoomSpeed();
    const double a = std::clamp(left / (speed * 2.5), 0.0, 0.65);
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    Builtin(f, bi::shader_set, nullptr, *Member_Get(f.self, mv::lvl_up_shader, shader));
    Member_Get(f.self, mv::sprite_index, sprite);
    Member_Get(f.self, mv::image_index, frame);
    Builtin(f, bi::sprite_get_uvs, &uvs.v, sprite, frame);
    Element_Get(uvs, 0, u0);
    Element_Get(uvs, 2, u2);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_uv, handle), u0, u2);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_time, handle), left / speed);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_spd, handle), 0.85);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_section, handle), 0.8);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_sat, handle), 0.95);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_bright, handle), 0.8);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(f.self, mv::lvl_up_u_mix, handle), a);
    Builtin(f, bi::draw_self, nullptr);
    Builtin(f, bi::shader_reset, nullptr);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    SetReal(f.self, mv::lvl_up_shader_t, left - 1);
}

// The cloak pass: each old cloak colour replaced by the new colour of the same index; the
// colours go to the shader as they are, 0 to 255.
void Cloak(CompiledFrame& f) {
    Local shader, olds, news, oldHandles, newHandles, colour, handle, r, g, b, tolerance;
    Builtin(f, bi::shader_set, nullptr, *Member_Get(f.self, mv::cloak_shader, shader));
    Member_Get(f.self, mv::cloak_old_col, olds);
    Member_Get(f.self, mv::cloak_new_col, news);
    Member_Get(f.self, mv::cloak_u_old_cols, oldHandles);
    Member_Get(f.self, mv::cloak_u_new_cols, newHandles);
    const auto set = [&](RValue& handles, RValue& colours, int32_t i) {
        Element_Get(handles, i, handle);
        Element_Get(colours, i, colour);
        Element_Get(colour, 0, r);
        Element_Get(colour, 1, g);
        Element_Get(colour, 2, b);
        Builtin(f, bi::shader_set_uniform_f, nullptr, handle, r, g, b);
    };
    for (int32_t i = 0; i < 3; ++i) {
        set(oldHandles, olds, i);
        set(newHandles, news, i);
    }
    Member_Get(f.self, mv::cloak_u_tolerance, handle);
    Builtin(f, bi::shader_set_uniform_f, nullptr, handle, *Member_Get(f.self, mv::cloak_tolerance, tolerance));
    Builtin(f, bi::draw_self, nullptr);
    Builtin(f, bi::shader_reset, nullptr);
}

}  // namespace

namespace player_character {

void SetUpDrawing(CompiledFrame& f) {
    Local handles, oldColours, c0, c1, c2, cloak;
    SetReal(f.self, mv::lvl_up_shader, kLevelUpShader);
    SetReal(f.self, mv::lvl_up_shader_t, 0);
    Uniform(f, mv::lvl_up_u_uv, kLevelUpShader, "u_uv");
    Uniform(f, mv::lvl_up_u_time, kLevelUpShader, "u_time");
    Uniform(f, mv::lvl_up_u_spd, kLevelUpShader, "u_speed");
    Uniform(f, mv::lvl_up_u_section, kLevelUpShader, "u_section");
    Uniform(f, mv::lvl_up_u_sat, kLevelUpShader, "u_saturation");
    Uniform(f, mv::lvl_up_u_bright, kLevelUpShader, "u_brightness");
    Uniform(f, mv::lvl_up_u_mix, kLevelUpShader, "u_mix");
    SetReal(f.self, mv::cloak_shader, kCloakShader);
    NewArray(f, &c0.v, 133.0, 139.0, 249.0);
    NewArray(f, &c1.v, 78.0, 94.0, 206.0);
    NewArray(f, &c2.v, 39.0, 39.0, 89.0);
    NewArray(f, &oldColours.v, c0, c1, c2);
    Member_Set(f.self, mv::cloak_old_col, oldColours);
    Member_Set(f.self, mv::cloak_new_col, *Global_Get(gv::PLAYER_CLOAK, cloak));
    Uniforms(f, &handles.v, kCloakShader, "u_oldColour_0", "u_oldColour_1", "u_oldColour_2");
    Member_Set(f.self, mv::cloak_u_old_cols, handles);
    Uniforms(f, &handles.v, kCloakShader, "u_newColour_0", "u_newColour_1", "u_newColour_2");
    Member_Set(f.self, mv::cloak_u_new_cols, handles);
    Uniform(f, mv::cloak_u_tolerance, kCloakShader, "f_tolerance");
    SetReal(f.self, mv::cloak_tolerance, 0.01);
}

}  // namespace player_character

RValue* qvl_Object_o_Player_Rora_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Player_Rora_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    if (Truthy(f.self, mv::player_recolor)) {
        const double outlineLeft = Real(f.self, mv::show_outline_t);
        if (Greater(outlineLeft, 0)) Outline(f, outlineLeft);
        Builtin(f, bi::draw_self, nullptr);
        const double levelUpLeft = Real(f.self, mv::lvl_up_shader_t);
        if (Greater(levelUpLeft, 0)) LevelUpOverlay(f, levelUpLeft);
        Cloak(f);
    } else {
        f.line(3);
        Builtin(f, bi::draw_self, nullptr);
    }
    f.line(4);
    SetReal(f.self, mv::image_blend, Same(Real(f.self, mv::state), 19) ? kHitTint : kWhite);
    return result;
}
