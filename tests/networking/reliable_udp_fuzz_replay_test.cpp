// Replays the reliable udp fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "fuzz_replay.h"

#define RELIABLE_UDP_FUZZ_NO_ENTRY
#include "../../fuzz/reliable_udp_fuzz.cpp"

namespace reliable_udp_fuzz_replay_test {
using namespace reliable_udp_fuzz;

namespace {

TEST(ReliableUdpFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("reliable_udp", ReliableUdpFuzz_Run, 6,
                     unsigned{kReliableUdpFuzzPayload | kReliableUdpFuzzDropped});
}

}  // namespace

}  // namespace reliable_udp_fuzz_replay_test
