// Script asset _TEXTBOXS, the text markup every dialogue, subtitle, pop-up and information text
// carries: word wrap to a pixel width, line widths without the hidden marks, and the drawer
// that colours, waves, hides and skips characters and puts a key glyph at each key mark. All
// three measure and draw in the caller's current font and alignment. Not built: the
// typewriter's control marks (textbox_check_special_chars), which act on the dialogue text box.
#include <string_view>

#include "qvl.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kShadowBlue = 1967879;  // red 7, green 7, blue 30
constexpr double kDefaultWidth = 340;    // the dialogue box's text surface
constexpr double kLineHeight = 11;
constexpr double kCentre = 1;  // fa_center
constexpr const char* kKeyMark = "\xEC\x8D\x90";  // U+C350

// The text of a string value ("" for any other value).
std::string_view TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return v.str->text;
}

// The colour an opening mark starts while no colour is active (white for any other
// character). The rainbow's "^" is not here: its colour depends on the time and place.
double OpeningColour(std::string_view ch) {
    if (ch == "*") return 46076;
    if (ch == "<") return 4899723;
    if (ch == "[") return 5275647;
    if (ch == "{") return 6306815;
    if (ch == "(") return 6769487;
    return kWhite;
}

bool ClosesColour(std::string_view ch) {
    return ch == "*" || ch == ">" || ch == "]" || ch == "}" || ch == ")" || ch == "^";
}

bool IsHidden(std::string_view ch) {
    return ch == "{" || ch == "}" || ch == "~" || ch == "^" || ch == "*";
}

// The per-letter spacing correction of a character, by its upper-case form.
double SpacingOffset(std::string_view upper) {
    if (upper == "M" || upper == "W") return 0.5;
    if (upper == "\xC2\xA1") return -2;  // ¡
    for (std::string_view narrow : {"T", "V", "Y", "I", "\xC3\x8D" /* Í */, "[", "(", "\xC2\xBF" /* ¿ */}) {
        if (upper == narrow) return -0.5;
    }
    return 0;
}

// The rainbow colour of a stretch opened at index i: the hue runs with the time and shifts
// 25 steps per character.
double RainbowColour(CompiledFrame& f, int32_t i) {
    Local now, hue, colour;
    BuiltinGlobal_Get(mv::current_time, now.v);
    Script(f, qvl_Script_wrap, &hue.v, Local(now.Real() / 15 + 25.0 * i), 255.0);
    Builtin(f, bi::make_colour_hsv, &colour.v, hue, 200.0, 220.0);
    return colour.Real();
}

// The key glyph at a key mark: the small glyph of keys[index], 3 pixels further left and 5 per
// line further down below the first line. A mark without an entry (keys too short or not an
// array) shows nothing: the text never reads past its keys.
void DrawKeyMark(CompiledFrame& f, RValue& keys, int32_t index, double px, double py, int32_t line) {
    Local length, action;
    if (Value_Kind(&keys) != VALUE_ARRAY) return;
    Builtin(f, bi::array_length, &length.v, keys);
    if (index >= length.Real()) return;
    Element_Get(keys, index, action);
    if (line > 0) {
        Script(f, qvl_Script_draw_key_mini, nullptr, action, 0.0, px - 3, py + 5.0 * line);
    } else {
        Script(f, qvl_Script_draw_key_mini, nullptr, action, 0.0, px, py);
    }
}

}  // namespace

RValue* qvl_GlobalScript__TEXTBOXS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__TEXTBOXS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::textbox_fix_message, qvl_Script_textbox_fix_message);
    BindMethod(gv::textbox_get_lines_width, qvl_Script_textbox_get_lines_width);
    BindMethod(gv::textbox_draw_colored_text, qvl_Script_textbox_draw_colored_text);
    BindMethod(gv::textbox_choice_create, qvl_Script_textbox_choice_create);
    BindMethod(gv::textbox_choice_get_choices, qvl_Script_textbox_choice_get_choices);
    BindMethod(gv::textbox_choice_get_icon, qvl_Script_textbox_choice_get_icon);
    BindMethod(gv::textbox_choice_exec_event, qvl_Script_textbox_choice_exec_event);
    return result;
}

// textbox_fix_message(message, width = 340): the message with the last space before each
// character whose line would reach the width turned into a line break. A word wider than the
// width is never split; the last character is never examined.
RValue* qvl_Script_textbox_fix_message(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_fix_message", self, other, result, argc, args, 2);
    Local message, length, ch, stretch, w;
    f.line(1);
    Default(f, 1, Local(kDefaultWidth));
    message = f.arg(0);
    f.line(2);
    Builtin(f, bi::string_length, &length.v, message);
    f.line(3);
    int32_t lastSpace = 0;  // 0: no space seen yet (positions count from 1)
    int32_t lineStart = 1;
    for (int32_t i = 1; i < length.Real(); ++i) {
        f.line(4);
        Builtin(f, bi::string_char_at, &ch.v, message, i);
        if (TextOf(ch.v) == " ") {
            lastSpace = i;
            continue;
        }
        Builtin(f, bi::string_copy, &stretch.v, message, lineStart, i - lineStart);
        Builtin(f, bi::string_width, &w.v, stretch);
        if (!Value_GreaterEqual(&w.v, &f.arg(1)) || lastSpace == 0) continue;
        Builtin(f, bi::string_delete, &message.v, message, lastSpace, 1);
        Builtin(f, bi::string_insert, &message.v, "\n", message, lastSpace);
        lineStart = lastSpace;
    }
    f.line(5);
    return Return(f, message);
}

// textbox_get_lines_width(text): the width of every line of the text (split at line breaks,
// empty lines included) with the hidden marks "{", "}", "~", "^" and "*" removed.
RValue* qvl_Script_textbox_get_lines_width(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_lines_width", self, other, result, argc, args, 1);
    Local text, lines, line, w, count;
    const Local hidden[] = {Local("{"), Local("}"), Local("~"), Local("^"), Local("*")};
    f.line(1);
    text = f.arg(0);
    for (const Local& mark : hidden) Builtin(f, bi::string_replace_all, &text.v, text, mark, "");
    f.line(2);
    Builtin(f, bi::string_split, &lines.v, text, "\n");
    f.line(3);
    Builtin(f, bi::array_length, &count.v, lines);
    for (int32_t k = 0; k < count.Real(); ++k) {
        Element_Get(lines.v, k, line);
        Builtin(f, bi::string_width, &w.v, line);
        Element_Set(lines.v, k, w);
    }
    return Return(f, lines);
}

// textbox_draw_colored_text(x, y, text, line_widths = [], shadow = true, keys = [],
// spacing = true): the text character by character with its markup: colour stretches
// (one active colour; an opening mark acts only on white, any closing mark ends it), the wave,
// the rainbow, hidden marks removed, "|" and "/" skipped with the character after them, line
// breaks 11 pixels apart, the key glyph of the next keys entry at each key mark. With centred
// alignment each line is shifted left by half its entry of line_widths. Leaves the draw colour
// at the last character's colour.
RValue* qvl_Script_textbox_draw_colored_text(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_draw_colored_text", self, other, result, argc, args, 7);
    Local empty, text, length, ch, upper, halign, stretch, w, half, now, wave_sin;
    f.line(1);
    if (IsUndefined(f.arg(3))) Default(f, 3, *NewArray(f, &empty.v));
    Default(f, 4, true);
    if (IsUndefined(f.arg(5))) Default(f, 5, *NewArray(f, &empty.v));
    Default(f, 6, true);
    text = f.arg(2);
    Builtin(f, bi::string_length, &length.v, text);
    Builtin(f, bi::draw_get_halign, &halign.v);
    const double x = Value_AsReal(&f.arg(0));
    const double y = Value_AsReal(&f.arg(1));
    const bool centred = halign.Real() == kCentre;
    const bool shadow = Value_AsBool(&f.arg(4));
    const bool spacing = Value_AsBool(&f.arg(6));
    double col = kWhite, nextCol = kWhite;
    int32_t line = 0, lineStart = 1, skip = 0, keyIndex = 0;
    bool wave = false;
    for (int32_t i = 1; i <= length.Real();) {
        f.line(2);
        if (skip > 0) {
            --skip;
            ++i;
            continue;
        }
        col = nextCol;
        Builtin(f, bi::string_char_at, &ch.v, text, i);
        const std::string_view c = TextOf(ch.v);
        f.line(3);
        if (col != kWhite) {
            if (ClosesColour(c)) nextCol = kWhite;
        } else {
            col = c == "^" ? RainbowColour(f, i) : OpeningColour(c);
            nextCol = col;
        }
        f.line(4);
        Builtin(f, bi::draw_set_colour, nullptr, col);
        f.line(5);
        if (c == "\n") {
            ++line;
            lineStart = i;
        } else if (IsHidden(c)) {
            if (c == "~") wave = !wave;
            Builtin(f, bi::string_delete, &text.v, text, i, 1);
            continue;
        } else if (c == "|" || c == "/") {
            skip = 1;
            ++i;
            continue;
        }
        f.line(6);
        Builtin(f, bi::string_copy, &stretch.v, text, lineStart, i - lineStart);
        Builtin(f, bi::string_width, &w.v, stretch);
        double px = x + w.Real();
        if (centred) px -= Value_AsReal(Element_Get(f.argRef(3), line, half)) / 2;
        double py = y + kLineHeight * line;
        if (wave) {
            BuiltinGlobal_Get(mv::current_time, now.v);
            Builtin(f, bi::dsin, &wave_sin.v, now.Real() / 4 + 12.5 * i);
            py += 2 * wave_sin.Real();
        }
        f.line(7);
        double off = 0;
        if (spacing) off = SpacingOffset(TextOf(*Builtin(f, bi::string_upper, &upper.v, ch)));
        f.line(8);
        if (c == kKeyMark) {
            DrawKeyMark(f, f.argRef(5), keyIndex, px, py, line);
            ++keyIndex;
            ++i;
            continue;
        }
        if (shadow) {
            Builtin(f, bi::draw_set_colour, nullptr, kShadowBlue);
            Script(f, qvl_Script_draw_text_fixed, nullptr, px + off, py + 1, ch);
        }
        Builtin(f, bi::draw_set_colour, nullptr, col);
        Script(f, qvl_Script_draw_text_fixed, nullptr, px + off, py, ch);
        ++i;
    }
    return result;
}
