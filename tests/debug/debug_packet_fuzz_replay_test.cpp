// Replays the debugger request fuzz target over its seed corpus: every seed runs clean and
// the seeds together reach every path the target reports.
#include "fuzz_replay.h"

#define DEBUG_PACKET_FUZZ_NO_ENTRY
#include "../../fuzz/debug_packet_fuzz.cpp"

namespace debug_packet_fuzz_replay_test {
using namespace debug_packet_fuzz;

namespace {

TEST(DebugPacketFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("debug_packet", DebugPacketFuzz_Run, 10,
                     unsigned{kDebugFuzzReplied | kDebugFuzzSilent | kDebugFuzzBatch | kDebugFuzzWatch});
}

}  // namespace

}  // namespace debug_packet_fuzz_replay_test
