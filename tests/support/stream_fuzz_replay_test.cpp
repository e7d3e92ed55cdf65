// Replays the stream fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define STREAM_FUZZ_NO_ENTRY
#include "../../fuzz/stream_fuzz.cpp"

namespace {

TEST(StreamFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("stream", StreamFuzz_Run, &seeds);
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kStreamFuzzInflated | kStreamFuzzRefused | kStreamFuzzStringRead |
                                kStreamFuzzHexDecoded | kStreamFuzzWriteCopied});
}

}  // namespace
