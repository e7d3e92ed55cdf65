// Replays the buffer fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define BUFFER_FUZZ_NO_ENTRY
#include "../../fuzz/buffer_fuzz.cpp"

namespace buffer_fuzz_replay_test {
using namespace buffer_fuzz;

namespace {

TEST(BufferFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("buffer", BufferFuzz_Run, 5,
                     kBufferFuzzLoaded | kBufferFuzzWrapped | kBufferFuzzStringRead | kBufferFuzzOutside |
                         kBufferFuzzBase64Same);
}

}  // namespace

}  // namespace buffer_fuzz_replay_test
