// o_sp_autosave: the autosave and its spinner in the bottom-right corner. Six coloured dots
// grow out of a centre point one after another while turning; when the sixth is full the
// game is saved (once), the spinner holds for 1.25 to 2 seconds, then the dots shrink away
// and it goes. The HUD's minimap is hidden while it lives, so that the two never overlap.
#include <array>

#include "objects.h"
#include "player_character.h"

namespace {

using player_character::Real;
using player_character::SetReal;

constexpr int kDots = 6;
constexpr double kFull = 5;          // a dot's distance from the centre when grown
constexpr double kGrowth = 0.25;     // per step, growing and shrinking
constexpr double kStagger = 15;      // steps between the starts of two dots
constexpr double kTurn = 3;          // degrees a step, clockwise on screen
constexpr double kCorner = 12;       // the centre's distance from the view's right and bottom
constexpr double kCentreColour = 5275647;
constexpr int32_t kHolding = 3, kShrinking = 28, kGrowing = 27;
constexpr double kSaveAll = 7;
// The dots' colours, red, green and blue, dot 0 first.
constexpr std::array<std::array<double, 3>, kDots> kColours = {
    {{96, 214, 99}, {96, 108, 214}, {222, 115, 216}, {222, 115, 216}, {188, 215, 244}, {229, 188, 76}}};

void SetInteger(QBObjectBase* self, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(self, var, v);
}

// On every HUD; nothing when there is none (a room without a player has no HUD).
void MinimapShown(CompiledFrame& f, bool shown) {
    Local v, huds(obj::o_GUI_HUD);
    SetBool(v, shown);
    for (WithScope w(f, huds); w.Next();) Member_Set(f.self, mv::minimap_visible, v);
}

// anim_len[i] moved by delta and kept within 0 to kFull, for every dot that grows: all of
// them, or only those whose start step has passed.
void MoveDots(CompiledFrame& f, double delta, bool staggered) {
    Local lengths, length, moved;
    Member_Get(f.self, mv::anim_len, lengths);
    const double t = Real(f.self, mv::anim_t);
    for (int32_t i = 0; i < kDots; ++i) {
        if (staggered && !player_character::Greater(t, kStagger * i)) continue;
        Element_Get(lengths, i, length);
        Builtin(f, bi::clamp, &moved.v, length.Real() + delta, 0.0, kFull);
        Element_Set(lengths.v, i, moved.v);
    }
    Member_Set(f.self, mv::anim_len, lengths);
}

double LastDot(QBObjectBase* self) {
    Local lengths, length;
    Member_Get(self, mv::anim_len, lengths);
    Element_Get(lengths, kDots - 1, length);
    return length.Real();
}

void Hold(CompiledFrame& f) {
    Local factor;
    const double t = Real(f.self, mv::anim_t) + 1;
    SetReal(f.self, mv::anim_t, t);
    // A fresh threshold each step: the hold ends on the first step that reaches its draw.
    Script(f, qvl_Script_rand, &factor.v, 1.25, 2.0);
    if (!player_character::Less(t, player_character::RoomSpeed() * factor.Real())) SetInteger(f.self, mv::state, kShrinking);
}

void Shrink(CompiledFrame& f) {
    Local undefined;
    MoveDots(f, -kGrowth, false);
    SetReal(f.self, mv::anim_alpha, Real(f.self, mv::anim_alpha) - 0.05);
    if (player_character::Greater(LastDot(f.self), 0)) return;
    MinimapShown(f, true);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

void Grow(CompiledFrame& f) {
    Local undefined;
    SetReal(f.self, mv::anim_t, Real(f.self, mv::anim_t) + 1);
    MoveDots(f, kGrowth, true);
    SetReal(f.self, mv::anim_alpha, Real(f.self, mv::anim_alpha) + 0.02);
    if (player_character::Less(LastDot(f.self), kFull)) return;
    SetInteger(f.self, mv::state, kHolding);
    SetReal(f.self, mv::anim_t, 0);
    // The one save: this branch is left for good on the step that completes the last dot.
    Script(f, qvl_Script_game_save_file, nullptr, kSaveAll, undefined, undefined);
}

}  // namespace

RValue* qvl_Object_o_sp_autosave_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_autosave_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local lengths, colours, colour;
    f.line(1);
    SetReal(me, mv::depth, -2000);
    SetInteger(me, mv::state, kGrowing);
    SetReal(me, mv::anim_alpha, 0);
    f.line(2);
    Builtin(f, bi::array_create, &lengths.v, static_cast<double>(kDots), 0.0);
    Member_Set(me, mv::anim_len, lengths);
    SetReal(me, mv::anim_dir, 90);
    Builtin(f, bi::array_create, &colours.v, static_cast<double>(kDots), 0.0);
    for (int32_t i = 0; i < kDots; ++i) {
        Builtin(f, bi::make_colour_rgb, &colour.v, kColours[i][0], kColours[i][1], kColours[i][2]);
        Element_Set(colours.v, i, colour.v);
    }
    Member_Set(me, mv::anim_col, colours);
    SetReal(me, mv::anim_t, 0);
    f.line(3);
    MinimapShown(f, false);
    return result;
}

RValue* qvl_Object_o_sp_autosave_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_autosave_Step_0", self, other, result, argc, args, 0);
    Local state;
    f.line(1);
    SetReal(f.self, mv::anim_dir, Real(f.self, mv::anim_dir) - kTurn);
    f.line(2);
    Member_Get(f.self, mv::state, state);
    if (Value_EqualsInt(&state.v, kHolding))
        Hold(f);
    else if (Value_EqualsInt(&state.v, kShrinking))
        Shrink(f);
    else
        Grow(f);
    return result;
}

// Draw GUI: the dots around the centre point, the point at twice their alpha (the drawing
// layer clamps it to 1).
RValue* qvl_Object_o_sp_autosave_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_autosave_Draw_64", self, other, result, argc, args, 0);
    Local w, h, lengths, colours, length, colour, dx, dy;
    f.line(1);
    Script(f, qvl_Script_camera_get_width, &w.v);
    Script(f, qvl_Script_camera_get_height, &h.v);
    const double cx = w.Real() - kCorner, cy = h.Real() - kCorner;
    f.line(2);
    const double alpha = Real(f.self, mv::anim_alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    f.line(3);
    Member_Get(f.self, mv::anim_len, lengths);
    Member_Get(f.self, mv::anim_col, colours);
    const double dir = Real(f.self, mv::anim_dir);
    for (int32_t i = 0; i < kDots; ++i) {
        Builtin(f, bi::draw_set_colour, nullptr, *Element_Get(colours, i, colour));
        Element_Get(lengths, i, length);
        const double d = dir + 60.0 * i;
        Builtin(f, bi::lengthdir_x, &dx.v, length, d);
        Builtin(f, bi::lengthdir_y, &dy.v, length, d);
        Builtin(f, bi::draw_circle, nullptr, cx + dx.Real(), cy + dy.Real(), length.Real() / 5, false);
    }
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha * 2);
    Builtin(f, bi::draw_set_colour, nullptr, kCentreColour);
    Builtin(f, bi::draw_circle, nullptr, cx, cy, 1.0, false);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}
