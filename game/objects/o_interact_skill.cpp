// o_interact_skill: a skill shrine. It pulses in place with the skill's glyph floating above it
// and a cloud of held souls around it. Used, it raises thin letterbox bars, locks the player,
// starts a radial-blur pulse and lets all its souls fly to the player; then it drifts to the
// player, stretches and fades, and once it has vanished it hands over to the glyph, whose
// finale opens the skill's card.
//
// A room has one shrine: the glyph is made unique, so a second shrine would find the first
// one's glyph. It leaves that glyph with the first shrine's skill and logs a warning instead
// of pointing it at its own.
#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;

namespace {

constexpr double kViolet = 14052448;  // red 0x60, green 0x6C, blue 0xD6
constexpr double kSoulsWorth = 1000;  // the souls together
constexpr double kGlyphCharging = 27;
constexpr double kSoulHoming = 5;

void SetFlag(QBObjectBase* self, const SlotRef& var, bool value) {
    Local v;
    Member_Set(self, var, SetBool(v, value));
}

double Trig(CompiledFrame& f, const SlotRef& fn, double degrees) {
    Local out;
    Builtin(f, fn, &out.v, degrees);
    return out.Real();
}

bool Exists(CompiledFrame& f, const RValue& instance) {
    Local yes;
    Builtin(f, bi::instance_exists, &yes.v, instance);
    return yes.Truthy();
}

// The glyph above the shrine: the room's one glyph, made here when there is none yet.
void MakeGlyph(CompiledFrame& f, QBObjectBase* me) {
    Local glyph, skill;
    const bool shared = Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_o_vfx_glyph)) != nullptr;
    Script(f, qvl_Script_instance_create_unique, &glyph.v, Real(me, mv::x),
           Real(me, mv::y) - Real(me, mv::glyph_ydist), static_cast<double>(game_asset::object_o_vfx_glyph));
    Member_Set(me, mv::glyph_inst, glyph);
    Member_Get(me, mv::SKILL_ID, skill);
    if (shared) {
        Local text;
        Builtin(f, bi::string, &text.v, skill);
        Add(text, Local("A second skill shrine in this room shares the first one's glyph: its skill "), text);
        Add(text, text, Local(" is not given."));
        Script(f, qvl_Script_log_warning, nullptr, text);
        return;
    }
    Member_Set(Instance_Of(f, glyph), mv::SKILL_ID, skill);
}

// 15 to 25 held souls above the shrine, worth about 1000 together, slower than loose ones.
void MakeSouls(CompiledFrame& f, QBObjectBase* me) {
    Local souls, count, made, no;
    NewArray(f, &souls.v);
    Script(f, qvl_Script_irand, &count.v, 15.0, 25.0);
    const int32_t n = Value_AsInt32(&count.v);
    Local each;
    Builtin(f, bi::round, &each.v, kSoulsWorth / n);  // the runtime's round: 62.5 gives 62
    for (int32_t i = 0; i < n; ++i) {
        Script(f, qvl_Script_vfx_create, &made.v, Real(me, mv::x), Real(me, mv::bbox_top) - 10,
               static_cast<double>(game_asset::object_o_vfx_soul_stamina));
        QBObjectBase* soul = Instance_Of(f, made);
        SetReal(soul, mv::col, kViolet);
        Member_Set(soul, mv::soul_val, each);
        SetFlag(soul, mv::can_be_collected, false);
        SetReal(soul, mv::xspd, Real(soul, mv::xspd) * 0.8);
        SetReal(soul, mv::yspd, Real(soul, mv::yspd) * 0.75);
        Element_Set(souls.v, i, made);
    }
    Member_Set(me, mv::souls_inst, souls);
}

}  // namespace

// Pre-Create: the parent's presets, then no skill, the glyph 96 pixels up, drawn by itself.
RValue* qvl_Object_o_interact_skill_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_skill_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    SetReal(me, mv::SKILL_ID, -1);
    SetReal(me, mv::glyph_ydist, 96);
    SetFlag(me, mv::DRAW_SELF, true);
    return result;
}

// Create: the parent's, then the pulse at rest, the glyph and the held souls.
RValue* qvl_Object_o_interact_skill_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_skill_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Builtin(f, bi::event_inherited, nullptr);
    f.line(1);
    SetReal(me, mv::depth, -20);
    SetReal(me, mv::image_blend, kViolet);
    SetReal(me, mv::t_alpha, 0);
    SetReal(me, mv::t_scale, 0);
    SetReal(me, mv::xscale, 1);
    SetReal(me, mv::yscale, 1);
    SetFlag(me, mv::to_end, false);
    f.line(2);
    MakeGlyph(f, me);
    f.line(3);
    MakeSouls(f, me);
    return result;
}

// Step: the parent's availability rule, then the idle pulse (a slow glow, a shape that
// narrows as it grows taller) or, once used, the drift to the player while it stretches and
// fades; when it is a sliver the glyph starts its finale and the shrine goes.
RValue* qvl_Object_o_interact_skill_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_skill_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Builtin(f, bi::event_inherited, nullptr);
    f.line(1);
    const double tAlpha = Real(me, mv::t_alpha) + 1, tScale = Real(me, mv::t_scale) + 1;
    SetReal(me, mv::t_alpha, tAlpha);
    SetReal(me, mv::t_scale, tScale);
    if (!player_character::Truthy(me, mv::to_end)) {
        f.line(2);
        SetReal(me, mv::alpha, 0.45 + 0.16 * Trig(f, bi::dcos, tAlpha));
        const double xscale = 0.75 + 0.25 * Trig(f, bi::dsin, 2 * tScale);
        SetReal(me, mv::xscale, xscale);
        SetReal(me, mv::yscale, 1.33 - xscale);
        return result;
    }
    f.line(3);
    if (QBObjectBase* player =
            Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_parent_Player))) {
        const double x = Real(me, mv::x);
        SetReal(me, mv::x, x + (Real(player, mv::x) - x) * 0.25);
    }
    const double xscale = Real(me, mv::xscale) * 0.95;
    SetReal(me, mv::xscale, xscale);
    SetReal(me, mv::yscale, Real(me, mv::yscale) * 1.15);
    SetReal(me, mv::alpha, Real(me, mv::alpha) * 0.975);
    if (player_character::Greater(xscale, 0.01)) return result;
    Local glyph, undefined;
    Member_Get(me, mv::glyph_inst, glyph);
    if (Exists(f, glyph)) player_character::SetInt(Instance_Of(f, glyph), mv::state, kGlyphCharging);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// User Event 0, used by the player: thin bars up, the player held, a radial-blur pulse and
// the shrine's sound; it starts to vanish and every held soul flies to the player.
RValue* qvl_Object_o_interact_skill_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_skill_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined, no, souls, soul, count;
    f.line(1);
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.1, undefined);
    f.line(2);
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
    f.line(3);
    Script(f, qvl_Script_shaders_radial_activate, nullptr, player_character::RoomSpeed() * 3.66, -0.1, 0.95,
           0.005);
    f.line(4);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_shrine_activate), 0.85,
           1.33);
    f.line(5);
    SetFlag(me, mv::to_end, true);
    f.line(6);
    Member_Get(me, mv::souls_inst, souls);
    Script(f, qvl_Script_size, &count.v, souls);
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        Element_Get(souls.v, i, soul);
        if (!Exists(f, soul)) continue;  // a soul something else removed meanwhile
        QBObjectBase* s = Instance_Of(f, soul);
        SetFlag(s, mv::can_be_collected, true);
        player_character::SetInt(s, mv::state, kSoulHoming);
    }
    return result;
}

// Draw: five additive copies of the shrine in its tint, from narrow and tall to wide and
// flat, at its own scales and opacity.
RValue* qvl_Object_o_interact_skill_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_skill_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined, blend, alpha;
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(2);
    const double xscale = Real(me, mv::xscale), yscale = Real(me, mv::yscale);
    Member_Get(me, mv::image_blend, blend);
    Member_Get(me, mv::alpha, alpha);
    for (int i = 1; i <= 5; ++i)
        Script(f, qvl_Script_draw_self_ext, nullptr, undefined, undefined, undefined, undefined,
               xscale * i / 1.75, yscale / (i / 2.5), 0.0, blend, alpha);
    f.line(3);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}
