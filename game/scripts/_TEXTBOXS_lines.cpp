// Script asset _TEXTBOXS, the dialogues: one line of a dialogue file loaded into a four-cell
// list (speaker, side, emotion, text with its tags expanded) and the fixed per-speaker tables
// (name colour, voice, portrait) and the emotion table. Every line loaded reads and parses
// the dialogue's whole file again; nothing is cached between calls. Only a skip, which passes
// every remaining line in one call, reads the file once for all of them.
#include <string>
#include <string_view>

#include "content_files.h"
#include "dialogue_lines.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kSideLeft = -1, kSideRight = 1;
constexpr double kEndSide = 109, kPlaceholderSide = 61;
constexpr int32_t kEventFlagRow = 11;
constexpr int32_t kEventFlagCount = 256;

// The speaker shown for a dialogue without a file: a name no speaker row matches, and a line
// of chatter with a wave, a line break, a colour stretch and the choice mark.
constexpr const char* kPlaceholderSpeaker = "SOMEONE?";
constexpr const char* kPlaceholderText =
    "~Hm, hm, hmm...~ Where was I going to?\nI forgot what I was *supposed* to say. /c";

struct Speaker {
    const char* name;
    double red, green, blue;
    double voice;
    double portrait;
};

// Matched exactly, first row first; any other name takes the last row.
constexpr Speaker kSpeakers[] = {
    {"VAVIV", 0, 149, 233, 68, 243},       {"DEVARIV", 18, 78, 137, 70, 140},
    {"MR.E", 250, 212, 62, 72, 207},       {"WHITE BODY", 246, 57, 113, 74, 213},
    {"MEKA", 250, 212, 62, 71, 206},       {"SAMMY", 186, 230, 82, 73, 59},
    {"HOUNDFOX", 32, 241, 0, 69, 12},      {"SILHOUETTE", 32, 241, 0, 67, 209},
};
constexpr Speaker kOtherSpeaker = {"", 222, 185, 67, 67, 109};

constexpr const char* kEmotions[] = {"HAPPY", "SAD", "ANGRY", "SURPRISED", "CONFUSED"};  // 1 to 5

bool IsText(const RValue& v) {
    return Value_Kind(&v) == VALUE_STRING && v.str != nullptr && v.str->text != nullptr;
}
std::string_view TextOf(const RValue& v) {
    return IsText(v) ? std::string_view(v.str->text) : std::string_view();
}

const Speaker& SpeakerOf(const RValue& name) {
    if (IsText(name)) {
        for (const Speaker& s : kSpeakers)
            if (TextOf(name) == s.name) return s;
    }
    return kOtherSpeaker;
}

Local& SetText(Local& out, const std::string& text) {
    Value_SetString(&out.v, text.c_str());
    return out;
}

// A text id names a file below "DATA/DIALOGS/": one that could leave that folder is refused.
bool IsSafeId(const RValue& id) {
    if (!IsText(id)) return false;
    const std::string_view s = TextOf(id);
    return s.find("..") == std::string_view::npos && s.find('/') == std::string_view::npos &&
           s.find('\\') == std::string_view::npos;
}

void FillList(CompiledFrame& f, const RValue& list, const RValue& speaker, double side, double emotion,
              const RValue& text) {
    Builtin(f, bi::ds_list_set, nullptr, list, 0.0, speaker);
    Builtin(f, bi::ds_list_set, nullptr, list, 1.0, side);
    Builtin(f, bi::ds_list_set, nullptr, list, 2.0, emotion);
    Builtin(f, bi::ds_list_set, nullptr, list, 3.0, text);
}

void FillPlaceholder(CompiledFrame& f, const RValue& list) {
    Local speaker, text;
    FillList(f, list, SetText(speaker, kPlaceholderSpeaker), kPlaceholderSide, 0, SetText(text, kPlaceholderText));
}

void Warn(CompiledFrame& f, const RValue& id, const char* what) {
    Local line;
    SetText(line, std::string("Dialogue ") + std::string(TextOf(id)) + ": " + what);
    Script(f, qvl_Script_log_warning, nullptr, line);
}

// out := the parsed dialogue file at path (undefined when it does not parse: logged). The
// file is closed whatever happens.
void ReadDialogue(CompiledFrame& f, const RValue& id, const RValue& path, Local& out) {
    Local file;
    Builtin(f, bi::file_text_open_read, &file.v, path);
    try {
        Script(f, qvl_Script_file_to_json, &out.v, file);
    } catch (QBQVLException&) {
        Value_SetUndefined(&out.v);
        Warn(f, id, "the file is not JSON");
    }
    Builtin(f, bi::file_text_close, nullptr, file);
}

// out := the text form of the active player's name ("undefined" without a player record).
void PlayerName(CompiledFrame& f, Local& out) {
    Local exists, players, id, record, part, name;
    Builtin(f, bi::instance_exists, &exists.v, obj::o_Controller_main);
    if (exists.Truthy()) {
        Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, players);
        Global_Get(gv::Player_id, id);
        Builtin(f, bi::ds_list_find_value, &record.v, players, id);
        if (Struct_Of(record) != nullptr) {
            Builtin(f, bi::variable_struct_get, &part.v, record, "OTHER");
            if (Struct_Of(part) != nullptr) Builtin(f, bi::variable_struct_get, &name.v, part, "NAME");
        }
    }
    Builtin(f, bi::string, &out.v, name);
}

// The stored value of event flag n of the event-flag row; -1 for a number outside the row.
void EventFlag(double n, Local& out) {
    Local flags, row;
    out = -1.0;
    if (n < 0 || n >= kEventFlagCount || n != static_cast<int32_t>(n)) return;
    Global_Get(gv::flags_events, flags);
    if (Value_Kind(&flags.v) != VALUE_ARRAY || flags.v.arr == nullptr || flags.v.arr->length <= kEventFlagRow) return;
    Element_Get(flags.v, kEventFlagRow, row);
    if (Value_Kind(&row.v) != VALUE_ARRAY || row.v.arr == nullptr || row.v.arr->length <= n) return;
    Element_Get(row.v, static_cast<int32_t>(n), out);
}

size_t CountOf(std::string_view text, std::string_view sub) {
    size_t n = 0;
    for (size_t at = text.find(sub); at != std::string_view::npos; at = text.find(sub, at + 1)) ++n;
    return n;
}

// One pass of an argument tag ("<EVENT n>" or "<ITEM n>"): the number after the first
// occurrence of head, and the tag text it stands in. False when the tag is malformed or its
// text is not in the message, where expansion stops.
bool NextTag(CompiledFrame& f, Local& text, const char* head, double skip, bool digitsOnly, Local& number,
             Local& tag) {
    Local at, close, inner, digits, headText;
    Builtin(f, bi::string_pos, &at.v, SetText(headText, head), text);
    const double p = at.Real() + skip;
    Builtin(f, bi::string_pos_ext, &close.v, ">", text, p);
    if (close.Real() < p) return false;
    Builtin(f, bi::string_copy, &inner.v, text, p, close.Real() - p);
    Builtin(f, bi::string_digits, &digits.v, inner);
    if (TextOf(digits.v).empty() || (!digitsOnly && TextOf(digits.v) != TextOf(inner.v))) return false;
    number = digitsOnly ? digits : inner;
    SetText(tag, std::string(head) + " " + std::string(TextOf(number.v)) + ">");
    Local found;
    Builtin(f, bi::string_pos, &found.v, tag, text);
    return found.Real() > 0;
}

// The tags of a dialogue text, in their fixed order.
void ExpandTags(CompiledFrame& f, Local& text) {
    Local name, flag, number, tag, value, shown, item;
    PlayerName(f, name);
    Builtin(f, bi::string_replace_all, &text.v, text, "<PLAYER NAME>", name);
    Builtin(f, bi::string_replace_all, &text.v, text, "<LINE>", "\n");
    // "<CHOICE>" stands for nothing the box acts on: it is dropped rather than shown.
    Builtin(f, bi::string_replace_all, &text.v, text, "<CHOICE>", "");
    Builtin(f, bi::string_replace_all, &text.v, text, "<CHOICE TIME>", "/c");
    Builtin(f, bi::string_replace_all, &text.v, text, "<SKIP>", "|");
    Builtin(f, bi::string_replace_all, &text.v, text, "<END>", "|||");
    // Each pass replaces one tag or stops: a malformed tag leaves the rest unexpanded.
    for (size_t n = CountOf(TextOf(text.v), "<EVENT"); n > 0; --n) {
        if (!NextTag(f, text, "<EVENT", 7, true, number, tag)) break;
        EventFlag(number.Real(), flag);
        Builtin(f, bi::string, &shown.v, flag);
        Builtin(f, bi::string_replace, &text.v, text, tag, shown);
    }
    for (size_t n = CountOf(TextOf(text.v), "<ITEM"); n > 0; --n) {
        if (!NextTag(f, text, "<ITEM", 6, false, number, tag)) break;
        Builtin(f, bi::real, &value.v, number);
        Script(f, qvl_Script_item_get_stat, &item.v, value, "NAME");
        Builtin(f, bi::string, &shown.v, "<{0}>", item);
        Builtin(f, bi::string_replace, &text.v, text, tag, shown);
    }
}

// One line of a dialogue: its four cells.
struct LineCells {
    Local speaker, text;
    double side = 0, emotion = 0;
};

// The cells of line index of the dialogue id whose file at path was parsed into parsed
// (undefined when it did not parse): the end record past the last line, for a file that is no
// array and for a line without a text. own: the caller is the loader itself, whose steps
// these are.
void LineOf(CompiledFrame& f, bool own, const RValue& id, Local& parsed, double index, LineCells& out) {
    const auto step = [&](int n) {
        if (own) f.line(n);
    };
    const auto end = [&] {
        SetText(out.speaker, "NONE");
        out.side = kEndSide;
        out.emotion = 0;
        SetText(out.text, "|||");
    };
    if (Value_Kind(&parsed.v) != VALUE_ARRAY) {
        if (!IsUndefined(parsed.v)) Warn(f, id, "the file holds no array of lines");
        end();
        return;
    }
    step(4);
    Local count, line, pos, emo, emotion, texts, prefix;
    Script(f, qvl_Script_size, &count.v, parsed);
    if (!(index <= count.Real() - 1) || index < 0) {
        step(5);
        end();
        return;
    }
    Element_Get(parsed.v, static_cast<int32_t>(index), line);
    if (Struct_Of(line) != nullptr) Builtin(f, bi::variable_struct_get, &texts.v, line, "TEXT");
    if (Struct_Of(texts) == nullptr) {
        Warn(f, id, "a line has no TEXT");
        end();
        return;
    }
    step(6);
    Builtin(f, bi::variable_struct_get, &out.speaker.v, line, "CHAR");
    Builtin(f, bi::variable_struct_get, &pos.v, line, "POS");
    Builtin(f, bi::variable_struct_get, &emo.v, line, "EMO");
    out.side = TextOf(pos.v) == "LEFT" ? kSideLeft : (TextOf(pos.v) == "RIGHT" ? kSideRight : 0);
    Script(f, qvl_Script_textbox_get_emotion_index, &emotion.v, emo);
    out.emotion = emotion.Real();
    step(7);
    Script(f, qvl_Script_language_get_prefix, &prefix.v);
    Builtin(f, bi::variable_struct_get, &out.text.v, texts, prefix);
    Builtin(f, bi::string, &out.text.v, out.text);
    step(8);
    ExpandTags(f, out.text);
}

// path := where the dialogue id's file stands; false for an id that is no plain name.
bool DialoguePath(const RValue& id, Local& path) {
    if (!IsSafeId(id)) return false;
    Local relative;
    ContentFile_WorkingPath(path, SetText(relative, "DATA/DIALOGS/" + std::string(TextOf(id)) + ".owo"));
    return true;
}

}  // namespace

// textbox_get_ds_list(text_id, line_index): a new list of line line_index of the dialogue:
// speaker, side (-1 "LEFT", 1 "RIGHT", else 0), emotion index, text with its tags expanded.
// Past the last line (or for a file that is no array, or a line without a text) the end
// record; without a file, or for an id that is no plain name, the placeholder record.
RValue* qvl_Script_textbox_get_ds_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_ds_list", self, other, result, argc, args, 2);
    Local path, list, exists, parsed;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    if (!DialoguePath(f.arg(0), path)) {
        Warn(f, f.arg(0), "not a dialogue id");
        FillPlaceholder(f, list);
        return Return(f, list);
    }
    f.line(2);
    Builtin(f, bi::file_exists, &exists.v, path);
    if (!exists.Truthy()) {
        FillPlaceholder(f, list);
        return Return(f, list);
    }
    f.line(3);
    ReadDialogue(f, f.arg(0), path, parsed);
    LineCells cells;
    LineOf(f, true, f.arg(0), parsed, Value_AsReal(&f.arg(1)), cells);
    f.line(9);
    FillList(f, list, cells.speaker, cells.side, cells.emotion, cells.text);
    return Return(f, list);
}

DialogueLines::DialogueLines(CompiledFrame& f, const RValue& id) : f_(f) {
    id_ = id;
}

bool DialogueLines::Exists() {
    if (!looked_) {
        looked_ = true;
        Local path, exists;
        if (DialoguePath(id_.v, path)) {
            Builtin(f_, bi::file_exists, &exists.v, path);
            exists_ = exists.Truthy();
        }
    }
    return exists_;
}

void DialogueLines::Text(double index, Local& out) {
    if (!Exists()) {
        SetText(out, kPlaceholderText);
        return;
    }
    if (!read_) {
        read_ = true;
        Local path;
        DialoguePath(id_.v, path);
        ReadDialogue(f_, id_.v, path, parsed_);
    }
    LineCells cells;
    LineOf(f_, false, id_.v, parsed_, index, cells);
    out = cells.text;
}

// textbox_get_message(text_id, line_index): the expanded text of the line.
RValue* qvl_Script_textbox_get_message(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_message", self, other, result, argc, args, 2);
    Local list;
    f.line(1);
    Script(f, qvl_Script_textbox_get_ds_list, &list.v, f.arg(0), f.arg(1));
    Builtin(f, bi::ds_list_find_value, result, list, 3.0);
    Builtin(f, bi::ds_list_destroy, nullptr, list);
    return result;
}

// textbox_get_skip(text_id): every dialogue may be skipped.
RValue* qvl_Script_textbox_get_skip(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_skip", self, other, result, argc, args, 1);
    f.line(1);
    return ReturnBool(f, true);
}

// textbox_get_emotion_index(name): 1 "HAPPY" to 5 "CONFUSED", exact case; anything else 0.
RValue* qvl_Script_textbox_get_emotion_index(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_emotion_index", self, other, result, argc, args, 1);
    f.line(1);
    double index = 0;
    for (int32_t i = 0; IsText(f.arg(0)) && i < 5; ++i) {
        if (TextOf(f.arg(0)) == kEmotions[i]) {
            index = i + 1;
            break;
        }
    }
    return Return(f, Local(index));
}

// textbox_get_name_colour(name): the speaker's name colour.
RValue* qvl_Script_textbox_get_name_colour(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_name_colour", self, other, result, argc, args, 1);
    f.line(1);
    const Speaker& s = SpeakerOf(f.arg(0));
    return Builtin(f, bi::make_colour_rgb, result, s.red, s.green, s.blue);
}

// textbox_get_voice(name): the speaker's typing voice (a sound).
RValue* qvl_Script_textbox_get_voice(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_voice", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(SpeakerOf(f.arg(0)).voice));
}

// textbox_get_character_sprite(name): the speaker's portrait (a sprite).
RValue* qvl_Script_textbox_get_character_sprite(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_textbox_get_character_sprite", self, other, result, argc, args, 1);
    f.line(1);
    return Return(f, Local(SpeakerOf(f.arg(0)).portrait));
}
