// Script asset ezConsole_logic, the developer console's functions: only the writer the game's
// log hands its lines to is built. The console object (__EzConsole__) has only its Create and
// no room places it, so no console instance exists and a line written here is dropped, as it
// is in a game without a console. Not built: the other fifteen functions the asset's body
// binds, the ConsoleLog entry, and appending an entry to each console instance's log.
#include "qvl.h"

RValue* qvl_GlobalScript_ezConsole_logic(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_logic", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::console_write_log, qvl_Script_console_write_log);
    return result;
}

// console_write_log(message, type = 0): the message as an entry of type `type` (0 common,
// 1 error, 2 warning, 3 information) in every console instance's log; none exists yet.
RValue* qvl_Script_console_write_log(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_write_log", self, other, result, argc, args, 2);
    Local common;
    Value_InitInt64(&common.v, 0);
    f.line(1);
    Default(f, 1, common);
    return result;
}
