// Replays the SPRT/BGND readers' fuzz target over its seed corpus, and checks what chosen
// seeds must reach.
#include <filesystem>
#include <vector>

#include "fuzz_replay.h"

#define SPRITE_FUZZ_NO_ENTRY
#include "../../fuzz/sprite_fuzz.cpp"

namespace sprite_fuzz_replay_test {
using namespace sprite_fuzz;

namespace {

TEST(SpriteFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    // The flags are the union that the whole corpus has to reach together; a single seed covers
    // only some of them, as the next test shows.
    FuzzReplay_Check("sprite", SpriteFuzz_Run, 11,
                     kSpriteFuzzLoaded | kSpriteFuzzRefused | kSpriteFuzzFrames | kSpriteFuzzMasks |
                         kSpriteFuzzNineSlice | kSpriteFuzzBackground | kSpriteFuzzBgRefused |
                         kSpriteFuzzTiles);
}

TEST(SpriteFuzzReplay, ChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"plain_old", kSpriteFuzzLoaded | kSpriteFuzzFrames | kSpriteFuzzMasks},
        {"extended_v3_nineslice", kSpriteFuzzLoaded | kSpriteFuzzFrames | kSpriteFuzzNineSlice},
        {"refused_count", kSpriteFuzzRefused},
        {"refused_masks", kSpriteFuzzRefused},
        {"refused_page_entry", kSpriteFuzzRefused},
        {"bg_tileset", kSpriteFuzzBackground | kSpriteFuzzTiles},
        {"bg_old", kSpriteFuzzBackground},
        {"bg_refused_tiles", kSpriteFuzzBgRefused},
    };
    // The comparison is for equality, so a seed fails when it reaches an extra path as well as
    // when it misses one. The nine-slice seed, for instance, must not report masks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        // The path starts from this source file and climbs two directories to reach the fuzz
        // folder beside tests.
        const std::vector<uint8_t> bytes =
            FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" /
                                "corpus" / "sprite" / c.seed);
        // Stops on a seed with no bytes, so that an unread file is not mistaken for a refused one.
        // Seeds later in the table are then not run.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(SpriteFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace sprite_fuzz_replay_test
