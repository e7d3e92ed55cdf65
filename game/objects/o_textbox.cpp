// o_textbox: the dialogue text box. It loads its dialogue line by line, types each line out
// (a voice blip every few characters, pauses after sentence ends and commas, fast-forward
// while "confirm" is held after a fresh press), slides the speakers' portraits in and out,
// waits for "confirm" at the end of a line, lets "start" skip the rest while a line is being
// written, and when the dialogue ends fades out, gives the player and the music back and runs
// the dialogue's follow-up. Its drawing is in o_textbox_draw.cpp.
#include "objects/o_textbox.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "player_character.h"

using player_character::Alarm;
using player_character::Real;
using player_character::RoomSpeed;
using player_character::SetAlarm;
using player_character::SetReal;
using player_character::Truthy;

namespace {

constexpr double kConfirm = 16, kStart = 14;
constexpr double kItemBox = 77, kChoiceBox = 49;
constexpr int64_t kEntering = 27, kAtRest = 3, kLeaving = 28;
constexpr double kDefaultVoice = 67;

std::string_view TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return v.str->text;
}

void SetFlag(QBObjectBase* me, const SlotRef& var, bool value) {
    Local v;
    Member_Set(me, var, SetBool(v, value));
}

bool KeyPressed(CompiledFrame& f, double action) {
    Local v;
    return Script(f, qvl_Script_key_get_pressed, &v.v, action), v.Truthy();
}

// ch := the character of the line at position n (1-based; the first for n below 1).
void CharAt(CompiledFrame& f, const RValue& text, double n, Local& ch) {
    Builtin(f, bi::string_char_at, &ch.v, text, n);
}

void CheckMarks(CompiledFrame& f, const RValue& ch, const RValue& next) {
    Script(f, qvl_Script_textbox_check_special_chars, nullptr, ch, next);
}

// A sentence end or comma under the typewriter halts it (unless a halt is already counting
// down) for a time that depends on what follows; either way the count drops the fraction it
// gained this step.
void PunctuationPause(QBObjectBase* me, std::string_view ch, std::string_view next) {
    double seconds = -1;
    if (ch == "." || ch == "?" || ch == "!") seconds = next == " " ? 1 : 0.4;
    if (ch == ",") seconds = next == " " ? 0.75 : 0.25;
    if (seconds < 0) return;
    if (Alarm(me, 0) == -1) {
        SetFlag(me, mv::STOP, true);
        SetAlarm(me, 0, RoomSpeed() * seconds / Real(me, mv::text_speed));
    }
    SetReal(me, mv::_CHAR_COUNT, std::floor(Real(me, mv::_CHAR_COUNT)));
}

// One step of writing the line: control marks (several a step while fast-forwarding), the
// count, the voice, the pause, and the skip.
void Write(CompiledFrame& f, double c) {
    QBObjectBase* me = f.self;
    Local msg, ch, next, at, after, held, can;
    Member_Get(me, mv::text_msg, msg);
    const double length = Real(me, mv::text_lenght);
    if (!Truthy(me, mv::STOP)) {
        f.line(10);
        CharAt(f, msg, c, ch);
        CharAt(f, msg, c + 1, next);
        if (Truthy(me, mv::CAN_FAST_FOW)) {
            Script(f, qvl_Script_key_get_hold, &held.v, kConfirm);
            Member_Set(me, mv::FAST_FOW, SetBool(held, held.Truthy()));
            int32_t j = 0;
            if (held.Truthy()) {
                while (!Truthy(me, mv::STOP) && j <= 5 && c + j < length) {
                    CharAt(f, msg, c + j, at);
                    CharAt(f, msg, c + j + 1, after);
                    CheckMarks(f, at, after);
                    ++j;
                }
            } else {
                CheckMarks(f, ch, next);
            }
            if (Truthy(me, mv::FAST_FOW)) SetReal(me, mv::_CHAR_COUNT, c + j);
        } else {
            SetFlag(me, mv::CAN_FAST_FOW, KeyPressed(f, kConfirm));
            CheckMarks(f, ch, next);
        }
        f.line(11);
        const double speed = Real(me, mv::text_speed);
        SetReal(me, mv::_CHAR_COUNT, Real(me, mv::_CHAR_COUNT) + speed * 0.25);
        if (Alarm(me, 2) == -1) {
            Local blip;
            Script(f, qvl_Script_irand, &blip.v, 3.0, 6.0);
            SetAlarm(me, 2, blip.Real() / speed);
        }
        if (!Truthy(me, mv::FAST_FOW)) PunctuationPause(me, TextOf(ch.v), TextOf(next.v));
    }
    f.line(12);
    if (Truthy(me, mv::text_can_skip) && KeyPressed(f, kStart)) {
        Local id, line;
        Member_Get(me, mv::text_id, id);
        Member_Get(me, mv::i, line);
        Script(f, qvl_Script_textbox_exec_skip, nullptr, id, line);
        Script(f, qvl_Script_textbox_set_character_deactivate_all, nullptr);
        SetFlag(me, mv::ON, false);
    }
    f.line(13);
    Local shown;
    Member_Get(me, mv::text_msg, msg);
    Builtin(f, bi::string_copy, &shown.v, msg, 1.0, c);
    Member_Set(me, mv::_FINAL_STRING, shown);
}

// The line is complete: the arrow blinks and "confirm" moves on unless a choice list is up.
void Wait(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(14);
    const double arrow = Real(me, mv::arrow_index);
    SetReal(me, mv::arrow_index, std::floor(arrow) < 2 ? arrow + 0.05 : 0);
    f.line(15);
    if (!KeyPressed(f, kConfirm)) return;
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, kChoiceBox);
    if (exists.Truthy()) return;
    SetReal(me, mv::i, Real(me, mv::i) + 1);
    Builtin(f, bi::event_user, nullptr, 0.0);
}

// A text taller than the box scrolls up a pixel a step until its last line fits.
void Scroll(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local font, shown, height, width;
    f.line(16);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::font_textbox, font));
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Member_Get(me, mv::_FINAL_STRING, shown);
    Member_Get(me, mv::_SURF_W, width);
    Builtin(f, bi::string_height_ext, &height.v, shown, -1.0, width);
    const double over = height.Real() + 15 - Real(me, mv::box_h);
    if (player_character::Greater(over, 0) && player_character::Less(Real(me, mv::_SURF_YOFF), std::abs(over)))
        SetReal(me, mv::_SURF_YOFF, Real(me, mv::_SURF_YOFF) + 1);
}

// The first portrait record named name, or -1.
int32_t SpeakerIndex(CompiledFrame& f, const RValue& chars, const RValue& name) {
    Local count, record, its;
    Builtin(f, bi::array_length, &count.v, chars);
    for (int32_t k = 0; k < count.Real(); ++k) {
        Element_Get(const_cast<RValue&>(chars), k, record);
        Member_Get(Struct_Of(record), mv::name, its);
        if (Value_Equals(&its.v, &name)) return k;
    }
    return -1;
}

// The speaker of a loaded line: its portrait (added on its first line) enters and speaks.
void TakeSpeaker(CompiledFrame& f, const RValue& list) {
    QBObjectBase* me = f.self;
    Local name, side, colour, chars, record, voice, id, skip, msg, length;
    Builtin(f, bi::ds_list_find_value, &name.v, list, 0.0);
    Member_Set(me, mv::text_name, name);
    Script(f, qvl_Script_textbox_get_name_colour, &colour.v, name);
    Member_Set(me, mv::text_name_colour, colour);
    Member_Get(me, mv::text_chars, chars);
    int32_t speaker = SpeakerIndex(f, chars, name);
    if (speaker < 0) {
        Builtin(f, bi::ds_list_find_value, &side.v, list, 1.0);
        Script(f, qvl_Script_textbox_add_character, nullptr, name, side);
        Member_Get(me, mv::text_chars, chars);
        Local count;
        Builtin(f, bi::array_length, &count.v, chars);
        speaker = Value_AsInt32(&count.v) - 1;
    }
    Script(f, qvl_Script_textbox_set_character_active, nullptr, name);
    Element_Get(chars.v, speaker, record);
    Member_Set(me, mv::text_voice, *Member_Get(Struct_Of(record), mv::voice, voice));
    Member_Get(me, mv::text_id, id);
    Script(f, qvl_Script_textbox_get_skip, &skip.v, id);
    Member_Set(me, mv::text_can_skip, skip);
    Member_Get(me, mv::text_msg, msg);
    Builtin(f, bi::string_length, &length.v, msg);
    Member_Set(me, mv::text_lenght, length);
}

// Settings.GAME.text_speed. A speed of 0 or less would never type (or type backwards), so it
// counts as 1, as does a setting that is no number.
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

}  // namespace

// Create: the box closed and empty, its text surface cleared, the skip hint rendered; the
// first line one step later.
RValue* qvl_Object_o_textbox_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local empty(""), font, chars, skip;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Create Textbox");
    SetReal(me, mv::depth, -1005);
    SetReal(me, mv::box_w, 368);
    SetReal(me, mv::box_h, 48);
    SetReal(me, mv::box_pad, 8);
    SetReal(me, mv::box_alpha, 0);
    SetReal(me, mv::box_screen_position, 1);
    f.line(2);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Member_Set(me, mv::font_textbox, font);
    f.line(3);
    Member_Set(me, mv::text_id, empty);
    Member_Set(me, mv::text_name, empty);
    Member_Set(me, mv::text_msg, empty);
    SetReal(me, mv::text_chars_active, 0);
    Member_Set(me, mv::text_chars, *NewArray(f, &chars.v));
    SetFlag(me, mv::text_can_skip, true);
    SetReal(me, mv::text_name_colour, 16777215);
    SetReal(me, mv::text_voice, kDefaultVoice);
    SetReal(me, mv::text_lenght, 0);
    SetReal(me, mv::text_speed, TypingSpeed());
    f.line(4);
    SetReal(me, mv::arrow_index, 0);
    SetFlag(me, mv::ON, false);
    SetFlag(me, mv::STOP, false);
    SetReal(me, mv::i, 0);
    SetFlag(me, mv::CAN_FAST_FOW, true);
    SetFlag(me, mv::FAST_FOW, false);
    SetFlag(me, mv::CHOICE_SELECTION_MODE, false);
    f.line(5);
    Script(f, qvl_Script_common_get, &skip.v, "UI_MSG_SKIP");
    Member_Set(me, mv::SKIP_MESSAGE, skip);
    Builtin(f, bi::event_user, nullptr, 1.0);
    f.line(6);
    SetReal(me, mv::_CHAR_COUNT, 0);
    Member_Set(me, mv::_FINAL_STRING, empty);
    SetReal(me, mv::_SURF_YOFF, 0);
    SetReal(me, mv::_SURF_W, Real(me, mv::box_w) - 20 - Real(me, mv::box_pad));
    f.line(7);
    o_textbox::NewTextSurface(f);
    f.line(8);
    SetAlarm(me, 1, 1);
    return result;
}

// Begin Step: entering portraits close a tenth of the way to their place each step, leaving
// ones a fortieth of the way out; both come to rest within half a pixel.
RValue* qvl_Object_o_textbox_Step_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Step_1", self, other, result, argc, args, 0);
    Local chars, count, record, state, position, xoff, to, rest, close;
    f.line(1);
    Member_Get(f.self, mv::text_chars, chars);
    if (Value_Kind(&chars.v) != VALUE_ARRAY) return result;
    Builtin(f, bi::array_length, &count.v, chars);
    for (int32_t k = 0; k < count.Real(); ++k) {
        Element_Get(chars.v, k, record);
        QBObjectBase* r = Struct_Of(record);
        if (r == nullptr) continue;
        Member_Get(r, mv::state, state);
        Member_Get(r, mv::xoff, xoff);
        double target = 0, ratio = 0.1;
        if (Value_EqualsInt64(&state.v, kLeaving)) {
            Member_Get(r, mv::position, position);
            target = position.Real() < 0 ? -192 : 576;
            ratio = 0.025;
        } else if (!Value_EqualsInt64(&state.v, kEntering)) {
            continue;
        }
        f.line(2);
        Builtin(f, bi::lerp, &to.v, xoff, target, ratio);
        Member_Set(r, mv::xoff, to);
        Script(f, qvl_Script_near, &close.v, to, target, 0.5);
        if (!close.Truthy()) continue;
        Member_Set(r, mv::xoff, Local(target));
        Value_SetInt64(&rest.v, kAtRest);
        Member_Set(r, mv::state, rest);
    }
    return result;
}

// Alarm 0: a pause ends; the typewriter steps past the mark.
RValue* qvl_Object_o_textbox_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    SetFlag(f.self, mv::STOP, false);
    SetReal(f.self, mv::_CHAR_COUNT, Real(f.self, mv::_CHAR_COUNT) + 1);
    Script(f, qvl_Script_log_write, nullptr, "Textbox resumes writting.");
    return result;
}

// Alarm 1: the first line, and the box opens.
RValue* qvl_Object_o_textbox_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Alarm_1", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_user, nullptr, 0.0);
    SetFlag(f.self, mv::ON, true);
    Script(f, qvl_Script_log_write, nullptr, "Start writting on Textbox");
    return result;
}

// Alarm 2: one voice blip, unless the typewriter stands on a point, a comma or a blank.
RValue* qvl_Object_o_textbox_Alarm_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Alarm_2", self, other, result, argc, args, 0);
    Local msg, ch, voice, pitch;
    f.line(1);
    Member_Get(f.self, mv::text_msg, msg);
    CharAt(f, msg, std::floor(Real(f.self, mv::_CHAR_COUNT)), ch);
    const std::string_view c = TextOf(ch.v);
    if (c == "." || c == "," || c == " ") return result;
    Script(f, qvl_Script_rand, &pitch.v, -0.05, 0.05);
    Member_Get(f.self, mv::text_voice, voice);
    Script(f, qvl_Script_sfx_play, nullptr, voice, 0.95, 1 + pitch.Real());
    return result;
}

// Step: while open, the line is written or waits for "confirm", and tall text scrolls; once
// closed (and not still waiting for its first line) the box fades out and goes.
RValue* qvl_Object_o_textbox_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    if (Truthy(me, mv::ON)) {
        f.line(1);
        const double c = std::floor(Real(me, mv::_CHAR_COUNT));
        if (c <= Real(me, mv::text_lenght)) {
            Write(f, c);
        } else {
            Wait(f);
        }
        Scroll(f);
        return result;
    }
    f.line(20);
    if (Alarm(me, 1) != -1) return result;
    const double alpha = Real(me, mv::box_alpha) - 0.05;
    SetReal(me, mv::box_alpha, alpha);
    if (!player_character::Greater(alpha, 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// User event 0: line i loaded, wrapped and logged; a visible item box is sent out; unless it
// is the end mark the speaker, voice, skip permission and length are taken from it.
RValue* qvl_Object_o_textbox_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local exists, alpha, out("out"), id, line, font, list, text, msg, logged;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, kItemBox);
    if (exists.Truthy()) {
        Target_Get(static_cast<int32_t>(kItemBox), mv::image_alpha, alpha);
        // The item box knows the phases "in", "wait" and "out": it is told to leave by name.
        if (alpha.Real() > 0.05) Target_Set(static_cast<int32_t>(kItemBox), mv::state, out);
    }
    f.line(2);
    SetReal(me, mv::_CHAR_COUNT, 0);
    Member_Set(me, mv::_FINAL_STRING, Local(""));
    f.line(3);
    Member_Get(me, mv::text_id, id);
    Member_Get(me, mv::i, line);
    Script(f, qvl_Script_log_write, nullptr, "Textbox displayed ID:", id, "MESSAGE INDEX:", line, " ***");
    f.line(4);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::font_textbox, font));
    f.line(5);
    Script(f, qvl_Script_textbox_get_ds_list, &list.v, id, line);
    Builtin(f, bi::ds_list_find_value, &text.v, list, 3.0);
    Script(f, qvl_Script_textbox_fix_message, &msg.v, text);
    Member_Set(me, mv::text_msg, msg);
    Builtin(f, bi::string, &logged.v, "MESSAGE:\n{0}\n***", msg);
    Script(f, qvl_Script_log_write, nullptr, logged);
    f.line(6);
    if (TextOf(msg.v) != "|||") TakeSpeaker(f, list);
    f.line(7);
    SetFlag(me, mv::FAST_FOW, false);
    SetFlag(me, mv::CAN_FAST_FOW, false);
    SetReal(me, mv::_SURF_YOFF, 0);
    f.line(8);
    Local hook;
    CallValue(f, *Global_Get(gv::textbox_exec_event_inline, hook), nullptr, id, line);
    Builtin(f, bi::ds_list_destroy, nullptr, list);
    return result;
}

// Clean Up: the dialogue's follow-up, the player free again, surfaces and portrait records
// released, the portrait art out of video memory, the music back to full volume.
RValue* qvl_Object_o_textbox_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_CleanUp_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, yes, surface, chars, count, undefined, pages, page, channel;
    f.line(1);
    Script(f, qvl_Script_textbox_exec_event_end, nullptr, *Member_Get(me, mv::text_id, id));
    f.line(2);
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(yes, true));
    f.line(3);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(me, mv::_TEXT_SURFACE, surface));
    Builtin(f, bi::surface_free, nullptr, *Member_Get(me, mv::_SKIP_SURFACE, surface));
    f.line(4);
    Member_Get(me, mv::text_chars, chars);
    if (Value_Kind(&chars.v) == VALUE_ARRAY) {
        Builtin(f, bi::array_length, &count.v, chars);
        for (int32_t k = 0; k < count.Real(); ++k) Element_Set(chars.v, k, undefined);
        Member_Set(me, mv::text_chars, chars);
    }
    f.line(5);
    Builtin(f, bi::texturegroup_get_textures, &pages.v, "Characters");
    Builtin(f, bi::array_length, &count.v, pages);
    for (int32_t k = 0; k < count.Real(); ++k) {
        Element_Get(pages.v, k, page);
        Builtin(f, bi::texture_flush, nullptr, page);
    }
    f.line(6);
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Script(f, qvl_Script_audio_set_volume, nullptr, channel, 1.0, 500.0);
    f.line(7);
    Script(f, qvl_Script_log_write, nullptr, "Delete Textbox");
    return result;
}
