// Script asset _LOGGER_SCRIPTS: the game's log. A line is the timestamp "<time>", the
// writer's separator (" " information, " /!\ " warning, " [!] " error) and the values as
// text, one blank between two of them. The line goes to the developer console with its log
// type (3, 2, 1), which keeps and colours it, and to the debug output, which is where a
// line is still seen when no console instance exists.
#include <string>
#include <string_view>

#include "ezconsole.h"
#include "qvl.h"

RValue* qvl_GlobalScript__LOGGER_SCRIPTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__LOGGER_SCRIPTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::log_write, qvl_Script_log_write);
    BindMethod(gv::log_warning, qvl_Script_log_warning);
    BindMethod(gv::log_error, qvl_Script_log_error);
    BindMethod(gv::log_get_timestamp, qvl_Script_log_get_timestamp);
    return result;
}

namespace {

// The frame's arguments as one log line after the timestamp and separator, handed to the
// console as log type `type` and written to the debug output.
void WriteLine(CompiledFrame& f, const char* separator, int64_t type) {
    Local line, stamp, text, logType;
    f.line(1);
    Script(f, qvl_Script_log_get_timestamp, &stamp.v);
    // Every piece is a string (the stamp and what string() gives), so joining them with the
    // runtime's + is joining their texts: built here and made a string value once.
    std::string joined(ezconsole::TextView(stamp.v));
    joined += separator;
    for (int i = 0; i < f.argCount(); ++i) {
        f.line(2);
        Builtin(f, bi::string, &text.v, f.arg(i));
        joined += ezconsole::TextView(text.v);
        if (i < f.argCount() - 1) joined += ' ';
    }
    Value_SetString(&line.v, joined.c_str());
    f.line(3);
    Value_SetInt64(&logType.v, type);
    Script(f, qvl_Script_console_write_log, nullptr, line, logType);
    Builtin(f, bi::show_debug_message, nullptr, line);
}

}  // namespace

// log_write(values...): one information line (log type 3).
RValue* qvl_Script_log_write(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_write", self, other, result, argc, args, 0);
    WriteLine(f, " ", 3);
    return result;
}

// log_warning(values...): one warning line (log type 2).
RValue* qvl_Script_log_warning(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_warning", self, other, result, argc, args, 0);
    WriteLine(f, " /!\\ ", 2);
    return result;
}

// log_error(values...): one error line (log type 1).
RValue* qvl_Script_log_error(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_error", self, other, result, argc, args, 0);
    WriteLine(f, " [!] ", 1);
    return result;
}

namespace {

// The stamp made last and the time text it was made from: the stamp depends on that text
// alone, and a burst of lines within one second asks for the same one.
struct LastStamp {
    bool made = false;
    std::string time;
    std::string stamp;
};
LastStamp g_lastStamp;

}  // namespace

// log_get_timestamp(): "<" + the time of day as the user's locale writes it + ">", its first
// "." made a ":" (only the first: a locale writing 14.03.22 gives <14:03.22>).
RValue* qvl_Script_log_get_timestamp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_get_timestamp", self, other, result, argc, args, 0);
    Local now, time, dot("."), colon(":"), open("<"), close(">");
    f.line(1);
    Builtin(f, bi::date_current_datetime, &now.v);
    Builtin(f, bi::date_time_string, &time.v, now);
    const bool isText = Value_Kind(&time.v) == VALUE_STRING;
    if (isText && g_lastStamp.made && ezconsole::TextView(time.v) == g_lastStamp.time) {
        Value_SetString(&time.v, g_lastStamp.stamp.c_str());
        return Return(f, time);
    }
    const std::string timeText(ezconsole::TextView(time.v));
    f.line(2);
    Builtin(f, bi::string_replace, &time.v, time, dot, colon);
    f.line(3);
    Add(time, open, time);
    Add(time, time, close);
    if (isText && Value_Kind(&time.v) == VALUE_STRING)
        g_lastStamp = {true, timeText, std::string(ezconsole::TextView(time.v))};
    return Return(f, time);
}
