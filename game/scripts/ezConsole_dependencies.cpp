// Script asset ezConsole_dependencies, the developer console's own small library: only the
// blank filler is built (the room set-up's log aligns its labels with it). Not built: the
// whole-file reader, the JSON file reader, the two drawing functions, the hex colour reader
// and the value printer that the asset's body also binds.
#include <string>

#include "qvl.h"

RValue* qvl_GlobalScript_ezConsole_dependencies(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_dependencies", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::__ezConsole_dep_string_pad, qvl_Script___ezConsole_dep_string_pad);
    return result;
}

// __ezConsole_dep_string_pad(text, length, pad_right = true): padded right, the text followed
// by blanks up to length characters (never cut); otherwise exactly length blanks before it,
// an indent. A text that is not a string is taken as string() gives it.
RValue* qvl_Script___ezConsole_dep_string_pad(QVL_PARAMS) {
    CompiledFrame f("qvl_Script___ezConsole_dep_string_pad", self, other, result, argc, args, 3);
    Local text, chars;
    Default(f, 2, true);
    f.line(1);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Builtin(f, bi::string_length, &chars.v, text);
    const bool right = Value_AsBool(&f.arg(2));
    const double wanted = right ? Value_AsReal(&f.arg(1)) - chars.Real() : Value_AsReal(&f.arg(1));
    f.line(2);
    // Capped so that a wild length cannot ask for gigabytes of blanks.
    const std::string blanks(wanted > 0 ? static_cast<size_t>(wanted < 65536 ? wanted : 65536) : 0, ' ');
    const std::string own = text.v.str != nullptr && text.v.str->text != nullptr ? text.v.str->text : "";
    Value_SetString(result, (right ? own + blanks : blanks + own).c_str());
    return result;
}
