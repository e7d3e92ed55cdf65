// Replays the effect chunk fuzz target over its seed corpus, and checks what chosen seeds reach.
#include "../fuzz_replay.h"

#define FEDS_FUZZ_NO_ENTRY
#include "../../fuzz/feds_fuzz.cpp"

namespace feds_fuzz_replay_test {
using namespace feds_fuzz;

namespace {

unsigned Seed(const char* name) {
    const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() /
                                                           ".." / ".." / "fuzz" / "corpus" / "feds" / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return FedsFuzz_Run(bytes.data(), bytes.size());
}

TEST(FedsFuzzReplayTest, FedsSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("feds", FedsFuzz_Run, 6, kFedsFuzzLoaded | kFedsFuzzRefused | kFedsFuzzParameters);
    EXPECT_EQ(Seed("not_json"), unsigned{kFedsFuzzRefused});
    EXPECT_EQ(Seed("count_past_end"), unsigned{kFedsFuzzRefused});
    EXPECT_EQ(Seed("huge_sizes"), unsigned{kFedsFuzzLoaded}) << "both over-sized parameters are skipped";
}

}  // namespace

}  // namespace feds_fuzz_replay_test
