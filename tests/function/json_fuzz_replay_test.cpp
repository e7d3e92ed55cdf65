// Replays the JSON fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define JSON_FUZZ_NO_ENTRY
#include "../../fuzz/json_fuzz.cpp"

namespace json_fuzz_replay_test {
using namespace json_fuzz;

namespace {

TEST(JsonFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    DsTables_ResetForTest();
    FuzzReplay_Check("json", JsonFuzz_Run, 5,
                     kJsonFuzzObject | kJsonFuzzWrapped | kJsonFuzzValue | kJsonFuzzMarker);
    DsTables_ResetForTest();
}

}  // namespace

}  // namespace json_fuzz_replay_test
