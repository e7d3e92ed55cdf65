// Replays the INI fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define INI_FUZZ_NO_ENTRY
#include "../../fuzz/ini_fuzz.cpp"

namespace {

TEST(IniFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("ini", IniFuzz_Run, 5,
                     kIniFuzzSection | kIniFuzzEscaped | kIniFuzzLongName | kIniFuzzWritten);
}

}  // namespace
