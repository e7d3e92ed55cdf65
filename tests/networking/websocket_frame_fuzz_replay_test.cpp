// Replays the websocket frame fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "fuzz_replay.h"

#define WEBSOCKET_FRAME_FUZZ_NO_ENTRY
#include "../../fuzz/websocket_frame_fuzz.cpp"

namespace websocket_frame_fuzz_replay_test {
using namespace websocket_frame_fuzz;

namespace {

TEST(WebSocketFrameFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("websocket_frame", WebSocketFrameFuzz_Run, 6,
                     unsigned{kWsFuzzMessage | kWsFuzzPing | kWsFuzzClose | kWsFuzzUnknown |
                              kWsFuzzOversized | kWsFuzzWaiting});
}

}  // namespace

}  // namespace websocket_frame_fuzz_replay_test
