// Script asset _GAME, its settings and save-file part: the settings lookup by path, the
// save kinds' names, and saving and loading the kinds kept outside the save slots (4, the
// settings, and 5, the persistent flags). Files are written whole: the file layer writes a
// new file and renames it over the old one in one step, so a kill mid-save leaves the old
// file or the new one.
// Loaded files are untrusted: a text longer than its bound or that does not parse is
// refused with an error line and nothing assigned; a settings value of the wrong kind or out
// of range keeps the member's current value with a warning line, and a key the file lacks
// keeps it silently.
#include <cmath>

#include "controls_layouts.h"
#include "qvl.h"
#include "save_documents.h"
#include "save_files.h"

RValue* qvl_GlobalScript__GAME(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__GAME", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::game_save_controls, qvl_Script_game_save_controls);
    BindMethod(gv::game_load_controls, qvl_Script_game_load_controls);
    BindMethod(gv::game_get_player_base_stat, qvl_Script_game_get_player_base_stat);
    BindMethod(gv::game_get_player_total_stat, qvl_Script_game_get_player_total_stat);
    BindMethod(gv::game_get_player_other_stat, qvl_Script_game_get_player_other_stat);
    BindMethod(gv::game_get_settings, qvl_Script_game_get_settings);
    BindMethod(gv::game_set_player, qvl_Script_game_set_player);
    BindMethod(gv::game_set_newgame, qvl_Script_game_set_newgame);
    BindMethod(gv::game_get_save_filename, qvl_Script_game_get_save_filename);
    BindMethod(gv::game_save_file, qvl_Script_game_save_file);
    BindMethod(gv::game_load_file, qvl_Script_game_load_file);
    return result;
}

// game_get_settings(name0, name1, ...): the member of Settings reached by the names in turn
// (a section, a group or a value); undefined where a name is not a member.
RValue* qvl_Script_game_get_settings(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_settings", self, other, result, argc, args, 1);
    Local value, next;
    f.line(1);
    Global_Get(gv::Settings, value);
    Builtin(f, bi::variable_struct_get, &next.v, value, f.arg(0));
    value = next;
    for (int i = 1; i < f.argCount(); ++i) {
        f.line(2);
        Builtin(f, bi::variable_struct_get, &next.v, value, f.arg(i));
        value = next;
    }
    f.line(3);
    return Return(f, value);
}

// game_get_save_filename(kind): "Game", "World", "Inventory", "Players", "Settings",
// "PFlags", "Quicksave" or "Autosave" for kinds 0 to 7 (compared by value); "" otherwise.
RValue* qvl_Script_game_get_save_filename(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_save_filename", self, other, result, argc, args, 1);
    static const char* const kNames[] = {"Game",     "World",  "Inventory", "Players",
                                         "Settings", "PFlags", "Quicksave", "Autosave"};
    f.line(1);
    for (int kind = 0; kind < 8; ++kind) {
        if (Value_EqualsInt(&f.arg(0), kind)) {
            Value_SetString(result, kNames[kind]);
            return result;
        }
    }
    Value_SetString(result, "");
    return result;
}

namespace {

// One value of the settings file: its key, the member path in Settings, and what a loaded
// value must be to replace the member.
struct SettingsKey {
    const char* key;
    const SlotRef* section;
    const SlotRef* group;  // null for members of the section itself
    const SlotRef* member;
    bool isBool;
    double min, max;  // numbers only
};

// The 41 keys in the order the document is filled (the file lists them sorted).
const SettingsKey kSettingsKeys[] = {
    {"Fullscreen", &mv::VISUAL, nullptr, &mv::fullscreen, true, 0, 0},
    {"Screen_Size", &mv::VISUAL, nullptr, &mv::screen_size, false, 1, 64},
    {"HUD_Size", &mv::VISUAL, nullptr, &mv::hud_size, false, 0.5, 64},
    {"Vsync", &mv::VISUAL, nullptr, &mv::vsync, true, 0, 0},
    {"Particles", &mv::VISUAL, nullptr, &mv::particles, false, 0, 10},
    {"Water_Reflex", &mv::VISUAL, &mv::ENVIRONMENT, &mv::water_reflex, true, 0, 0},
    {"Fancy_Grass", &mv::VISUAL, &mv::ENVIRONMENT, &mv::fancy_grass, true, 0, 0},
    {"Fancy_Water", &mv::VISUAL, &mv::ENVIRONMENT, &mv::fancy_water, true, 0, 0},
    {"Brightness", &mv::VISUAL, nullptr, &mv::brightness, false, 0, 10},
    {"Saturation", &mv::VISUAL, nullptr, &mv::saturation, false, 0, 10},
    {"Volume_Music", &mv::GAME, nullptr, &mv::music_vol, false, 0, 1},
    {"Volume_SFX", &mv::GAME, nullptr, &mv::sfx_vol, false, 0, 1},
    {"Language", &mv::GAME, nullptr, &mv::language, false, 0, 3},
    {"Text_Speed", &mv::GAME, nullptr, &mv::text_speed, false, 0, 10},
    {"GP_enable", &mv::DEVICE, nullptr, &mv::gamepad, true, 0, 0},
    {"GP_vibration", &mv::DEVICE, nullptr, &mv::vibration, true, 0, 0},
    {"Keymap", &mv::DEVICE, nullptr, &mv::keymapping, false, 0, 11},
    {"Shaders", &mv::VISUAL, &mv::SHADERS, &mv::enable, true, 0, 0},
    {"Bloom", &mv::VISUAL, &mv::SHADERS, &mv::bloom, true, 0, 0},
    {"Chroma", &mv::VISUAL, &mv::SHADERS, &mv::chroma, true, 0, 0},
    {"Recolor", &mv::VISUAL, &mv::SHADERS, &mv::recolor, true, 0, 0},
    {"FOV", &mv::VISUAL, &mv::SHADERS, &mv::fov, true, 0, 0},
    {"Jump", &mv::DEBUG, &mv::GAMEPLAY, &mv::buffer_jump, false, 0.5, 2},
    {"Coyote", &mv::DEBUG, &mv::GAMEPLAY, &mv::coyote_time, false, 0.5, 2},
    {"Attack", &mv::DEBUG, &mv::GAMEPLAY, &mv::attack_buffer, false, 0.5, 2},
    {"Choices", &mv::DEBUG, &mv::GAMEPLAY, &mv::best_choices, true, 0, 0},
    {"iFrames", &mv::DEBUG, &mv::GAMEPLAY, &mv::iframes, false, 0.5, 2},
    {"Hitbox", &mv::DEBUG, &mv::SHOW, &mv::hitbox, true, 0, 0},
    {"Triggers", &mv::DEBUG, &mv::SHOW, &mv::triggers, true, 0, 0},
    {"Enemy_FOV", &mv::DEBUG, &mv::SHOW, &mv::enemy_fov, true, 0, 0},
    {"Enemy_HP", &mv::DEBUG, &mv::SHOW, &mv::enemy_hp, true, 0, 0},
    {"GUI", &mv::DEBUG, &mv::SHOW, &mv::gui, true, 0, 0},
    {"Fake_Walls", &mv::DEBUG, &mv::SHOW, &mv::fake_walls, true, 0, 0},
    {"FPS", &mv::DEBUG, &mv::SHOW, &mv::fps, true, 0, 0},
    {"Console", &mv::DEBUG, &mv::SHOW, &mv::dev_console, true, 0, 0},
    {"Enemy_Color", &mv::DEBUG, &mv::SHOW, &mv::col_enemies, true, 0, 0},
    {"INF_HP", &mv::DEBUG, &mv::CHEATS, &mv::inf_hp, true, 0, 0},
    {"INF_STA", &mv::DEBUG, &mv::CHEATS, &mv::inf_sta, true, 0, 0},
    {"INF_ITEMS", &mv::DEBUG, &mv::CHEATS, &mv::inf_items, true, 0, 0},
    {"INF_SOULS", &mv::DEBUG, &mv::CHEATS, &mv::inf_souls, true, 0, 0},
    {"Untouchable", &mv::DEBUG, &mv::CHEATS, &mv::untouchable, true, 0, 0},
};

// The struct that holds the key's member: Settings.section or Settings.section.group.
QBObjectBase* HolderOf(const SettingsKey& k) {
    Local settings, section, group;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), *k.section, section);
    if (k.group == nullptr) return Struct_Of(section);
    Member_Get(Struct_Of(section), *k.group, group);
    return Struct_Of(group);
}

bool IsNumber(const RValue& v) {
    const int kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// True when a loaded value may replace the member: a bool member takes a bool or the number
// 0 or 1, a number member a finite number within its range.
bool Acceptable(const SettingsKey& k, const RValue& v) {
    if (k.isBool) {
        if (Value_Kind(&v) == VALUE_BOOL) return true;
        return IsNumber(v) && (Value_AsReal(&v) == 0 || Value_AsReal(&v) == 1);
    }
    if (!IsNumber(v)) return false;
    const double d = Value_AsReal(&v);
    return std::isfinite(d) && d >= k.min && d <= k.max;
}

// folder + name + ".zoz" for kind, the folder as the kind keeps it.
void FilePath(CompiledFrame& f, const RValue& kind, const RValue& slot, const RValue& sub, Local& folder,
              Local& name, Local& path, bool shared) {
    Local zoz(".zoz");
    if (shared) {
        BuiltinGlobal_Get(mv::working_directory, folder);
    } else {
        Local working;
        BuiltinGlobal_Get(mv::working_directory, working);
        Builtin(f, bi::string, &folder.v, "{0}/Slot_{1}/{2}", working, slot, sub);
    }
    Script(f, qvl_Script_game_get_save_filename, &name.v, kind);
    Add(path, folder, name);
    Add(path, path, zoz);
}

// out := the folder a log line names for a save folder: files under working_directory are
// written to the game's save area (the game's own folder is never written), so that is the
// folder the reader of the log finds them in.
RValue* SavedFolderText(CompiledFrame& f, const RValue& folder, Local& out) {
    Local working, area;
    BuiltinGlobal_Get(mv::working_directory, working);
    BuiltinGlobal_Get(mv::game_save_id, area);
    return Builtin(f, bi::string_replace, &out.v, folder, working, area);
}

bool IsSharedKind(const RValue& kind) {
    return Value_EqualsInt(&kind, 4) || Value_EqualsInt(&kind, 5);
}

// Writes the value's JSON text to path whole. The file layer writes a new file beside the
// old one, flushes it to disk and renames it over the old one in one step, so a kill or a
// power cut at any moment leaves the old file or the new one, never neither. (A temporary
// of our own, the old file deleted and the temporary renamed would leave a moment with no
// file at all.)
void WriteWhole(CompiledFrame& f, const RValue& path, const RValue& value) {
    Script(f, qvl_Script_json_to_file, nullptr, path, value);
}

// json := the parsed text of the file at path; false (an error line naming what, nothing
// assigned) when the text is longer than limit bytes or does not parse. The lines are
// gathered here rather than joined one by one, and reading stops at the limit: a file of
// a million keys would otherwise hold the game for most of a minute.
bool ParseFile(CompiledFrame& f, const RValue& path, const RValue& what, Local& json, size_t limit) {
    Local file, atEnd, line, text, zero(0.0);
    Builtin(f, bi::file_text_open_read, &file.v, path);
    std::string whole;
    bool tooLong = false;
    if (!Value_Less(&file.v, &zero.v)) {
        for (;;) {
            Builtin(f, bi::file_text_eof, &atEnd.v, file);
            if (atEnd.Truthy()) break;
            Builtin(f, bi::file_text_readln, &line.v, file);
            if (Value_Kind(&line.v) == VALUE_STRING) whole += line.v.str->text;
            if (whole.size() > limit) {
                tooLong = true;
                break;
            }
        }
        Builtin(f, bi::file_text_close, nullptr, file);
    }
    Local why;
    if (tooLong) {
        Value_SetString(&why.v, ("longer than " + std::to_string(limit) + " bytes").c_str());
    } else {
        Value_SetString(&text.v, whole.c_str());
        try {
            ScriptTryScope scope;
            Builtin(f, bi::json_parse, &json.v, text);
            return true;
        } catch (QBQVLException& e) {
            Value_SetString(&why.v, e.what());
        }
    }
    Script(f, qvl_Script_log_error, nullptr, "File", what, "refused:", why);
    return false;
}

// ParseFile after a file left half-replaced by an earlier save has been recovered.
bool ReadWhole(CompiledFrame& f, const RValue& path, const RValue& what, Local& json, size_t limit) {
    SaveFile_Recover(f, path, limit);
    return ParseFile(f, path, what, json, limit);
}

// The kind as a whole number: 0 to 7 by value, any other value -1.
int32_t KindOf(const RValue& kind) {
    for (int32_t k = 0; k < 8; ++k)
        if (Value_EqualsInt(&kind, k)) return k;
    return -1;
}

// The kind whose document a slot kind reads and writes: 1 to 3 as they are, everything
// else the Game document (0).
int32_t SlotDocument(int32_t kind) {
    return kind >= 1 && kind <= 3 ? kind : 0;
}

// json := the checked document of a slot kind; false (an error line, nothing assigned)
// when the file does not parse or its document does not have the kind's shape.
bool ReadSlotDocument(CompiledFrame& f, int32_t kind, const RValue& slot, const RValue& sub, Local& json) {
    Local folder, name, path, kindValue(static_cast<double>(kind));
    FilePath(f, kindValue, slot, sub, folder, name, path, false);
    if (!ReadWhole(f, path, name, json, SAVE_FILE_MOST_BYTES)) return false;
    std::string why;
    if (!SaveDocument_Check(f, kind, json, &why)) {
        Local text;
        Value_SetString(&text.v, why.c_str());
        Script(f, qvl_Script_log_error, nullptr, "File", name, "refused:", text);
        return false;
    }
    Local shown;
    Script(f, qvl_Script_log_write, nullptr, "Loading file", name, "at", *SavedFolderText(f, folder, shown));
    return true;
}

}  // namespace

void SaveFile_Recover(CompiledFrame& f, const RValue& path, size_t limit) {
    Local exists, temp, tmp(".tmp"), json, record;
    Value_SetBool(&record.v, false);
    Builtin(f, bi::file_exists, &exists.v, path);
    if (exists.Truthy()) return;
    Add(temp, path, tmp);
    Builtin(f, bi::file_exists, &exists.v, temp);
    if (!exists.Truthy()) return;
    if (ParseFile(f, temp, temp, json, limit)) Builtin(f, bi::is_struct, &record.v, json);
    if (!record.Truthy()) {
        Script(f, qvl_Script_log_warning, nullptr, "Ignoring the damaged", temp);
        return;
    }
    Builtin(f, bi::file_rename, nullptr, temp, path);
    Script(f, qvl_Script_log_write, nullptr, "Recovered", path, "from", temp);
}

namespace {

// "File <name> loaded!" / "File <name> saved!".
void LogDone(CompiledFrame& f, const RValue& name, const char* done) {
    Local line("File "), tail;
    Value_SetString(&tail.v, done);
    Add(line, line, name);
    Add(line, line, tail);
    Script(f, qvl_Script_log_write, nullptr, line);
}

}  // namespace

// game_save_file(kind, slot = SAVE_FILE, folder = ""): writes the kind's document (kinds 4
// and 5 in the working directory, the others in the slot's folder); kind 6 writes kinds 0
// to 3 into the slot's "QUICKSAVE/" folder, kind 7 kinds 0 to 3 and 5.
RValue* qvl_Script_game_save_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_save_file", self, other, result, argc, args, 3);
    Local empty(""), doc, folder, name, path, value, undefined, quick("QUICKSAVE/");
    Value_SetUndefined(&undefined.v);
    f.line(1);
    if (IsUndefined(f.arg(1))) Global_Get(gv::SAVE_FILE, f.argRef(1));
    Default(f, 2, empty);
    const int32_t kind = KindOf(f.arg(0));
    f.line(2);
    // The line names the folder the kind is written to: the shared kinds go to the working
    // directory whatever slot and sub-folder the caller gave, and a line naming the slot's
    // folder would send whoever reads the log to a file that is not there.
    Local working, logFolder;
    BuiltinGlobal_Get(mv::working_directory, working);
    if (IsSharedKind(f.arg(0)))
        logFolder = working;
    else
        Builtin(f, bi::string, &logFolder.v, "{0}/Slot_{1}/{2}", working, f.arg(1), f.arg(2));
    f.line(3);
    Script(f, qvl_Script_game_get_save_filename, &name.v, f.arg(0));
    Builtin(f, bi::json_parse, &doc.v, "{}");
    f.line(4);
    Local shown;
    Script(f, qvl_Script_log_write, nullptr, "Saving file", name, "at",
           *SavedFolderText(f, logFolder, shown));
    f.line(5);
    if (kind == 4) {
        Local key;
        for (const SettingsKey& k : kSettingsKeys) {
            Member_Get(HolderOf(k), *k.member, value);
            Value_SetString(&key.v, k.key);
            Builtin(f, bi::variable_struct_set, nullptr, doc, key, value);
        }
    } else if (kind == 5) {
        Global_Get(gv::flags_persistent, value);
        Builtin(f, bi::variable_struct_set, nullptr, doc, "flags", value);
    } else if (kind == 6) {
        for (double k : {0.0, 1.0, 2.0, 3.0})
            Script(f, qvl_Script_game_save_file, nullptr, k, undefined, quick);
        return result;
    } else if (kind == 7) {
        for (double k : {0.0, 1.0, 2.0, 3.0, 5.0}) Script(f, qvl_Script_game_save_file, nullptr, k);
        return result;
    } else {
        SaveDocument_Build(f, SlotDocument(kind), doc);
    }
    f.line(6);
    FilePath(f, f.arg(0), f.arg(1), f.arg(2), folder, name, path, IsSharedKind(f.arg(0)));
    WriteWhole(f, path, doc);
    f.line(7);
    LogDone(f, name, " saved!");
    return result;
}

// game_load_file(kind, slot = SAVE_FILE, folder = ""): reads the kind's document and
// assigns its values. Untrusted: a text that does not parse, or a slot document without the
// shape the writer gives, is refused with an error line and nothing of it assigned. Kind 6
// reads the slot's quick save (all four documents checked before any is assigned), keeps
// the save position of the slot's own Game document and removes the quick-save folder.
RValue* qvl_Script_game_load_file(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_load_file", self, other, result, argc, args, 3);
    Local empty(""), folder, name, path, json, value, quick("QUICKSAVE/");
    f.line(1);
    if (IsUndefined(f.arg(1))) Global_Get(gv::SAVE_FILE, f.argRef(1));
    Default(f, 2, empty);
    const int32_t kind = KindOf(f.arg(0));
    f.line(2);
    if (kind == 6) {
        Local own, docs[4], x, y, room, save, working, quickFolder;
        if (!ReadSlotDocument(f, 0, f.arg(1), empty, own)) return result;
        for (int32_t k = 0; k < 4; ++k)
            if (!ReadSlotDocument(f, k, f.arg(1), quick, docs[k])) return result;
        for (int32_t k = 0; k < 4; ++k) {
            SaveDocument_Apply(f, k, docs[k]);
            Script(f, qvl_Script_game_get_save_filename, &name.v, static_cast<double>(k));
            LogDone(f, name, " loaded!");
        }
        Builtin(f, bi::variable_struct_get, &x.v, own, "save_x");
        Builtin(f, bi::variable_struct_get, &y.v, own, "save_y");
        Builtin(f, bi::variable_struct_get, &room.v, own, "save_room");
        NewArray(f, &save.v, x, y, room);
        Global_Set(gv::SAVE, save);
        BuiltinGlobal_Get(mv::working_directory, working);
        Builtin(f, bi::string, &quickFolder.v, "{0}/Slot_{1}/{2}", working, f.arg(1), quick);
        Builtin(f, bi::directory_destroy, nullptr, quickFolder);
        return result;
    }
    if (kind != 4 && kind != 5) {
        if (!ReadSlotDocument(f, SlotDocument(kind), f.arg(1), f.arg(2), json)) return result;
        SaveDocument_Apply(f, SlotDocument(kind), json);
        Script(f, qvl_Script_game_get_save_filename, &name.v, f.arg(0));
        LogDone(f, name, " loaded!");
        return result;
    }
    FilePath(f, f.arg(0), f.arg(1), f.arg(2), folder, name, path, true);
    f.line(4);
    if (!ReadWhole(f, path, name, json, kind == 4 ? SAVE_SETTINGS_MOST_BYTES : SAVE_FILE_MOST_BYTES))
        return result;
    // Text that parses but is no record (a list, a number) has no members to read: asking
    // for one would end the game with a script error.
    Local record;
    Builtin(f, bi::is_struct, &record.v, json);
    if (!record.Truthy()) {
        Script(f, qvl_Script_log_error, nullptr, "File", name, "refused: no record");
        return result;
    }
    Local shown;
    Script(f, qvl_Script_log_write, nullptr, "Loading file", name, "at", *SavedFolderText(f, folder, shown));
    f.line(5);
    if (kind == 4) {
        Local key;
        for (const SettingsKey& k : kSettingsKeys) {
            Value_SetString(&key.v, k.key);
            Builtin(f, bi::variable_struct_get, &value.v, json, key);
            // A key the file lacks (a file of an older version, or one edited by hand)
            // keeps the member's default: taking undefined would end the game at the
            // first use of the member and write "undefined" into the next save.
            if (IsUndefined(value)) continue;
            if (!Acceptable(k, value)) {
                Script(f, qvl_Script_log_warning, nullptr, "Ignoring the value of", key, "in", name);
                continue;
            }
            Member_Set(HolderOf(k), *k.member, value);
        }
    } else {
        Builtin(f, bi::variable_struct_get, &value.v, json, "flags");
        if (Value_Kind(&value.v) == VALUE_ARRAY)
            Global_Set(gv::flags_persistent, value);
        else
            Script(f, qvl_Script_log_warning, nullptr, "Ignoring the flags in", name);
    }
    f.line(6);
    LogDone(f, name, " loaded!");
    return result;
}

// game_save_controls(): Controls written whole to "Keymaps.json".
RValue* qvl_Script_game_save_controls(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_save_controls", self, other, result, argc, args, 0);
    Local controls, path("Keymaps.json");
    f.line(1);
    Global_Get(gv::Controls, controls);
    WriteWhole(f, path, controls);
    return result;
}

// game_load_controls(): "Keymaps.json" read over Controls. Untrusted: a text that does not
// parse or is no record is refused (an error line); of the twelve layouts, each action whose
// code in the file is a whole number from 0 to 65535 replaces the current one, anything else
// keeps it (a warning line); layouts the file lacks stay as they are, names it adds are
// dropped.
RValue* qvl_Script_game_load_controls(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_load_controls", self, other, result, argc, args, 0);
    Local path("Keymaps.json"), json, is_struct, controls, layout_name, action_name, layout, current, code;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Keymaps.json file found!");
    f.line(2);
    if (!ReadWhole(f, path, path, json, SAVE_FILE_MOST_BYTES)) return result;
    Builtin(f, bi::is_struct, &is_struct.v, json);
    if (!is_struct.Truthy()) {
        Script(f, qvl_Script_log_error, nullptr, "File", path, "refused: no record");
        return result;
    }
    f.line(3);
    Global_Get(gv::Controls, controls);
    if (Struct_Of(controls) == nullptr) {
        Script(f, qvl_Script_default_set_controls, nullptr);
        Global_Get(gv::Controls, controls);
    }
    for (int i = 0; i < Controls_LayoutCount(); ++i) {
        Value_SetString(&layout_name.v, Controls_LayoutName(i));
        Builtin(f, bi::variable_struct_get, &layout.v, json, layout_name);
        if (IsUndefined(layout)) continue;
        Builtin(f, bi::is_struct, &is_struct.v, layout);
        Member_Get(Struct_Of(controls), Controls_Layout(i), current);
        for (int a = 0; a < Controls_ActionCount(); ++a) {
            Value_SetString(&action_name.v, Controls_ActionName(a));
            if (is_struct.Truthy()) Builtin(f, bi::variable_struct_get, &code.v, layout, action_name);
            const bool whole = is_struct.Truthy() &&
                               (Value_Kind(&code.v) == VALUE_NUMBER || Value_Kind(&code.v) == VALUE_INT32 ||
                                Value_Kind(&code.v) == VALUE_INT64);
            const double d = whole ? Value_AsReal(&code.v) : -1;
            if (whole && d >= 0 && d <= 65535 && d == std::floor(d)) {
                Value_SetReal(&code.v, d);
                Member_Set(Struct_Of(current), Controls_Action(a), code);
            } else {
                Script(f, qvl_Script_log_warning, nullptr, "Ignoring", layout_name, action_name, "in", path);
            }
        }
    }
    return result;
}
