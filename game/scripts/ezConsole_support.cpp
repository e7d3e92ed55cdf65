// The developer console's shared helpers (ezconsole.h): skin lookup with the built-in
// "default-dark" values, placement, messages and log writes.
#include <cmath>
#include <cstring>

#include "ezconsole.h"

namespace ezconsole {

namespace {

// The built-in "default-dark" skin: what the shipped skin file holds, and what a key that a
// skin file lacks reads as.
struct DefaultKey {
    const char* key;
    // Picks which of the two value fields counts: a kText row is read from text, and a kNumber or
    // kFlag row from number, where any non-zero number makes a flag true.
    enum { kNumber, kText, kFlag } kind;
    double number;
    // Null in number and flag rows, so kind must be checked before this is read.
    const char* text;
};
// Searched from the top by exact, case-sensitive name, and the first match wins; a second row with
// the same key would never be reached.
constexpr DefaultKey kDefaultDark[] = {
    {"name", DefaultKey::kText, 0, "default-dark"},
    {"width", DefaultKey::kNumber, 1, nullptr},
    {"height", DefaultKey::kNumber, 0.5, nullptr},
    {"anchor", DefaultKey::kNumber, 0, nullptr},
    {"bg_color", DefaultKey::kText, 0, "#14181E"},
    {"bg_alpha", DefaultKey::kNumber, 0.85, nullptr},
    {"text_font", DefaultKey::kText, 0, "fnt_ezconsole"},
    {"text_font_xoff", DefaultKey::kNumber, 0, nullptr},
    {"text_font_yoff", DefaultKey::kNumber, 0, nullptr},
    {"text_alpha", DefaultKey::kNumber, 1, nullptr},
    {"text_color_common", DefaultKey::kText, 0, "#E0E4E8"},
    {"text_color_error", DefaultKey::kText, 0, "#FF5A5A"},
    {"text_color_warning", DefaultKey::kText, 0, "#FFC850"},
    {"text_color_info", DefaultKey::kText, 0, "#6EC8FF"},
    {"text_blink_rate", DefaultKey::kNumber, 1, nullptr},
    {"text_blink_char", DefaultKey::kText, 0, "_"},
    {"text_start_char", DefaultKey::kText, 0, "> "},
    {"bar_height", DefaultKey::kNumber, 28, nullptr},
    {"bar_color", DefaultKey::kText, 0, "#262E38"},
    {"bar_color_highlight", DefaultKey::kText, 0, "#46586C"},
    {"bar_xpad", DefaultKey::kNumber, 10, nullptr},
    {"bar_ypad", DefaultKey::kNumber, 8, nullptr},
    {"nav_scroll_speed", DefaultKey::kNumber, 1, nullptr},
    {"blur_flag", DefaultKey::kFlag, 1, nullptr},
    {"blur_amount", DefaultKey::kNumber, 0.2, nullptr},
    {"screenfill_flag", DefaultKey::kFlag, 1, nullptr},
    {"screenfill_color", DefaultKey::kText, 0, "#000000"},
    {"screenfill_alpha", DefaultKey::kNumber, 0.35, nullptr},
    {"suggestions_flag", DefaultKey::kFlag, 1, nullptr},
    {"typeahead_flag", DefaultKey::kFlag, 1, nullptr},
    {"typeahead_max_elements", DefaultKey::kNumber, 6, nullptr},
};

}  // namespace

// The view borrows the characters held by v, so it must not outlive that string or a reassignment
// of v. A value of another kind, or a string without storage, gives an empty view.
std::string_view TextView(const RValue& v) {
    if (Value_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return {};
    return {v.str->text, String_Length(v.str)};
}

// Copies the characters, so the result stays usable after v changes.
std::string Text(const RValue& v) {
    return std::string(TextView(v));
}

// The text passes as a C string, so anything after an embedded NUL is dropped. Returning out lets
// the call stand directly as an argument.
Local& SetText(Local& out, const std::string& text) {
    Value_SetString(&out.v, text.c_str());
    return out;
}

// Goes by the stored kind alone: a string such as "12" is not a number here.
bool IsNumber(const RValue& v) {
    const uint32_t kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64;
}

void Skin_Default(const char* key, Local& out) {
    // Set before the search so that a key absent from the table leaves undefined rather than an
    // old value of out.
    Value_SetUndefined(&out.v);
    for (const DefaultKey& d : kDefaultDark) {
        if (std::strcmp(d.key, key) != 0) continue;
        if (d.kind == DefaultKey::kText)
            Value_SetString(&out.v, d.text);
        else if (d.kind == DefaultKey::kFlag)
            Value_SetBool(&out.v, d.number != 0);
        else
            Value_SetReal(&out.v, d.number);
        return;
    }
}

// The returned pointer refers to out itself and lives only as long as it does. A value the skin
// does hold is returned whatever its kind, so callers must still check the type.
RValue* Skin_Get(CompiledFrame& f, const char* key, Local& out) {
    Local skins, selected, skin, name, exists;
    Value_SetUndefined(&out.v);
    Global_Get(gv::__ezConsole_skins, skins);
    Global_Get(gv::__ezConsole_skins_selected, selected);
    // Both kinds are tested before the lookup, so a call made before any skins are loaded or
    // selected falls through to the defaults.
    if (Value_Kind(&skins.v) == VALUE_OBJECT && Value_Kind(&selected.v) == VALUE_STRING) {
        Builtin(f, bi::variable_struct_get, &skin.v, skins, selected);
        if (Value_Kind(&skin.v) == VALUE_OBJECT) {
            SetText(name, key);
            Builtin(f, bi::variable_struct_get, &out.v, skin, name);
        }
    }
    // Catches every miss at once: no skins, an unknown selection or a key the skin lacks. A skin
    // without "bar_height", for example, yields 28.
    if (IsUndefined(out.v)) Skin_Default(key, out);
    return &out.v;
}

// Values up to 1 are a share of base and larger ones are pixels: 0.5 of 720 gives 360, 1 gives the
// full 720, and 28 stays 28.
double Skin_Size(double skinValue, double base) {
    return std::round(skinValue > 1 ? skinValue : skinValue * base);
}

void Anchor_Place(CompiledFrame& f, const RValue& anchor, double width, double height, double windowW,
                  double windowH, double* x, double* y) {
    *x = 0;
    *y = 0;
    // Number codes: 1 is right, 2 is bottom, 3 is both, and any other stays at the top left. With
    // a 1280 wide window and a width of 400, code 1 puts x at 880.
    if (IsNumber(anchor)) {
        const double a = Value_AsReal(&anchor);
        if (a == 1 || a == 3) *x = windowW - width;
        if (a == 2 || a == 3) *y = windowH - height;
        return;
    }
    // An array gives the position itself, as x then y, without regard to the panel or window size.
    if (Value_Kind(&anchor) == VALUE_ARRAY) {
        Local array, length, element;
        array = anchor;
        Builtin(f, bi::array_length, &length.v, array);
        // Too short to hold a pair, so both coordinates stay 0.
        if (length.Real() < 2) return;
        Element_Get(array, 0, element);
        // Each coordinate is checked on its own: a non-number here leaves x at 0 while y can still
        // be taken.
        if (IsNumber(element.v)) *x = element.Real();
        Element_Get(array, 1, element);
        if (IsNumber(element.v)) *y = element.Real();
    }
}

void Log(CompiledFrame& f, const std::string& text, int64_t type) {
    Local message, kind;
    SetText(message, text);
    Value_SetInt64(&kind.v, type);
    Script(f, qvl_Script_console_write_log, nullptr, message, kind);
}

std::string Message(int64_t kind, const std::string& name, const std::string& given, const std::string& min,
                    const std::string& max) {
    const std::string q = "\"";
    // Each kind uses only some of the parameters: min matters only for too few arguments, max only
    // for too many, and an unlisted kind gives an empty string.
    switch (kind) {
        case kWelcome:
            return "=== KW Ez Console v1.2 ===\nType \"help\" to start.";
        case kTooFewArgs:
            return q + name + q + " must to recieve at least " + min + " argument(s).\n(" + given +
                   " were given)";
        case kTooManyArgs:
            return q + name + q + " must to recieve " + max + " argument(s).\n(" + given + " were given)";
        case kNotACommand:
            return q + name + q + " is not a command.";
        case kNoParam:
            return "Command " + q + name + q + " has no param " + q;
        case kHelpHint:
            return "Type \"help <command>\" to get more information about the command.";
        case kNotExists:
            return "Command " + q + name + q + " does not exists.";
        case kNoCallback:
            return "Callback for this command is not defined!";
        default:
            return "";
    }
}

// Blanks are not merged: "a  b" with two blanks gives "a", "" and "b", and an empty text gives one
// empty word, so the result always has at least one element.
std::vector<std::string> SplitBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        // After a trailing blank, start equals the text's length; substr accepts that and adds a
        // final empty word.
        start = blank + 1;
    }
}

void CallSlot(CompiledFrame& f, QBObjectBase* self, const SlotRef& slot) {
    Local callback, dropped;
    Member_Get(self, slot, callback);
    // An unset or otherwise falsy slot is skipped silently.
    if (!callback.Truthy()) return;
    // Runs with self as the instance and the frame's other, passes no arguments, and discards what
    // the callback returns.
    Method_CallValue(self, f.other, &dropped.v, 0, &callback.v, nullptr);
}

// Only raises the flag; nothing is rebuilt during this call.
void MarkLogDirty(QBObjectBase* console) {
    Local yes;
    Member_Set(console, mv::console_log_dirty, SetBool(yes, true));
}

}  // namespace ezconsole
