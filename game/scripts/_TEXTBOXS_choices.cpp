// Script asset _TEXTBOXS, the answers a dialogue can end in: a choice file (one JSON array of
// answers under "DATA/CHOICES/") read into answer records in the current language, the mood
// icon of an answer, the choice box opened for a choice id, and what follows a confirmed
// answer. A choice file that is missing, unreadable or not a list of answers is logged and
// gives no answers, so the box closes at once with answer 0 instead of stopping the game.
#include <string_view>

#include "game_assets.h"
#include "qvl.h"

namespace {

constexpr double kDefaultIcon = 109;

std::string_view TextOf(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return v.str->text;
}

// Ids name files: one that could reach outside the choices folder is refused.
bool IsSafeId(std::string_view id) {
    return !id.empty() && id.find("..") == std::string_view::npos && id.find('/') == std::string_view::npos &&
           id.find('\\') == std::string_view::npos;
}

Local& TextLocal(Local& out, const char* text) {
    Value_SetString(&out.v, text);
    return out;
}

void Warn(CompiledFrame& f, const char* what, const RValue& id) {
    Local line, reason;
    Builtin(f, bi::string, &line.v, "Choice list {0}: {1}", id, TextLocal(reason, what));
    Script(f, qvl_Script_log_warning, nullptr, line);
}

// The file's answers as parsed JSON into out; false (logged) when the file is missing or not
// JSON. The file is closed in every case.
bool ReadChoiceFile(CompiledFrame& f, const RValue& id, Local& out) {
    Local dir, path, exists, file;
    BuiltinGlobal_Get(mv::working_directory, dir.v);
    Add(path, dir.v, Local("DATA/CHOICES/").v);
    Add(path, path.v, id);
    Add(path, path.v, Local(".owo").v);
    Builtin(f, bi::file_exists, &exists.v, path);
    if (!exists.Truthy()) {
        Warn(f, "no choice file", id);
        return false;
    }
    Builtin(f, bi::file_text_open_read, &file.v, path);
    if (file.Real() < 0) {
        Warn(f, "the choice file does not open", id);
        return false;
    }
    bool parsed = true;
    try {
        ScriptTryScope scope;
        Script(f, qvl_Script_file_to_json, &out.v, file);
    } catch (QBQVLException&) {
        parsed = false;
    }
    Builtin(f, bi::file_text_close, nullptr, file);
    if (!parsed) Warn(f, "the choice file is not JSON", id);
    return parsed;
}

// One element of the file as an answer record into out; false when it is not an object
// with a "TEXT" object.
bool MakeAnswer(CompiledFrame& f, const RValue& element, const RValue& prefix, Local& out) {
    Local isStruct, text, message, iconName, icon;
    Builtin(f, bi::is_struct, &isStruct.v, element);
    if (!isStruct.Truthy()) return false;
    Builtin(f, bi::variable_struct_get, &text.v, element, "TEXT");
    Builtin(f, bi::is_struct, &isStruct.v, text);
    if (!isStruct.Truthy()) return false;
    Builtin(f, bi::variable_struct_get, &message.v, text, prefix);
    Builtin(f, bi::variable_struct_get, &iconName.v, element, "ICON");
    Script(f, qvl_Script_textbox_choice_get_icon, &icon.v, iconName);
    NewStruct(f, &out.v, sr::qvl_Script____struct___67_textbox_choice_get_choices_qvl_GlobalScript__TEXTBOXS,
              message, icon);
    return true;
}

}  // namespace

// ChoiceOption(message, icon): one answer; never chosen before when built.
RValue* qvl_Script____struct___67_textbox_choice_get_choices_qvl_GlobalScript__TEXTBOXS(QVL_PARAMS) {
    CompiledFrame f("qvl_Script____struct___67_textbox_choice_get_choices_qvl_GlobalScript__TEXTBOXS", self,
                    other, result, argc, args, 2,
                    sr::qvl_Script____struct___67_textbox_choice_get_choices_qvl_GlobalScript__TEXTBOXS.id);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::message, f.arg(0));
    Member_Set(f.self, mv::icon, f.arg(1));
    Member_Set(f.self, mv::prevSelected, SetBool(no, false));
    return result;
}

// textbox_choice_get_choices(choice_id): a new array of the answers of the choice file, in
// file order, in the current language. Read afresh every call; an unusable file (or an id
// that could name a file outside the folder) gives an empty array.
RValue* qvl_Script_textbox_choice_get_choices(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_choice_get_choices", self, other, result, argc, args, 1);
    Local json, answers, isArray, count, element, prefix, answer, undefined;
    NewArray(f, &answers.v);  // what every refusal returns
    f.line(1);
    if (!IsSafeId(TextOf(f.arg(0)))) {
        Warn(f, "refused: not a plain id", f.arg(0));
        return Return(f, answers);
    }
    f.line(2);
    if (!ReadChoiceFile(f, f.arg(0), json)) return Return(f, answers);
    Builtin(f, bi::is_array, &isArray.v, json);
    if (!isArray.Truthy()) {
        Warn(f, "the choice file is not a list of answers", f.arg(0));
        return Return(f, answers);
    }
    f.line(3);
    Script(f, qvl_Script_language_get_prefix, &prefix.v, undefined);
    Builtin(f, bi::array_length, &count.v, json);
    for (int32_t i = 0; i < count.Real(); ++i) {
        Element_Get(json.v, i, element);
        if (!MakeAnswer(f, element.v, prefix.v, answer)) {
            Warn(f, "an answer without a TEXT object: no answers taken", f.arg(0));
            NewArray(f, &answers.v);
            return Return(f, answers);
        }
        f.line(4);
        Builtin(f, bi::array_push, nullptr, answers, answer);
    }
    f.line(5);
    return Return(f, answers);
}

// textbox_choice_get_icon(icon_name): the mood icon's sprite; names compare exactly.
RValue* qvl_Script_textbox_choice_get_icon(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_choice_get_icon", self, other, result, argc, args, 1);
    f.line(1);
    const std::string_view name = TextOf(f.arg(0));
    double sprite = kDefaultIcon;
    if (name == "HAPPY") sprite = game_asset::sprite_spr_choice_happy;
    if (name == "SAD") sprite = game_asset::sprite_spr_choice_sad;
    if (name == "NEUTRAL") sprite = game_asset::sprite_spr_choice_neutral;
    if (name == "ANGRY") sprite = game_asset::sprite_spr_choice_angry;
    return Return(f, Local(sprite));
}

// textbox_choice_create(choice_id, selector_index = 0): the choice box with the answers of the
// choice id and the answer selected first.
RValue* qvl_Script_textbox_choice_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_choice_create", self, other, result, argc, args, 2);
    Local choices, made, undefined;
    f.line(1);
    Default(f, 1, Local(0.0));
    f.line(2);
    Script(f, qvl_Script_textbox_choice_get_choices, &choices.v, f.arg(0));
    f.line(3);
    // The box's own depth rather than the caller's, so a caller that is no instance can open it.
    Script(f, qvl_Script_instance_create, &made.v, 0.0, 0.0,
           static_cast<double>(game_asset::object_o_textbox_questions), -1010.0, undefined);
    f.line(4);
    QBObjectBase* box = Instance_Of(f, made);
    Member_Set(box, mv::CHOICE_ID, f.arg(0));
    Member_Set(box, mv::choices, choices);
    Member_Set(box, mv::selector_index, f.arg(1));
    return result;
}

// textbox_choice_exec_event(choice_id, answer): the three story questions go on as subtitle
// dialogues (whatever the answer); any other list starts event 8 one step later with the
// answer as its data.
RValue* qvl_Script_textbox_choice_exec_event(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_choice_exec_event", self, other, result, argc, args, 2);
    Local data;
    f.line(1);
    const std::string_view id = TextOf(f.arg(0));
    const char* next = nullptr;
    if (id == "CHOICE_0") next = "DIALOG_A0_04";
    if (id == "CHOICE_1") next = "DIALOG_A0_05";
    if (id == "CHOICE_2") next = "DIALOG_A0_06";
    if (next != nullptr) {
        Local text, no;
        Script(f, qvl_Script_textbox_subt_create, nullptr, TextLocal(text, next), SetBool(no, false));
        return result;
    }
    NewArray(f, &data.v, f.arg(1));
    Script(f, qvl_Script_event_set_alarm, nullptr, 8.0, 1.0, data);
    return result;
}
