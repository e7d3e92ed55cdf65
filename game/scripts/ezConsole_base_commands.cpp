// Script asset ezConsole_base_commands: the console's twelve base commands. Each takes the
// array of argument words of the typed line, checks their count and writes what it did to
// the console log. This file holds the commands that act on the game, the window and the
// console itself; the instance commands are in ezConsole_base_commands_instances.cpp.
#include "ezconsole_commands.h"

using ezconsole::SetText;
using ezconsole::Text;

RValue* qvl_GlobalScript_ezConsole_base_commands(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_ezConsole_base_commands", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::console_command_message, qvl_Script_console_command_message);
    BindMethod(gv::console_command_game, qvl_Script_console_command_game);
    BindMethod(gv::console_command_fullscreen, qvl_Script_console_command_fullscreen);
    BindMethod(gv::console_command_help, qvl_Script_console_command_help);
    BindMethod(gv::console_command_create, qvl_Script_console_command_create);
    BindMethod(gv::console_command_instances, qvl_Script_console_command_instances);
    BindMethod(gv::console_command_instance_set, qvl_Script_console_command_instance_set);
    BindMethod(gv::console_command_instance_get, qvl_Script_console_command_instance_get);
    BindMethod(gv::console_command_instance_delete, qvl_Script_console_command_instance_delete);
    BindMethod(gv::console_command_clear, qvl_Script_console_command_clear);
    BindMethod(gv::console_command_fps, qvl_Script_console_command_fps);
    BindMethod(gv::console_command_debug_overlay, qvl_Script_console_command_debug_overlay);
    return result;
}

namespace ezconsole {

std::vector<std::string> Words(CompiledFrame& f, const RValue& words) {
    Local array, length, element;
    std::vector<std::string> out;
    if (Value_Kind(&words) != VALUE_ARRAY) return out;
    array = words;
    Builtin(f, bi::array_length, &length.v, array);
    for (int32_t i = 0; i < Value_AsInt32(&length.v); ++i) out.push_back(Text(*Element_Get(array, i, element)));
    return out;
}

bool CheckCount(CompiledFrame& f, const char* name, size_t count, double least, double most) {
    Local command, ok;
    SetText(command, name);
    Script(f, qvl_Script_console_check_params_count, &ok.v, command, static_cast<double>(count), least, most);
    return ok.Truthy();
}

void NoParam(CompiledFrame& f, const char* name, size_t count, const std::string& word) {
    Log(f, Message(kNoParam, name, std::to_string(count)) + word + "\".", kError);
}

}  // namespace ezconsole

namespace {

using ezconsole::CheckCount;
using ezconsole::Log;
using ezconsole::NoParam;

std::string Pad(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The truth of a console flag as the commands read it: only a true value is on.
bool IsOn(const RValue& v) {
    return (Value_Kind(&v) == VALUE_BOOL || ezconsole::IsNumber(v)) && Value_AsBool(&v);
}

// fps and overlay: no word flips the first console's flag, "0"/"false" and "1"/"true" set it
// on every console; another word is the NoParam line. Returns false when nothing was set.
bool SwitchFlag(CompiledFrame& f, const char* name, const SlotRef& flag, const std::vector<std::string>& words,
                bool* state) {
    if (words.empty()) {
        Local current;
        Target_Get(static_cast<int32_t>(ezconsole::kObject), flag, current);
        *state = !IsOn(current.v);
    } else if (words[0] == "0" || words[0] == "false") {
        *state = false;
    } else if (words[0] == "1" || words[0] == "true") {
        *state = true;
    } else {
        NoParam(f, name, words.size(), words[0]);
        return false;
    }
    Local value;
    Target_Set(static_cast<int32_t>(ezconsole::kObject), flag, SetBool(value, *state));
    return true;
}

}  // namespace

// console_command_message(words): the words joined by single blanks, logged as Info. (A
// modal box would stop the game until closed, and offscreen nothing could close it.)
RValue* qvl_Script_console_command_message(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_message", self, other, result, argc, args, 1);
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "message", words.size(), 1, 99)) return result;
    f.line(2);
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i > 0 ? " " : "") + words[i];
    f.line(3);
    Log(f, text, ezconsole::kInfo);
    return result;
}

// console_command_game(words): "restart"/"reset" restarts the game, "end" ends it.
RValue* qvl_Script_console_command_game(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_game", self, other, result, argc, args, 1);
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "game", words.size(), 1, 99)) return result;
    f.line(2);
    if (words[0] == "restart" || words[0] == "reset")
        Builtin(f, bi::game_restart, nullptr);
    else if (words[0] == "end")
        Builtin(f, bi::game_end, nullptr);
    else
        NoParam(f, "game", words.size(), words[0]);
    return result;
}

// console_command_fullscreen(words): "0"/"false" back to the window, "1"/"true" full screen
// (any letter case). The panel is sized from the skin as at the console's creation (a skin
// size above 1 is pixels, else a fraction) against the display or the window size the
// console started with, and placed again by its anchor.
RValue* qvl_Script_console_command_fullscreen(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_fullscreen", self, other, result, argc, args, 1);
    Local skinW, skinH, baseW, baseH, anchor, flag, value;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "fullscreen", words.size(), 1, 1)) return result;
    f.line(2);
    std::string word = words[0];
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool on = word == "1" || word == "true";
    if (!on && word != "0" && word != "false") {
        NoParam(f, "fullscreen", words.size(), words[0]);
        return result;
    }
    Builtin(f, bi::window_set_fullscreen, nullptr, SetBool(flag, on));
    Log(f, on ? "Fullscreen toggled ON." : "Fullscreen toggled OFF.", ezconsole::kWarning);
    f.line(3);
    ezconsole::Skin_Get(f, "width", skinW);
    ezconsole::Skin_Get(f, "height", skinH);
    for (WithScope w(f, Local(ezconsole::kObject)); w.Next();) {
        if (on) {
            Builtin(f, bi::display_get_width, &baseW.v);
            Builtin(f, bi::display_get_height, &baseH.v);
        } else {
            Member_Get(f.self, mv::__original_window_w, baseW);
            Member_Get(f.self, mv::__original_window_h, baseH);
        }
        const double width = ezconsole::Skin_Size(skinW.Real(), baseW.Real());
        const double height = ezconsole::Skin_Size(skinH.Real(), baseH.Real());
        Member_Set(f.self, mv::console_width, Local(width));
        Member_Set(f.self, mv::console_height, Local(height));
        Member_Get(f.self, mv::console_anchor, anchor);
        double x = 0, y = 0;
        ezconsole::Anchor_Place(f, anchor.v, width, height, baseW.Real(), baseH.Real(), &x, &y);
        Member_Set(f.self, mv::console_x, Local(x));
        Member_Set(f.self, mv::console_y, Local(y));
        ezconsole::MarkLogDirty(f.self);
    }
    return result;
}

// console_command_help(words): no word lists every record (the placeholder's titles first);
// one word describes the first record named so (name or short name) with its arguments.
RValue* qvl_Script_console_command_help(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_help", self, other, result, argc, args, 1);
    Local table, length, record, list, element;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (words.size() > 1) {
        Log(f, ezconsole::Message(ezconsole::kTooManyArgs, "help", std::to_string(words.size()), "0", "1"),
            ezconsole::kInfo);
        return result;
    }
    f.line(2);
    Global_Get(gv::__ezConsole_commands, table);
    Builtin(f, bi::array_length, &length.v, table);
    const int32_t n = Value_AsInt32(&length.v);
    auto field = [&f](const RValue& r, const char* key) {
        Local name, value;
        SetText(name, key);
        Builtin(f, bi::variable_struct_get, &value.v, r, name);
        return Text(value.v);
    };
    auto strings = [&f, &list, &element](const RValue& r, const SlotRef& member) {
        std::vector<std::string> out;
        Member_Get(r.obj, member, list);
        if (Value_Kind(&list.v) != VALUE_ARRAY) return out;
        Local count;
        Builtin(f, bi::array_length, &count.v, list);
        for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) out.push_back(Text(*Element_Get(list, i, element)));
        return out;
    };
    if (words.empty()) {
        f.line(3);
        Log(f, ezconsole::Message(ezconsole::kHelpHint, "help"), ezconsole::kInfo);
        for (int32_t i = 0; i < n; ++i) {
            Element_Get(table, i, record);
            Log(f, Pad(field(record.v, "name"), 12) + Pad(field(record.v, "short"), 8) + field(record.v, "desc"),
                ezconsole::kInfo);
        }
        return result;
    }
    f.line(4);
    const std::string& w = words[0];
    int32_t match = -1;
    for (int32_t i = 0; i < n && match < 0; ++i) {
        Element_Get(table, i, record);
        if (field(record.v, "name") == w || field(record.v, "short") == w) match = i;
    }
    if (match < 0) {
        Log(f, ezconsole::Message(ezconsole::kNotExists, w), ezconsole::kError);
        return result;
    }
    Element_Get(table, match, record);
    const std::vector<std::string> argNames = strings(record.v, mv::args);
    const std::vector<std::string> argDescs = strings(record.v, mv::args_desc);
    std::string argText;
    for (const std::string& a : argNames) argText += a + "  ";
    Log(f, Pad(field(record.v, "name"), 12) + argText, ezconsole::kWarning);
    if (field(record.v, "short") != "-") Log(f, Pad(field(record.v, "short"), 12) + argText, ezconsole::kWarning);
    Log(f, field(record.v, "desc") + "\n\n", ezconsole::kInfo);
    if (argNames.empty()) return result;
    Local titles;
    Element_Get(table, 0, titles);
    const std::vector<std::string> titleNames = strings(titles.v, mv::args);
    const std::vector<std::string> titleDescs = strings(titles.v, mv::args_desc);
    Log(f, (titleNames.empty() ? "" : titleNames[0]) + "   " + (titleDescs.empty() ? "" : titleDescs[0]),
        ezconsole::kInfo);
    // A record added by game code may describe fewer arguments than it names: those read as
    // no description rather than stopping the listing.
    for (size_t i = 0; i < argNames.size(); ++i)
        Log(f, Pad(argNames[i], 12) + (i < argDescs.size() ? argDescs[i] : ""), ezconsole::kInfo);
    return result;
}

// console_command_clear(words): every console's log emptied, then the banner alone.
RValue* qvl_Script_console_command_clear(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_clear", self, other, result, argc, args, 1);
    Local list;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "clear", words.size(), 0, 0)) return result;
    f.line(2);
    for (WithScope w(f, Local(ezconsole::kObject)); w.Next();) {
        Member_Get(f.self, mv::console_text_log, list);
        Builtin(f, bi::ds_list_clear, nullptr, list);
        for (const SlotRef* var : {&mv::console_log_total_h, &mv::console_nav_scroll, &mv::console_surf_yoffset})
            Member_Set(f.self, *var, Local(0.0));
        ezconsole::MarkLogDirty(f.self);
    }
    f.line(3);
    Log(f, ezconsole::Message(ezconsole::kWelcome, ""), ezconsole::kWarning);
    return result;
}

// console_command_fps(words): switches the frame-rate display.
RValue* qvl_Script_console_command_fps(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_fps", self, other, result, argc, args, 1);
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "fps", words.size(), 0, 1)) return result;
    f.line(2);
    bool state = false;
    if (!SwitchFlag(f, "fps", mv::console_fps_show, words, &state)) return result;
    Log(f, std::string("FPS are now ") + (state ? "visible" : "invisible") + "!", ezconsole::kWarning);
    return result;
}

// console_command_debug_overlay(words): switches the runner's debug overlay.
RValue* qvl_Script_console_command_debug_overlay(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_console_command_debug_overlay", self, other, result, argc, args, 1);
    Local flag;
    const std::vector<std::string> words = ezconsole::Words(f, f.arg(0));
    f.line(1);
    if (!CheckCount(f, "overlay", words.size(), 0, 1)) return result;
    f.line(2);
    bool state = false;
    if (!SwitchFlag(f, "overlay", mv::console_debug_overlay_show, words, &state)) return result;
    Builtin(f, bi::show_debug_overlay, nullptr, SetBool(flag, state));
    Log(f, std::string("Debug overlay is now ") + (state ? "visible" : "invisible") + "!", ezconsole::kWarning);
    return result;
}
