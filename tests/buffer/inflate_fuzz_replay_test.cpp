// Replays the inflate fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INFLATE_FUZZ_NO_ENTRY
#include "../../fuzz/inflate_fuzz.cpp"

namespace inflate_fuzz_replay_test {
using namespace inflate_fuzz;

namespace {

TEST(InflateFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("inflate", InflateFuzz_Run, 5,
                     kInflateFuzzInflated | kInflateFuzzRefused | kInflateFuzzCapped);
}

}  // namespace

}  // namespace inflate_fuzz_replay_test
