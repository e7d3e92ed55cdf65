// Replays the INI fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INI_FUZZ_NO_ENTRY
#include "../../fuzz/ini_fuzz.cpp"

namespace ini_fuzz_replay_test {
using namespace ini_fuzz;

namespace {

TEST(IniFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("ini", IniFuzz_Run, 5,
                     kIniFuzzSection | kIniFuzzEscaped | kIniFuzzLongName | kIniFuzzWritten);
}

}  // namespace

}  // namespace ini_fuzz_replay_test
