// Script asset _INIT_AND_DEFAULT, its settings half: the constructors of the Settings record
// and default_set_settings, which builds the record with its defaults, probes the shader
// groups, applies "Settings.zoz" when it exists and writes it back.
#include "qvl.h"
#include "save_files.h"

namespace {

// One member a constructor sets to a fixed value.
struct Fixed {
    // Points at a shared member slot, so the tables below name members without copying the slots.
    const SlotRef* member;
    enum { kReal, kBool } kind;
    // One double serves both kinds: for kBool any nonzero value means true, so {&mv::vsync, B, 1}
    // stores the boolean true, while {&mv::particles, R, 1} stores the real 1.
    double value;
};

// Sets the members on the frame's self, in order.
void SetFixed(CompiledFrame& f, std::initializer_list<Fixed> members) {
    // A single local is refilled for each member; both branches below overwrite it completely
    // before Member_Set, so nothing carries over from the previous entry.
    Local value;
    for (const Fixed& m : members) {
        // The kind decides the type of the stored value, not only its number: a member listed as B
        // becomes a script boolean, one listed as R stays a real even when it is 0 or 1.
        if (m.kind == Fixed::kBool)
            Value_SetBool(&value.v, m.value != 0);
        else
            Value_SetReal(&value.v, m.value);
        Member_Set(f.self, *m.member, value);
    }
}

// self.member := new constructor(a...).
template <typename... A>
void SetNew(CompiledFrame& f, const SlotRef& member, const SlotRef& constructor, A&&... a) {
    Local made;
    // The inner constructor runs to its end here, so the member is only set once the nested struct
    // has been filled in. The forwarded arguments become the constructor's own, numbered from 0.
    NewStruct(f, &made.v, constructor, std::forward<A>(a)...);
    Member_Set(f.self, member, made);
}

// Short aliases for the kinds, so that each entry in the constructors' tables fits as member,
// kind, value.
constexpr auto R = Fixed::kReal;
constexpr auto B = Fixed::kBool;

}  // namespace

// SettingsRecord(language, keymapping, screen_size, hud_size) constructor.
RValue* qvl_Script_SettingsRecord(QVL_PARAMS) {
    // The last argument, this constructor's own id, is given by the constructors here;
    // default_set_settings, a plain script, opens its frame without it.
    CompiledFrame f("qvl_Script_SettingsRecord", self, other, result, argc, args, 4,
                    sr::qvl_Script_SettingsRecord.id);
    f.line(1);
    // The four arguments are split over the groups: 0 goes to GAME, 1 to DEVICE, 2 and 3 to
    // VISUAL. Each group's constructor numbers its own from 0, so argument 3 here arrives in
    // SettingsVisual as argument 1.
    SetNew(f, mv::GAME, sr::qvl_Script_SettingsGame, f.arg(0));
    SetNew(f, mv::DEVICE, sr::qvl_Script_SettingsDevice, f.arg(1));
    SetNew(f, mv::VISUAL, sr::qvl_Script_SettingsVisual, f.arg(2), f.arg(3));
    SetNew(f, mv::DEBUG, sr::qvl_Script_SettingsDebug);
    return result;
}

// SettingsGame(language) constructor.
RValue* qvl_Script_SettingsGame(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsGame", self, other, result, argc, args, 1,
                    sr::qvl_Script_SettingsGame.id);
    f.line(1);
    Member_Set(f.self, mv::language, f.arg(0));
    SetFixed(f, {{&mv::text_speed, R, 1.0}, {&mv::music_vol, R, 0.75}, {&mv::sfx_vol, R, 0.55}});
    return result;
}

// SettingsDevice(keymapping) constructor.
RValue* qvl_Script_SettingsDevice(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsDevice", self, other, result, argc, args, 1,
                    sr::qvl_Script_SettingsDevice.id);
    f.line(1);
    // The fixed members are set in two calls around keymapping, which comes from the argument, so
    // that the members are created in the order gamepad, vibration, keymapping, gp_buttons_spr.
    SetFixed(f, {{&mv::gamepad, B, 0}, {&mv::vibration, B, 1}});
    Member_Set(f.self, mv::keymapping, f.arg(0));
    SetFixed(f, {{&mv::gp_buttons_spr, R, 0}});
    return result;
}

// SettingsVisual(screen_size, hud_size) constructor.
RValue* qvl_Script_SettingsVisual(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsVisual", self, other, result, argc, args, 2,
                    sr::qvl_Script_SettingsVisual.id);
    f.line(1);
    SetFixed(f, {{&mv::fullscreen, B, 1}});
    Member_Set(f.self, mv::screen_size, f.arg(0));
    Member_Set(f.self, mv::hud_size, f.arg(1));
    // The second batch follows the two sizes for the same reason of member order; particles,
    // brightness and saturation are reals, whereas vsync is a boolean.
    SetFixed(f,
             {{&mv::vsync, B, 1}, {&mv::particles, R, 1}, {&mv::brightness, R, 1}, {&mv::saturation, R, 1}});
    SetNew(f, mv::ENVIRONMENT, sr::qvl_Script_SettingsEnvironment);
    SetNew(f, mv::SHADERS, sr::qvl_Script_SettingsShaders);
    return result;
}

// SettingsEnvironment() constructor.
RValue* qvl_Script_SettingsEnvironment(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsEnvironment", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsEnvironment.id);
    f.line(1);
    SetFixed(f, {{&mv::water_reflex, B, 1}, {&mv::fancy_water, B, 1}, {&mv::fancy_grass, B, 1}});
    return result;
}

// SettingsShaders() constructor.
RValue* qvl_Script_SettingsShaders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsShaders", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsShaders.id);
    f.line(1);
    SetFixed(f, {{&mv::enable, B, 1},
                 {&mv::bloom, B, 1},
                 {&mv::chroma, B, 1},
                 {&mv::recolor, B, 1},
                 {&mv::fov, B, 1}});
    return result;
}

// SettingsDebug() constructor.
RValue* qvl_Script_SettingsDebug(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsDebug", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsDebug.id);
    f.line(1);
    // None of the three debug groups takes an argument, so their defaults are the same on every
    // machine, unlike the language and sizes passed to the record.
    SetNew(f, mv::GAMEPLAY, sr::qvl_Script_SettingsGameplay);
    SetNew(f, mv::SHOW, sr::qvl_Script_SettingsShow);
    SetNew(f, mv::CHEATS, sr::qvl_Script_SettingsCheats);
    return result;
}

// SettingsGameplay() constructor.
RValue* qvl_Script_SettingsGameplay(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsGameplay", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsGameplay.id);
    f.line(1);
    // best_choices is the one boolean of this group; the other members are reals set to 1, so code
    // that changes them should keep them numeric.
    SetFixed(f, {{&mv::buffer_jump, R, 1},
                 {&mv::coyote_time, R, 1},
                 {&mv::attack_buffer, R, 1},
                 {&mv::best_choices, B, 0},
                 {&mv::iframes, R, 1}});
    return result;
}

// SettingsShow() constructor.
RValue* qvl_Script_SettingsShow(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsShow", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsShow.id);
    f.line(1);
    // gui is the only display switch that starts on; the remaining ones start off.
    SetFixed(f, {{&mv::gui, B, 1},
                 {&mv::hitbox, B, 0},
                 {&mv::triggers, B, 0},
                 {&mv::enemy_fov, B, 0},
                 {&mv::enemy_hp, B, 0},
                 {&mv::fake_walls, B, 0},
                 {&mv::fps, B, 0},
                 {&mv::dev_console, B, 0},
                 {&mv::col_enemies, B, 0}});
    return result;
}

// SettingsCheats() constructor.
RValue* qvl_Script_SettingsCheats(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_SettingsCheats", self, other, result, argc, args, 0,
                    sr::qvl_Script_SettingsCheats.id);
    f.line(1);
    SetFixed(f, {{&mv::inf_hp, B, 0},
                 {&mv::inf_sta, B, 0},
                 {&mv::inf_items, B, 0},
                 {&mv::inf_souls, B, 0},
                 {&mv::untouchable, B, 0}});
    return result;
}

namespace {

// True when shader_is_compiled holds for every shader of the list, tested in order and
// stopping at the first false.
bool AllCompiled(CompiledFrame& f, std::initializer_list<double> shaders) {
    Local compiled;
    // An empty list would give true, since no shader is left to fail; the callers below each pass
    // at least one.
    for (double shader : shaders) {
        Builtin(f, bi::shader_is_compiled, &compiled.v, shader);
        if (!compiled.Truthy()) return false;
    }
    return true;
}

// Settings.VISUAL.SHADERS.member := true.
void ShaderSwitchOn(const SlotRef& member) {
    Local settings, visual, shaders, on;
    // Walks from the global down to the SHADERS struct and sets the member there. Nothing is
    // stored back on the way, because structs are held by reference and the change shows through
    // Settings. The global must already hold a complete record.
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::SHADERS, shaders);
    Value_SetBool(&on.v, true);
    Member_Set(Struct_Of(shaders), member, on);
}

}  // namespace

// default_set_settings(): a new Settings record with its defaults (language from the
// system, window scale from the display height), the shader groups the display can run,
// then "Settings.zoz" applied when it exists; the start-up globals; the file written back.
RValue* qvl_Script_default_set_settings(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_default_set_settings", self, other, result, argc, args, 0);
    Local height, screen_size, hud_size, lang, keymapping, record, supported, value, file_exists, section,
        key;
    Local scale(216.0), two(2.0), undefined, off(0.0);
    Value_SetUndefined(&undefined.v);
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Setting up default configurations...");
    f.line(2);
    Builtin(f, bi::display_get_height, &height.v);
    // The scale is the display height in units of 216 pixels, rounded to a whole number: a height
    // of 1080 gives exactly 5, and 1440 gives 6.67, rounded to 7.
    Div(height, height, scale);
    Builtin(f, bi::round, &screen_size.v, height);
    Builtin(f, bi::display_get_height, &height.v);
    Div(height, height, scale);
    Builtin(f, bi::round, &hud_size.v, height);
    // The halving comes after the rounding, so hud_size is half of the whole-number scale and may
    // end in .5: with a height of 1080, screen_size is 5 and hud_size 2.5.
    Div(hud_size, hud_size, two);
    f.line(3);
    Script(f, qvl_Script_init_get_lang, &lang.v);
    Value_SetInt64(&keymapping.v, 0);
    // The order must match SettingsRecord's parameters: language, keymapping, screen_size,
    // hud_size. They are passed by position, so swapping two would go unnoticed here.
    NewStruct(f, &record.v, sr::qvl_Script_SettingsRecord, lang, keymapping, screen_size, hud_size);
    // Must come before the shader tests, since ShaderSwitchOn reads the record back out of this
    // global, and before the load and save further down.
    Global_Set(gv::Settings, record);
    f.line(4);
    Script(f, qvl_Script_log_write, nullptr, "Verifying if shaders are supported...");
    f.line(5);
    Builtin(f, bi::shaders_are_supported, &supported.v);
    if (supported.Truthy()) {
        Script(f, qvl_Script_log_write, nullptr, "Shaders are supported!");
        Script(f, qvl_Script_log_write, nullptr, "Verifying individual cases...");
        ShaderSwitchOn(mv::enable);
        // The whole group has to compile before its switch is set and its message logged;
        // AllCompiled gives up at the first shader that fails, so the later ones are then not
        // asked about.
        if (AllCompiled(f, {3, 0, 23})) {
            ShaderSwitchOn(mv::bloom);
            Script(f, qvl_Script_log_write, nullptr, "Bloom shaders are supported!");
        }
        if (AllCompiled(f, {6, 11, 8})) {
            ShaderSwitchOn(mv::recolor);
            Script(f, qvl_Script_log_write, nullptr, "Colour shaders are supported!!");
        }
        if (AllCompiled(f, {5})) {
            ShaderSwitchOn(mv::chroma);
            Script(f, qvl_Script_log_write, nullptr, "Chroma shader is supported!");
        }
    }
    f.line(6);
    // Applies the record's default of vsync on, with antialiasing 0, before the settings file is
    // looked at; when the file exists, the reset is repeated below with the vsync value read after
    // the load.
    Builtin(f, bi::display_reset, nullptr, off, true);
    Builtin(f, bi::window_set_colour, nullptr, 1967879.0);
    f.line(7);
    // Has to run before the existence test, so that file_exists sees the file as the recovery
    // leaves it.
    SaveFile_Recover(f, Local("Settings.zoz"), SAVE_SETTINGS_MOST_BYTES);
    Builtin(f, bi::file_exists, &file_exists.v, "Settings.zoz");
    if (file_exists.Truthy()) {
        // The load uses the same first argument, 4, and the same two undefined arguments as the
        // save at the end; keep the two calls in step.
        Script(f, qvl_Script_game_load_file, nullptr, 4.0, undefined, undefined);
        // fullscreen and vsync are read back after the load and handed to the window and display
        // explicitly, because a value in the record does not by itself change either of them.
        Script(f, qvl_Script_game_get_settings, &value.v, "VISUAL", "fullscreen");
        Builtin(f, bi::window_set_fullscreen, nullptr, value);
        Script(f, qvl_Script_game_get_settings, &value.v, "VISUAL", "vsync");
        Builtin(f, bi::display_reset, nullptr, off, value);
        Script(f, qvl_Script_log_write, nullptr, "Settings.zoz file found!");
    }
    f.line(8);
    // These globals are set after the load and outside its condition, so they start with the same
    // values whether or not a settings file was found. Player_id is an int64 0, while SAVE_FILE
    // and its neighbours are reals.
    Value_SetInt64(&value.v, 0);
    Global_Set(gv::Player_id, value);
    Global_Set(gv::SAVE_FILE, Local(-1.0));
    Global_Set(gv::DIFFICULTY, Local(1.0));
    Global_Set(gv::ROOM_MUSIC_LAST, Local(6.0));
    Value_SetBool(&value.v, false);
    Global_Set(gv::GP_ENABLE, value);
    Local connected;
    // The array is fetched, elements 0 and 1 are set to the false still held in value, and the
    // array is then stored back; value must not be switched to true before this is done.
    Global_Get(gv::GP_CONNECTED, connected);
    Element_Set(connected, 0, value);
    Element_Set(connected, 1, value);
    Global_Set(gv::GP_CONNECTED, connected);
    Value_SetBool(&value.v, true);
    Global_Set(gv::GP_VIBRATION, value);
    f.line(9);
    // Runs on both paths: with no file beforehand it writes one from the defaults, otherwise it
    // saves again after the load. It stays last, so that the record is complete when it is
    // written.
    Script(f, qvl_Script_game_save_file, nullptr, 4.0, undefined, undefined);
    return result;
}
