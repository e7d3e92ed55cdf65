// Replays the input-frame fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "../fuzz_replay.h"
#include "rollback_state_support.h"

#define ROLLBACK_INPUT_FUZZ_NO_ENTRY
#include "../../fuzz/rollback_input_fuzz.cpp"

namespace rollback_input_fuzz_replay_test {
using namespace rollback_input_fuzz;

namespace {

using RollbackInputFuzzReplay = rbtest::RollbackStateTest;

TEST_F(RollbackInputFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("rollback_input", RollbackInputFuzz_Run, 4,
                     unsigned{kRollbackInputRead | kRollbackInputRefused});
}

}  // namespace

}  // namespace rollback_input_fuzz_replay_test
