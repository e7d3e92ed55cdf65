// Replays the EXTN/SCPT fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define EXTN_FUZZ_NO_ENTRY
#include "../../fuzz/extn_fuzz.cpp"

namespace extn_fuzz_replay_test {
using namespace extn_fuzz;

namespace {

TEST(ExtnFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("extn", ExtnFuzz_Run, 5,
                     kExtnFuzzAccepted | kExtnFuzzRefused | kExtnFuzzFunctionRead | kExtnFuzzOptionRead |
                         kExtnFuzzScriptRead);
}

}  // namespace

}  // namespace extn_fuzz_replay_test
