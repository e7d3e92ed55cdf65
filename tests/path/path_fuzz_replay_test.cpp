// Replays the PATH reader's fuzz target over its seed corpus, and checks what chosen seeds
// must reach: the damaged payloads refused with the table left empty, the others read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_replay.h"

#define PATH_FUZZ_NO_ENTRY
#include "../../fuzz/path_fuzz.cpp"

namespace path_fuzz_replay_test {
using namespace path_fuzz;

namespace {

// Runs the fuzz target on stored inputs and compares the bit mask it returns, one bit for each
// behaviour reached, with the mask expected. The first test hands the whole corpus to the shared
// replay helper; the second opens chosen seeds by name and demands an exact mask, so an extra bit
// fails as surely as a missing one.
TEST(PathFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("path", PathFuzz_Run, 15,
                     kPathFuzzLoaded | kPathFuzzRefused | kPathFuzzSmooth | kPathFuzzClosed |
                         kPathFuzzClamped | kPathFuzzEmptySlot | kPathFuzzDrawn);
}

std::vector<uint8_t> Seed(const char* name) {
    // The corpus is located from this source file's own path, two directories up, not from the
    // working directory.
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "path" / name;
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(PathFuzzReplay, ChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"straight_open", kPathFuzzLoaded | kPathFuzzDrawn},
        {"smooth_closed", kPathFuzzLoaded | kPathFuzzSmooth | kPathFuzzClosed | kPathFuzzDrawn},
        {"precision_huge", kPathFuzzLoaded | kPathFuzzSmooth | kPathFuzzClosed | kPathFuzzClamped},
        {"empty_slot", kPathFuzzLoaded | kPathFuzzEmptySlot},
        {"far_points", kPathFuzzLoaded | kPathFuzzDrawn},
        {"refused_count", kPathFuzzRefused},
        {"refused_negative_points", kPathFuzzRefused},
        {"refused_points_past_end", kPathFuzzRefused},
        {"refused_name_outside", kPathFuzzRefused},
        {"refused_entry_outside", kPathFuzzRefused},
        {"shared_entries", kPathFuzzRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes = Seed(c.seed);
        // A seed that cannot be opened reads as an empty vector. Stopping here reports that,
        // instead of a puzzling mask mismatch from running the target on no bytes.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(PathFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace path_fuzz_replay_test
