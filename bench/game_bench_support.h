// Benchmarks that run the game's own code: its data file loaded as the runner loads it (the
// compiled code bound, the assets read, every script asset's body run).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "code/code.h"
#include "function/function_camera.h"
#include "game.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "script/script_execute.h"
#include "variable/builtin_variable.h"

namespace bench {

inline bool LoadGame() {
    std::ifstream in(GAME_DATA_FILE, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.empty()) return false;
    Variable_BuiltIn_Init();
    Camera_Register();
    CompiledCode_SetGame(Game_CompiledCodeInit);
    if (CompiledCode_Load() == nullptr) return false;
    const size_t size = bytes.size();
    uint8_t* image = Loader_AdoptImage(std::move(bytes));
    return Code_Load(image, size) && LoadGameData() && Script_Prepare();
}

}  // namespace bench
