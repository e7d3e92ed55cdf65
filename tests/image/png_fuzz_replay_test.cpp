// Replays the png fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/png_fuzz.cpp"

namespace png_fuzz_replay_test {
using namespace png_fuzz;

namespace {

TEST(PngFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("png", PngFuzz_Run, 4, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace png_fuzz_replay_test
