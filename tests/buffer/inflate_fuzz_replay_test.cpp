// Replays the inflate fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INFLATE_FUZZ_NO_ENTRY
#include "../../fuzz/inflate_fuzz.cpp"

namespace {

TEST(InflateFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("inflate", InflateFuzz_Run, &seeds);
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kInflateFuzzInflated | kInflateFuzzRefused | kInflateFuzzCapped});
}

}  // namespace
