// Replays the EXTN/SCPT fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define EXTN_FUZZ_NO_ENTRY
#include "../../fuzz/extn_fuzz.cpp"

namespace {

TEST(ExtnFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("extn", ExtnFuzz_Run, &seeds);
    EXPECT_GE(seeds, 5);
    EXPECT_EQ(reached, unsigned{kExtnFuzzAccepted | kExtnFuzzRefused | kExtnFuzzFunctionRead |
                                kExtnFuzzOptionRead | kExtnFuzzScriptRead});
}

}  // namespace
