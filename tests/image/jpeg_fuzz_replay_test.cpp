// Replays the jpeg fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/jpeg_fuzz.cpp"

namespace jpeg_fuzz_replay_test {
using namespace jpeg_fuzz;

namespace {

TEST(JpegFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("jpeg", JpegFuzz_Run, 4, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace jpeg_fuzz_replay_test
