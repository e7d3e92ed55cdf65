#include "loader/runner_load_game.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "code/code.h"
#include "code/console.h"
#include "extension/dll_function.h"
#include "function/function_gui_size.h"
#include "host/filesystem.h"
#include "loader/debug_side_file.h"
#include "loader/loader_internal.h"
#include "loader/loader_state.h"
#include "option/options_ini.h"
#include "run/command_line.h"
#include "support/file_support.h"
#include "support/load_save.h"

// Room for any path the resolvers give.
static constexpr size_t kPathBytes = 4096;

namespace {
// Where the data file was found.
struct Located {
    std::string path;
    bool asNamed = true;  // read as the user named it (else from the save area)
};
}  // namespace

// The data file is the user's choice, not a script's: a path naming a readable file is
// read as named (links followed, wherever they lead); otherwise it is looked for in the
// save area. False with *problem set (what is wrong with the path as named) when neither
// has it; nothing is logged then but the one failure line.
static bool Locate(const std::string& gamePath, Located* located, std::string* problem) {
    LoadSave_SetDataFilePath(gamePath.c_str());
    char resolved[kPathBytes] = {};
    *problem = Host_FileReadProblem(gamePath.c_str());
    if (problem->empty()) {
        LoadSave_BundlePath(resolved, sizeof resolved, gamePath.c_str());
    } else if (Game_GetSaveDirectory()[0] != '\0' && LoadSave_SaveFileExists(gamePath.c_str())) {
        LoadSave_SavePath(resolved, sizeof resolved, gamePath.c_str());
        Console_Verbose().Output("not in bundle\n");
        located->asNamed = false;
    } else {
        OutputConsole_Printf("FAILED to load File %s\n", gamePath.c_str());
        return false;
    }
    located->path = resolved[0] != '\0' ? resolved : gamePath;
    Console_Verbose().Output("RunnerLoadGame() - %s\n", located->path.c_str());
    return true;
}

// "options.ini" beside the data file, applied when it exists.
static void ReadOptionsFile(const std::string& path) {
    Console_Verbose().Output("QBG Game launching. Game file: %s\n", path.c_str());
    size_t separator = path.rfind('/');
    if (separator == std::string::npos) separator = path.rfind('\\');
    if (separator == std::string::npos) return;
    const std::string ini = path.substr(0, separator) + "/options.ini";
    Console_Verbose().Output("Checking if INIFile exists at %s\n", ini.c_str());
    if (!Path_IsFile(ini.c_str())) return;
    Console_Verbose().Output("INIFile %s Exists, loading....\n", ini.c_str());
    int32_t size = 0;
    LoadSaveBlock text = LoadSave_ReadWholeFile(ini.c_str(), &size);
    if (text != nullptr) GameFile_ParseOptionsText(std::string(text.get(), static_cast<size_t>(size)));
}

// The debug side file: the path with its extension replaced by ".qbdebug". Only a '.' in
// the file's own name counts (one in a folder name would name another file).
static void ReadDebugSideFile(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return;
    const std::string side = path.substr(0, dot) + ".qbdebug";
    if (!LoadSave_FileExists(side.c_str())) return;
    int32_t size = 0;
    LoadSaveBlock block = LoadSave_ReadBundleFile(side.c_str(), &size);
    if (block == nullptr) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.get());
    DebugSideFile_Load(std::vector<uint8_t>(bytes, bytes + size));
}

// Reads the data file whole into the loader; false when nothing could be read.
static bool ReadImage(const Located& located) {
    Console_Verbose().Output("Reading File %s\n", located.path.c_str());
    int32_t size = 0;
    LoadSaveBlock block = located.asNamed ? LoadSave_ReadUserFile(located.path.c_str(), &size)
                                          : LoadSave_ReadSaveFile(located.path.c_str(), &size);
    if (block == nullptr) {
        OutputConsole_Printf("FAILED to load File %s\n", located.path.c_str());
        return false;
    }
    Console_Verbose().Output("Loaded File %s(%d)\n", located.path.c_str(), static_cast<int>(size));
    const uint8_t* image = Loader_AdoptBlock(std::move(block), static_cast<size_t>(size));
    if (size >= 4 && (std::memcmp(image, "FORM", 4) == 0 || std::memcmp(image, "MROF", 4) == 0))
        Console_Verbose().Output("IFF wad found\n");
    return true;
}

// The refusal when no data file can be had.
static bool Unable(const std::string& gamePath) {
    Loader_Shutdown();
    return Loader_Refuse("Unable to find game!!: " + gamePath);
}

bool RunnerLoadGame() {
    std::optional<std::string>& gamePath = g_CommandLineOptions.gamePath;
    Console_Verbose().Output("RunnerLoadGame: %s\n", gamePath.has_value() ? gamePath->c_str() : "(null)");
    CompiledCode_Load();
    // No game path: the player is asked with the open-file dialog, unless "-headless" leaves
    // nobody to ask; a cancelled dialog ends the start-up as well.
    if (!gamePath.has_value() || gamePath->empty()) {
        if (g_CommandLineOptions.headless) return Unable(gamePath.value_or(""));
        std::string unavailable;
        std::optional<std::string> chosen = Runner_ChooseGameFile(&unavailable);
        // Said instead of an empty name: no data file was named and none could be asked for.
        if (!chosen.has_value() && !unavailable.empty())
            return Unable(
                "no data file was named (-game FILE), and the dialog to choose one cannot be shown: " +
                unavailable);
        if (!chosen.has_value()) return Unable(gamePath.value_or(""));
        gamePath = std::move(*chosen);
    }
    Located located;
    std::string problem;
    if (!Locate(*gamePath, &located, &problem)) return Unable(*gamePath + " (" + problem + ")");
    gamePath = located.path;
    Loader_SetPath(located.path);
    LoadSave_SetDataFilePath(located.path.c_str());
    // Native extensions load from the data file's folder only, never from the save area.
    DLL_SetGameFolder(located.asNamed ? Game_GetDirectory() : "");
    ReadOptionsFile(located.path);
    ReadDebugSideFile(located.path);
    if (!ReadImage(located)) return Unable(located.path);
    GuiSize_Reset();  // a loaded game's GUI follows its surface or window again
    return true;
}
