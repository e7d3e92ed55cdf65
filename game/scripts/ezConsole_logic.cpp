// Script asset ezConsole_logic, the developer console's functions: the command table and its
// command files, the line interpreter and its argument-count check, the suggestion and
// type-ahead and the panel's placement (this file); the log, its messages, opening, closing
// and saving (ezConsole_logic_log.cpp).
#include <string>
#include <vector>

#include "ezconsole.h"
#include "qvl.h"

using ezconsole::SetText;
using ezconsole::Text;

RValue* qvl_GlobalScript_ezConsole_logic(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_logic", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::console_get_commands, qvl_Script_console_get_commands);
    BindMethod(gv::console_get_message, qvl_Script_console_get_message);
    BindMethod(gv::console_get_type_color, qvl_Script_console_get_type_color);
    BindMethod(gv::console_get_timestamp, qvl_Script_console_get_timestamp);
    BindMethod(gv::console_get_suggestion, qvl_Script_console_get_suggestion);
    BindMethod(gv::console_get_typeahead, qvl_Script_console_get_typeahead);
    BindMethod(gv::console_add_command, qvl_Script_console_add_command);
    BindMethod(gv::console_add_commands_from_file, qvl_Script_console_add_commands_from_file);
    BindMethod(gv::ConsoleLog, qvl_Script_ConsoleLog);
    BindMethod(gv::console_write_log, qvl_Script_console_write_log);
    BindMethod(gv::console_set_visible, qvl_Script_console_set_visible);
    BindMethod(gv::console_set_invisible, qvl_Script_console_set_invisible);
    BindMethod(gv::console_check_command, qvl_Script_console_check_command);
    BindMethod(gv::console_check_params_count, qvl_Script_console_check_params_count);
    BindMethod(gv::console_save_log_to_file, qvl_Script_console_save_log_to_file);
    BindMethod(gv::console_position_set_by_anchor, qvl_Script_console_position_set_by_anchor);
    return result;
}

namespace {

void Warn(CompiledFrame& f, const std::string& text) {
    Local line;
    SetText(line, "ezConsole: " + text);
    Builtin(f, bi::show_debug_message, nullptr, line);
}

// The registered records (slot 1 on) of the command table, shared, not copied.
void Commands(CompiledFrame& f, Local& out) {
    Script(f, qvl_Script_console_get_commands, &out.v);
}

int32_t Length(CompiledFrame& f, const RValue& array) {
    Local length;
    Builtin(f, bi::array_length, &length.v, array);
    return Value_AsInt32(&length.v);
}

std::string Field(CompiledFrame& f, const RValue& record, const char* key) {
    Local name, value;
    SetText(name, key);
    Builtin(f, bi::variable_struct_get, &value.v, record, name);
    return Text(value.v);
}

// The argument names of a record (strings; anything else reads as "").
std::vector<std::string> ArgNames(CompiledFrame& f, const RValue& record) {
    Local list, element;
    Member_Get(record.obj, mv::args, list);
    std::vector<std::string> names;
    if (Value_Kind(&list.v) != VALUE_ARRAY) return names;
    for (int32_t i = 0; i < Length(f, list); ++i) names.push_back(Text(*Element_Get(list, i, element)));
    return names;
}

// Why a command file's element cannot be a command record ("" when it can). A record lacking
// a key, with a field of another kind, or with fewer argument descriptions than arguments
// (which `help` would index past) is refused.
std::string RecordFault(CompiledFrame& f, const RValue& element) {
    Local isStruct, key, exists, value, kind;
    Builtin(f, bi::is_struct, &isStruct.v, element);
    if (!isStruct.Truthy()) return "it is not an object";
    static const struct {
        const char* key;
        const char* kind;
    } kKeys[] = {{"name", "string"},  {"short", "string"},    {"desc", "string"},     {"args", "array"},
                 {"args_req", "array"}, {"args_desc", "array"}, {"callback", "string"}};
    for (const auto& k : kKeys) {
        SetText(key, k.key);
        Builtin(f, bi::variable_struct_exists, &exists.v, element, key);
        if (!exists.Truthy()) return std::string("it has no \"") + k.key + "\"";
        Builtin(f, bi::variable_struct_get, &value.v, element, key);
        Builtin(f, bi::typeof, &kind.v, value);
        if (Text(kind.v) != k.kind) return std::string("its \"") + k.key + "\" is not a " + k.kind;
    }
    Local args, descs;
    Member_Get(element.obj, mv::args, args);
    Member_Get(element.obj, mv::args_desc, descs);
    if (Length(f, descs) < Length(f, args)) return "it has fewer argument descriptions than arguments";
    return "";
}

}  // namespace

// console_get_commands(): a new array of the registered records (the placeholder left out).
RValue* qvl_Script_console_get_commands(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_commands", self, other, result, argc, args, 0);
    Local table, out, length;
    f.line(1);
    Global_Get(gv::__ezConsole_commands, table);
    NewArray(f, &out.v);
    if (Value_Kind(&table.v) == VALUE_ARRAY) {
        const int32_t n = Length(f, table);
        if (n > 1) Builtin(f, bi::array_copy, nullptr, out, 0.0, table, 1.0, static_cast<double>(n - 1));
    }
    return Return(f, out);
}

// console_add_command(command): appended to the table, unchecked.
RValue* qvl_Script_console_add_command(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_add_command", self, other, result, argc, args, 1);
    Local table;
    f.line(1);
    Global_Get(gv::__ezConsole_commands, table);
    Builtin(f, bi::array_push, nullptr, table, f.arg(0));
    return result;
}

// console_add_commands_from_file(path): each record of the file's JSON array, its callback
// name made the script's function index (-1, reported, when no script has that name), in
// file order. A file that cannot be opened or parsed, and a record that is not a whole
// command, are reported and left out: the game starts without them.
RValue* qvl_Script_console_add_commands_from_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_add_commands_from_file", self, other, result, argc, args, 1);
    Local handle, records, isArray, element, callback, type, index, message;
    const std::string path = Text(f.arg(0));
    f.line(1);
    Builtin(f, bi::file_exists, &handle.v, f.arg(0));
    if (!handle.Truthy()) {
        Warn(f, "there is no command file " + path + "; no commands from it");
        return result;
    }
    Builtin(f, bi::file_text_open_read, &handle.v, f.arg(0));
    if (Value_AsReal(&handle.v) < 0) {
        Warn(f, "the command file " + path + " could not be opened; no commands from it");
        return result;
    }
    f.line(2);
    try {
        ScriptTryScope scope;
        Script(f, qvl_Script___ezConsole_dep_file_to_json, &records.v, handle);
    } catch (QBQVLException& e) {
        Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &message.v);
        Warn(f, "the command file " + path + " could not be read (" + Text(message.v) + "); no commands from it");
        Value_SetUndefined(&records.v);
    }
    Builtin(f, bi::is_array, &isArray.v, records);
    if (!isArray.Truthy() && !IsUndefined(records.v))
        Warn(f, "the command file " + path + " holds no array of commands; no commands from it");
    f.line(3);
    for (int32_t i = 0; isArray.Truthy() && i < Length(f, records); ++i) {
        Element_Get(records, i, element);
        const std::string fault = RecordFault(f, element);
        if (!fault.empty()) {
            Warn(f, "command " + std::to_string(i) + " of " + path + " is left out: " + fault);
            continue;
        }
        Member_Get(element.v.obj, mv::callback, callback);
        Builtin(f, bi::asset_get_type, &type.v, callback);
        if (type.Real() == 6) {  // a script
            Builtin(f, bi::asset_get_index, &index.v, callback);
        } else {
            Warn(f, "the command " + Field(f, element, "name") + " names no script (\"" + Text(callback.v) +
                        "\"); it has no callback");
            index = -1.0;
        }
        Member_Set(element.v.obj, mv::callback, index);
        Script(f, qvl_Script_console_add_command, nullptr, element);
    }
    f.line(4);
    Builtin(f, bi::file_text_close, nullptr, handle);
    return result;
}

// console_check_command(text): the line split at single blanks, its first word the command,
// the rest its arguments; the typed line echoed; the first record whose name (or short name,
// unless "-") is the word runs with the record as self and the argument array.
RValue* qvl_Script_console_check_command(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_check_command", self, other, result, argc, args, 1);
    Local typed, arguments, word, commands, record, callback, dropped;
    f.line(1);
    const std::vector<std::string> words = ezconsole::SplitBlanks(Text(f.arg(0)));
    f.line(2);
    NewArray(f, &arguments.v);
    for (size_t i = 1; i < words.size(); ++i) Builtin(f, bi::array_push, nullptr, arguments, SetText(word, words[i]));
    f.line(3);
    Member_Get(f.self, mv::console_text_actual, typed);
    Script(f, qvl_Script_console_write_log, nullptr, typed);
    f.line(4);
    Commands(f, commands);
    bool found = false;
    for (int32_t i = 0; i < Length(f, commands) && !found; ++i) {
        Element_Get(commands, i, record);
        const std::string shortName = Field(f, record, "short");
        found = Field(f, record, "name") == words[0] || (shortName == words[0] && shortName != "-");
    }
    if (!found) {
        f.line(5);
        ezconsole::Log(f, ezconsole::Message(ezconsole::kNotACommand, words[0]), ezconsole::kInfo);
        return result;
    }
    Member_Get(record.v.obj, mv::callback, callback);
    if (!(ezconsole::IsNumber(callback.v) && callback.Real() == -1)) {
        f.line(6);
        RValue* argument = &arguments.v;
        Method_CallValue(record.v.obj, f.other, &dropped.v, 1, &callback.v, &argument);
        return result;
    }
    f.line(7);
    ezconsole::Log(f, ezconsole::Message(ezconsole::kNoCallback, words[0]), ezconsole::kError);
    return result;
}

// console_check_params_count(name, count, min, max): true when min <= count <= max, else the
// too-few or too-many message is logged (Info) and false.
RValue* qvl_Script_console_check_params_count(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_check_params_count", self, other, result, argc, args, 4);
    Local message;
    const double count = Value_AsReal(&f.arg(1)), min = Value_AsReal(&f.arg(2)), max = Value_AsReal(&f.arg(3));
    f.line(1);
    if (count < min || count > max) {
        f.line(count < min ? 1 : 2);
        const Local kind(count < min ? 1.0 : 2.0);
        Script(f, qvl_Script_console_get_message, &message.v, kind, f.arg(0), f.arg(1), f.arg(2), f.arg(3));
        Local type;
        Value_SetInt64(&type.v, ezconsole::kInfo);
        Script(f, qvl_Script_console_write_log, nullptr, message, type);
        return ReturnBool(f, false);
    }
    f.line(3);
    return ReturnBool(f, true);
}

// console_get_suggestion(text): while the first word is typed, the rest of the last command
// name (in table order) it begins; after that the names of the arguments not yet typed.
RValue* qvl_Script_console_get_suggestion(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_suggestion", self, other, result, argc, args, 1);
    Local commands, record, out;
    f.line(1);
    const std::vector<std::string> words = ezconsole::SplitBlanks(Text(f.arg(0)));
    std::string suggestion;
    Commands(f, commands);
    const int32_t n = Length(f, commands);
    if (words.size() == 1) {
        f.line(2);
        const std::string& typed = words[0];
        for (int32_t i = 0; i < n; ++i) {
            const std::string name = Field(f, *Element_Get(commands, i, record), "name");
            if (name.compare(0, typed.size(), typed) == 0) suggestion = name.substr(std::min(typed.size(), name.size()));
        }
        return Return(f, SetText(out, suggestion));
    }
    f.line(3);
    for (int32_t i = 0; i < n; ++i) {
        if (Field(f, *Element_Get(commands, i, record), "name") != words[0]) continue;
        const std::vector<std::string> names = ArgNames(f, record.v);
        const int64_t last = static_cast<int64_t>(words.size()) - 1;
        const int64_t top = static_cast<int64_t>(names.size()) - 1;
        for (int64_t a = last - 1; a <= top; ++a) {
            if (a + 1 <= last && !words[static_cast<size_t>(a + 1)].empty()) continue;
            if (a < 0) continue;
            suggestion += (a == last - 1 ? "" : " ") + names[static_cast<size_t>(a)];
        }
        break;
    }
    f.line(4);
    return Return(f, SetText(out, suggestion));
}

// console_get_typeahead(text): the command names that begin with the one typed word and are
// not equal to it, in table order; none once a blank was typed.
RValue* qvl_Script_console_get_typeahead(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_get_typeahead", self, other, result, argc, args, 1);
    Local commands, record, out, name;
    f.line(1);
    const std::vector<std::string> words = ezconsole::SplitBlanks(Text(f.arg(0)));
    NewArray(f, &out.v);
    f.line(2);
    if (words.size() == 1) {
        Commands(f, commands);
        for (int32_t i = 0; i < Length(f, commands); ++i) {
            const std::string n = Field(f, *Element_Get(commands, i, record), "name");
            if (n != words[0] && n.compare(0, words[0].size(), words[0]) == 0)
                Builtin(f, bi::array_push, nullptr, out, SetText(name, n));
        }
    }
    f.line(3);
    return Return(f, out);
}

// console_position_set_by_anchor(anchor): console_x and console_y of the panel in the window
// for a corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) or an [x, y] array;
// any other anchor places it top-left.
RValue* qvl_Script_console_position_set_by_anchor(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_position_set_by_anchor", self, other, result, argc, args, 1);
    Local width, height, windowW, windowH;
    f.line(1);
    Member_Get(f.self, mv::console_width, width);
    Member_Get(f.self, mv::console_height, height);
    Builtin(f, bi::window_get_width, &windowW.v);
    Builtin(f, bi::window_get_height, &windowH.v);
    double x = 0, y = 0;
    ezconsole::Anchor_Place(f, f.arg(0), width.Real(), height.Real(), windowW.Real(), windowH.Real(), &x, &y);
    f.line(3);
    Member_Set(f.self, mv::console_x, Local(x));
    Member_Set(f.self, mv::console_y, Local(y));
    return result;
}
