// Replays the fuzz target of vector artwork over its seed corpus, and checks what chosen
// seeds must reach.
#include <filesystem>
#include <vector>

#include "../gpu_fake_support.h"
#include "fuzz_replay.h"

#define VECTOR_DATA_FUZZ_NO_ENTRY
#include "../../fuzz/vector_data_fuzz.cpp"

namespace vector_fuzz_replay_test {
using namespace vector_data_fuzz;

namespace {

TEST(VectorDataFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FakeGpuScope gpu;
    FuzzReplay_Check("vector_data", VectorDataFuzz_Run, 8,
                     kVectorFuzzLoaded | kVectorFuzzRefused | kVectorFuzzMasks | kVectorFuzzGradient |
                         kVectorFuzzBitmap | kVectorFuzzClip | kVectorFuzzFringe);
}

TEST(VectorDataFuzzReplay, ChosenSeedsReachTheirPaths) {
    FakeGpuScope gpu;
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"square_v4_short_header", kVectorFuzzLoaded},
        {"fringe_clip_masks_v6", kVectorFuzzLoaded | kVectorFuzzMasks | kVectorFuzzClip | kVectorFuzzFringe},
        {"gradients_tables16_v5", kVectorFuzzLoaded | kVectorFuzzGradient},
        {"bitmaps_raw_palette_v7", kVectorFuzzLoaded | kVectorFuzzBitmap},
        // An item saying 1 x 1 over a JPEG whose header says 8192 x 8192: the artwork loads,
        // the image is refused on its header.
        {"bitmap_item_1x1_over_8192_jpeg", kVectorFuzzLoaded | kVectorFuzzBitmap},
        {"page_entries_v8", kVectorFuzzLoaded | kVectorFuzzGradient},
        {"cut_in_half", kVectorFuzzRefused},
        {"index_past_vertices", kVectorFuzzRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes =
            FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" /
                                "corpus" / "vector_data" / c.seed);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(VectorDataFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace vector_fuzz_replay_test
