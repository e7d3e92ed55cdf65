// Replays the framing fuzz target over its seed corpus: every seed runs clean and the
// seeds together reach every path the target reports.
#include "fuzz_replay.h"

#define FRAMING_FUZZ_NO_ENTRY
#include "../../fuzz/framing_fuzz.cpp"

namespace framing_fuzz_replay_test {
using namespace framing_fuzz;

namespace {

TEST(FramingFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check(
        "framing", FramingFuzz_Run, 6,
        unsigned{kFramingFuzzFramed | kFramingFuzzRaw | kFramingFuzzPending | kFramingFuzzMalformed});
}

}  // namespace

}  // namespace framing_fuzz_replay_test
