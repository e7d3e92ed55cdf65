// Replays the text fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define TEXT_FUZZ_NO_ENTRY
#include "../../fuzz/text_fuzz.cpp"

namespace {

TEST(TextFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("text", TextFuzz_Run, &seeds);
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kTextFuzzFound | kTextFuzzSplitMany | kTextFuzzSubstituted |
                                kTextFuzzMultibyte | kTextFuzzCutAtEnd});
}

}  // namespace
