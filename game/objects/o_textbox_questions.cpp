// o_textbox_questions: the choice box, a list of answers drawn in the GUI with a pulsing
// highlight. It fades in, lets "up" and "down" move the highlight and "confirm" pick, records
// the answer, fades out, gives control back to the dialogue box when one is up and runs what
// follows the answer. Under a dialogue box it sits left-aligned near the bottom-left corner;
// on its own it is centred in the full-screen GUI, raised where needed to stay on screen.
// Only the first four answers are shown and selectable; a list without answers closes at once
// with answer 0.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;

namespace {

constexpr int64_t kEntering = 27, kChoosing = 3, kLeaving = 28;
constexpr int32_t kMostAnswers = 4;  // the layout tables have four rows
constexpr double kHighlight = 5275647;
constexpr double kUp = 3, kDown = 4, kConfirm = 16;

double Textbox() {
    return static_cast<double>(game_asset::object_o_textbox);
}

bool Exists(CompiledFrame& f, double object) {
    Local yes;
    Builtin(f, bi::instance_exists, &yes.v, object);
    return yes.Truthy();
}

void SetInteger(QBObjectBase* self, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(self, var, v);
}

// The number of answers the box works with: those of the list, at most four; 0 when the
// list is not an array.
int32_t AnswerCount(CompiledFrame& f) {
    Local choices, n;
    Member_Get(f.self, mv::choices, choices);
    Builtin(f, bi::is_array, &n.v, choices);
    if (!n.Truthy()) return 0;
    Builtin(f, bi::array_length, &n.v, choices);
    return std::min(static_cast<int32_t>(n.Real()), kMostAnswers);
}

bool Pressed(CompiledFrame& f, double action) {
    Local pressed;
    Script(f, qvl_Script_key_press, &pressed.v, action, 0.0);
    return pressed.Truthy();
}

// [a, b] as a new array.
void Pair(CompiledFrame& f, Local& out, double a, double b) {
    NewArray(f, &out.v, a, b);
}

// The answer is recorded: in flags_choices when the box has a flag slot inside that array,
// and always in LAST_CHOICE.
void RecordAnswer(CompiledFrame& f, const RValue& answer) {
    Local flags, length;
    const double slot = Real(f.self, mv::CHOICE_FLAG_ID);
    if (!player_character::Same(slot, -1)) {
        Global_Get(gv::flags_choices, flags);
        Builtin(f, bi::is_array, &length.v, flags);
        if (length.Truthy()) Builtin(f, bi::array_length, &length.v, flags);
        if (slot >= 0 && slot < length.Real()) {
            Element_Set(flags.v, static_cast<int32_t>(slot), answer);
            Global_Set(gv::flags_choices, flags);
        } else {
            Script(f, qvl_Script_log_warning, nullptr, "Choice flag slot outside flags_choices:", Local(slot));
        }
    }
    Global_Set(gv::LAST_CHOICE, answer);
}

void StepEntering(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double text = Real(me, mv::text_alpha) + 0.1;
    player_character::SetReal(me, mv::text_alpha, text);
    f.line(2);
    if (player_character::Less(text, 1)) return;
    player_character::SetReal(me, mv::text_alpha, 1);
    const double selector = Real(me, mv::selector_alpha) + 0.02;
    player_character::SetReal(me, mv::selector_alpha, selector);
    if (player_character::Greater(selector, 0.3)) SetInteger(me, mv::state, kChoosing);
}

void StepChoosing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local pulse, index;
    f.line(1);
    const double t = Real(me, mv::t_selector_alpha) + 1;
    player_character::SetReal(me, mv::t_selector_alpha, t);
    player_character::SetReal(me, mv::text_alpha, 1);
    Builtin(f, bi::dcos, &pulse.v, t);
    player_character::SetReal(me, mv::selector_alpha, 0.3 + 0.16 * pulse.Real());
    f.line(2);
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), confirm = Pressed(f, kConfirm);
    f.line(3);
    if (up != down) {
        const double moved = Real(me, mv::selector_index) + (down ? 1 : 0) - (up ? 1 : 0);
        Builtin(f, bi::clamp, &index.v, moved, 0.0, static_cast<double>(AnswerCount(f) - 1));
        Member_Set(me, mv::selector_index, index);
        Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_choice_move), 0.95,
               up ? 1.1 : 0.9);
    }
    f.line(4);
    if (!confirm) return;
    SetInteger(me, mv::state, kLeaving);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_choice_confirm), 0.95);
    Member_Get(me, mv::selector_index, index);
    RecordAnswer(f, index);
}

// The dialogue box under the list takes over again: its current line is loaded afresh (its
// speaker, log line and hooks as at any load), but the typewriter keeps its place on the
// choice mark, so that one step later, when the box's pause alarm steps it past the mark, it
// types on from there. Typing the line again from its start would meet the answered mark
// once more and open the list anew, for ever.
void HandBack(CompiledFrame& f) {
    Local no, boxes(Textbox());
    for (WithScope w(f, boxes.v); w.Next();) {
        const double mark = std::floor(Real(f.self, mv::_CHAR_COUNT));
        Builtin(f, bi::event_user, nullptr, 0.0);
        player_character::SetReal(f.self, mv::_CHAR_COUNT, mark);
        MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
        Member_Set(f.self, mv::CHOICE_SELECTION_MODE, SetBool(no, false));
    }
}

void StepLeaving(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local id, answer, undefined;
    f.line(1);
    const double text = Real(me, mv::text_alpha) * 0.75, selector = Real(me, mv::selector_alpha) * 0.8;
    player_character::SetReal(me, mv::text_alpha, text);
    player_character::SetReal(me, mv::selector_alpha, selector);
    f.line(2);
    if (player_character::Greater(text, 0.01) || player_character::Greater(selector, 0.01)) return;
    if (Exists(f, Textbox())) HandBack(f);
    Member_Get(me, mv::CHOICE_ID, id);
    Member_Get(me, mv::selector_index, answer);
    Script(f, qvl_Script_textbox_choice_exec_event, nullptr, id, answer);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// On its own the list stands 30 unscaled units below its place in the scaled layout, which
// at small GUI scales (below about 1.5, a window under about 650 pixels high) pushes its
// lower answers past the bottom edge: the list is raised just enough that its last line (in
// the font set for it, with its one-unit drop shadow) ends on the bottom edge, or on the
// letterbox bar when one is up.
double LowestListTop(CompiledFrame& f, double scale, double bar, double spread) {
    Local height;
    Builtin(f, bi::string_height, &height.v, "M");
    return scale * 216 - bar - spread - height.Real() - 1;
}

// The highlight bar behind the selected answer: solid under the text, fading in over 16
// pixels on the left and out over 16 on the right, added to what is below.
void DrawHighlight(CompiledFrame& f, double textX, double y, double width, bool underTextbox) {
    Local alpha;
    const double y1 = y + 2, y2 = y + 9;
    const double x1 = underTextbox ? 16 : textX - width / 2 - 16;
    const double x2 = textX + (underTextbox ? x1 + width : width / 2);
    Builtin(f, bi::draw_set_alpha, nullptr, *Member_Get(f.self, mv::selector_alpha, alpha));
    Builtin(f, bi::draw_set_colour, nullptr, kHighlight);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);  // bm_add
    Builtin(f, bi::draw_rectangle, nullptr, textX, y1, x2, y2, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x2 + 1, y1, x2 + 16, y2, kHighlight, 0.0, 0.0, kHighlight,
            false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, x1, y1, textX - 1, y2, 0.0, kHighlight, kHighlight, 0.0,
            false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);  // bm_normal
}

// Answer i at (textX, y): highlight, icon and shadowed text in the colour pair its state
// gives.
void DrawAnswer(CompiledFrame& f, int32_t i, double textX, double y, bool underTextbox) {
    QBObjectBase* me = f.self;
    Local choices, answer, msg, icon, previous, pair, colour, shadow, width, alpha;
    Member_Get(me, mv::choices, choices);
    Element_Get(choices.v, i, answer);
    QBObjectBase* record = Struct_Of(answer.v);
    if (record == nullptr) return;
    f.line(1);
    const bool selected = player_character::Same(Real(me, mv::selector_index), i);
    Member_Get(record, mv::message, msg);
    Builtin(f, bi::string, &msg.v, msg);  // an answer without a text shows "undefined"
    f.line(2);
    Member_Get(record, mv::prevSelected, previous);
    const SlotRef& colours = selected          ? mv::text_color_selected
                             : previous.Truthy() ? mv::text_color_prevselected
                                                 : mv::text_color_unselected;
    Member_Get(me, colours, pair);
    Element_Get(pair.v, 0, colour);
    Element_Get(pair.v, 1, shadow);
    f.line(3);
    if (selected) {
        Builtin(f, bi::string_width, &width.v, msg);
        DrawHighlight(f, textX, y, width.Real(), underTextbox);
    }
    f.line(4);
    const double textAlpha = Real(me, mv::text_alpha);
    Member_Get(record, mv::icon, icon);
    Builtin(f, bi::draw_sprite_ext, nullptr, icon, 0.0, textX - 6, y + 5, 1.0, 1.0, 0.0, colour, 0.66 * textAlpha);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, textAlpha);
    Script(f, qvl_Script_draw_text_shadow, nullptr, textX, y, msg, colour, 1.0, shadow);
}

}  // namespace

// Create: invisible sprite, in front of the dialogue box, faded out, "CHOICE_0"'s answers
// until a creator gives its own.
RValue* qvl_Object_o_textbox_questions_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_questions_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, size(1.0), pair, list, choices;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Create Textbox Questions");
    f.line(2);
    player_character::SetReal(me, mv::image_alpha, 0);
    player_character::SetReal(me, mv::depth, -1010);
    f.line(3);
    const bool underTextbox = Exists(f, Textbox());
    if (!underTextbox) Script(f, qvl_Script_GUI_get_size_fullscreen, &size.v);
    Member_Set(me, mv::_GUI_SIZE, size);
    Member_Set(me, mv::_TEXTBOX_EXISTS, SetBool(yes, underTextbox));
    f.line(4);
    Member_Set(me, mv::CHOICE_ID, Local(""));
    player_character::SetReal(me, mv::CHOICE_FLAG_ID, -1);
    SetInteger(me, mv::state, kEntering);
    player_character::SetReal(me, mv::text_alpha, 0);
    f.line(5);
    Pair(f, pair, 16777215, 6306815);
    Member_Set(me, mv::text_color_selected, pair);
    Pair(f, pair, 16761538, 1967879);
    Member_Set(me, mv::text_color_unselected, pair);
    Pair(f, pair, 6769487, 460574);
    Member_Set(me, mv::text_color_prevselected, pair);
    for (const SlotRef* var : {&mv::selector_alpha, &mv::selector_index, &mv::t_selector_alpha})
        player_character::SetReal(me, *var, 0);
    f.line(6);
    NewArray(f, &list.v, 32.0, 37.0, 39.0, 41.0);
    Member_Set(me, mv::ypos_offset, list);
    NewArray(f, &list.v, 0.0, 10.0, 10.0, 8.0);
    Member_Set(me, mv::yseparation, list);
    f.line(7);
    Script(f, qvl_Script_textbox_choice_get_choices, &choices.v, "CHOICE_0");
    Member_Set(me, mv::choices, choices);
    return result;
}

// Step: by phase. A list without answers has nothing to choose and leaves with answer 0.
RValue* qvl_Object_o_textbox_questions_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_questions_Step_0", self, other, result, argc, args, 0);
    const double state = Real(f.self, mv::state);
    const bool waiting = player_character::Same(state, kEntering) || player_character::Same(state, kChoosing);
    if (waiting && AnswerCount(f) == 0) {
        player_character::SetReal(f.self, mv::selector_index, 0);
        SetInteger(f.self, mv::state, kLeaving);
        return result;
    }
    if (player_character::Same(state, kEntering)) StepEntering(f);
    else if (player_character::Same(state, kChoosing)) StepChoosing(f);
    else if (player_character::Same(state, kLeaving)) StepLeaving(f);
    return result;
}

// Draw GUI: the answers top to bottom, above the letterbox bar when one is up.
RValue* qvl_Object_o_textbox_questions_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_questions_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local rows, offset, separation, borders, border, font;
    f.line(1);
    const int32_t count = AnswerCount(f);
    if (count == 0) return result;
    const int32_t n = count - 1;
    f.line(2);
    double bar = 0;
    Builtin(f, bi::instance_find, &borders.v, static_cast<double>(game_asset::object_o_cutscene_borders), 0.0);
    if (!player_character::IsNoone(borders.v)) {
        if (QBObjectBase* b = Instance_Of(f, borders.v); b != nullptr) bar = Real(b, mv::size_act);
    }
    f.line(3);
    const bool underTextbox = player_character::Truthy(me, mv::_TEXTBOX_EXISTS);
    const double scale = Real(me, mv::_GUI_SIZE);
    const double textX = underTextbox ? 24 : 192 * scale;
    f.line(4);
    Member_Get(me, mv::ypos_offset, rows);
    Element_Get(rows.v, n, offset);
    double listY = underTextbox ? 216 - offset.Real() - bar : scale * (216 - offset.Real()) - bar + 30;
    Member_Get(me, mv::yseparation, rows);
    Element_Get(rows.v, n, separation);
    f.line(5);
    Script(f, qvl_Script_GUI_init, nullptr, scale);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    if (!underTextbox) listY = std::min(listY, LowestListTop(f, scale, bar, separation.Real() * n));
    Builtin(f, bi::draw_set_halign, nullptr, underTextbox ? 0.0 : 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    for (int32_t i = 0; i < count; ++i) {
        f.line(6);
        DrawAnswer(f, i, textX, listY + separation.Real() * i, underTextbox);
    }
    f.line(7);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Script(f, qvl_Script_GUI_init, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    return result;
}

// Clean Up: the answer records are let go.
RValue* qvl_Object_o_textbox_questions_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_questions_CleanUp_0", self, other, result, argc, args, 0);
    Local choices, isArray, length, undefined;
    f.line(1);
    Member_Get(f.self, mv::choices, choices);
    Builtin(f, bi::is_array, &isArray.v, choices);
    if (!isArray.Truthy()) return result;
    Builtin(f, bi::array_length, &length.v, choices);
    for (int32_t i = 0; i < length.Real(); ++i) Element_Set(choices.v, i, undefined.v);
    Member_Set(f.self, mv::choices, choices);
    return result;
}
