// Script asset _TEXTBOXS, the text markup every dialogue, subtitle, pop-up and information text
// carries: word wrap to a pixel width, line widths without the hidden marks, the drawer that
// colours, waves, hides and skips characters and puts a key glyph at each key mark (all three
// measure and draw in the caller's current font and alignment), and the typewriter's control
// marks, which act on the dialogue text box. The asset's body binds every function of the
// asset; the dialogue loader and the box scripts live in _TEXTBOXS_lines and _TEXTBOXS_boxes.
#include <string_view>

#include "qvl.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kShadowBlue = 1967879;  // red 7, green 7, blue 30
constexpr double kDefaultWidth = 340;    // the dialogue box's text surface
constexpr double kLineHeight = 11;
constexpr double kCentre = 1;  // fa_center
constexpr const char* kKeyMark = "\xEC\x8D\x90";  // U+C350
constexpr double kChoiceBox = 49;                  // o_textbox_questions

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

// The width of line `line` from the widths given; 0 for a line they have no entry for (or
// when they are no array), so a text with more lines than widths is drawn, not refused.
double LineWidth(RValue& widths, int32_t line) {
    if (Value_Kind(&widths) != VALUE_ARRAY || widths.arr == nullptr || line >= widths.arr->length) return 0;
    Local w;
    Element_Get(widths, line, w);
    return w.Real();
}

}  // namespace

RValue* qvl_GlobalScript__TEXTBOXS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__TEXTBOXS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::textbox_create, qvl_Script_textbox_create);
    BindMethod(gv::textbox_exec_event_inline, qvl_Script_textbox_exec_event_inline);
    BindMethod(gv::textbox_exec_skip, qvl_Script_textbox_exec_skip);
    BindMethod(gv::textbox_exec_event_end, qvl_Script_textbox_exec_event_end);
    BindMethod(gv::textbox_get_message, qvl_Script_textbox_get_message);
    BindMethod(gv::textbox_get_emotion_index, qvl_Script_textbox_get_emotion_index);
    BindMethod(gv::textbox_get_name_colour, qvl_Script_textbox_get_name_colour);
    BindMethod(gv::textbox_get_voice, qvl_Script_textbox_get_voice);
    BindMethod(gv::textbox_get_ds_list, qvl_Script_textbox_get_ds_list);
    BindMethod(gv::textbox_get_skip, qvl_Script_textbox_get_skip);
    BindMethod(gv::textbox_get_character_sprite, qvl_Script_textbox_get_character_sprite);
    BindMethod(gv::textbox_add_character, qvl_Script_textbox_add_character);
    BindMethod(gv::textbox_set_character_active, qvl_Script_textbox_set_character_active);
    BindMethod(gv::textbox_set_character_deactivate_all, qvl_Script_textbox_set_character_deactivate_all);
    BindMethod(gv::textbox_fix_message, qvl_Script_textbox_fix_message);
    BindMethod(gv::textbox_draw_colored_text, qvl_Script_textbox_draw_colored_text);
    BindMethod(gv::textbox_get_lines_width, qvl_Script_textbox_get_lines_width);
    BindMethod(gv::textbox_subt_create, qvl_Script_textbox_subt_create);
    BindMethod(gv::textbox_check_special_chars, qvl_Script_textbox_check_special_chars);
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
    Local empty, text, length, ch, upper, halign, stretch, w, now, wave_sin;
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
        if (centred) px -= LineWidth(f.argRef(3), line) / 2;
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

// textbox_check_special_chars(char, next_char), as the dialogue text box under its
// typewriter: "||" ends the dialogue (every portrait leaves, the box stops), "|" with
// anything else moves on to the next line at once, "/c" opens the choice list and halts the
// typewriter. Any other character does nothing.
RValue* qvl_Script_textbox_check_special_chars(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_check_special_chars", self, other, result, argc, args, 2);
    Local i, no, yes, undefined;
    Value_SetBool(&no.v, false);
    Value_SetBool(&yes.v, true);
    const std::string_view ch = TextOf(f.arg(0)), next = TextOf(f.arg(1));
    f.line(1);
    if (ch == "|") {
        if (next == "|") {
            Script(f, qvl_Script_textbox_set_character_deactivate_all, nullptr);
            Member_Set(f.self, mv::ON, no);
            return result;
        }
        Member_Get(f.self, mv::i, i);
        Member_Set(f.self, mv::i, Local(i.Real() + 1));
        Builtin(f, bi::event_user, nullptr, 0.0);
        return result;
    }
    f.line(2);
    if (ch == "/" && next == "c") {
        Script(f, qvl_Script_instance_create, nullptr, 0.0, 0.0, kChoiceBox, undefined, undefined);
        Member_Set(f.self, mv::CHOICE_SELECTION_MODE, yes);
        Member_Set(f.self, mv::STOP, yes);
    }
    return result;
}
