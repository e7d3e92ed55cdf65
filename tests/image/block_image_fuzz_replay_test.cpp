// Replays the block-compressed image fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/block_image_fuzz.cpp"

namespace block_image_fuzz_replay_test {
using namespace block_image_fuzz;

namespace {

TEST(BlockImageFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("block_image", BlockImageFuzz_Run, 5, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace block_image_fuzz_replay_test
