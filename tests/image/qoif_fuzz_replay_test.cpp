// Replays the qoif fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define IMAGE_FUZZ_NO_ENTRY
#include "../../fuzz/qoif_fuzz.cpp"

namespace qoif_fuzz_replay_test {
using namespace qoif_fuzz;

namespace {

TEST(QoifFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("qoif", QoifFuzz_Run, 4, kImageFuzzDecoded | kImageFuzzRefused);
}

}  // namespace

}  // namespace qoif_fuzz_replay_test
