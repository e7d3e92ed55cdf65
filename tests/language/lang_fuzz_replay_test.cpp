// Replays the LANG reader's fuzz target over its seed corpus.
#include "../fuzz_replay.h"

#define LANG_FUZZ_NO_ENTRY
#include "../../fuzz/lang_fuzz.cpp"

namespace lang_fuzz_replay_test {
using namespace lang_fuzz;

namespace {

// Runs the fuzz target over stored seeds as ordinary tests. One replays the corpus against the
// expected set of outcome flags, the other reads five damaged seeds by name and wants exactly the
// refused flag, even for the seed called empty.
TEST(LangFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("lang", LangFuzz_Run, 10, kLangFuzzLoaded | kLangFuzzRefused | kLangFuzzEmpty | kLangFuzzNull);
}

TEST(LangFuzzReplay, DamagedSeedsAreRefused) {
    for (const char* seed : {"refused_counts", "refused_huge", "refused_offset", "truncated", "empty"}) {
        // The corpus folder is located from this source's own path.
        const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." /
                                                               ".." / "fuzz" / "corpus" / "lang" / seed);
        EXPECT_EQ(LangFuzz_Run(bytes.data(), bytes.size()), kLangFuzzRefused) << seed;
    }
}

}  // namespace

}  // namespace lang_fuzz_replay_test
