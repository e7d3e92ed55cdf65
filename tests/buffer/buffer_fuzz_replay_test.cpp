// Replays the buffer fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define BUFFER_FUZZ_NO_ENTRY
#include "../../fuzz/buffer_fuzz.cpp"

namespace {

TEST(BufferFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("buffer", BufferFuzz_Run, &seeds);
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kBufferFuzzLoaded | kBufferFuzzWrapped | kBufferFuzzStringRead |
                                kBufferFuzzOutside | kBufferFuzzBase64Same});
}

}  // namespace
