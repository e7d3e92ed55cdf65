// Replays the ACRV fuzz target over its seed corpus, and checks what chosen seeds reach.
#include "../fuzz_replay.h"
#include "sequence/sequence_test_support.h"

#define ACRV_FUZZ_NO_ENTRY
#include "../../fuzz/acrv_fuzz.cpp"

namespace acrv_fuzz_replay_test {
using namespace acrv_fuzz;

namespace {

class AcrvFuzzReplayTest : public seqtest::SequenceTest {};

TEST_F(AcrvFuzzReplayTest, AcrvSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("acrv", AcrvFuzz_Run, 6,
                     kAcrvFuzzLoaded | kAcrvFuzzRefused | kAcrvFuzzCurved | kAcrvFuzzTooFew);
    EXPECT_EQ(seqtest::SeedReaches("acrv", "too_few_points", AcrvFuzz_Run),
              unsigned{kAcrvFuzzLoaded | kAcrvFuzzTooFew});
    EXPECT_EQ(seqtest::SeedReaches("acrv", "refused_samples", AcrvFuzz_Run), unsigned{kAcrvFuzzRefused});
}

}  // namespace

}  // namespace acrv_fuzz_replay_test
