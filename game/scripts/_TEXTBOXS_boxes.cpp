// Script asset _TEXTBOXS, the boxes: opening a dialogue or subtitle box, the speaker
// portraits the dialogue text box keeps, the per-line hook, skipping the rest of a dialogue
// and the follow-up that runs when a dialogue closes.
#include <string>
#include <string_view>

#include "dialogue_lines.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kTextbox = 75, kTextboxIntro = 76, kSubtitles = 15;
constexpr double kPlayerIntro = 143, kNpcVaviv = 164, kSoulsThreshold = 157, kMenuName = 159;
constexpr double kBoxDepth = -1000;
constexpr int64_t kEntering = 27, kLeaving = 28;

std::string_view TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return v.str->text;
}

Local& Int64(Local& out, int64_t value) {
    Value_SetInt64(&out.v, value);
    return out;
}

// The portrait records of the dialogue text box and their count.
int32_t Portraits(CompiledFrame& f, Local& chars) {
    Local count;
    Target_Get(static_cast<int32_t>(kTextbox), mv::text_chars, chars);
    if (Value_Kind(&chars.v) != VALUE_ARRAY) return 0;
    Builtin(f, bi::array_length, &count.v, chars);
    return Value_AsInt32(&count.v);
}

// A script of another part of the game, called through the global its asset binds; a
// warning names it when that part is not built, and the rest of the follow-up still runs.
template <typename... A>
void CallByName(CompiledFrame& f, const char* name, A&&... a) {
    Local fn, global, undefined;
    Value_SetString(&global.v, name);
    Builtin(f, bi::variable_global_get, &fn.v, global);
    if (IsUndefined(fn.v)) {
        Local line;
        Value_SetString(&line.v, (std::string(name) + " is not built").c_str());
        Script(f, qvl_Script_log_warning, nullptr, line);
        return;
    }
    CallValue(f, fn, &undefined.v, std::forward<A>(a)...);
}

void Delayed(CompiledFrame& f, double event, double seconds) {
    Local speed, undefined;
    BuiltinGlobal_Get(mv::room_speed, speed);
    Script(f, qvl_Script_event_set_alarm, nullptr, event, speed.Real() * seconds, undefined);
}

void CreateAtOrigin(CompiledFrame& f, double object) {
    Local undefined;
    Script(f, qvl_Script_instance_create, nullptr, 0.0, 0.0, object, undefined, undefined);
}

// "DIALOG_A0_00" closes: the player's stand-in takes the intro figure's place (or the ones
// already there get up; none there, nothing to do), the prompt controller stops and event 21
// follows.
void OpeningEnds(CompiledFrame& f) {
    Local exists, figure, xs, ys, made, undefined, yes;
    Value_SetBool(&yes.v, true);
    Builtin(f, bi::instance_exists, &exists.v, kPlayerIntro);
    if (exists.Truthy()) {
        QBObjectBase* intro = Instance_Of(f, Local(kPlayerIntro));
        Member_Get(intro, mv::xstart, xs);
        Member_Get(intro, mv::ystart, ys);
        Script(f, qvl_Script_instance_create, &made.v, xs, ys, kNpcVaviv, undefined, undefined);
        Member_Set(Instance_Of(f, made), mv::is_player, yes);
        Script(f, qvl_Script_del, nullptr, kPlayerIntro, undefined);
    } else {
        // Setting a member on an object with no instance is a script error: with no stand-in
        // in the room there is nobody to get up.
        Builtin(f, bi::instance_exists, &exists.v, kNpcVaviv);
        if (exists.Truthy()) Target_Set(static_cast<int32_t>(kNpcVaviv), mv::duck_to_idle, yes);
    }
    CallByName(f, "cutscene_end");
    Delayed(f, 21, 0.66);
}

}  // namespace

// textbox_create(text_id, have_intro = false, box_screen_position = 1): the dialogue box (or
// its slide-in intro), made once: a box of that object already open is re-targeted.
RValue* qvl_Script_textbox_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_create", self, other, result, argc, args, 3);
    Local box, undefined;
    f.line(1);
    Default(f, 1, false);
    Default(f, 2, Local(1.0));
    f.line(2);
    const double object = Value_AsBool(&f.arg(1)) ? kTextboxIntro : kTextbox;
    Script(f, qvl_Script_instance_create_unique, &box.v, 0.0, 0.0, object, kBoxDepth, undefined);
    f.line(3);
    QBObjectBase* made = Instance_Of(f, box);
    Member_Set(made, mv::text_id, f.arg(0));
    Member_Set(made, mv::box_screen_position, f.arg(2));
    return Return(f, box);
}

// textbox_subt_create(text_id, draw_background = true): the single subtitle box, created or
// reused, which loads its current line at once.
RValue* qvl_Script_textbox_subt_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_subt_create", self, other, result, argc, args, 2);
    Local box, undefined;
    f.line(1);
    Default(f, 1, true);
    f.line(2);
    Script(f, qvl_Script_instance_create_unique, &box.v, 0.0, 0.0, kSubtitles, kBoxDepth, undefined);
    f.line(3);
    QBObjectBase* made = Instance_Of(f, box);
    Member_Set(made, mv::text_id, f.arg(0));
    Member_Set(made, mv::draw_background, f.arg(1));
    f.line(4);
    Script(f, qvl_Script_event_user_exec, nullptr, box, 0.0);
    return Return(f, box);
}

// TextboxCharacter(name, sprite, voice, position, state, xoff): a speaker's portrait record,
// on frame 0.
RValue* qvl_Script____struct___66_textbox_add_character_qvl_GlobalScript__TEXTBOXS(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___66_textbox_add_character_qvl_GlobalScript__TEXTBOXS", self, other,
                    result, argc, args, 6,
                    sr::qvl_Script____struct___66_textbox_add_character_qvl_GlobalScript__TEXTBOXS.id);
    f.line(1);
    Member_Set(f.self, mv::name, f.arg(0));
    Member_Set(f.self, mv::sprite, f.arg(1));
    Member_Set(f.self, mv::voice, f.arg(2));
    Member_Set(f.self, mv::index, Local(0.0));
    Member_Set(f.self, mv::position, f.arg(3));
    Member_Set(f.self, mv::state, f.arg(4));
    Member_Set(f.self, mv::xoff, f.arg(5));
    return result;
}

// textbox_add_character(name, position = -1): a new portrait record for the speaker,
// entering from 192 pixels beyond its side, appended to the text box's records.
RValue* qvl_Script_textbox_add_character(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_add_character", self, other, result, argc, args, 2);
    Local sprite, voice, record, state, xoff, chars;
    f.line(1);
    Default(f, 1, Local(-1.0));
    f.line(2);
    Script(f, qvl_Script_textbox_get_character_sprite, &sprite.v, f.arg(0));
    Script(f, qvl_Script_textbox_get_voice, &voice.v, f.arg(0));
    Mul(xoff, Local(192.0), f.arg(1));
    NewStruct(f, &record.v, sr::qvl_Script____struct___66_textbox_add_character_qvl_GlobalScript__TEXTBOXS,
              f.arg(0), sprite, voice, f.arg(1), Int64(state, kEntering), xoff);
    f.line(3);
    Target_Get(static_cast<int32_t>(kTextbox), mv::text_chars, chars);
    Builtin(f, bi::array_push, nullptr, chars, record);
    return result;
}

// textbox_set_character_active(name): every record of that name enters and becomes the
// speaking one (the last of them wins); the others on its side leave.
RValue* qvl_Script_textbox_set_character_active(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_set_character_active", self, other, result, argc, args, 1);
    Local chars, record, name, mine, theirs, state, other_record;
    f.line(1);
    const int32_t n = Portraits(f, chars);
    for (int32_t k = 0; k < n; ++k) {
        Element_Get(chars.v, k, record);
        Member_Get(Struct_Of(record), mv::name, name);
        if (!Value_Equals(&name.v, &f.arg(0))) continue;
        f.line(2);
        Member_Set(Struct_Of(record), mv::state, Int64(state, kEntering));
        Target_Set(static_cast<int32_t>(kTextbox), mv::text_chars_active, Local(static_cast<double>(k)));
        f.line(3);
        Member_Get(Struct_Of(record), mv::position, mine);
        for (int32_t j = 0; j < n; ++j) {
            if (j == k) continue;
            Element_Get(chars.v, j, other_record);
            Member_Get(Struct_Of(other_record), mv::position, theirs);
            if (Value_Equals(&theirs.v, &mine.v)) Member_Set(Struct_Of(other_record), mv::state, Int64(state, kLeaving));
        }
    }
    return result;
}

// textbox_set_character_deactivate_all(): every portrait leaves.
RValue* qvl_Script_textbox_set_character_deactivate_all(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_set_character_deactivate_all", self, other, result, argc, args, 0);
    Local chars, record, state;
    f.line(1);
    const int32_t n = Portraits(f, chars);
    for (int32_t k = 0; k < n; ++k) {
        Element_Get(chars.v, k, record);
        Member_Set(Struct_Of(record), mv::state, Int64(state, kLeaving));
    }
    return result;
}

// textbox_exec_event_inline(text_id, line_index): the hook every loaded or skipped line
// passes; no line starts anything.
RValue* qvl_Script_textbox_exec_event_inline(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_exec_event_inline", self, other, result, argc, args, 2);
    f.line(1);
    return ReturnBool(f, true);
}

// textbox_exec_skip(text_id, line_index): the per-line hook for this line and every later
// one before the first that holds the end mark. A dialogue without a file would never reach
// one (its placeholder stands at every line): it ends after the current line. The file is
// read once for the whole skip, not once per line passed.
RValue* qvl_Script_textbox_exec_skip(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_exec_skip", self, other, result, argc, args, 2);
    Local text, index;
    f.line(1);
    index = f.arg(1);
    DialogueLines lines(f, f.arg(0));
    f.line(2);
    Local hook;
    Global_Get(gv::textbox_exec_event_inline, hook);
    for (;;) {
        CallValue(f, hook, nullptr, f.arg(0), index);
        index = index.Real() + 1;
        if (!lines.Exists()) break;
        lines.Text(index.Real(), text);
        if (TextOf(text.v).find("|||") != std::string_view::npos) break;
    }
    return result;
}

// textbox_exec_event_end(text_id): what follows the dialogue's close, by its id; any id
// the table does not hold sends the letterbox bars out one step later (event 8).
RValue* qvl_Script_textbox_exec_event_end(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_exec_event_end", self, other, result, argc, args, 1);
    Local undefined;
    f.line(1);
    const std::string_view id = Value_Kind(&f.arg(0)) == VALUE_STRING ? TextOf(f.arg(0)) : std::string_view("\x01");
    if (id == "DIALOG_A0_00") {
        OpeningEnds(f);
    } else if (id == "DIALOG_A0_01" || id == "DIALOG_A0_02") {
        Delayed(f, 23, 0.66);
    } else if (id == "DIALOG_A0_03") {
        CallByName(f, "textbox_choice_create", Local("CHOICE_0"), undefined);
    } else if (id == "DIALOG_A0_04") {
        CallByName(f, "textbox_choice_create", Local("CHOICE_1"), undefined);
    } else if (id == "DIALOG_A0_05") {
        CallByName(f, "textbox_choice_create", Local("CHOICE_2"), undefined);
    } else if (id == "DIALOG_A0_06") {
        CreateAtOrigin(f, kMenuName);
    } else if (id == "DIALOG_A0_07") {
        CreateAtOrigin(f, kSoulsThreshold);
    } else if (id == "DIALOG_A1_00_A" || id == "DIALOG_A1_00_B") {
        Delayed(f, 45, 0.33);
    } else {
        Script(f, qvl_Script_event_set_alarm, nullptr, 8.0, 1.0, undefined);
    }
    return result;
}
