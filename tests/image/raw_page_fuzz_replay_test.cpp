// Replays the raw_page fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/raw_page_fuzz.cpp"

namespace raw_page_fuzz_replay_test {
using namespace raw_page_fuzz;

namespace {

TEST(RawPageFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("raw_page", RawPageFuzz_Run, 4, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace raw_page_fuzz_replay_test
