// Script asset ezConsole_logic (continued): the console's log. An entry is a ConsoleLog
// record; every console instance keeps its newest entries in a list, and a write marks the
// log for one redraw at the console's next draw (a burst of game log lines costs one
// redraw, not one each). Opening and closing the console, and the log file written at game
// end, live here too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

namespace {

void SetBuiltinVar(const SlotRef& var, const RValue& value) {
    Local copy;
    copy = value;
    Variable_SetBuiltin(nullptr, var.id, ARRAY_NO_INDEX, &copy.v);
}

std::string AsText(CompiledFrame& f, const RValue& v) {
    Local text;
    Builtin(f, bi::string, &text.v, v);
    return Text(text.v);
}

}  // namespace

// ConsoleLog(message, type = Common) constructor: message, type, the type's colour, the time
// and its stamp.
RValue* qvl_Script_ConsoleLog(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ConsoleLog", self, other, result, argc, args, 2, sr::qvl_Script_ConsoleLog.id);
    Local type, color, time, stamp;
    f.line(1);
    Member_Set(f.self, mv::message, f.arg(0));
    if (IsUndefined(f.arg(1)))
        Value_SetInt64(&type.v, ezconsole::kCommon);
    else
        type = f.arg(1);
    Member_Set(f.self, mv::type, type);
    Script(f, qvl_Script_console_get_type_color, &color.v, type);
    Member_Set(f.self, mv::color, color);
    Builtin(f, bi::date_current_datetime, &time.v);
    Member_Set(f.self, mv::time, time);
    Script(f, qvl_Script_console_get_timestamp, &stamp.v, time);
    Member_Set(f.self, mv::timestamp, stamp);
    return result;
}

// console_get_message(kind, name, given = 0, min = 0, max = 1): the text of one of the
// console's fixed messages; undefined for a kind outside 0 to 7.
RValue* qvl_Script_console_get_message(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_message", self, other, result, argc, args, 5);
    Local text;
    f.line(1);
    if (!ezconsole::IsNumber(f.arg(0))) return result;
    const double kind = Value_AsReal(&f.arg(0));
    if (kind < 0 || kind > 7 || kind != static_cast<double>(static_cast<int64_t>(kind))) return result;
    const std::string name = IsUndefined(f.arg(1)) ? "" : AsText(f, f.arg(1));
    const std::string given = IsUndefined(f.arg(2)) ? "0" : AsText(f, f.arg(2));
    const std::string min = IsUndefined(f.arg(3)) ? "0" : AsText(f, f.arg(3));
    const std::string max = IsUndefined(f.arg(4)) ? "1" : AsText(f, f.arg(4));
    f.line(2);
    return Return(f, SetText(text, ezconsole::Message(static_cast<int64_t>(kind), name, given, min, max)));
}

// console_get_type_color(type = Common): the selected skin's colour for the entry type.
RValue* qvl_Script_console_get_type_color(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_type_color", self, other, result, argc, args, 1);
    Local hex;
    f.line(1);
    const double type = ezconsole::IsNumber(f.arg(0)) ? Value_AsReal(&f.arg(0)) : 0;
    const char* key = type == 1 ? "text_color_error"
                      : type == 2 ? "text_color_warning"
                      : type == 3 ? "text_color_info"
                                  : "text_color_common";
    ezconsole::Skin_Get(f, key, hex);
    f.line(2);
    // The number depends on the hex text alone, and every log entry converts its type's
    // colour: the last text of each type and its number are kept.
    struct Converted {
        bool made = false;
        std::string hex;
        double number = 0;
    };
    static Converted last[4];
    Converted& mine = last[type == 1 ? 1 : type == 2 ? 2 : type == 3 ? 3 : 0];
    const bool isText = Value_Kind(&hex.v) == VALUE_STRING;
    if (isText && mine.made && ezconsole::TextView(hex.v) == mine.hex) {
        Value_SetReal(result, mine.number);
        return result;
    }
    Script(f, qvl_Script___ezConsole_dep_hex_to_dec, result, hex);
    if (isText && ezconsole::IsNumber(*result))
        mine = {true, std::string(ezconsole::TextView(hex.v)), Value_AsReal(result)};
    return result;
}

namespace {

// The stamp made last and what it was made from: the date-time and the time zone setting
// (local or UTC). Entries are stamped with the current second, so a burst of writes within
// one second breaks the time down once.
struct LastStamp {
    double datetime = std::nan("");
    double zone = std::nan("");
    std::string text;
};
LastStamp g_lastStamp;

}  // namespace

// console_get_timestamp(datetime): "<hh:mm:ss> ", each field two digits.
RValue* qvl_Script_console_get_timestamp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_timestamp", self, other, result, argc, args, 1);
    Local hour, minute, second, text, zone;
    f.line(1);
    Builtin(f, bi::date_get_timezone, &zone.v);
    const bool known = ezconsole::IsNumber(f.arg(0));
    if (known && Value_AsReal(&f.arg(0)) == g_lastStamp.datetime && zone.Real() == g_lastStamp.zone)
        return Return(f, SetText(text, g_lastStamp.text));
    Builtin(f, bi::date_get_hour, &hour.v, f.arg(0));
    Builtin(f, bi::date_get_minute, &minute.v, f.arg(0));
    Builtin(f, bi::date_get_second, &second.v, f.arg(0));
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "<%02d:%02d:%02d> ", static_cast<int>(hour.Real()),
                  static_cast<int>(minute.Real()), static_cast<int>(second.Real()));
    if (known) g_lastStamp = {Value_AsReal(&f.arg(0)), zone.Real(), stamp};
    return Return(f, SetText(text, stamp));
}

// console_write_log(message, type = Common): an entry at the end of every console instance's
// log, after its on-log callback. The log keeps its newest entries only. A Common entry (the
// echo of a submitted line) empties the line being typed; the game's own lines (other types)
// leave it, so that a line logged while the user types does not wipe the typing. A script
// error inside a write is traced and goes no further.
RValue* qvl_Script_console_write_log(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_write_log", self, other, result, argc, args, 2);
    Local common, entry, list, size, empty, message;
    Value_InitInt64(&common.v, 0);
    f.line(1);
    Default(f, 1, common);
    const bool wipesTyping = ezconsole::IsNumber(f.arg(1)) && Value_AsReal(&f.arg(1)) == ezconsole::kCommon;
    f.line(2);
    try {
        ScriptTryScope scope;
        for (WithScope w(f, Local(ezconsole::kObject)); w.Next();) {
            ezconsole::CallSlot(f, f.self, mv::console_callback_on_log);
            NewStruct(f, &entry.v, sr::qvl_Script_ConsoleLog, f.arg(0), f.arg(1));
            Member_Get(f.self, mv::console_text_log, list);
            Builtin(f, bi::ds_list_add, nullptr, list, entry);
            Builtin(f, bi::ds_list_size, &size.v, list);
            double n = size.Real();
            for (; n > ezconsole::kLogMaxEntries; --n) Builtin(f, bi::ds_list_delete, nullptr, list, 0.0);
            if (wipesTyping) {
                SetBuiltinVar(mv::keyboard_string, SetText(empty, ""));
                Member_Set(f.self, mv::console_text_actual, empty);
            }
            // Each delete took the first of more than the limit, so the list now holds n.
            Member_Set(f.self, mv::console_nav_scroll, Local(n));
            ezconsole::MarkLogDirty(f.self);
        }
    } catch (QBQVLException& e) {
        f.line(3);
        Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &message.v);
        Builtin(f, bi::show_debug_message, nullptr, message);
    }
    return result;
}

// console_set_visible(): opens the console when its toggle key was pressed this step: the
// typing starts empty and the log view rests on its newest entries.
RValue* qvl_Script_console_set_visible(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_set_visible", self, other, result, argc, args, 0);
    Local key, pressed, value, total;
    Member_Get(f.self, mv::console_key_toggle, key);
    Builtin(f, bi::keyboard_check_pressed, &pressed.v, key);
    if (!pressed.Truthy()) return result;
    f.line(1);
    SetBuiltinVar(mv::keyboard_lastkey, Local(-4.0));
    f.line(2);
    SetBuiltinVar(mv::keyboard_string, SetText(value, ""));
    f.line(3);
    Member_Set(f.self, mv::console_text_actual, value);
    f.line(4);
    Member_Set(f.self, mv::visible, SetBool(value, true));
    f.line(5);
    // The height of the log is measured by a redraw; one written while closed is due first.
    Member_Get(f.self, mv::console_log_dirty, value);
    if (value.Truthy()) Builtin(f, bi::event_user, nullptr, 0.0);
    Member_Get(f.self, mv::console_log_total_h, total);
    Member_Set(f.self, mv::console_surf_yoffset, total);
    f.line(6);
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(7);
    ezconsole::CallSlot(f, f.self, mv::console_callback_on_open);
    return result;
}

// console_set_invisible(): closes the console.
RValue* qvl_Script_console_set_invisible(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_set_invisible", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::visible, SetBool(no, false));
    f.line(2);
    ezconsole::CallSlot(f, f.self, mv::console_callback_on_close);
    return result;
}

namespace {

constexpr int kLogFilesKept = 10;

// The LOGS folder keeps the newest log files only (by the second in their names).
void PruneLogFiles(CompiledFrame& f) {
    Local name, path, pattern;
    std::vector<std::pair<long long, std::string>> files;
    SetText(pattern, "LOGS/ezConsole_logs_*.txt");
    Builtin(f, bi::file_find_first, &name.v, pattern, 0.0);
    while (!Text(name.v).empty()) {
        const std::string file = Text(name.v);
        files.emplace_back(std::atoll(file.c_str() + std::string("ezConsole_logs_").size()), file);
        Builtin(f, bi::file_find_next, &name.v);
    }
    Builtin(f, bi::file_find_close, nullptr);
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kLogFilesKept < files.size(); ++i)
        Builtin(f, bi::file_delete, nullptr, SetText(path, "LOGS/" + files[i].second));
}

}  // namespace

// console_save_log_to_file(): the log as LOGS/ezConsole_logs_<unix seconds>.txt, one line per
// entry: its stamp, a blank and its message. The folder is made when missing, a file that
// cannot be opened is traced, and the folder keeps the newest ten files.
RValue* qvl_Script_console_save_log_to_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_save_log_to_file", self, other, result, argc, args, 0);
    Local now, path, folder("LOGS"), exists, handle, list, size, entry, stamp, message, line;
    f.line(1);
    Script(f, qvl_Script_now, &now.v);
    SetText(path, "LOGS/ezConsole_logs_" + AsText(f, now) + ".txt");
    f.line(2);
    Builtin(f, bi::directory_exists, &exists.v, folder);
    if (!exists.Truthy()) Builtin(f, bi::directory_create, nullptr, folder);
    Builtin(f, bi::file_text_open_write, &handle.v, path);
    if (Value_AsReal(&handle.v) < 0) {
        Builtin(f, bi::show_debug_message, nullptr, SetText(line, "ezConsole: the log file " + Text(path.v) +
                                                                      " could not be opened for writing"));
        return result;
    }
    f.line(3);
    Member_Get(f.self, mv::console_text_log, list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    for (int32_t i = 0; i < Value_AsInt32(&size.v); ++i) {
        Builtin(f, bi::ds_list_find_value, &entry.v, list, static_cast<double>(i));
        if (Value_Kind(&entry.v) != VALUE_OBJECT) continue;
        Member_Get(entry.v.obj, mv::timestamp, stamp);
        Member_Get(entry.v.obj, mv::message, message);
        SetText(line, AsText(f, stamp) + " " + AsText(f, message) + "\n");
        Builtin(f, bi::file_text_write_string, nullptr, handle, line);
    }
    f.line(4);
    Builtin(f, bi::file_text_close, nullptr, handle);
    PruneLogFiles(f);
    return result;
}
