// Script asset ezConsole_themes: the console's skins. Every "*.skin" file of the console's
// data folder is read into one struct keyed by each skin's own name (a later file with the
// same name wins); a file that cannot be read or holds no skin is reported and left out, so
// a broken skin never stops the game's start.
#include <cmath>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

RValue* qvl_GlobalScript_ezConsole_themes(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_themes", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::console_skin_load_all, qvl_Script_console_skin_load_all);
    BindMethod(gv::console_skin_get_width, qvl_Script_console_skin_get_width);
    BindMethod(gv::console_skin_get_height, qvl_Script_console_skin_get_height);
    return result;
}

namespace {

void Warn(CompiledFrame& f, const std::string& text) {
    Local line;
    SetText(line, "ezConsole: " + text);
    Builtin(f, bi::show_debug_message, nullptr, line);
}

// Reads one skin file into skins under its name; false (reported) when it holds no skin.
void LoadSkin(CompiledFrame& f, const Local& folder, const Local& file, Local& skins) {
    Local path, handle, skin, isStruct, name, message;
    Add(path, folder, file);
    Builtin(f, bi::file_text_open_read, &handle.v, path);
    try {
        ScriptTryScope scope;
        Script(f, qvl_Script___ezConsole_dep_file_to_json, &skin.v, handle);
    } catch (QBQVLException& e) {
        Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &message.v);
        Warn(f, "the skin file " + Text(file.v) + " could not be read (" + Text(message.v) + "); left out");
        Value_SetUndefined(&skin.v);
    }
    if (Value_AsReal(&handle.v) >= 0) Builtin(f, bi::file_text_close, nullptr, handle);
    if (IsUndefined(skin.v)) return;
    Builtin(f, bi::is_struct, &isStruct.v, skin);
    if (isStruct.Truthy()) Member_Get(skin.v.obj, mv::name, name);
    if (!isStruct.Truthy() || Value_Kind(&name.v) != VALUE_STRING) {
        Warn(f, "the skin file " + Text(file.v) + " holds no skin with a name; left out");
        return;
    }
    Builtin(f, bi::variable_struct_set, nullptr, skins, name, skin);
}

}  // namespace

// console_skin_load_all(): a new struct of the skins of working_directory + "KW-EzConsole/".
RValue* qvl_Script_console_skin_load_all(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_skin_load_all", self, other, result, argc, args, 0);
    Local folder, skins, pattern, file, sub("KW-EzConsole/"), ext("*.skin");
    f.line(1);
    BuiltinGlobal_Get(mv::working_directory, folder);
    Add(folder, folder, sub);
    Struct_Create(&skins.v);
    f.line(2);
    Add(pattern, folder, ext);
    Builtin(f, bi::file_find_first, &file.v, pattern, 0.0);
    f.line(3);
    while (!Text(file.v).empty()) {
        LoadSkin(f, folder, file, skins);
        Builtin(f, bi::file_find_next, &file.v);
    }
    f.line(4);
    Builtin(f, bi::file_find_close, nullptr);
    return Return(f, skins);
}

namespace {

// round(v) when v > 1, else round(v x the window's size); a value that is not a number is
// the runtime's conversion error.
RValue* SkinSize(CompiledFrame& f, const SlotRef& windowSize) {
    Local base;
    const double v = Value_AsReal(&f.arg(0));
    Builtin(f, windowSize, &base.v);
    if (f.result != nullptr) Value_SetReal(f.result, ezconsole::Skin_Size(v, base.Real()));
    return f.result;
}

}  // namespace

// console_skin_get_width(w): the panel width in pixels.
RValue* qvl_Script_console_skin_get_width(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_skin_get_width", self, other, result, argc, args, 1);
    f.line(1);
    return SkinSize(f, bi::window_get_width);
}

// console_skin_get_height(h): the panel height in pixels.
RValue* qvl_Script_console_skin_get_height(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_skin_get_height", self, other, result, argc, args, 1);
    f.line(1);
    return SkinSize(f, bi::window_get_height);
}
