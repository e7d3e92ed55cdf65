// Replays the high-score file reader's fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define HIGH_SCORE_FUZZ_NO_ENTRY
#include "../../fuzz/high_score_fuzz.cpp"

namespace high_score_fuzz_replay_test {
using namespace high_score_fuzz;

namespace {

TEST(HighScoreFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("high_score", HighScoreFuzz_Run, 5,
                     kHighScoreAccepted | kHighScoreRefused | kHighScoreNameless);
}

}  // namespace

}  // namespace high_score_fuzz_replay_test
