// Replays the fuzz target of sprites loaded from image bytes over its seed corpus, and
// checks what chosen seeds must reach.
#include <filesystem>
#include <vector>

#include "fuzz_replay.h"

#define SPRITE_FILE_FUZZ_NO_ENTRY
#include "../../fuzz/sprite_file_fuzz.cpp"

namespace sprite_file_fuzz_replay_test {
using namespace sprite_file_fuzz;

namespace {

TEST(SpriteFileFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("sprite_file", SpriteFileFuzz_Run, 9,
                     kSpriteFileFuzzPng | kSpriteFileFuzzJpeg | kSpriteFileFuzzGif | kSpriteFileFuzzUnknown |
                         kSpriteFileFuzzLoaded | kSpriteFileFuzzRefused | kSpriteFileFuzzManyFrames |
                         kSpriteFileFuzzKeyed);
}

TEST(SpriteFileFuzzReplay, ChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"png_rgba_2_frames", kSpriteFileFuzzPng | kSpriteFileFuzzLoaded | kSpriteFileFuzzManyFrames},
        {"png_palette_keyed", kSpriteFileFuzzPng | kSpriteFileFuzzLoaded | kSpriteFileFuzzKeyed},
        {"png_cut", kSpriteFileFuzzPng | kSpriteFileFuzzRefused},
        {"jpeg_grey_negative_frames", kSpriteFileFuzzJpeg | kSpriteFileFuzzLoaded},
        {"jpeg_header_cut", kSpriteFileFuzzJpeg | kSpriteFileFuzzRefused},
        {"gif_transparent_3_frames", kSpriteFileFuzzGif | kSpriteFileFuzzLoaded | kSpriteFileFuzzManyFrames},
        {"unknown_bytes", kSpriteFileFuzzUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes =
            FuzzReplay_ReadFile(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" /
                                "corpus" / "sprite_file" / c.seed);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(SpriteFileFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace sprite_file_fuzz_replay_test
