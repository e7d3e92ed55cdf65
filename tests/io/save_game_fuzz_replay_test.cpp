// Replays the saved-game fuzz target over its seed corpus, and checks what chosen seeds must
// reach: whole saves applied, cut or damaged ones refused, a foreign global count refused
// with the format error.
#include "../fuzz_replay.h"
#include "save_game_support.h"

#define SAVE_GAME_FUZZ_NO_ENTRY
#include "../../fuzz/save_game_fuzz.cpp"

namespace save_game_fuzz_replay_test {
using namespace save_game_fuzz;

namespace {

using savegametest::SaveGameTest;

TEST_F(SaveGameTest, SaveGameFuzzSeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("save_game", SaveGameFuzz_Run, 8,
                     kSaveFuzzLoaded | kSaveFuzzRefused | kSaveFuzzFormatChanged | kSaveFuzzKeptRoom |
                         kSaveFuzzDeactivated | kSaveFuzzLayers);
    (void)Console_EndCapture();
    Console_BeginCapture();
}

TEST_F(SaveGameTest, SaveGameFuzzChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"world_rich", kSaveFuzzLoaded | kSaveFuzzKeptRoom | kSaveFuzzDeactivated | kSaveFuzzLayers},
        {"world_small", kSaveFuzzLoaded | kSaveFuzzLayers},
        {"cut_half", kSaveFuzzRefused},
        {"cut_last_byte", kSaveFuzzRefused},
        {"bad_tag", kSaveFuzzRefused},
        {"globals_changed", kSaveFuzzFormatChanged},
        {"empty", kSaveFuzzRefused},
        {"negative_instance_id", kSaveFuzzRefused},
    };
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "save_game";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(corpus / c.seed);
        const uint8_t none = 0;
        EXPECT_EQ(SaveGameFuzz_Run(bytes.empty() ? &none : bytes.data(), bytes.size()), c.expected);
    }
    (void)Console_EndCapture();
    Console_BeginCapture();
}

}  // namespace

}  // namespace save_game_fuzz_replay_test
