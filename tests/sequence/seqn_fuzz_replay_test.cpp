// Replays the SEQN fuzz target over its seed corpus, and checks what chosen
// seeds must reach: the damaged ones refused with the loader's message, the others read.
#include "../fuzz_replay.h"
#include "sequence/sequence_test_support.h"

#define SEQN_FUZZ_NO_ENTRY
#include "../../fuzz/seqn_fuzz.cpp"

namespace seqn_fuzz_replay_test {
using namespace seqn_fuzz;

namespace {

class SequenceFuzzReplayTest : public seqtest::SequenceTest {};

TEST_F(SequenceFuzzReplayTest, SeqnSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("seqn", SeqnFuzz_Run, 10,
                     kSeqnFuzzLoaded | kSeqnFuzzRefused | kSeqnFuzzTracks | kSeqnFuzzKeys | kSeqnFuzzCurves |
                         kSeqnFuzzLinked | kSeqnFuzzEmptySlot);
}

TEST_F(SequenceFuzzReplayTest, SeqnChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"golden", kSeqnFuzzLoaded | kSeqnFuzzTracks | kSeqnFuzzKeys | kSeqnFuzzCurves | kSeqnFuzzLinked},
        {"kitchen", kSeqnFuzzLoaded | kSeqnFuzzTracks | kSeqnFuzzKeys | kSeqnFuzzCurves | kSeqnFuzzLinked},
        {"empty_slot", kSeqnFuzzLoaded | kSeqnFuzzEmptySlot},
        {"empty", kSeqnFuzzLoaded},
        {"refused_count", kSeqnFuzzRefused},
        {"refused_track_type", kSeqnFuzzRefused},
        {"refused_keyframe_count", kSeqnFuzzRefused},
        {"refused_samples", kSeqnFuzzRefused},
        {"refused_truncated", kSeqnFuzzRefused},
        {"refused_deep", kSeqnFuzzRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seqtest::SeedReaches("seqn", c.seed, SeqnFuzz_Run), c.expected) << c.seed;
}

}  // namespace

}  // namespace seqn_fuzz_replay_test
