// The settings surviving what a player's machine does to them: a kill at any moment of a
// save, a temporary left by an earlier version's save cut short, and files that lack keys.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


#include "game_files_support.h"
#include "host/filesystem.h"
#include "save_files.h"

namespace settings_survival_test {

namespace {

using gametest::GameFilesTest;

class SettingsSurvivalTest : public GameFilesTest {
protected:
    static double Real(std::initializer_list<const char*> path) {
        Local v;
        return Value_AsReal(Path(v, "Settings", path));
    }
    // The next start: the settings built, the file applied and written back.
    static void Start() {
        Local out;
        Call(qvl_Script_default_set_settings, out);
    }
    static void SetSfxVolume(double volume) {
        Local sfx, game;
        Path(game, "Settings", {"GAME"});
        Value_SetReal(&sfx.v, volume);
        Object_SetVar(game.v.obj, Variable_FindSlotId("sfx_vol"), ARRAY_NO_INDEX, &sfx.v);
    }
    // True when the save area's file parses as a JSON record.
    bool SavedRecord(const char* name) const {
        const std::optional<std::string> text = SaveFile(name);
        if (!text.has_value()) return false;
        Local parsed, isStruct, source;
        Value_SetString(&source.v, text->c_str());
        try {
            CallBuiltin("json_parse", parsed, source);
        } catch (QBQVLException&) {
            return false;
        }
        CallBuiltin("is_struct", isStruct, parsed);
        return isStruct.Truthy();
    }
};

// The step of the file layer at which the child process is killed, counted from 0.
int g_killAt = -1;
int g_step = 0;

void KillAtStep(const char*) {
    if (g_step++ == g_killAt) ::raise(SIGKILL);
}

TEST_F(SettingsSurvivalTest, KillsAtEveryStepOfSavesNeverLoseTheLastCompleteSettings) {
    // A child process changes a setting and saves; the file layer kills it at one step of
    // the save, the next step each round, each step five times over. Every next start must
    // find the settings saved last or the new ones, never the defaults, and a file that
    // reads as a record; the temporaries the killed saves left go with the next save. (The
    // file layer's own test kills its writes 200 times; this one shows that the game's
    // save is such a write and nothing else.)
    Start();
    SetSfxVolume(0.13);
    Local out;
    Call(qvl_Script_game_save_file, out, 4.0);
    // The steps of one save, counted with a hook that kills nothing.
    g_killAt = -1;
    g_step = 0;
    Host_SetFileFaultHookForTest(KillAtStep);
    Call(qvl_Script_game_save_file, out, 4.0);
    Host_SetFileFaultHookForTest(nullptr);
    const int steps = g_step;
    ASSERT_GE(steps, 4) << "the save's steps: the new file written, flushed, closed, renamed";
    double saved = 0.13;
    int kills = 0;
    for (int round = 0; kills < 5 * steps; ++round) {
        ASSERT_LT(round, 10 * steps);
        const double next = (20 + round % 70) / 100.0;  // as the file writes it back
        g_killAt = round % (steps + 1);                  // every step, and a save run to its end
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_step = 0;
            Host_SetFileFaultHookForTest(KillAtStep);
            SetSfxVolume(next);
            Call(qvl_Script_game_save_file, out, 4.0);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_EQ(killed, g_killAt < steps) << "round " << round;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        kills += killed ? 1 : 0;
        Start();
        const double now = Real({"GAME", "sfx_vol"});
        ASSERT_TRUE(now == saved || now == next)
            << "round " << round << " killed at step " << g_killAt << ": volume " << now << ", saved " << saved
            << ", new " << next;
        if (!killed) {
            ASSERT_EQ(now, next) << "round " << round;
        }
        ASSERT_TRUE(SavedRecord("Settings.zoz")) << "round " << round << " killed at step " << g_killAt;
        saved = now;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "save"))
        if (entry.path().filename().string().find("Settings") != std::string::npos)
            names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Settings.zoz"});
}

TEST_F(SettingsSurvivalTest, TemporaryLeftByACutShortSaveIsRecovered) {
    const struct {
        const char* file;       // Settings.zoz, or null when missing
        const char* temporary;  // Settings.zoz.tmp
        double volume;          // sfx_vol after the start
        bool temporaryStays;
    } kCases[] = {
        {nullptr, "{ \"Volume_SFX\": 0.13 }", 0.13, false},      // the complete temporary takes the name
        {nullptr, "{ \"Volume_SFX\": 0.13, \"Lan", 0.55, true},  // a damaged one is ignored
        {nullptr, "[0.13]", 0.55, true},                         // as is one that holds no record
        {"{ \"Volume_SFX\": 0.31 }", "{ \"Volume_SFX\": 0.13 }", 0.31, true},  // the file wins
    };
    for (const auto& c : kCases) {
        std::filesystem::remove(dir_ / "save" / "Settings.zoz");
        if (c.file != nullptr) WriteSaveFile("Settings.zoz", c.file);
        WriteSaveFile("Settings.zoz.tmp", c.temporary);
        (void)LogLines();
        Start();
        EXPECT_EQ(Real({"GAME", "sfx_vol"}), c.volume) << c.temporary;
        EXPECT_EQ(SaveFile("Settings.zoz.tmp").has_value(), c.temporaryStays) << c.temporary;
        EXPECT_TRUE(SavedRecord("Settings.zoz")) << c.temporary;
        std::filesystem::remove(dir_ / "save" / "Settings.zoz.tmp");
    }
}

TEST_F(SettingsSurvivalTest, KeysTheFileLacksKeepTheirDefaults) {
    WriteSaveFile("Settings.zoz", "{ \"Volume_SFX\": 0.13 }");
    Start();
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0.13);
    EXPECT_EQ(Real({"GAME", "music_vol"}), 0.75);
    EXPECT_EQ(Real({"VISUAL", "SHADERS", "fov"}), 1);
    EXPECT_EQ(Real({"VISUAL", "screen_size"}), 5);
    // The file written back is whole JSON with every key, and a second start reads the
    // same values.
    const std::optional<std::string> text = SaveFile("Settings.zoz");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("undefined"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"Volume_Music\": 0.75"), std::string::npos) << *text;
    Start();
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0.13);
    EXPECT_EQ(Real({"VISUAL", "SHADERS", "fov"}), 1);
}

TEST_F(SettingsSurvivalTest, MembersWithNoJsonFormAreWrittenAsNullOrZero) {
    // A member a menu left undefined or not finite must not make the whole file unreadable:
    // undefined is written as null, which the reader refuses for the key's default, and a
    // number that is not finite as 0, each with a warning when written.
    Start();
    Local game, value;
    Path(game, "Settings", {"GAME"});
    Value_SetUndefined(&value.v);
    Object_SetVar(game.v.obj, Variable_FindSlotId("music_vol"), ARRAY_NO_INDEX, &value.v);
    SetSfxVolume(std::nan(""));
    (void)LogLines();
    Local out;
    Call(qvl_Script_game_save_file, out, 4.0);
    ASSERT_TRUE(SavedRecord("Settings.zoz"));
    const std::string text = *SaveFile("Settings.zoz");
    EXPECT_NE(text.find("\"Volume_Music\": null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Volume_SFX\": 0,"), std::string::npos) << text;
    int32_t warnings = 0;
    for (const std::string& line : LogLines()) warnings += IsWarning(line) ? 1 : 0;
    EXPECT_EQ(warnings, 2);
    Start();
    EXPECT_EQ(Real({"GAME", "music_vol"}), 0.75);
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0);
}

TEST_F(SettingsSurvivalTest, AHugeSettingsFileIsRefusedUnreadAndReplaced) {
    // Half a million keys, on one line and one a line: refused unread at the size bound (a
    // line naming the file; a parse of them all took most of a minute), and the file written
    // back with the defaults. A file just under the bound is read as usual.
    for (const char* separator : {",", ",\n"}) {
        std::string text = "{\"Volume_SFX\": 0.13";
        for (int i = 0; i < 500000; ++i) text += separator + std::string("\"k") + std::to_string(i) + "\": 1";
        WriteSaveFile("Settings.zoz", text + "}");
        (void)LogLines();
        Start();
        EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0.55);
        bool refused = false;
        for (const std::string& line : LogLines())
            refused |= line.find("refused: longer than 16384 bytes") != std::string::npos;
        EXPECT_TRUE(refused);
        EXPECT_TRUE(SavedRecord("Settings.zoz"));
    }
    std::string text = "{\"Volume_SFX\": 0.13";
    while (text.size() < SAVE_SETTINGS_MOST_BYTES - 100)
        text += ",\n\"padding" + std::to_string(text.size()) + "\": 1";
    WriteSaveFile("Settings.zoz", text + "}");
    Start();
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0.13);
}

}  // namespace

}  // namespace settings_survival_test
