// o_cutscene_ingame_dialogs: a dialogue shown as subtitles while the game goes on. A band in
// the player's colour across the lower screen, the speaker's name above a centred block
// typed out with voice blips and pauses after punctuation; each complete line holds a while
// and the next follows by itself. "start" skips when the event allowed it. At the end mark
// (or a skip) it fades out and goes, and its close runs the dialogue's follow-up.
#include <cmath>
#include <string>
#include <string_view>

#include "content_files.h"
#include "game_assets.h"
#include "objects.h"
#include "player_character.h"

using player_character::Alarm;
using player_character::Real;
using player_character::RoomSpeed;
using player_character::SetAlarm;
using player_character::SetReal;
using player_character::Truthy;

namespace {

constexpr double kStart = 14;
constexpr double kDefaultVoice = 67;
constexpr double kBorders = 11;
constexpr double kBand = game_asset::sprite_spr_subtitle_band;

std::string_view TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return v.str->text;
}

void SetFlag(QBObjectBase* me, const SlotRef& var, bool value) {
    Local v;
    Member_Set(me, var, SetBool(v, value));
}

// Settings.GAME.text_speed; 0 or less (or no number) would never type, so it counts as 1.
double TypingSpeed() {
    Local settings, game, speed;
    Global_Get(gv::Settings, settings);
    QBObjectBase* s = Struct_Of(settings);
    if (s == nullptr || !Object_GetVar(s, mv::GAME.id, ARRAY_NO_INDEX, &game.v) || Struct_Of(game) == nullptr) return 1;
    if (!Object_GetVar(Struct_Of(game), mv::text_speed.id, ARRAY_NO_INDEX, &speed.v)) return 1;
    const auto kind = Value_Kind(&speed.v);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return 1;
    const double typing = Value_AsReal(&speed.v);
    return typing > 0 ? typing : 1;
}

// Whether the dialogue has its own file; without one every line index gives the same
// placeholder, and the subtitles would show it for ever.
bool HasDialogueFile(CompiledFrame& f, const RValue& id) {
    const std::string_view text = TextOf(id);
    if (Value_Kind(&id) != VALUE_STRING || text.find("..") != std::string_view::npos ||
        text.find_first_of("/\\") != std::string_view::npos)
        return false;
    Local name, path, exists;
    Value_SetString(&name.v, ("DATA/DIALOGS/" + std::string(text) + ".owo").c_str());
    ContentFile_WorkingPath(path, name);
    Builtin(f, bi::file_exists, &exists.v, path);
    return exists.Truthy();
}

// The pause that the character at the typewriter starts when a blank or line break follows.
double PauseSeconds(std::string_view ch, std::string_view next) {
    if (next != " " && next != "\n") return 0;
    if (ch == "." || ch == ":" || ch == "?") return 1.33;
    if (ch == "!" || ch == ",") return 0.66;
    return 0;
}

void NextLine(CompiledFrame& f) {
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// One typing step at character c: the count grows, the blip is armed, and a "|" moves on
// while punctuation pauses; the shown text is the first c characters.
void Type(CompiledFrame& f, QBObjectBase* me, double c) {
    Local msg, ch, next, shown;
    f.line(31);
    const double speed = Real(me, mv::text_speed);
    SetReal(me, mv::_CHAR_COUNT, Real(me, mv::_CHAR_COUNT) + speed * 0.25);
    f.line(32);
    if (Alarm(me, 1) == -1) {
        Local blip;
        Script(f, qvl_Script_irand, &blip.v, 3.0, 6.0);
        SetAlarm(me, 1, blip.Real() / speed);
    }
    f.line(33);
    Member_Get(me, mv::text_msg, msg);
    Builtin(f, bi::string_copy, &ch.v, msg, c, 1.0);
    Builtin(f, bi::string_copy, &next.v, msg, c + 1, 1.0);
    f.line(34);
    if (TextOf(ch.v) == "|") {
        NextLine(f);
        return;
    }
    f.line(35);
    const double pause = PauseSeconds(TextOf(ch.v), TextOf(next.v));
    if (pause > 0) {
        SetFlag(me, mv::STOP, true);
        SetAlarm(me, 0, RoomSpeed() * pause);
    }
    f.line(37);
    Builtin(f, bi::string_copy, &shown.v, msg, 1.0, c);
    Member_Set(me, mv::_FINAL_STRING, shown);
}

}  // namespace

// Pre-Create: no dialogue yet.
RValue* qvl_Object_o_cutscene_ingame_dialogs_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    Member_Set(f.self, mv::text_id, Local(""));
    return result;
}

// Create: transparent, nothing loaded, the band on, no skip, the text block 40 % of the
// screen wide in the role-0 font.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local empty(""), size, font, widths, skip;
    f.line(1);
    Member_Set(me, mv::text_name, empty);
    Member_Set(me, mv::text_msg, empty);
    Script(f, qvl_Script_GUI_get_size_fullscreen, &size.v);
    Member_Set(me, mv::_GUI_SIZE, size);
    SetReal(me, mv::text_name_colour, 16777215);
    SetReal(me, mv::text_voice, kDefaultVoice);
    SetReal(me, mv::text_lenght, 0);
    SetReal(me, mv::text_speed, TypingSpeed());
    SetReal(me, mv::text_alpha, 0);
    SetReal(me, mv::text_width, 384 * size.Real() * 0.4);
    Member_Set(me, mv::text_lines_width, *NewArray(f, &widths.v));
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Member_Set(me, mv::text_font, font);
    SetFlag(me, mv::draw_background, true);
    SetFlag(me, mv::disappear, false);
    SetFlag(me, mv::can_skip, false);
    SetReal(me, mv::i, -1);
    SetReal(me, mv::_CHAR_COUNT, 0);
    Member_Set(me, mv::_FINAL_STRING, empty);
    SetReal(me, mv::_NEXT_TIME, RoomSpeed() * 1.66);
    SetReal(me, mv::_TEXT_SURFACE, -1);
    SetReal(me, mv::_SKIP_SURFACE, -1);
    Script(f, qvl_Script_common_get, &skip.v, "UI_MSG_SKIP");
    Member_Set(me, mv::SKIP_MESSAGE, skip);
    SetFlag(me, mv::STOP, false);
    SetReal(me, mv::depth, -1005);
    Member_Set(me, mv::_LOADED_ID, empty);
    return result;
}

// User event 0: the next line, wrapped and measured; the end mark stops the typewriter and
// starts the fade. A box handed another dialogue starts that one at its first line and stops
// fading; a dialogue without a file ends after its placeholder line.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, loaded, font, list, text, msg, widths, name, colour, voice, length, line;
    Member_Get(me, mv::text_id, id);
    Member_Get(me, mv::_LOADED_ID, loaded);
    if (!Value_Equals(&id.v, &loaded.v)) {
        SetReal(me, mv::i, -1);
        SetFlag(me, mv::disappear, false);
        SetFlag(me, mv::STOP, false);
        Member_Set(me, mv::_LOADED_ID, id);
    }
    f.line(1);
    SetReal(me, mv::i, Real(me, mv::i) + 1);
    SetReal(me, mv::_CHAR_COUNT, 0);
    Member_Set(me, mv::_FINAL_STRING, Local(""));
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(2);
    Member_Get(me, mv::i, line);
    Script(f, qvl_Script_textbox_get_ds_list, &list.v, id, line);
    f.line(3);
    Builtin(f, bi::ds_list_find_value, &text.v, list, 3.0);
    if (line.Real() >= 1 && !HasDialogueFile(f, id)) text = Local("|||");
    Script(f, qvl_Script_textbox_fix_message, &msg.v, text, Real(me, mv::text_width) - 8);
    Member_Set(me, mv::text_msg, msg);
    Script(f, qvl_Script_textbox_get_lines_width, &widths.v, msg);
    Member_Set(me, mv::text_lines_width, widths);
    f.line(4);
    if (TextOf(msg.v) != "|||") {
        Builtin(f, bi::ds_list_find_value, &name.v, list, 0.0);
        Member_Set(me, mv::text_name, name);
        Script(f, qvl_Script_textbox_get_name_colour, &colour.v, name);
        Member_Set(me, mv::text_name_colour, colour);
        Script(f, qvl_Script_textbox_get_voice, &voice.v, name);
        Member_Set(me, mv::text_voice, voice);
        Builtin(f, bi::string_length, &length.v, msg);
        Member_Set(me, mv::text_lenght, length);
    } else {
        SetFlag(me, mv::STOP, true);
        SetFlag(me, mv::disappear, true);
    }
    f.line(5);
    Local hook;
    CallValue(f, *Global_Get(gv::textbox_exec_event_inline, hook), nullptr, id, line);
    f.line(6);
    Builtin(f, bi::ds_list_destroy, nullptr, list);
    f.line(7);
    SetReal(me, mv::_NEXT_TIME, RoomSpeed() * 1.66);
    return result;
}

// Step: fading in (or out), the skip, the typewriter or the hold of a complete line, and the
// end once faded out.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local pressed, undefined;
    f.line(1);
    const bool leaving = Truthy(me, mv::disappear);
    const double alpha = Real(me, mv::text_alpha);
    SetReal(me, mv::text_alpha, leaving ? alpha + (0 - alpha) * 0.25 : alpha + (1 - alpha) * 0.075);
    f.line(2);
    if (Truthy(me, mv::can_skip)) {
        Script(f, qvl_Script_key_get_pressed, &pressed.v, kStart);
        if (pressed.Truthy()) SetFlag(me, mv::disappear, true);
    }
    f.line(3);
    if (Real(me, mv::i) >= 0 && !Truthy(me, mv::STOP)) {
        const double c = std::floor(Real(me, mv::_CHAR_COUNT));
        if (c > Real(me, mv::text_lenght)) {
            const double left = Real(me, mv::_NEXT_TIME) - 1;
            SetReal(me, mv::_NEXT_TIME, left);
            if (left <= 0) NextLine(f);
        } else {
            Type(f, me, c);
        }
    }
    f.line(4);
    if (Truthy(me, mv::disappear) && player_character::Same(Real(me, mv::text_alpha), 0))
        Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// Alarm 0: a pause ends; the typewriter steps past the mark that caused it.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    SetFlag(f.self, mv::STOP, false);
    SetReal(f.self, mv::_CHAR_COUNT, std::floor(Real(f.self, mv::_CHAR_COUNT) + 1));
    return result;
}

// Alarm 1: a voice blip, unless the typewriter stands on a point, a comma or a blank.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Alarm_1", self, other, result, argc, args, 0);
    Local msg, ch, voice, pitch;
    f.line(1);
    Member_Get(f.self, mv::text_msg, msg);
    Builtin(f, bi::string_char_at, &ch.v, msg, std::floor(Real(f.self, mv::_CHAR_COUNT)));
    const std::string_view c = TextOf(ch.v);
    if (c == "." || c == "," || c == " ") return result;
    Script(f, qvl_Script_rand, &pitch.v, -0.05, 0.05);
    Member_Get(f.self, mv::text_voice, voice);
    Script(f, qvl_Script_sfx_play, nullptr, voice, 0.95, 1 + pitch.Real());
    return result;
}

// User event 1: the skip prompt, with the "start" glyph in place of "%key%", into a surface.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, message, plain, width, surface, keys;
    f.line(1);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::text_font, font));
    Member_Get(me, mv::SKIP_MESSAGE, message);
    Builtin(f, bi::string_replace_all, &plain.v, message, "%key%", "%");
    Builtin(f, bi::string_width, &width.v, plain);
    const double h = 16;
    f.line(2);
    Builtin(f, bi::surface_create, &surface.v, std::fmax(1.0, width.Real()), h);
    Member_Set(me, mv::_SKIP_SURFACE, surface);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_set_colour, nullptr, 16777215.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Script(f, qvl_Script_draw_set_align, nullptr, 0.0, 1.0);
    f.line(3);
    NewArray(f, &keys.v, kStart);
    Script(f, qvl_Script_draw_text_info, nullptr, 0.0, h / 2 - 1, message, keys);
    f.line(4);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

namespace {

void DrawBand(CompiledFrame& f, QBObjectBase* me, double s, double baseY) {
    Local colour, height, bandHeight;
    const double alpha = Real(me, mv::text_alpha);
    f.line(41);
    Script(f, qvl_Script_player_get_color_dec, &colour.v);
    f.line(42);
    Script(f, qvl_Script_GUI_get_scaled_value, &height.v, 48.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.45 * alpha);
    Builtin(f, bi::draw_set_colour, nullptr, colour);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, baseY - 12, 384 * s, baseY + height.Real(), false);
    f.line(43);
    Script(f, qvl_Script_GUI_get_scaled_value, &bandHeight.v, 60.0);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kBand, 0.0, 0.0, baseY - 12, 384 * s, bandHeight, colour,
            0.16 * alpha);
}

void DrawSkipPrompt(CompiledFrame& f, QBObjectBase* me, double s) {
    Local surface, exists, width;
    Member_Get(me, mv::_SKIP_SURFACE, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::event_user, nullptr, 1.0);
        Member_Get(me, mv::_SKIP_SURFACE, surface);
    }
    Builtin(f, bi::surface_get_width, &width.v, surface);
    Builtin(f, bi::draw_set_colour, nullptr, 16777215.0);
    Builtin(f, bi::draw_surface, nullptr, surface, (384 - width.Real() / 2) / 2 * s, 4 * s);
}

}  // namespace

// Draw GUI: the band, the skip prompt, the speaker's name and the typed text, kept clear of
// the letterbox bars.
RValue* qvl_Object_o_cutscene_ingame_dialogs_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local exists, size, font, colour, name, label, surface, text, widths;
    const double s = Real(me, mv::_GUI_SIZE);
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr, s);
    f.line(2);
    double border = 0;
    Builtin(f, bi::instance_exists, &exists.v, kBorders);
    if (exists.Truthy()) border = Real(Instance_Of(f, *Builtin(f, bi::instance_find, &size.v, kBorders, 0.0)),
                                       mv::size_act) + 4;
    f.line(3);
    const double midX = 192 * s, baseY = 188 * s - border;
    const double alpha = Real(me, mv::text_alpha), width = Real(me, mv::text_width);
    if (Truthy(me, mv::draw_background)) DrawBand(f, me, s, baseY);
    f.line(5);
    if (Truthy(me, mv::can_skip)) DrawSkipPrompt(f, me, s);
    f.line(6);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::text_font, font));
    Builtin(f, bi::draw_set_colour, nullptr, *Member_Get(me, mv::text_name_colour, colour));
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 2.0);
    Add(label, *Member_Get(me, mv::text_name, name), Local(":"));
    Script(f, qvl_Script_draw_text_fixed, nullptr, midX, baseY, label);
    f.line(7);
    Member_Get(me, mv::_TEXT_SURFACE, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, width, 48.0);
        Member_Set(me, mv::_TEXT_SURFACE, surface);
    }
    f.line(8);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 0.0);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, 16777215.0);
    Script(f, qvl_Script_textbox_draw_colored_text, nullptr, width / 2, 0.0, *Member_Get(me, mv::_FINAL_STRING, text),
           *Member_Get(me, mv::text_lines_width, widths));
    Builtin(f, bi::surface_reset_target, nullptr);
    f.line(9);
    Builtin(f, bi::draw_surface_part_ext, nullptr, surface, 0.0, 0.0, width, 48.0, midX - width / 2, baseY, 1.0, 1.0,
            16777215.0, alpha);
    f.line(10);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}

// Clean Up: the surfaces go and the dialogue's follow-up runs.
RValue* qvl_Object_o_cutscene_ingame_dialogs_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_ingame_dialogs_CleanUp_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, id;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(me, mv::_TEXT_SURFACE, surface));
    Builtin(f, bi::surface_free, nullptr, *Member_Get(me, mv::_SKIP_SURFACE, surface));
    Script(f, qvl_Script_textbox_exec_event_end, nullptr, *Member_Get(me, mv::text_id, id));
    return result;
}
