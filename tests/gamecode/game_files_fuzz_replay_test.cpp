// Replays the game-files fuzz target over its seed corpus, on a play-through's state.
#include "fuzz_replay.h"
#include "game_world_support.h"

#include "../../fuzz/game_files_fuzz.cpp"

namespace game_files_fuzz_replay_test {

namespace {

class GameFilesFuzzReplay : public gametest::GameWorldTest {};

TEST_F(GameFilesFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    NewGame(0);
    Local out;
    Call(qvl_Script_default_set_controls, out);
    const std::filesystem::path saveDir = dir_ / "save";
    // The corpus is found from the build folder; the game's files lie under absolute paths.
    std::filesystem::current_path(previousDirectory_);
    FuzzReplay_Check(
        "game_files",
        [&](const uint8_t* data, size_t size) { return GameFilesFuzz_Run(data, size, saveDir); }, 8,
        kGameFilesRefused | kGameFilesSettings | kGameFilesControls | kGameFilesSlot | kGameFilesWarned);
}

}  // namespace

}  // namespace game_files_fuzz_replay_test
