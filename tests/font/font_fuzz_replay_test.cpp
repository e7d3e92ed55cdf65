// Replays the FONT chunk fuzz target over its seed corpus, and writes the seeds of both font
// targets (a test disabled by default regenerates them).
#include <filesystem>
#include <fstream>

#include "../fuzz_replay.h"
#include "font_test_support.h"

#define FONT_FUZZ_NO_ENTRY
#include "../../fuzz/font_fuzz.cpp"

namespace font_fuzz_replay_test {
using namespace font_fuzz;

namespace {

const std::filesystem::path kCorpus =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus";

TEST(FontFuzzReplayTest, ChunkSeedsRunCleanAndCoverEveryPath) {
    FuzzReplay_Check("font", FontFuzz_Run, 3, kFontFuzzLoaded | kFontFuzzRefused | kFontFuzzGlyphs);
}

void WriteSeed(const char* corpus, const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(kCorpus / corpus / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FontFuzzReplayTest, DISABLED_WriteSeeds) {
    datafile::FontEntry e;
    e.name = "fnt";
    e.faceName = "Face";
    e.page = datafile::FontPageItem{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0};
    e.glyphs = {fonttest::Glyph('A', 0, 5, 7), fonttest::Glyph('V', 8, 5, 7, {{'A', -1}})};
    datafile::FontEntry unsorted = e;
    std::swap(unsorted.glyphs[0], unsorted.glyphs[1]);
    const struct {
        const char* name;
        datafile::FontChunk chunk;
    } seeds[] = {
        {"two_glyphs", {{e, std::nullopt}, 17}}, {"unsorted", {{unsorted}, 17}}, {"empty", {{}, 17}}};
    for (const auto& seed : seeds) {
        datafile::ImageBuilder b;
        datafile::Font_Encode(b, seed.chunk);  // the first chunk: its payload starts at byte 16
        b.PlaceStrings();
        const ChunkImage image = ChunkImage_Build(b, "FONT");
        ASSERT_EQ(image.payload, 16u);
        WriteSeed("font", seed.name, std::vector<uint8_t>(image.bytes.begin() + 16, image.bytes.end()));
    }
    // A real face cut down to its first 40 kB (FreeType refuses it or reads what it can), a
    // small whole face, and bytes that are no font.
    std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(face), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 40000u);
    WriteSeed("font_file", "truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40000));
    WriteSeed("font_file", "not_a_font", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
}

}  // namespace

}  // namespace font_fuzz_replay_test
