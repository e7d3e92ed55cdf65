// Replays the TAGS reader's fuzz target over its seed corpus: every seed runs clean, and
// the damaged ones are refused with the maps left empty.
#include "../fuzz_replay.h"

#define TAGS_FUZZ_NO_ENTRY
#include "../../fuzz/tags_fuzz.cpp"

namespace tags_fuzz_replay_test {
using namespace tags_fuzz;

namespace {

TEST(TagsFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("tags", TagsFuzz_Run, 10,
                     kTagsFuzzLoaded | kTagsFuzzRefused | kTagsFuzzOtherVersion | kTagsFuzzTagged);
}

TEST(TagsFuzzReplay, DamagedSeedsAreRefused) {
    for (const char* seed : {"refused_tag_count", "refused_entry_offset", "refused_text_offset", "truncated", "empty"}) {
        const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." /
                                                               ".." / "fuzz" / "corpus" / "tags" / seed);
        EXPECT_EQ(TagsFuzz_Run(bytes.data(), bytes.size()), kTagsFuzzRefused) << seed;
    }
}

}  // namespace

}  // namespace tags_fuzz_replay_test
