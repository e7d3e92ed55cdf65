// __EzConsole__: the developer console. Built so far: its Create's console_visible (hidden),
// which the player's Step reads to freeze while the console is shown. Opening it, its
// commands, skins and logs are not built.
#include "qvl.h"

RValue* qvl_Object___EzConsole___Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___EzConsole___Create_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::console_visible, SetBool(no, false));
    return result;
}
