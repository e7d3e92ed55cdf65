// Replays the secure map fuzz target over its seed corpus: every seed runs clean, and the
// seeds reach a loaded map, a refusal, a foreign key block and the JSON wrapped by the target.
#include "fuzz_replay.h"
#include "support/ds_registry.h"

#define SECURE_MAP_FUZZ_NO_ENTRY
#include "../../fuzz/secure_map_fuzz.cpp"

namespace secure_map_fuzz_replay_test {
using namespace secure_map_fuzz;

namespace {

TEST(SecureMapFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    DsTables_ResetForTest();
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("secure_map", SecureMapFuzz_Run, &seeds);
    EXPECT_GE(seeds, 10);
    EXPECT_EQ(reached, unsigned{kSecureMapFuzzLoaded | kSecureMapFuzzRefused | kSecureMapFuzzForeignKey |
                                kSecureMapFuzzWrappedJson});
    DsTables_ResetForTest();
}

}  // namespace

}  // namespace secure_map_fuzz_replay_test
