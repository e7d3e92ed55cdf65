// Game tests that read and write files: a folder of their own holding the data file's
// place (the working directory) and the save area, the display, shader table and locale
// the start-up scripts ask about, and the log lines captured.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "code/console.h"
#include "contentpack/content_pack.h"
#include "function/function_display.h"
#include "function/function_shader_query.h"
#include "game_test_support.h"
#include "run/command_line.h"
#include "support/file_access.h"
#include "support/load_save.h"

namespace gametest {

class GameFilesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        dir_ = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
               ("game_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "save");
        previousDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        savedPath_ = g_CommandLineOptions.gamePath;
        g_CommandLineOptions.gamePath = (dir_ / "game.win").string();
        LoadSave_SetDataFilePath((dir_ / "game.win").c_str());
        LoadSave_SetSaveDirectory((dir_ / "save").c_str());
        Display_SetSizeOverride(1920, 1080);
        Display_ResetRequests();
        ShaderQuery_Install({[] { return shaderCount_; }, [](int32_t i) { return i != failingShader_; }});
        SetLocale("en_GB.UTF-8");
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        ::unsetenv("LC_ALL");
        ShaderQuery_Install({});
        Display_SetSizeOverride(0, 0);
        Display_ResetRequests();
        g_CommandLineOptions.gamePath = savedPath_;
        LoadSave_Reset();
        FileAccess_ClearAll();
        std::filesystem::current_path(previousDirectory_);
        std::filesystem::remove_all(dir_);
        shaderCount_ = 24;
        failingShader_ = -1;
        GameTest::TearDown();
    }

    // The locale the system reports (LC_ALL overrides the rest, so it is the one set).
    static void SetLocale(const char* locale) { ::setenv("LC_ALL", locale, 1); }
    // The game's log lines written since the last call (each begins with its timestamp
    // "<time>"; the runner's own lines are left out).
    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::istringstream in(Console_EndCapture());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("<", 0) == 0) lines.push_back(line);
        Console_BeginCapture();
        return lines;
    }
    // A warning or error line of the game's log: its separator follows the timestamp.
    static bool IsWarning(const std::string& line) { return line.find("> /!\\ ") != std::string::npos; }
    static bool IsError(const std::string& line) { return line.find("> [!] ") != std::string::npos; }
    // A file of the save area, whole (nothing when it does not exist).
    std::optional<std::string> SaveFile(const std::string& name) const {
        std::ifstream in(dir_ / "save" / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteSaveFile(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir_ / "save" / name).parent_path());
        std::ofstream(dir_ / "save" / name, std::ios::binary) << text;
    }
    // A file of the game's folder (the data file's), whole.
    void WriteGameFile(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The content file beside the data file: the payload packed as the build packs it.
    void WriteContent(const std::string& payload) const {
        WriteGameFile("data_external", contentpack::ContentPack_Encode(payload));
    }
    // A content payload with every table the import splits, empty unless tables gives it
    // (key -> JSON text), the common texts of ENG and ESP, and any further key tables names.
    static std::string ContentPayload(std::map<std::string, std::string> tables) {
        const std::map<std::string, std::string> kEmpty = {
            {"data_text", "{}"},    {"data_choices", "{}"},   {"data_enemies", "[]"},
            {"data_items", "[]"},   {"data_artifacts", "[]"}, {"data_skills", "[]"},
            {"data_quests", "{}"},  {"data_common_text", "{\"ENG\": {}, \"ESP\": {}}"}};
        for (const auto& [key, value] : kEmpty) tables.emplace(key, value);
        std::string payload = "{";
        for (const auto& [key, value] : tables)
            payload += (payload.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
        return payload + "}";
    }
    // The built content file beside the test's data file, where the game's start unpacks it.
    void InstallContentFile() const {
        std::filesystem::copy_file(previousDirectory_ / GAME_CONTENT_FILE, dir_ / "data_external",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The common texts the main controller's Create reads, as the content import leaves them
    // (one empty table per language), unless a test wrote its own.
    void WriteCommonTexts() const {
        if (!std::filesystem::exists(dir_ / "DATA" / "data_common_text"))
            WriteGameFile("DATA/data_common_text", "{\"ENG\": {}, \"ESP\": {}, \"FRA\": {}, \"JAP\": {}}");
    }
    // global := value / out := global, by name.
    static void SetGlobal(const char* name, const RValue& value) {
        Variable_SetGlobalValue(Variable_FindSlotId(name), &value);
    }
    static RValue* GetGlobal(const char* name, Local& out) {
        Variable_GetGlobalValue(Variable_FindSlotId(name), &out.v);
        return &out.v;
    }
    // global[index] := value / the number at global[index].
    static void Put(const char* global, int32_t index, double value) {
        Local array, v(value);
        GetGlobal(global, array);
        Element_Set(array, index, v);
        SetGlobal(global, array.v);
    }
    static double At(const char* global, int32_t index) {
        Local array;
        GetGlobal(global, array);
        return Value_AsReal(&array.v.arr->elements[index]);
    }
    // The value at the path of member names from the global (out unset when missing).
    static RValue* Path(Local& out, const char* global, std::initializer_list<const char*> members) {
        GetGlobal(global, out);
        for (const char* name : members) {
            Local next;
            if (Value_Kind(&out.v) == VALUE_OBJECT)
                Object_GetVar(out.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &next.v);
            out = next;
        }
        return &out.v;
    }

    std::filesystem::path dir_;
    std::filesystem::path previousDirectory_;
    std::optional<std::string> savedPath_;
    static inline int32_t shaderCount_ = 24;
    static inline int32_t failingShader_ = -1;
};

}  // namespace gametest
