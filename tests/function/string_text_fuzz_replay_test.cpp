// Replays the text fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define TEXT_FUZZ_NO_ENTRY
#include "../../fuzz/text_fuzz.cpp"

namespace string_text_fuzz_replay_test {
using namespace text_fuzz;

namespace {

TEST(TextFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check(
        "text", TextFuzz_Run, 5,
        kTextFuzzFound | kTextFuzzSplitMany | kTextFuzzSubstituted | kTextFuzzMultibyte | kTextFuzzCutAtEnd);
}

}  // namespace

}  // namespace string_text_fuzz_replay_test
