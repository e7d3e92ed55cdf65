// Replays the texture-group reader's fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define TGIN_FUZZ_NO_ENTRY
#include "../../fuzz/tgin_fuzz.cpp"

namespace tgin_fuzz_replay_test {
using namespace tgin_fuzz;

namespace {

TEST(TginFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("tgin", TginFuzz_Run, 5,
                     kTginFuzzLoaded | kTginFuzzRefused | kTginFuzzGroups | kTginFuzzNamed | kTginFuzzNewer);
}

}  // namespace

}  // namespace tgin_fuzz_replay_test
