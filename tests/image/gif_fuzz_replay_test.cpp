// Replays the gif fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/gif_fuzz.cpp"

namespace gif_fuzz_replay_test {
using namespace gif_fuzz;

namespace {

TEST(GifFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("gif", GifFuzz_Run, 4, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace gif_fuzz_replay_test
