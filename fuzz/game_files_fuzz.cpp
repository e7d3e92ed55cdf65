// Fuzz target for the game's readers of its own files: the settings file, the controls file
// and the four documents of a save slot. The first byte picks the file (mod 7: Settings.zoz,
// Keymaps.json, then Game, World, Inventory, Players of slot 0, then PFlags.zoz), the rest
// is its text. The reader must never raise a script error, and what it leaves must have the
// shape the game relies on: settings values of their kinds within range (or undefined for a
// missing key), every key code a whole number from 0 to 65535, and the slot's globals of
// their kinds. Any difference ends the run (abort).
//
// The target needs the game loaded with its defaults built (settings, key layouts, new-game
// globals, the main controller with its player list) and the save area at saveDir: the
// libFuzzer entry (game_files_fuzz_entry.cpp) and the replay test in tests/gamecode each
// prepare that.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "code/console.h"
#include "code/member_names.h"
#include "qvl.h"

// Paths of GameFilesFuzz_Run that an input reached.
enum GameFilesFuzzPath : unsigned {
    kGameFilesRefused = 1,   // the reader refused the file (an error line)
    kGameFilesSettings = 2,  // a settings file was read
    kGameFilesControls = 4,  // a controls file was read
    kGameFilesSlot = 8,      // a slot document was accepted
    kGameFilesWarned = 16,   // a value was ignored (a warning line)
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// out := the value at the path of member names from the global (unset when missing).
void PathOf(Local& out, const char* global, std::initializer_list<const char*> members) {
    Variable_GetGlobalValue(Variable_FindSlotId(global), &out.v);
    for (const char* name : members) {
        Local next;
        if (Value_Kind(&out.v) == VALUE_OBJECT)
            Object_GetVar(out.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &next.v);
        out = next;
    }
}

bool IsNumberIn(const RValue& v, double low, double high) {
    const int kind = Value_Kind(&v);
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return false;
    const double d = Value_AsReal(&v);
    return std::isfinite(d) && d >= low && d <= high;
}

void CheckSettings() {
    const struct {
        std::initializer_list<const char*> path;
        double low, high;
    } kValues[] = {{{"GAME", "sfx_vol"}, 0, 1},          {{"GAME", "language"}, 0, 3},
                   {{"VISUAL", "screen_size"}, 1, 64},   {{"DEVICE", "keymapping"}, 0, 11},
                   {{"VISUAL", "SHADERS", "fov"}, 0, 1}, {{"DEBUG", "GAMEPLAY", "iframes"}, 0.5, 2}};
    for (const auto& v : kValues) {
        Local value;
        PathOf(value, "Settings", v.path);
        Require(Value_Kind(&value.v) == VALUE_UNDEFINED || IsNumberIn(value.v, v.low, v.high));
    }
}

void CheckControls() {
    static const char* const kLayouts[] = {"keyboard_qwerty_arrows", "keyboard_custom", "gamepad_default",
                                           "gamepad_custom"};
    static const char* const kActions[] = {"left", "jump", "cancel"};
    for (const char* layout : kLayouts) {
        for (const char* action : kActions) {
            Local code;
            PathOf(code, "Controls", {layout, action});
            Require(IsNumberIn(code.v, 0, 65535) &&
                    Value_AsReal(&code.v) == std::floor(Value_AsReal(&code.v)));
        }
    }
}

void CheckSlot() {
    Local v;
    for (const char* global : {"Inventory_item", "WPN_LV", "WPN_XP", "TA_time", "flags_events", "Map"}) {
        PathOf(v, global, {});
        Require(Value_Kind(&v.v) == VALUE_ARRAY);
    }
    PathOf(v, "SAVE", {});
    Require(Value_Kind(&v.v) == VALUE_ARRAY && v.v.arr->length == 3);
    PathOf(v, "HUD_slot_selected", {});
    Require(IsNumberIn(v.v, -1e300, 1e300));
}

}  // namespace

unsigned GameFilesFuzz_Run(const uint8_t* data, size_t size, const std::filesystem::path& saveDir) {
    if (size == 0) return 0;
    static const char* const kFiles[] = {"Settings.zoz",     "Keymaps.json",         "Slot_0/Game.zoz",
                                         "Slot_0/World.zoz", "Slot_0/Inventory.zoz", "Slot_0/Players.zoz",
                                         "PFlags.zoz"};
    const int which = data[0] % 7;
    std::filesystem::create_directories(saveDir / "Slot_0");
    std::ofstream(saveDir / kFiles[which], std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    Console_BeginCapture();
    Local out, kind, zero(0.0), undefined, empty("");
    Value_SetUndefined(&undefined.v);
    try {
        if (which == 0) {
            kind = 4.0;
            qvl_Script_game_load_file(nullptr, nullptr, &out.v, 1, std::array<RValue*, 1>{&kind.v}.data());
        } else if (which == 1) {
            qvl_Script_game_load_controls(nullptr, nullptr, &out.v, 0, nullptr);
        } else {
            kind = which == 6 ? 5.0 : static_cast<double>(which - 2);
            std::array<RValue*, 3> args{&kind.v, &zero.v, &empty.v};
            qvl_Script_game_load_file(nullptr, nullptr, &out.v, 3, args.data());
        }
    } catch (...) {
        std::abort();
    }
    const std::string log = Console_EndCapture();
    unsigned reached = 0;
    // A log line's separator follows its timestamp "<time>".
    if (log.find("> [!] ") != std::string::npos) reached |= kGameFilesRefused;
    if (log.find("> /!\\ ") != std::string::npos) reached |= kGameFilesWarned;
    if (which == 0) {
        CheckSettings();
        reached |= kGameFilesSettings;
    } else if (which == 1) {
        CheckControls();
        reached |= kGameFilesControls;
    } else {
        CheckSlot();
        if (log.find(" loaded!") != std::string::npos && which != 6) reached |= kGameFilesSlot;
    }
    return reached;
}
