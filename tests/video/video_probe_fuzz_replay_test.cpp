// Replays the video container probe's fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define VIDEO_PROBE_FUZZ_NO_ENTRY
#include "../../fuzz/video_probe_fuzz.cpp"

#include "host/video_session.h"

namespace video_probe_fuzz_replay_test {
using namespace video_probe_fuzz;

namespace {

TEST(VideoProbeFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    if (!HostVideo_HasDecoder()) GTEST_SKIP() << "built without a video decoder";
    FuzzReplay_Check("video_probe", VideoProbeFuzz_Run, 5,
                     kVideoProbeOpened | kVideoProbeRefused | kVideoProbeFrame | kVideoProbeAudio);
}

}  // namespace

}  // namespace video_probe_fuzz_replay_test
