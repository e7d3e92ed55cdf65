// Script asset _OTHER_FUNCTIONS, the shadowed and outlined texts: each copy goes through
// draw_text_fixed, so a bad text is logged and its instance deactivated instead of ending the
// game. Both leave the draw colour at the text colour. Beside them the information text with
// key glyphs, drawn by the dialogue markup drawer of _TEXTBOXS.
#include "qvl.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kShadowBlue = 1967879;  // red 7, green 7, blue 30

}  // namespace

// draw_text_shadow(x, y, text, colour = white, depth = 1, shadow colour = dark blue,
// xscale = 1, yscale = 1, angle = 0): shadow copies at y, y + 1, ... y + depth, then the text
// at y: depth 1 shows one pixel of shadow under every glyph; a negative depth draws no shadow.
RValue* qvl_Script_draw_text_shadow(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_text_shadow", self, other, result, argc, args, 9);
    Local one(1.0), at_y;
    f.line(1);
    Default(f, 3, Local(kWhite));
    Default(f, 4, one);
    Default(f, 5, Local(kShadowBlue));
    Default(f, 6, one);
    Default(f, 7, one);
    Default(f, 8, Local(0.0));
    f.line(2);
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(5));
    f.line(3);
    for (Local i(0.0); Value_LessEqual(&i.v, &f.arg(4)); Add(i, i, one)) {
        Add(at_y, f.arg(1), i);
        Script(f, qvl_Script_draw_text_fixed, nullptr, f.arg(0), at_y, f.arg(2), f.arg(6), f.arg(7), f.arg(8));
    }
    f.line(4);
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(3));
    Script(f, qvl_Script_draw_text_fixed, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(6), f.arg(7), f.arg(8));
    return result;
}

// draw_text_outline(x, y, text, colour = white, outline colour = dark blue): nine copies in
// the outline colour around (and at) the point, then the text on top.
RValue* qvl_Script_draw_text_outline(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_text_outline", self, other, result, argc, args, 5);
    Local at_x, at_y;
    f.line(1);
    Default(f, 3, Local(kWhite));
    Default(f, 4, Local(kShadowBlue));
    f.line(2);
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(4));
    f.line(3);
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            Sub(at_x, f.arg(0), Local(static_cast<double>(i)));
            Sub(at_y, f.arg(1), Local(static_cast<double>(j)));
            Script(f, qvl_Script_draw_text_fixed, nullptr, at_x, at_y, f.arg(2));
        }
    }
    f.line(4);
    Builtin(f, bi::draw_set_colour, nullptr, f.arg(3));
    Script(f, qvl_Script_draw_text_fixed, nullptr, f.arg(0), f.arg(1), f.arg(2));
    return result;
}

// draw_text_info(x, y, text, keys, spacing = true): an information text one pixel below y,
// wrapped at the dialogue box's width and drawn with the dialogue markup and a shadow; each
// "%key%" becomes a key glyph (the next entry of keys) with a space on either side. With
// centred alignment each line is centred on x.
RValue* qvl_Script_draw_text_info(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_text_info", self, other, result, argc, args, 5);
    Local text, widths, below;
    f.line(1);
    Default(f, 4, true);
    f.line(2);
    Builtin(f, bi::string_replace_all, &text.v, f.arg(2), "%key%", " \xEC\x8D\x90 ");  // U+C350
    f.line(3);
    Script(f, qvl_Script_textbox_fix_message, &text.v, text);
    f.line(4);
    Script(f, qvl_Script_textbox_get_lines_width, &widths.v, text);
    f.line(5);
    Add(below, f.arg(1), Local(1.0));
    Script(f, qvl_Script_textbox_draw_colored_text, nullptr, f.arg(0), below, text, widths, true, f.arg(3),
           f.arg(4));
    return result;
}
