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

TEST(SkeletonFuzzReplay, AtlasSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("skeleton_atlas", SkeletonAtlasFuzz_Run, 4,
                     kSkeletonAtlasFuzzAccepted | kSkeletonAtlasFuzzRefused | kSkeletonAtlasFuzzRotated);
}

TEST(SkeletonFuzzReplay, JsonSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("skeleton_json", SkeletonJsonFuzz_Run, 7,
                     kSkeletonJsonFuzzAccepted | kSkeletonJsonFuzzRefused | kSkeletonJsonFuzzAnimated |
                         kSkeletonJsonFuzzMesh | kSkeletonJsonFuzzConstrained | kSkeletonJsonFuzzClipped);
}

}  // namespace

}  // namespace skeleton_fuzz_replay_test
