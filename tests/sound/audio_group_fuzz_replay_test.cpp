// Replays the audio group file fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define AUDIO_GROUP_FUZZ_NO_ENTRY
#include "../../fuzz/audio_group_fuzz.cpp"

namespace audio_group_fuzz_replay_test {
using namespace audio_group_fuzz;

namespace {

TEST(AudioGroupFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("audio_group", AudioGroupFuzz_Run, 5,
                     kGroupFuzzAccepted | kGroupFuzzRefused | kGroupFuzzWave);
}

}  // namespace

}  // namespace audio_group_fuzz_replay_test
