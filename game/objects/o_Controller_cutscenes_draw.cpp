// o_Controller_cutscenes, Draw GUI: the current prompt over the game at GUI scale 1: the timer
// bar shrinking toward the middle of the bottom edge, the key glyph with its mode's name (or
// the up to four answers of a choice around a direction glyph) and, for a hold, the filled
// part of the glyph tinted through the flat-colour shader. It only reads the record.
#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Real;
using player_character::Same;
using player_character::Truthy;

namespace {

constexpr double kWidth = 384, kHeight = 216;
constexpr double kGap = 10;
constexpr double kLowTime = 6306815, kWhite = 16777215, kShadow = 1967879;
constexpr double kLockedHighlight = 5275647, kHighlight = 6769487, kSelectedShadow = 2097280;
constexpr double kFlatColourShader = 11;

// The timer bar: both halves from the middle of the bottom edge, their length the time left,
// white-ish when full and red from a fifth of the time down. A timer without a length (or
// with none left) draws nothing.
void DrawTimer(CompiledFrame& f, QBObjectBase* me) {
    const double full = Real(me, mv::TIMER_MAX);
    if (!Greater(full, 0)) return;
    const double ratio = Real(me, mv::TIMER) / full;
    const double half = kWidth * ratio / 2;
    if (!Greater(half, 0)) return;
    Local colour;
    Builtin(f, bi::merge_colour, &colour.v, kLowTime, kWhite, ratio - 0.2 > 0 ? ratio - 0.2 : 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, colour);
    Builtin(f, bi::draw_rectangle, nullptr, kWidth / 2 - half, kHeight - 2, kWidth / 2, kHeight, false);
    Builtin(f, bi::draw_rectangle, nullptr, kWidth / 2, kHeight - 2, kWidth / 2 + half, kHeight, false);
}

// A key prompt: the glyph and the mode's name under it.
void DrawKeyPrompt(CompiledFrame& f, QBObjectBase* me, const Local& kx, const Local& ky) {
    Local key, frame, mode, font, name, zero(0.0);
    Member_Get(me, mv::KEY, key);
    Member_Get(me, mv::KEY_INDEX, frame);
    Script(f, qvl_Script_draw_key, nullptr, key, frame, kx, ky);
    Script(f, qvl_Script_font_get, &font.v, zero);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Script(f, qvl_Script_key_get_state_name, &name.v, *Member_Get(me, mv::KEY_TYPE, mode));
    Script(f, qvl_Script_draw_text_shadow, nullptr, kx, ky.Real() + 9, name, kWhite, 1.0, kShadow);
}

// Where slot i's text stands and how it is aligned: left, up, right, down of the glyph.
struct SlotLayout {
    double dx, dy;
    double valign, halign;
};
constexpr SlotLayout kSlots[4] = {{-kGap, 0, 1, 2}, {0, -kGap, 2, 1}, {kGap, 0, 1, 0}, {0, kGap, 0, 1}};

// The translucent box behind the selected answer, fading out to both sides.
void DrawHighlight(CompiledFrame& f, int slot, double x, double y, const Local& text, bool locked) {
    Local width, height;
    const double c = locked ? kLockedHighlight : kHighlight;
    Builtin(f, bi::draw_set_alpha, nullptr, 0.33);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, c);
    Builtin(f, bi::string_width, &width.v, text);
    Builtin(f, bi::string_height, &height.v, text);
    const double tw = width.Real(), th = height.Real() - 1;
    double x1 = x, y1 = y, x2 = x, y2 = y;
    switch (slot) {
        case 0:
            x1 = x - tw, y1 = y - th / 2, x2 = x, y2 = y + th / 2;
            break;
        case 1:
            x1 = x - tw / 2, y1 = y - th, x2 = x + tw / 2, y2 = y;
            break;
        case 2:
            x1 = x, y1 = y - th / 2, x2 = x + tw, y2 = y + th / 2;
            break;
        default:
            x1 = x - tw / 2, y1 = y, x2 = x + tw / 2, y2 = y + th;
            break;
    }
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x1 - 8, y1, x1 - 1, y2, 0.0, c, c, 0.0, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x2 + 1, y1, x2 + 8, y2, c, 0.0, 0.0, c, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
}

// A choice prompt: the answers around the glyph, the selected one lit, then the glyph of the
// selected direction (action 0 while nothing is selected).
void DrawChoicePrompt(CompiledFrame& f, QBObjectBase* me, const Local& kx, const Local& ky) {
    Local font, texts, text, zero(0.0), empty("");
    Script(f, qvl_Script_font_get, &font.v, zero);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Member_Get(me, mv::CHOICE_TEXT, texts);
    const double selected = Real(me, mv::CHOICE_KEY_SELECTED);
    const bool locked = Truthy(me, mv::CHOICE_LOCK);
    for (int32_t i = 0; i < 4; ++i) {
        Element_Get(texts, i, text);
        if (Value_Equals(&text.v, &empty.v)) continue;
        const SlotLayout& at = kSlots[i];
        const double x = kx.Real() + at.dx, y = ky.Real() + at.dy;
        Builtin(f, bi::draw_set_valign, nullptr, at.valign);
        Builtin(f, bi::draw_set_halign, nullptr, at.halign);
        const bool lit = Same(i, selected);
        if (lit) DrawHighlight(f, i, x, y, text, locked);
        Script(f, qvl_Script_draw_text_shadow, nullptr, x, y, text, lit ? kWhite : kHighlight, 1.0,
               lit ? kSelectedShadow : kShadow);
    }
    static constexpr double kGlyphOfSlot[4] = {1, 3, 2, 4};
    double action = 0;
    for (int i = 0; i < 4; ++i)
        if (Same(selected, i)) action = kGlyphOfSlot[i];
    Script(f, qvl_Script_draw_key, nullptr, action, Same(selected, -1) ? 0.0 : 1.0, kx, ky);
}

// A hold: the glyph's top KEY_HOLD_VALUE per cent drawn again in the shader's flat colour.
void DrawHoldTint(CompiledFrame& f, QBObjectBase* me, const Local& kx, const Local& ky) {
    Local colour, alpha, key, frame;
    const double hold = Real(me, mv::KEY_HOLD_VALUE);
    Builtin(f, bi::shader_set, nullptr, kFlatColourShader);
    Builtin(f, bi::shader_get_uniform, &colour.v, kFlatColourShader, "u_newColour");
    Builtin(f, bi::shader_get_uniform, &alpha.v, kFlatColourShader, "f_newColour_alpha");
    Builtin(f, bi::shader_set_uniform_f, nullptr, colour, 0.15, 1.0, 0.85);
    Builtin(f, bi::shader_set_uniform_f, nullptr, alpha, 0.125 * hold / 100);
    Member_Get(me, mv::KEY, key);
    Member_Get(me, mv::KEY_INDEX, frame);
    Script(f, qvl_Script_draw_key, nullptr, key, frame, kx, ky, 16.0, 16 * hold / 100);
    Builtin(f, bi::shader_reset, nullptr);
}

}  // namespace

RValue* qvl_Object_o_Controller_cutscenes_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_cutscenes_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!Truthy(me, mv::ON)) return result;
    Local one(1.0), kx, ky, at;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr, one);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    if (Truthy(me, mv::TIMER_ON) && Truthy(me, mv::TIMER_VISIBLE)) DrawTimer(f, me);
    f.line(3);
    Script(f, qvl_Script_wrap, &kx.v, *Member_Get(me, mv::KEY_X, at), kWidth);
    Script(f, qvl_Script_wrap, &ky.v, *Member_Get(me, mv::KEY_Y, at), kHeight);
    if (Same(Real(me, mv::CHOICE_ID), -4)) {
        f.line(4);
        DrawKeyPrompt(f, me, kx, ky);
    } else {
        f.line(5);
        DrawChoicePrompt(f, me, kx, ky);
    }
    if (Same(Real(me, mv::KEY_TYPE), 1)) {
        f.line(6);
        DrawHoldTint(f, me, kx, ky);
    }
    f.line(7);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}
