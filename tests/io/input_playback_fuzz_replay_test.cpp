// Replays the input-playback fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INPUT_PLAYBACK_FUZZ_NO_ENTRY
#include "../../fuzz/input_playback_fuzz.cpp"

namespace input_playback_fuzz_replay_test {
using namespace input_playback_fuzz;

namespace {

TEST(InputPlaybackFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("input_playback", InputPlaybackFuzz_Run, 5,
                     kInputPlaybackFuzzRefused | kInputPlaybackFuzzEmpty | kInputPlaybackFuzzPlayed);
}

}  // namespace

}  // namespace input_playback_fuzz_replay_test
