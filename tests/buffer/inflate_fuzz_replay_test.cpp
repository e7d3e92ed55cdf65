// Replays the inflate fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INFLATE_FUZZ_NO_ENTRY
#include "../../fuzz/inflate_fuzz.cpp"

namespace {

TEST(InflateFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("inflate", InflateFuzz_Run, 5,
                     kInflateFuzzInflated | kInflateFuzzRefused | kInflateFuzzCapped);
}

}  // namespace
