// Replays the input-record fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INPUT_RECORD_FUZZ_NO_ENTRY
#include "../../fuzz/input_record_fuzz.cpp"

namespace input_record_fuzz_replay_test {
using namespace input_record_fuzz;

namespace {

TEST(InputRecordFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("input_record", InputRecordFuzz_Run, 4,
                     kInputRecordFuzzWhole | kInputRecordFuzzCut | kInputRecordFuzzNormalised);
}

}  // namespace

}  // namespace input_record_fuzz_replay_test
