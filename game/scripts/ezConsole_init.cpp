// Script asset ezConsole_init: the console's start-up. The skins are read, then the command
// table starts with its placeholder record (slot 0, the column titles of `help`) and takes
// the records of each command file in list order.
#include "ezconsole.h"
#include "qvl.h"

namespace {

// The placeholder record of slot 0: never matched by a typed line, its fields are the column
// titles of the help command; its callback stays a name and is never resolved.
void MakePlaceholder(CompiledFrame& f, Local& out) {
    Local text, list, yes;
    Struct_Create(&out.v);
    QBObjectBase* record = out.v.obj;
    Member_Set(record, mv::name, ezconsole::SetText(text, "COMMAND"));
    Builtin(f, bi::variable_struct_set, nullptr, out, "short", "SHORT");
    Member_Set(record, mv::desc, ezconsole::SetText(text, "DESCRIPTION"));
    NewArray(f, &list.v, "ARGUMENT");
    Member_Set(record, mv::args, list);
    NewArray(f, &list.v, SetBool(yes, true));
    Member_Set(record, mv::args_req, list);
    NewArray(f, &list.v, "VALUE");
    Member_Set(record, mv::args_desc, list);
    Member_Set(record, mv::callback, ezconsole::SetText(text, "console_write_log"));
}

}  // namespace

RValue* qvl_GlobalScript_ezConsole_init(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_init", self, other, result, argc, args, 0);
    Local selected, skins, placeholder, commands, path, folder, sub("KW-EzConsole/");
    f.line(1);
    Global_Set(gv::__ezConsole_skins_selected, ezconsole::SetText(selected, ezconsole::kSelectedSkin));
    f.line(2);
    Script(f, qvl_Script_console_skin_load_all, &skins.v);
    Global_Set(gv::__ezConsole_skins, skins);
    f.line(3);
    MakePlaceholder(f, placeholder);
    NewArray(f, &commands.v, placeholder);
    Global_Set(gv::__ezConsole_commands, commands);
    f.line(4);
    for (const char* name : {"default_commands.json"}) {
        BuiltinGlobal_Get(mv::working_directory, folder);
        Add(path, folder, sub);
        Local file;
        ezconsole::SetText(file, name);
        Add(path, path, file);
        Script(f, qvl_Script_console_add_commands_from_file, nullptr, path);
    }
    return result;
}
