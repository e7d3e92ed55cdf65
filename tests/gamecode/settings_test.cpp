// The settings record: defaults from the display and the system's language, the shader
// probe, the settings file written on the first start and applied on the next, the lookup
// by path, and damaged files.
#include "game_files_support.h"
#include "run/window_proc.h"

namespace settings_test {

namespace {

using gametest::GameFilesTest;

// The settings file of a first start on a 1080-pixel display with an English system, as
// the game's writer lays it out: keys sorted byte by byte, one a line, tab-indented,
// numbers as string() prints them (two decimals for a fraction). The text file layer writes
// each line end as CR LF (OnDisk).
const char kFirstStartSettings[] =
    "{\n"
    "\t\"Attack\": 1,\n"
    "\t\"Bloom\": 1,\n"
    "\t\"Brightness\": 1,\n"
    "\t\"Choices\": 0,\n"
    "\t\"Chroma\": 1,\n"
    "\t\"Console\": 0,\n"
    "\t\"Coyote\": 1,\n"
    "\t\"Enemy_Color\": 0,\n"
    "\t\"Enemy_FOV\": 0,\n"
    "\t\"Enemy_HP\": 0,\n"
    "\t\"FOV\": 1,\n"
    "\t\"FPS\": 0,\n"
    "\t\"Fake_Walls\": 0,\n"
    "\t\"Fancy_Grass\": 1,\n"
    "\t\"Fancy_Water\": 1,\n"
    "\t\"Fullscreen\": 1,\n"
    "\t\"GP_enable\": 0,\n"
    "\t\"GP_vibration\": 1,\n"
    "\t\"GUI\": 1,\n"
    "\t\"HUD_Size\": 2.50,\n"
    "\t\"Hitbox\": 0,\n"
    "\t\"INF_HP\": 0,\n"
    "\t\"INF_ITEMS\": 0,\n"
    "\t\"INF_SOULS\": 0,\n"
    "\t\"INF_STA\": 0,\n"
    "\t\"Jump\": 1,\n"
    "\t\"Keymap\": 0,\n"
    "\t\"Language\": 0,\n"
    "\t\"Particles\": 1,\n"
    "\t\"Recolor\": 1,\n"
    "\t\"Saturation\": 1,\n"
    "\t\"Screen_Size\": 5,\n"
    "\t\"Shaders\": 1,\n"
    "\t\"Text_Speed\": 1,\n"
    "\t\"Triggers\": 0,\n"
    "\t\"Untouchable\": 0,\n"
    "\t\"Volume_Music\": 0.75,\n"
    "\t\"Volume_SFX\": 0.55,\n"
    "\t\"Vsync\": 1,\n"
    "\t\"Water_Reflex\": 1,\n"
    "\t\"iFrames\": 1\n"
    "}";

// The text as the file layer puts it on disk.
std::string OnDisk(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    return text;
}

class SettingsTest : public GameFilesTest {
protected:
    static double Real(std::initializer_list<const char*> path) {
        Local v;
        return Value_AsReal(Path(v, "Settings", path));
    }
    static int Kind(std::initializer_list<const char*> path) {
        Local v;
        return Value_Kind(Path(v, "Settings", path));
    }
    static void DefaultSettings() {
        Local out;
        Call(qvl_Script_default_set_settings, out);
    }
};

TEST_F(SettingsTest, FirstStartWritesTheGoldenFile) {
    DefaultSettings();
    EXPECT_EQ(Real({"GAME", "language"}), 0);
    EXPECT_EQ(Real({"VISUAL", "screen_size"}), 5);
    EXPECT_EQ(Real({"VISUAL", "hud_size"}), 2.5);
    EXPECT_EQ(Kind({"DEVICE", "keymapping"}), VALUE_INT64);
    EXPECT_EQ(Kind({"VISUAL", "SHADERS", "bloom"}), VALUE_BOOL);
    EXPECT_EQ(Real({"DEVICE", "gp_buttons_spr"}), 0);
    EXPECT_EQ(SaveFile("Settings.zoz"), OnDisk(kFirstStartSettings));
    EXPECT_FALSE(SaveFile("Settings.zoz.tmp").has_value());  // the temporary took the name
    // The members keep the order their constructors set them in.
    Local names, visual;
    Path(visual, "Settings", {"VISUAL"});
    CallBuiltin("variable_struct_get_names", names, visual);
    ASSERT_EQ(Value_Kind(&names.v), VALUE_ARRAY);
    EXPECT_EQ(names.v.arr->length, 9);
    // The start-up globals.
    Local v;
    EXPECT_EQ(Value_Kind(GetGlobal("Player_id", v)), VALUE_INT64);
    EXPECT_EQ(Value_AsReal(GetGlobal("SAVE_FILE", v)), -1);
    EXPECT_EQ(Value_AsReal(GetGlobal("ROOM_MUSIC_LAST", v)), 6);
    GetGlobal("GP_CONNECTED", v);
    ASSERT_EQ(Value_Kind(&v.v), VALUE_ARRAY);
    EXPECT_EQ(v.v.arr->length, 2);
    EXPECT_EQ(Window_GetColour(), 1967879u);
}

TEST_F(SettingsTest, ScaleFollowsTheDisplayHeight) {
    const struct {
        int height;
        double screen, hud;
    } kCases[] = {{720, 3, 1.5}, {768, 4, 2}, {1080, 5, 2.5}, {1440, 7, 3.5}, {1620, 8, 4}, {2160, 10, 5}};
    for (const auto& c : kCases) {
        Display_SetSizeOverride(c.height * 16 / 9, c.height);
        DefaultSettings();
        EXPECT_EQ(Real({"VISUAL", "screen_size"}), c.screen) << c.height;
        EXPECT_EQ(Real({"VISUAL", "hud_size"}), c.hud) << c.height;
        std::filesystem::remove(dir_ / "save" / "Settings.zoz");  // each case a first start
    }
}

TEST_F(SettingsTest, LanguageComesFromTheLocale) {
    const struct {
        const char* locale;
        double language;
        const char* prefix;
    } kCases[] = {{"fr_FR.UTF-8", 2, "FRA"}, {"de_DE", 0, "ENG"}, {"es", 1, "ESP"},
                  {"ja_JP.UTF-8", 3, "JAP"}, {"C", 0, "ENG"},     {"", 0, "ENG"}};
    for (const auto& c : kCases) {
        SetLocale(c.locale);
        ::setenv("LANG", c.locale, 1);
        Local lang;
        (void)LogLines();
        Call(qvl_Script_init_get_lang, lang);
        EXPECT_EQ(lang.Real(), c.language) << c.locale;
        EXPECT_EQ(Value_Kind(&lang.v), VALUE_NUMBER);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_NE(lines[1].find("Operative System: 0"), std::string::npos) << lines[1];
        EXPECT_NE(lines[3].find(std::string("Setting up starting language to ") + c.prefix),
                  std::string::npos)
            << lines[3];
    }
    ::unsetenv("LANG");
}

TEST_F(SettingsTest, ShaderProbeStopsAtTheFirstFailure) {
    // A failing shader 0 loses the bloom group (3, 0, 23) only; the probe never turns a
    // switch off, so the record's default stays.
    failingShader_ = 0;
    DefaultSettings();
    const std::vector<std::string> lines = LogLines();
    auto logged = [&lines](const char* text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(logged("Bloom shaders are supported!"));
    EXPECT_TRUE(logged("Colour shaders are supported!!"));
    EXPECT_TRUE(logged("Chroma shader is supported!"));
    EXPECT_EQ(Real({"VISUAL", "SHADERS", "bloom"}), 1);
}

TEST_F(SettingsTest, TooSmallShaderTableIsAScriptError) {
    shaderCount_ = 4;  // shader 6 is outside the table
    EXPECT_THROW(DefaultSettings(), QBQVLException);
}

TEST_F(SettingsTest, FileValuesReplaceTheDefaultsAndAreWrittenBack) {
    std::string text = kFirstStartSettings;
    text.replace(text.find("\"Fullscreen\": 1"), 15, "\"Fullscreen\": 0");
    text.replace(text.find("\"Volume_SFX\": 0.55"), 18, "\"Volume_SFX\": 0.25");
    text.replace(text.find("\"Vsync\": 1"), 10, "\"Vsync\": 0");
    WriteSaveFile("Settings.zoz", text);
    DefaultSettings();
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0.25);
    EXPECT_FALSE(Display_GetRequests().fullscreen);
    Local value;
    Call(qvl_Script_game_get_settings, value, "GAME", "sfx_vol");
    EXPECT_EQ(value.Real(), 0.25);
    EXPECT_EQ(SaveFile("Settings.zoz"), OnDisk(text));
    // A second call in the run resets the start-up globals.
    Local two(2.0);
    SetGlobal("SAVE_FILE", two.v);
    DefaultSettings();
    EXPECT_EQ(Value_AsReal(GetGlobal("SAVE_FILE", value)), -1);
}

TEST_F(SettingsTest, MissingKeyAndBadValuesKeepTheDefault) {
    std::string text = kFirstStartSettings;
    text.erase(text.find("\t\"FOV\": 1,\n"), 11);
    text.replace(text.find("\"Screen_Size\": 5"), 16, "\"Screen_Size\": 1e300");
    text.replace(text.find("\"Volume_Music\": 0.75"), 20, "\"Volume_Music\": \"loud\"");
    text.replace(text.find("\"GUI\": 1"), 8, "\"GUI\": [1]");
    WriteSaveFile("Settings.zoz", text);
    DefaultSettings();
    EXPECT_EQ(Real({"VISUAL", "SHADERS", "fov"}), 1);
    EXPECT_EQ(Real({"VISUAL", "screen_size"}), 5);
    EXPECT_EQ(Real({"GAME", "music_vol"}), 0.75);
    EXPECT_EQ(Real({"DEBUG", "SHOW", "gui"}), 1);
    int warnings = 0;
    for (const std::string& line : LogLines()) warnings += IsWarning(line) ? 1 : 0;
    EXPECT_EQ(warnings, 3);
}

TEST_F(SettingsTest, DamagedFileIsRefusedAndReplaced) {
    // Cut short, and texts that parse but are no record.
    for (const char* text : {"{\"Language\": 2, \"Screen_Si", "[]", "[{\"Language\": 2}]", "7", "\"x\""}) {
        WriteSaveFile("Settings.zoz", text);
        (void)LogLines();
        DefaultSettings();
        EXPECT_EQ(Real({"GAME", "language"}), 0) << text;  // nothing of the damaged file assigned
        int errors = 0;
        for (const std::string& line : LogLines()) errors += IsError(line) ? 1 : 0;
        EXPECT_EQ(errors, 1) << text;
        EXPECT_EQ(SaveFile("Settings.zoz"), OnDisk(kFirstStartSettings)) << text;
    }
}

TEST_F(SettingsTest, LookupByPath) {
    DefaultSettings();
    Local value, visual;
    Call(qvl_Script_game_get_settings, value, "GAME", "sfx_vol");
    EXPECT_EQ(value.Real(), 0.55);
    Call(qvl_Script_game_get_settings, value, "VISUAL", "SHADERS", "recolor");
    EXPECT_TRUE(value.Truthy());
    Call(qvl_Script_game_get_settings, value, "GAME", "no_such_member");
    EXPECT_TRUE(IsUndefined(value.v));
    // A section comes back as the struct itself.
    Call(qvl_Script_game_get_settings, visual, "VISUAL");
    Path(value, "Settings", {"VISUAL"});
    EXPECT_EQ(visual.v.obj, value.v.obj);
}

TEST_F(SettingsTest, SaveFileNames) {
    const char* const kNames[] = {"Game",     "World",  "Inventory", "Players",
                                  "Settings", "PFlags", "Quicksave", "Autosave"};
    Local name, kind64;
    for (int kind = 0; kind < 8; ++kind) {
        Call(qvl_Script_game_get_save_filename, name, static_cast<double>(kind));
        EXPECT_EQ(Text(name.v), kNames[kind]);
    }
    Value_SetInt64(&kind64.v, 5);
    Call(qvl_Script_game_get_save_filename, name, kind64);
    EXPECT_EQ(Text(name.v), "PFlags");
    for (double other : {-1.0, 8.0, 4.5}) {
        Call(qvl_Script_game_get_save_filename, name, other);
        EXPECT_EQ(Text(name.v), "");
    }
}

}  // namespace

}  // namespace settings_test
