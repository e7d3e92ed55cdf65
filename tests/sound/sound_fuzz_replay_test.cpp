// Replays the WAVE and Ogg memory fuzz targets over their seed corpora.
#include "fuzz_replay.h"

#define WAV_FUZZ_NO_ENTRY
#include "../../fuzz/wav_fuzz.cpp"
#define OGG_MEMORY_FUZZ_NO_ENTRY
#include "../../fuzz/ogg_memory_fuzz.cpp"

namespace sound_fuzz_replay_test {
using namespace wav_fuzz;
using namespace ogg_memory_fuzz;

namespace {

TEST(SoundFuzzReplay, WavSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("wav", WavFuzz_Run, 5,
                     kWavFuzzAccepted | kWavFuzzRefused | kWavFuzzEightBit | kWavFuzzStereo);
}

TEST(SoundFuzzReplay, OggMemorySeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("ogg_memory", OggMemoryFuzz_Run, 3, kOggFuzzOpened | kOggFuzzRefused | kOggFuzzSeekPast);
}

}  // namespace

}  // namespace sound_fuzz_replay_test
