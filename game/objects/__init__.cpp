// __init__: the start-up object, placed in the first room. Game Start clears the last run's
// data, unpacks the content, starts the music wrapper with its channels and streams, builds
// the default settings and creates the two persistent controllers; Room Start builds the key
// layouts and arms the alarms; alarm 1 (third step) reads the settings and persistent flags
// back and writes the settings; alarm 0 (fifth step) reads or writes the controls file,
// moves on to the next room and destroys the object. While it lives it keeps the window at
// the size the settings ask for and draws "Now Loading...".
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ezconsole.h"
#include "fmodkws_handshake.h"
#include "objects.h"
#include "qvl.h"
#include "save_files.h"

namespace {

// out := working_directory + name.
RValue* InWorkingDirectory(Local& out, const char* name) {
    Local folder, text;
    BuiltinGlobal_Get(mv::working_directory, folder);
    Value_SetString(&text.v, name);
    Add(out, folder, text);
    return &out.v;
}

// True when the wrapper's handshake answer is the text agreed with its library: a missing
// library answers 0, one of another build another text.
bool IsAgreedHandshake(const RValue& answer) {
    return Value_Kind(&answer) == VALUE_STRING && answer.str != nullptr && answer.str->text != nullptr &&
           std::strcmp(answer.str->text, kFmodkwsHandshake) == 0;
}

// Appends the music and noise assets of audio group 0 to their lists by name: "msc_" without
// "msc_ns_" is music, "msc_ns_" is noise, anything else is skipped; each gets the stream
// handle the wrapper gives for working_directory + name + ".ogg".
void SortTracks(CompiledFrame& f) {
    Local assets, count, asset, name, music, noise, list, loads, path, ogg(".ogg"), handle;
    Builtin(f, bi::audio_group_get_assets, &assets.v, 0.0);
    Builtin(f, bi::array_length, &count.v, assets);
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(assets, i, asset);
        Builtin(f, bi::audio_get_name, &name.v, asset);
        Script(f, qvl_Script_string_contains, &music.v, name, "msc_");
        Script(f, qvl_Script_string_contains, &noise.v, name, "msc_ns_");
        if (music.Truthy() && !noise.Truthy()) {
            Global_Get(gv::__SongList, list);
            Global_Get(gv::__SongLoad, loads);
        } else if (noise.Truthy()) {
            Global_Get(gv::__NoiseList, list);
            Global_Get(gv::__NoiseLoad, loads);
        } else {
            continue;
        }
        Builtin(f, bi::ds_list_add, nullptr, list, asset);
        InWorkingDirectory(path, "");
        Add(path, path, name);
        Add(path, path, ogg);
        Extension(f, xf::FMODKWS_Snd_LoadStream, &handle.v, path);
        Builtin(f, bi::ds_list_add, nullptr, loads, handle);
    }
}

// True for a value that is a number (of any of the runtime's number kinds).
bool IsNumber(const RValue& v) {
    const uint32_t kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The settings' screen size as the window can take it: a whole number from 1 to the largest
// multiple of 384 x 216 that fits the display. Any other value (a settings file edited by
// hand or from another machine) becomes that largest multiple, and the settings keep it, so
// the file written next and the settings menu see the size the window has. Without a known
// display size any whole number from 1 stands and any other value becomes 1.
void FitScreenSize(CompiledFrame& f, Local& size) {
    Local displayWidth, displayHeight, settings, visual;
    Builtin(f, bi::display_get_width, &displayWidth.v);
    Builtin(f, bi::display_get_height, &displayHeight.v);
    const double fitsWide = std::floor(displayWidth.Real() / 384),
                 fitsHigh = std::floor(displayHeight.Real() / 216);
    const bool displayKnown = fitsWide > 0 && fitsHigh > 0;
    const double largest = displayKnown ? std::min(fitsWide, fitsHigh) : 1;
    if (IsNumber(size.v)) {
        const double s = size.Real();
        if (s == std::floor(s) && s >= 1 && (!displayKnown || s <= largest)) return;
    }
    size = largest;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Set(Struct_Of(visual), mv::screen_size, size);
}

// The developer console, when its files are there: a command file that gave at least one
// command and a skin named "default-dark". Without them the game runs without a console
// (F1 then does nothing) and the log says so once.
void StartConsole(CompiledFrame& f) {
    Local commands, length, skins, skin, isStruct;
    Global_Get(gv::__ezConsole_commands, commands);
    Global_Get(gv::__ezConsole_skins, skins);
    bool ready = Value_Kind(&commands.v) == VALUE_ARRAY && Value_Kind(&skins.v) == VALUE_OBJECT;
    if (ready) {
        Builtin(f, bi::array_length, &length.v, commands);
        Builtin(f, bi::variable_struct_get, &skin.v, skins, "default-dark");
        Builtin(f, bi::is_struct, &isStruct.v, skin);
        ready = length.Real() > 1 && isStruct.Truthy();
    }
    if (ready)
        Builtin(f, bi::instance_create_depth, nullptr, 0.0, 0.0, -1000.0, ezconsole::kObject);
    else
        Script(f, qvl_Script_log_write, nullptr, "No developer console: its command file or its skin is missing.");
}

}  // namespace

// Game Start.
RValue* qvl_Object___init___Other_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Other_2", self, other, result, argc, args, 0);
    Local timer, undefined, path, exists, grass, handshake, channels, effects, channel, list, noone(-4.0);
    f.line(1);
    Builtin(f, bi::get_timer, &timer.v);
    Builtin(f, bi::random_set_seed, nullptr, timer);
    f.line(2);
    Script(f, qvl_Script_event_start, nullptr, 1.0, undefined);
    f.line(3);
    Script(f, qvl_Script_init_set_macros, nullptr);
    f.line(4);
    Builtin(f, bi::directory_exists, &exists.v, *InWorkingDirectory(path, "DATA/"));
    if (exists.Truthy()) Builtin(f, bi::directory_destroy, nullptr, path);
    f.line(5);
    // Kept on purpose: persistent flags never survive a restart, so a normal start always
    // begins from the default persistent flags.
    Builtin(f, bi::file_exists, &exists.v, *InWorkingDirectory(path, "PFlags.zoz"));
    if (exists.Truthy()) Builtin(f, bi::file_delete, nullptr, path);
    f.line(6);
    Script(f, qvl_Script_import_data_external, nullptr);
    f.line(7);
    Global_Set(gv::SAVE_FILE, Local(-1.0));
    f.line(8);
    NewArray(f, &grass.v, 0.0, 0.0);
    Global_Set(gv::grass_color, grass);
    Script(f, qvl_Script_room_set_grass_particle_color, nullptr, 0.0);
    f.line(9);
    Extension(f, xf::FMODKWS_Util_Handshake, &handshake.v);
    if (IsAgreedHandshake(handshake.v))
        Script(f, qvl_Script_log_write, nullptr, "Success! FMODKWS has been loaded.");
    else
        Script(f, qvl_Script_log_error, nullptr, "Error! FMODKWS was not loaded prorperly.");
    f.line(10);
    Extension(f, xf::FMODKWS_Sys_Create, nullptr);
    Extension(f, xf::FMODKWS_Sys_Initialize, nullptr, 8.0);
    f.line(11);
    NewArray(f, &channels.v);
    NewArray(f, &effects.v);
    for (int32_t i = 0; i < 5; ++i) {
        Extension(f, xf::FMODKWS_Chan_CreateChannel, &channel.v);
        Element_Set(channels, i, channel);
        Element_Set(effects, i, noone);
        Extension(f, xf::FMODKWS_Chan_Set_Volume, nullptr, channel, 0.0);
    }
    Global_Set(gv::__AudioChannel, channels);
    Global_Set(gv::__AudioEffect, effects);
    f.line(12);
    for (const SlotRef* global : {&gv::__SongList, &gv::__SongLoad, &gv::__NoiseList, &gv::__NoiseLoad}) {
        Builtin(f, bi::ds_list_create, &list.v);
        Global_Set(*global, list);
    }
    f.line(13);
    SortTracks(f);
    f.line(14);
    Script(f, qvl_Script_default_set_settings, nullptr);
    f.line(15);
    Script(f, qvl_Script_instance_create_unique, nullptr, 0.0, 0.0, obj::o_Controller_main, -1000.0,
           undefined);
    Script(f, qvl_Script_instance_create_unique, nullptr, 0.0, 0.0, obj::o_Controller_cutscenes, -1000.0,
           undefined);
    f.line(16);
    StartConsole(f);
    return result;
}

// Room Start.
RValue* qvl_Object___init___Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Other_4", self, other, result, argc, args, 0);
    Local flags, minusOne(-1.0);
    f.line(1);
    Script(f, qvl_Script_default_set_controls, nullptr);
    f.line(2);
    Script(f, qvl_Script_log_write, nullptr, "Reseting temporal flags and events...");
    f.line(3);
    Global_Get(gv::flags_temporal, flags);
    for (int32_t i = 0; i < 100; ++i) Element_Set(flags, i, minusOne);
    Global_Set(gv::flags_temporal, flags);
    f.line(4);
    MemberElement_Set(f.self, mv::alarm, 0, Local(5.0));
    MemberElement_Set(f.self, mv::alarm, 1, Local(3.0));
    return result;
}

// Step: the window at 384 x 216 times the settings' screen size (a size the display cannot
// take made one it can); a window the user resized is set back.
RValue* qvl_Object___init___Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Step_0", self, other, result, argc, args, 0);
    Local size, w, h, width, height;
    f.line(1);
    Script(f, qvl_Script_game_get_settings, &size.v, "VISUAL", "screen_size");
    FitScreenSize(f, size);
    Mul(w, Local(384.0), size);
    Mul(h, Local(216.0), size);
    f.line(2);
    Builtin(f, bi::window_get_width, &width.v);
    Builtin(f, bi::window_get_height, &height.v);
    if (Value_NotEquals(&width.v, &w.v) || Value_NotEquals(&height.v, &h.v))
        Builtin(f, bi::window_set_size, nullptr, w, h);
    return result;
}

// Draw: "Now Loading..." centred on the game area, in the ordinary text font.
RValue* qvl_Object___init___Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Draw_0", self, other, result, argc, args, 0);
    Local font;
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, 16761538.0);
    f.line(2);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(3);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 192.0, 108.0, "Now Loading...");
    return result;
}

// Alarm 1: the settings and persistent flags read back, the gamepad survey, the layout the
// command line asks for, the settings written.
RValue* qvl_Object___init___Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Alarm_1", self, other, result, argc, args, 0);
    Local exists, undefined, gamepad, keymap, settings, device;
    f.line(1);
    Builtin(f, bi::file_exists, &exists.v, "Settings.zoz");
    if (exists.Truthy()) Script(f, qvl_Script_game_load_file, nullptr, 4.0, undefined, undefined);
    f.line(2);
    Builtin(f, bi::file_exists, &exists.v, "PFlags.zoz");
    if (exists.Truthy()) Script(f, qvl_Script_game_load_file, nullptr, 5.0, undefined, undefined);
    f.line(3);
    Script(f, qvl_Script_device_check_gamepad_count, nullptr);
    f.line(4);
    Script(f, qvl_Script_game_get_param_exists, &gamepad.v, "--gamepad");
    Value_SetInt64(&keymap.v, gamepad.Truthy() ? 7 : 0);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::DEVICE, device);
    Member_Set(Struct_Of(device), mv::keymapping, keymap);
    f.line(5);
    Script(f, qvl_Script_game_save_file, nullptr, 4.0, undefined, undefined);
    return result;
}

// Alarm 0: the controls file read or written, the content import's table files removed, the
// next room, and the object gone.
RValue* qvl_Object___init___Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object___init___Alarm_0", self, other, result, argc, args, 0);
    Local exists, path, undefined;
    f.line(1);
    Builtin(f, bi::window_center, nullptr);
    f.line(2);
    SaveFile_Recover(f, Local("Keymaps.json"), SAVE_FILE_MOST_BYTES);
    Builtin(f, bi::file_exists, &exists.v, "Keymaps.json");
    if (exists.Truthy())
        Script(f, qvl_Script_game_load_controls, nullptr);
    else
        Script(f, qvl_Script_game_save_controls, nullptr);
    f.line(3);
    Script(f, qvl_Script_log_write, nullptr, "Everything seems fine on game startup!");
    Script(f, qvl_Script_log_write, nullptr, "Proceeding to start the game...");
    f.line(4);
    for (const char* kind : {"items", "enemies", "quests", "text", "artifacts", "choices", "skills"}) {
        Local name;
        Value_SetString(&name.v, (std::string("DATA/data_") + kind).c_str());
        InWorkingDirectory(path, "");
        Add(path, path, name);
        Builtin(f, bi::file_exists, &exists.v, path);
        if (exists.Truthy()) Builtin(f, bi::file_delete, nullptr, path);
    }
    f.line(5);
    Builtin(f, bi::room_goto_next, nullptr);
    f.line(6);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
