// Replays the data-structure text fuzz target over its seed corpus, and checks what chosen
// seeds must reach: the damaged ones refused with the structure kept, the others read.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_replay.h"

#define DS_TEXT_FUZZ_NO_ENTRY
#include "../../fuzz/ds_text_fuzz.cpp"

namespace ds_text_fuzz_replay_test {
using namespace ds_text_fuzz;

namespace {

// The flags reached are compared for equality, not as a minimum. The corpus must hit all nine, and
// if seeds start to reach a new flag, it has to be added to this mask.
TEST(DsTextFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("ds_text", DsTextFuzz_Run, &seeds);
    // A lower bound, so seeds can be added without touching the test.
    EXPECT_GE(seeds, 20);
    EXPECT_EQ(reached, unsigned{kDsTextFuzzList | kDsTextFuzzMap | kDsTextFuzzGrid | kDsTextFuzzStack |
                                kDsTextFuzzQueue | kDsTextFuzzPriority | kDsTextFuzzRefused |
                                kDsTextFuzzLegacy | kDsTextFuzzLegacyMap});
}

// The bytes of one seed file.
std::vector<uint8_t> Seed(const char* name) {
    // Built from the location of this source, two levels up and into the corpus folder, so the
    // source tree has to be present when the test runs.
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "ds_text" / name;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector instead of an error; the caller has to
    // check for that.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DsTextFuzzReplay, ChosenSeedsReachTheirPaths) {
    // Each expected value is the complete mask for its seed. Refused seeds carry only the refused
    // flag, without one for the structure kind.
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"list_current", kDsTextFuzzList},
        {"list_second_rows", kDsTextFuzzList},
        {"list_legacy", kDsTextFuzzList | kDsTextFuzzLegacy},
        {"list_deep", kDsTextFuzzList},
        {"list_refused_count", kDsTextFuzzRefused},
        {"list_bad_version", kDsTextFuzzRefused},
        {"map_current", kDsTextFuzzMap},
        {"map_legacy_text", kDsTextFuzzMap | kDsTextFuzzLegacyMap},
        {"map_short", kDsTextFuzzRefused},
        {"grid_current", kDsTextFuzzGrid},
        {"grid_too_big", kDsTextFuzzRefused},
        {"grid_negative_sizes", kDsTextFuzzGrid | kDsTextFuzzLegacy},
        {"stack_second", kDsTextFuzzStack},
        {"queue_current", kDsTextFuzzQueue},
        {"queue_bad_head", kDsTextFuzzRefused},
        {"priority_current", kDsTextFuzzPriority},
        {"priority_truncated", kDsTextFuzzPriority},  // missing records read as zeros
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes = Seed(c.seed);
        // Stops on a missing or empty seed, so that a lost file is not mistaken for a wrong path.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(DsTextFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace ds_text_fuzz_replay_test
