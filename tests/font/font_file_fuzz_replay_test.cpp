// Replays the font-file fuzz target (FreeType through the file-font path) over its seeds.
#include "../fuzz_replay.h"

#define FONT_FILE_FUZZ_NO_ENTRY
#include "../../fuzz/font_file_fuzz.cpp"

namespace font_file_fuzz_replay_test {
using namespace font_file_fuzz;

namespace {

TEST(FontFileFuzzReplayTest, SeedsRunCleanAndAWholeFaceReachesTheCells) {
    // The seeds are damaged faces; a whole face is too large to keep as a seed, so the
    // system's DejaVu face is run beside them.
    FuzzReplay_Check("font_file", FontFileFuzz_Run, 2, kFontFileFuzzRefused);
    const std::vector<uint8_t> face =
        FuzzReplay_ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(face.empty());
    EXPECT_EQ(FontFileFuzz_Run(face.data(), face.size()), unsigned{kFontFileFuzzFace | kFontFileFuzzCells});
    GR_D3D_Shutdown();
}

}  // namespace

}  // namespace font_file_fuzz_replay_test
