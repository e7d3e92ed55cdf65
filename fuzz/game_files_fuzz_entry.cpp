// libFuzzer entry of the game-files target (game_files_fuzz.cpp): the game is loaded once
// from its data file and given the state a play-through starts from (settings, key layouts,
// new-game globals, the main controller with its player list, a 64 x 48 world map), with
// its save area in a fresh temporary folder; each input then goes through the readers.
//
//   build-fuzz/game_files_fuzz -max_total_time=300 fuzz/corpus/game_files
//
// The data file is the one the build wrote (GAME_DATA_FILE); QVL_GAME_FILE names another.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "code/code.h"
#include "function/function_camera.h"
#include "function/function_display.h"
#include "function/function_registry.h"
#include "fuzz_support.h"
#include "game.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "script/script_execute.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

unsigned GameFilesFuzz_Run(const uint8_t* data, size_t size, const std::filesystem::path& saveDir);

namespace {

constexpr int32_t kControllerMain = 34;
constexpr int32_t kWorldMapSprite = 146;

std::filesystem::path g_saveDir;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "game_files_fuzz: %s\n", what);
    std::exit(1);
}

void LoadGame() {
    const char* path = std::getenv("QVL_GAME_FILE");
    std::ifstream in(path != nullptr ? path : GAME_DATA_FILE, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) Fail("the game's data file cannot be read");
    Variable_BuiltIn_Init();
    // The camera built-ins are registered at early start-up, before the data file's groups;
    // without them the game's data file names functions the runner does not know.
    Camera_Register();
    CompiledCode_SetGame(Game_CompiledCodeInit);
    if (CompiledCode_Load() == nullptr) Fail("the game's tables do not load");
    const size_t size = bytes.size();
    uint8_t* image = Loader_AdoptImage(std::move(bytes));
    if (!Code_Load(image, size) || !LoadGameData() || !Script_Prepare()) Fail("the data file is refused");
}

// The working folder and save area of the run, as the game's tests lay them out.
void MakeFolders() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("game_files_fuzz_" + std::to_string(::getpid()));
    g_saveDir = dir / "save";
    std::filesystem::create_directories(g_saveDir);
    std::filesystem::current_path(dir);
    g_CommandLineOptions.gamePath = (dir / "game.win").string();
    LoadSave_SetDataFilePath((dir / "game.win").c_str());
    LoadSave_SetSaveDirectory(g_saveDir.c_str());
    Display_SetSizeOverride(1920, 1080);
}

// The main controller in a room of its own, its player list made; the world map's sprite.
void MakeWorld() {
    while (Sprite_GetCount() <= kWorldMapSprite) Sprite_AddEmpty();
    Sprite_Get(kWorldMapSprite)->width = 64;
    Sprite_Get(kWorldMapSprite)->height = 48;
    static CRoom room;
    g_CurrentRoom = &room;
    auto* controller = new CInstance(0.0f, 0.0f, 100001, kControllerMain, true);
    Instance_Register(controller);
    room.AddInstance(controller);
    Local list;
    int32_t id = -1;
    if (!Function_Find("ds_list_create", &id)) Fail("ds_list_create is missing");
    Builtin_CallByIndex(nullptr, nullptr, &list.v, 0, id, nullptr);
    Object_SetVar(controller, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v);
}

void BuildDefaults() {
    Local out, zero(0.0);
    RValue* mode[] = {&zero.v};
    qvl_Script_default_set_settings(nullptr, nullptr, &out.v, 0, nullptr);
    qvl_Script_default_set_file(nullptr, nullptr, &out.v, 0, nullptr);
    qvl_Script_game_set_newgame(nullptr, nullptr, &out.v, 1, mode);
    qvl_Script_default_set_controls(nullptr, nullptr, &out.v, 0, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadGame();
    // The data file's texture pages are released before the process's statics go, as the
    // runner's shutdown does: the table that holds them is itself a static, so the leak
    // check at exit would otherwise find the pages unreachable and end the run as failed.
    std::atexit(Texture_FreeAll);
    MakeFolders();
    FuzzSupport_RunQuietly([] {
        MakeWorld();
        BuildDefaults();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameFilesFuzz_Run(data, size, g_saveDir);
    FuzzSupport_AfterRun();
    return 0;
}
