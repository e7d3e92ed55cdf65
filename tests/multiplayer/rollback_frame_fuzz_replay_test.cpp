// Replays the saved-frame fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "../fuzz_replay.h"
#include "rollback_state_support.h"

#define ROLLBACK_FRAME_FUZZ_NO_ENTRY
#include "../../fuzz/rollback_frame_fuzz.cpp"

namespace rollback_frame_fuzz_replay_test {
using namespace rollback_frame_fuzz;

namespace {

using RollbackFrameFuzzReplay = rbtest::RollbackStateTest;

TEST_F(RollbackFrameFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    g_CurrentRoom = nullptr;  // the target makes its own room
    FuzzReplay_Check("rollback_frame", RollbackFrameFuzz_Run, 6,
                     unsigned{kRollbackFrameRestored | kRollbackFrameRefused | kRollbackFrameDetached});
    g_CurrentRoom = room_.get();
}

}  // namespace

}  // namespace rollback_frame_fuzz_replay_test
