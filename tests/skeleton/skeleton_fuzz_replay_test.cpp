// Replays the skeleton atlas and skeleton JSON fuzz targets over their seed corpora.
#include "../fuzz_replay.h"

#define SKELETON_ATLAS_FUZZ_NO_ENTRY
#include "../../fuzz/skeleton_atlas_fuzz.cpp"
#define SKELETON_JSON_FUZZ_NO_ENTRY
#include "../../fuzz/skeleton_json_fuzz.cpp"

namespace skeleton_fuzz_replay_test {
using namespace skeleton_atlas_fuzz;
using namespace skeleton_json_fuzz;

namespace {

// The target's run function is handed over as a plain callback, and the mask lists the outcome
// flags this corpus is meant to reach: accepted, refused and rotated. A seed that is the only one
// reaching an outcome cannot be dropped alone.
TEST(SkeletonFuzzReplay, AtlasSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("skeleton_atlas", SkeletonAtlasFuzz_Run, 4,
                     kSkeletonAtlasFuzzAccepted | kSkeletonAtlasFuzzRefused | kSkeletonAtlasFuzzRotated);
}

TEST(SkeletonFuzzReplay, JsonSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("skeleton_json", SkeletonJsonFuzz_Run, 7,
                     kSkeletonJsonFuzzAccepted | kSkeletonJsonFuzzRefused | kSkeletonJsonFuzzAnimated |
                         kSkeletonJsonFuzzMesh | kSkeletonJsonFuzzConstrained | kSkeletonJsonFuzzClipped);
}

TEST(SkeletonFuzzReplay, ABoneChainPastTheCapIsRefused) {
    // 10001 bones, each the child of the one before: refused on the count.
    const std::vector<uint8_t> chain = FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." /
                                                           ".." / "fuzz" / "corpus" / "skeleton_json" /
                                                           "bone_chain_past_the_cap");
    // An empty buffer would mean the corpus file is missing or blank, and the target would then
    // run on no input instead of the long chain.
    ASSERT_FALSE(chain.empty());
    // Equality rather than a bit test: the refused flag has to be the only one set.
    EXPECT_EQ(SkeletonJsonFuzz_Run(chain.data(), chain.size()), kSkeletonJsonFuzzRefused);
}

}  // namespace

}  // namespace skeleton_fuzz_replay_test
