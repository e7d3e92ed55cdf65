// Script asset _INIT_AND_DEFAULT: what the game runs while it starts: release mode, the
// experience table, the start language and the common localized strings (this file); the
// new-game globals and the settings record have files of their own.
#include "qvl.h"

RValue* qvl_GlobalScript__INIT_AND_DEFAULT(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__INIT_AND_DEFAULT", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::init_set_macros, qvl_Script_init_set_macros);
    BindMethod(gv::init_set_player_xp, qvl_Script_init_set_player_xp);
    BindMethod(gv::init_get_lang, qvl_Script_init_get_lang);
    BindMethod(gv::init_get_common_strings, qvl_Script_init_get_common_strings);
    BindMethod(gv::default_set_file, qvl_Script_default_set_file);
    BindMethod(gv::default_set_settings, qvl_Script_default_set_settings);
    BindMethod(gv::default_set_controls, qvl_Script_default_set_controls);
    return result;
}

// init_set_macros(): logs the step and switches the runtime to release mode.
RValue* qvl_Script_init_set_macros(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_init_set_macros", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Setting up macros...");
    f.line(2);
    Builtin(f, bi::qvl_release_mode, nullptr, 1.0);
    return result;
}

// init_get_lang(): the start language from the system's locale (0 English, 1 Spanish,
// 2 French, 3 Japanese; any other code English), as a real.
RValue* qvl_Script_init_get_lang(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_init_get_lang", self, other, result, argc, args, 0);
    Local os_type, code, version, prefix, divisor(65536.0);
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Setting up starting language...");
    f.line(2);
    double lang = 0;
    f.line(3);
    BuiltinGlobal_Get(mv::os_type, os_type);
    if (Value_EqualsInt(&os_type.v, 0) || Value_EqualsInt(&os_type.v, 9) || Value_EqualsInt(&os_type.v, 18)) {
        Builtin(f, bi::os_get_language, &code.v);
        const std::string_view text = Value_Kind(&code.v) == VALUE_STRING ? code.v.str->text : "";
        lang = text == "es" ? 1 : text == "fr" ? 2 : text == "ja" ? 3 : 0;
    }
    f.line(4);
    Script(f, qvl_Script_log_write, nullptr, "Operative System:", os_type);
    BuiltinGlobal_Get(mv::os_version, version);
    Div(version, version, divisor);
    Script(f, qvl_Script_log_write, nullptr, "OS version:", version);
    Script(f, qvl_Script_language_get_prefix, &prefix.v, lang);
    Script(f, qvl_Script_log_write, nullptr, "Setting up starting language to", prefix);
    f.line(5);
    Value_SetReal(result, lang);
    return result;
}

// init_set_player_xp(levels = 99): a 2 x levels grid, row L holding the experience needed to
// pass level L and the total at which it is passed; returns the grid's index.
RValue* qvl_Script_init_set_player_xp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_init_set_player_xp", self, other, result, argc, args, 1);
    Local grid, fifty(50.0), i(2.0), need, step, previous, total;
    f.line(1);
    Local levels(99.0);
    Default(f, 0, levels);
    levels = f.arg(0);
    f.line(2);
    Builtin(f, bi::ds_grid_create, &grid.v, 2, levels);
    Builtin(f, bi::ds_grid_clear, nullptr, grid, 0);
    f.line(3);
    Builtin(f, bi::ds_grid_set, nullptr, grid, 0, 1, fifty);
    Builtin(f, bi::ds_grid_set, nullptr, grid, 1, 1, fifty);
    for (; Value_Less(&i.v, &levels.v); Value_Increment(&i.v)) {
        f.line(4);
        need.Take(Value_RealMul(20.0, &i.v));  // 20 * i * i + 20 * i - 50
        Mul(need, need, i);
        step.Take(Value_RealMul(20.0, &i.v));
        Add(need, need, step);
        need.Take(Value_SubReal(&need.v, 50.0));
        Builtin(f, bi::round, &need.v, need);
        Builtin(f, bi::ds_grid_set, nullptr, grid, 0, i, need);
        step.Take(Value_SubInt(&i.v, 1));
        Builtin(f, bi::ds_grid_get, &previous.v, grid, 1, step);
        Add(total, need, previous);
        Builtin(f, bi::ds_grid_set, nullptr, grid, 1, i, total);
    }
    f.line(5);
    return Return(f, grid);
}

// init_get_common_strings(): the map decoded from DATA/data_common_text (its lines joined,
// line ends kept), or undefined when the text is no map. A missing file fails at the first
// end-of-file test with the runtime's "File is not opened for reading." error.
RValue* qvl_Script_init_get_common_strings(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_init_get_common_strings", self, other, result, argc, args, 0);
    Local path, name("DATA/"), file_name("data_common_text"), file, text(""), line, at_end, map;
    f.line(1);
    BuiltinGlobal_Get(mv::working_directory, path);
    Add(path, path, name);
    Add(path, path, file_name);
    Builtin(f, bi::file_text_open_read, &file.v, path);
    for (;;) {
        f.line(2);
        Builtin(f, bi::file_text_eof, &at_end.v, file);
        if (at_end.Truthy()) break;
        Builtin(f, bi::file_text_readln, &line.v, file);
        Add(text, text, line);
    }
    f.line(3);
    Builtin(f, bi::json_decode, &map.v, text);
    Builtin(f, bi::file_text_close, nullptr, file);
    f.line(4);
    if (Value_EqualsInt(&map.v, -1)) return result;
    return Return(f, map);
}
