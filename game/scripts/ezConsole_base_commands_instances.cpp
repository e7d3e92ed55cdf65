// Script asset ezConsole_base_commands (continued): the five commands on the game's
// instances: create, instances, set, get and delete. A target word of digits is an instance
// number (from 100000) or an object index; any other word is an asset's name.
#include <algorithm>
#include <cstdlib>

#include "ezconsole_commands.h"
#include "game_assets.h"

using ezconsole::CheckCount;
using ezconsole::Log;
using ezconsole::SetText;
using ezconsole::Text;

namespace {

std::string Pad(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string AsText(CompiledFrame& f, const RValue& v) {
    Local text;
    Builtin(f, bi::string, &text.v, v);
    return Text(text.v);
}

bool IsDigits(const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number a whole word spells (blanks around it allowed, nothing else); false for any
// other word.
bool ParseNumber(const std::string& word, double* out) {
    const char* start = word.c_str();
    while (*start == ' ') ++start;
    if (*start == '\0') return false;
    char* end = nullptr;
    *out = std::strtod(start, &end);
    while (*end == ' ') ++end;
    return *end == '\0';
}

// The target a word names into *target; false (the Error line written) when no instance
// exists for it. An empty word names nothing.
bool ResolveTarget(CompiledFrame& f, const std::string& t, Local& target) {
    Local exists, name;
    if (IsDigits(t)) {
        target = std::atof(t.c_str());
    } else if (!t.empty()) {
        Builtin(f, bi::asset_get_index, &target.v, SetText(name, t));
    } else {
        target = -1.0;
    }
    if (target.Real() != -1) Builtin(f, bi::instance_exists, &exists.v, target);
    if (target.Real() == -1 || !exists.Truthy()) {
        Log(f, "Instance " + t + " doesn't exists", ezconsole::kError);
        return false;
    }
    return true;
}

bool VariableExists(CompiledFrame& f, const Local& target, const std::string& name, const std::string& t) {
    Local exists, var;
    Builtin(f, bi::variable_instance_exists, &exists.v, target, SetText(var, name));
    if (exists.Truthy()) return true;
    Log(f, "Variable " + name + " doesn't exists on instance " + t, ezconsole::kError);
    return false;
}

std::string InstanceRow(CompiledFrame& f, const std::string& name) {
    Local id, x, y, depth;
    Member_Get(f.self, mv::id, id);
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::y, y);
    Member_Get(f.self, mv::depth, depth);
    const std::string idText = AsText(f, id);
    // Appended piece by piece: a text put before a temporary string trips the optimiser's
    // overlap warning at -O3.
    std::string position = "(";
    position += AsText(f, x);
    position += ", ";
    position += AsText(f, y);
    position += ")";
    std::string row = Pad(name, 32);
    row += Pad(idText.size() > 4 ? idText.substr(4) : std::string(), 16);
    row += Pad(position, 24);
    row += Pad(AsText(f, depth), 8);
    return row;
}

void InstanceTitle(CompiledFrame& f) {
    Log(f, Pad("NAME", 32) + Pad("ID", 16) + Pad("POSITION", 24) + Pad("DEPTH", 8), ezconsole::kInfo);
}

void VariableRow(CompiledFrame& f, const Local& target, const Local& name) {
    Local value, text;
    Builtin(f, bi::variable_instance_get, &value.v, target, name);
    Script(f, qvl_Script___ezConsole_dep_value_to_string, &text.v, value);
    Log(f, Pad(Text(name.v), 32) + Text(text.v), ezconsole::kInfo);
}

}  // namespace

// console_command_create(words): an instance of the named object at x, y (the mouse when
// not given) and depth (-100). A number word that is no number is logged as Error; a name
// that is no object is refused.
RValue* qvl_Script_console_command_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_create", self, other, result, argc, args, 1);
    Local object, type, name, x, y, depth, word, made, message, id;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "create", words.size(), 1, 4)) return result;
    f.line(2);
    SetText(name, words[0]);
    Builtin(f, bi::asset_get_index, &object.v, name);
    Builtin(f, bi::asset_get_type, &type.v, name);
    f.line(3);
    try {
        ScriptTryScope scope;
        if (words.size() > 1) Builtin(f, bi::real, &x.v, SetText(word, words[1]));
        else BuiltinGlobal_Get(mv::mouse_x, x.v);
        if (words.size() > 2) Builtin(f, bi::real, &y.v, SetText(word, words[2]));
        else BuiltinGlobal_Get(mv::mouse_y, y.v);
        if (words.size() > 3) Builtin(f, bi::real, &depth.v, SetText(word, words[3]));
        else depth = -100.0;
    } catch (QBQVLException& e) {
        Object_GetVar(e.value().obj, mv::message.id, ARRAY_NO_INDEX, &message.v);
        Log(f, Text(message.v), ezconsole::kError);
        return result;
    }
    if (object.Real() != -1 && type.Real() == 0) {
        f.line(4);
        Builtin(f, bi::instance_create_depth, &made.v, x, y, depth, object);
        Member_Get(Instance_Of(f, made.v), mv::id, id);
        Log(f, "Instance created with id " + AsText(f, id) + ".", ezconsole::kInfo);
        return result;
    }
    f.line(5);
    Log(f, "There's no object named \"" + words[0] + "\"!", ezconsole::kError);
    return result;
}

// console_command_instances(words): a table of every active instance, or of the named
// object's instances in ascending order of number.
RValue* qvl_Script_console_command_instances(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_instances", self, other, result, argc, args, 1);
    Local object, type, name, count, found, objectName;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (words.size() > 1) {
        Log(f, ezconsole::Message(ezconsole::kTooManyArgs, "instances", std::to_string(words.size()), "1", "1"),
            ezconsole::kInfo);
        return result;
    }
    if (words.empty()) {
        f.line(2);
        InstanceTitle(f);
        for (WithScope w(f, Local(-3.0)); w.Next();) {
            Local index;
            Member_Get(f.self, mv::object_index, index);
            Builtin(f, bi::object_get_name, &objectName.v, index);
            Log(f, InstanceRow(f, Text(objectName.v)), ezconsole::kInfo);
        }
        return result;
    }
    f.line(3);
    SetText(name, words[0]);
    Builtin(f, bi::asset_get_index, &object.v, name);
    Builtin(f, bi::asset_get_type, &type.v, name);
    if (object.Real() == -1 || type.Real() != 0) {
        Log(f, "There's no object named \"" + words[0] + "\"!", ezconsole::kError);
        return result;
    }
    InstanceTitle(f);
    std::vector<double> ids;
    for (int32_t k = 0;; ++k) {
        Builtin(f, bi::instance_number, &count.v, object);
        if (k >= Value_AsInt32(&count.v)) break;
        Builtin(f, bi::instance_find, &found.v, object, static_cast<double>(k));
        Local id;
        Member_Get(Instance_Of(f, found.v), mv::id, id);
        ids.push_back(Value_AsReal(&id.v));
    }
    std::sort(ids.begin(), ids.end());
    for (double id : ids) {
        for (WithScope w(f, Local(id)); w.Next();) Log(f, InstanceRow(f, words[0]), ezconsole::kInfo);
    }
    return result;
}

// console_command_instance_set(words): target, variable, value. A variable holding a number
// takes the word as a number and one holding a bool takes 0, 1, true or false; a word that
// is neither is logged as Error and the variable keeps its value. Any other variable takes
// the word as text.
RValue* qvl_Script_console_command_instance_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_instance_set", self, other, result, argc, args, 1);
    Local target, var, current, kind, value;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "set", words.size(), 3, 3)) return result;
    const std::string& t = words[0];
    const std::string& name = words[1];
    const std::string& word = words[2];
    f.line(2);
    if (!ResolveTarget(f, t, target)) return result;
    f.line(3);
    if (!VariableExists(f, target, name, t)) return result;
    f.line(4);
    SetText(var, name);
    Builtin(f, bi::variable_instance_get, &current.v, target, var);
    Builtin(f, bi::typeof, &kind.v, current);
    const std::string k = Text(kind.v);
    if (k == "number" || k == "real" || k == "int32" || k == "int64") {
        double number = 0;
        if (!ParseNumber(word, &number)) {
            Log(f, "Value " + word + " is not a number; variable " + name + " keeps its value.", ezconsole::kError);
            return result;
        }
        value = number;
    } else if (k == "bool") {
        if (word != "0" && word != "1" && word != "true" && word != "false") {
            Log(f, "Value " + word + " is not 0, 1, true or false; variable " + name + " keeps its value.",
                ezconsole::kError);
            return result;
        }
        SetBool(value, word == "1" || word == "true");
    } else {
        SetText(value, word);
    }
    f.line(5);
    Builtin(f, bi::variable_instance_set, nullptr, target, var, value);
    f.line(6);
    const std::string shown = k == "bool" ? (value.Truthy() ? "true" : "false") : AsText(f, value);
    Log(f, "Variable " + name + " set as " + shown + " on instance " + t + ".", ezconsole::kInfo);
    return result;
}

// console_command_instance_get(words): one variable of the target, or all of them sorted.
RValue* qvl_Script_console_command_instance_get(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_instance_get", self, other, result, argc, args, 1);
    Local target, names, length, name, yes;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "get", words.size(), 1, 2)) return result;
    const std::string& t = words[0];
    const std::string variable = words.size() > 1 ? words[1] : "";
    f.line(2);
    if (!ResolveTarget(f, t, target)) return result;
    const std::string title = Pad("VARIABLE NAME", 32) + "VALUE";
    if (!variable.empty()) {
        f.line(3);
        if (!VariableExists(f, target, variable, t)) return result;
        Log(f, title, ezconsole::kInfo);
        VariableRow(f, target, SetText(name, variable));
        return result;
    }
    f.line(4);
    Builtin(f, bi::variable_instance_get_names, &names.v, target);
    Builtin(f, bi::array_sort, nullptr, names, SetBool(yes, true));
    Log(f, title, ezconsole::kInfo);
    Builtin(f, bi::array_length, &length.v, names);
    for (int32_t i = 0; i < Value_AsInt32(&length.v); ++i) {
        Element_Get(names, i, name);
        VariableRow(f, target, name);
    }
    return result;
}

// console_command_instance_delete(words): destroys the target's instances, with their
// Destroy event unless the second word is other than "1" or "true". The game's main
// controller and the console itself are refused: the game cannot go on without them.
RValue* qvl_Script_console_command_instance_delete(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_instance_delete", self, other, result, argc, args, 1);
    Local target, run, index;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "delete", words.size(), 1, 2)) return result;
    const std::string& t = words[0];
    const std::string event = words.size() > 1 ? words[1] : "1";
    f.line(2);
    if (!ResolveTarget(f, t, target)) return result;
    for (const double kept : {ezconsole::kObject, static_cast<double>(game_asset::object_o_Controller_main)}) {
        bool refused = target.Real() == kept;
        for (WithScope w(f, target); w.Next() && !refused;) {
            Member_Get(f.self, mv::object_index, index);
            refused = index.Real() == kept;
        }
        if (refused) {
            Log(f, "Instance \"" + t + "\" cannot be destroyed: the game needs it.", ezconsole::kError);
            return result;
        }
    }
    f.line(3);
    Builtin(f, bi::instance_destroy, nullptr, target, SetBool(run, event == "1" || event == "true"));
    f.line(4);
    Log(f, "Instance \"" + t + "\" destroyed.", ezconsole::kInfo);
    return result;
}
