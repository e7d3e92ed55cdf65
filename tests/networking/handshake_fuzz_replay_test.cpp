// Replays the handshake fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "fuzz_replay.h"

#define HANDSHAKE_FUZZ_NO_ENTRY
#include "../../fuzz/handshake_fuzz.cpp"

namespace handshake_fuzz_replay_test {
using namespace handshake_fuzz;

namespace {

TEST(HandshakeFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("handshake", HandshakeFuzz_Run, 6,
                     unsigned{kHandshakeFuzzUpgrade | kHandshakeFuzzRefused | kHandshakeFuzzAnswer});
}

}  // namespace

}  // namespace handshake_fuzz_replay_test
