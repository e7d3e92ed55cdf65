// Script asset lib_log: the game's log lines. Each line is the clock text "<hh:mm:ss>",
// a blank and the values as text joined by blanks; warnings begin " /!\ " and errors
// " [!] ". Lines go to the debug output.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_log(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_log", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::log_write, qvl_Script_log_write);
    BindMethod(gv::log_warning, qvl_Script_log_warning);
    BindMethod(gv::log_error, qvl_Script_log_error);
    return result;
}

namespace {

// The frame's arguments as one log line after prefix, written to the debug output.
void WriteLine(CompiledFrame& f, const char* prefix) {
    Local line, stamp, text, blank(" ");
    Value_SetString(&line.v, prefix);
    f.line(1);
    Script(f, qvl_Script_datetime_get_timestamp, &stamp.v);
    Add(line, line, stamp);
    f.line(2);
    for (int i = 0; i < f.argCount(); ++i) {
        Builtin(f, bi::string, &text.v, f.arg(i));
        Add(line, line, blank);
        Add(line, line, text);
    }
    f.line(3);
    Builtin(f, bi::show_debug_message, nullptr, line);
}

}  // namespace

// log_write(values...): one information line.
RValue* qvl_Script_log_write(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_write", self, other, result, argc, args, 0);
    WriteLine(f, "");
    return result;
}

// log_warning(values...): one warning line, beginning " /!\ ".
RValue* qvl_Script_log_warning(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_warning", self, other, result, argc, args, 0);
    WriteLine(f, " /!\\ ");
    return result;
}

// log_error(values...): one error line, beginning " [!] ".
RValue* qvl_Script_log_error(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_log_error", self, other, result, argc, args, 0);
    WriteLine(f, " [!] ");
    return result;
}
