// Replays the stream fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define STREAM_FUZZ_NO_ENTRY
#include "../../fuzz/stream_fuzz.cpp"

namespace stream_fuzz_replay_test {
using namespace stream_fuzz;

namespace {

TEST(StreamFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("stream", StreamFuzz_Run, 5,
                     kStreamFuzzInflated | kStreamFuzzRefused | kStreamFuzzStringRead |
                         kStreamFuzzHexDecoded | kStreamFuzzWriteCopied);
}

}  // namespace

}  // namespace stream_fuzz_replay_test
