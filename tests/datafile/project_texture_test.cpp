// Texture pages of a project: every page format the writer offers decodes, through the
// runner's readers, to the page the project draws; frames become entries with their
// transparent borders cropped; embedded images name them; bad descriptions are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "graphics_api/gr_texture.h"
#include "image/page_pixels.h"
#include "loader/table_chunks.h"
#include "loader/texture_chunk.h"
#include "project_test_image.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_table.h"

namespace project_texture_test {

namespace {

using projtest::ImageView;

// The same list goes to the parser in each test here; the texture descriptions name no function,
// so its content does not affect them.
const std::vector<std::string> kFunctions = {"qvl_Script_s"};

// Wraps a "textures" value in a project with a single room. The text is spliced in unescaped, so
// it has to be a complete JSON value.
std::string Game(const std::string& textures) {
    return R"({"rooms": [{"name": "r0"}], "textures": )" + textures + "}";
}

// A 16 x 8 page: a frame at (8, 0) of 8 x 8 whose red 4 x 2 block sits at (2, 3), and a
// disk frame that is not cropped.
std::string Page(const std::string& format) {
    // The fill is fully transparent, which is what leaves the box a border to crop. Its block
    // lands on page columns 10 to 13 (8 + 2 onwards) and rows 3 and 4. The box gives no "crop" and
    // is still expected cropped, so cropping is the default and "dot" has to switch it off.
    return R"({"format": ")" + format + R"(", "width": 16, "height": 8, "fill": "0x00000000", "frames": [
        {"name": "box", "x": 8, "y": 0, "width": 8, "height": 8,
         "shapes": [{"rect": [2, 3, 4, 2], "colour": "0xFF0000FF"}]},
        {"name": "dot", "x": 0, "y": 0, "width": 8, "height": 8, "crop": false,
         "shapes": [{"disk": [4, 4, 3], "colour": "0xF0FFFFFF"}]}]})";
}

// Carries a description through the whole path: Build turns JSON into the bytes of a data file,
// and Load feeds those bytes to the runner's chunk readers. The tests then compare what the
// readers produced with what the description asked for.
class ProjectTextureTest : public ::testing::Test {
protected:
    // Embedded images and textures live in tables outside the fixture, so they have to be emptied
    // here for the next test. gtest runs this after a failed ASSERT too.
    void TearDown() override {
        EmbeddedImages_Clear();
        Texture_FreeAll();
    }
    // The project's data file, or empty with *error.
    static std::vector<uint8_t> Build(const std::string& json, std::string* error,
                                      datafile::Project* project) {
        // A refusal by the parser and one by the builder look alike to the caller: an empty
        // vector, with the reason in *error. The project is an out parameter so that a test can
        // draw the expected page from the same description afterwards.
        if (!datafile::Project_ParseJsonWithFunctions(json, "game.json", kFunctions, project, error))
            return {};
        std::vector<uint8_t> bytes;
        // Returns a fresh empty vector on failure, so bytes the builder may already have written
        // never pass for a file.
        if (!datafile::Project_BuildImage(*project, &bytes, error)) return {};
        return bytes;
    }
    // The TPAG, EMBI and TXTR chunks through the runner's readers.
    void Load(std::vector<uint8_t>& bytes) {
        const ImageView view(bytes);
        // The span borrows the vector's memory, and entries_ receives offsets into it. The caller
        // must keep the vector alive and unchanged while it uses them.
        const ImageSpan span{bytes.data(), bytes.size()};
        std::string error;
        const uint32_t tpag = view.Chunk("TPAG");
        // The word four bytes before a chunk's content is its length, hence tpag - 4; the other
        // two chunks are read the same way.
        ASSERT_TRUE(TPAG_Load(span, tpag, view.U32(tpag - 4), &entries_, &error)) << error;
        const uint32_t txtr = view.Chunk("TXTR");
        // Has to follow TPAG_Load, since it takes the entries found there. After loading, an
        // entry's texturePage holds the id of the loaded texture, which is what the tests compare
        // with ids_.
        ASSERT_TRUE(TXTR_Load(bytes, txtr, view.U32(txtr - 4), entries_, &ids_, &error)) << error;
        const uint32_t embi = view.Chunk("EMBI");
        ASSERT_TRUE(EmbeddedImages_Load(bytes, embi, view.U32(embi - 4), &error)) << error;
    }
    // Byte offsets of the page entries within the data file, in the order of pages and then of
    // frames.
    std::vector<uint32_t> entries_;
    // Texture ids in page order: ids_[0] belongs to the first page described.
    std::vector<int32_t> ids_;
};

TEST_F(ProjectTextureTest, EveryPageFormatDecodesToTheDrawnPage) {
    // The 16-bit format "raw16" is left to the next test, because the comparison below is bit for
    // bit on 32-bit pixels.
    for (const char* format : {"png", "raw", "fioq", "2zoq"}) {
        SCOPED_TRACE(format);
        datafile::Project project;
        std::string error;
        std::vector<uint8_t> bytes = Build(Game(R"({"pages": [)" + Page(format) + R"(],
            "embedded": [{"name": "my_fallbacktexture", "frame": "box"}]})"),
                                           &error, &project);
        ASSERT_FALSE(bytes.empty()) << error;
        Load(bytes);
        // ids_ still holds the former pass's id when Load runs again, so a size of one on every
        // pass also shows that the reader replaces the list instead of adding to it.
        ASSERT_EQ(ids_.size(), 1u);
        const DeviceTexture* t = Texture_GetRecord(ids_[0])->deviceTexture;
        ASSERT_NE(t, nullptr);
        PagePixels decoded;
        ASSERT_TRUE(TexturePage_DecodePixels(t->page, t->pageSize, false, &decoded));
        // The expected pixels are drawn from the parsed project and not from the file, so an error
        // in encoding or decoding shows up as a difference.
        const std::vector<uint32_t> drawn = datafile::ProjectTextures_DrawPage(project.textures.pages[0]);
        // Must hold before the memcmp, which reads drawn.size() * 4 bytes from both sides: 16 * 8
        // = 128 pixels, 512 bytes.
        ASSERT_EQ(decoded.width * decoded.height, static_cast<int32_t>(drawn.size()));
        EXPECT_EQ(std::memcmp(decoded.pixels, drawn.data(), drawn.size() * 4), 0);
        // Pixels are stored row by row, so the index is row * 16 + column. The block's corner is
        // row 3, column 8 + 2 = 10, which gives index 58.
        EXPECT_EQ(drawn[3 * 16 + 10], 0xFF0000FFu) << "the box's block, on the page";
        EXPECT_EQ(drawn[4 * 16 + 4], 0xF0FFFFFFu) << "the disk's centre";
        // Repeats the work of TearDown inside the loop, so that the next format starts from empty
        // tables.
        EmbeddedImages_Clear();
        Texture_FreeAll();
    }
}

TEST_F(ProjectTextureTest, FramesBecomeCroppedEntriesThatEmbeddedImagesName) {
    datafile::Project project;
    std::string error;
    std::vector<uint8_t> bytes = Build(Game(R"({"pages": [{"format": "external", "width": 32, "height": 32,
        "frames": [{"name": "far", "x": 4, "y": 4, "width": 10, "height": 6}]}, )" +
                                            Page("raw16") + R"(],
        "embedded": [{"name": "pt_shape_disk_x", "frame": "dot"}, {"name": "__fallbacktexture", "frame": "box"}]})"),
                                       &error, &project);
    ASSERT_FALSE(bytes.empty()) << error;
    Load(bytes);
    // Entry 0 is "far" from the external page; entries 1 and 2 are "box" and "dot" from the second
    // page.
    ASSERT_EQ(entries_.size(), 3u);
    TexturePageEntry e[3];
    // Copies the entries out of the byte buffer, which avoids relying on the alignment of the
    // offsets.
    for (size_t i = 0; i < 3; ++i) std::memcpy(&e[i], bytes.data() + entries_[i], sizeof e[i]);
    // The external page's frame keeps its whole rectangle.
    EXPECT_EQ((std::vector<int16_t>{e[0].sourceX, e[0].sourceY, e[0].sourceWidth, e[0].targetX,
                                    e[0].boundingWidth}),
              (std::vector<int16_t>{4, 4, 10, 0, 10}));
    EXPECT_EQ(e[0].texturePage, ids_[0]);
    // The box is cropped to its block: stored at (10, 3) on the page, placed at (2, 3) in its 8 x 8 frame.
    EXPECT_EQ((std::vector<int16_t>{e[1].sourceX, e[1].sourceY, e[1].sourceWidth, e[1].sourceHeight,
                                    e[1].targetX, e[1].targetY, e[1].boundingWidth, e[1].boundingHeight}),
              (std::vector<int16_t>{10, 3, 4, 2, 2, 3, 8, 8}));
    EXPECT_EQ(e[1].texturePage, ids_[1]);
    EXPECT_EQ((std::vector<int16_t>{e[2].sourceWidth, e[2].targetX}), (std::vector<int16_t>{8, 0}))
        << "not cropped";

    EmbeddedImages_FindFallback();
    ASSERT_NE(EmbeddedImages_GetFallback(), nullptr);
    // A sourceX of 10 identifies the cropped box (8 + 2), so the fallback name led to the right
    // frame.
    EXPECT_EQ(EmbeddedImages_GetFallback()->entry->sourceX, 10);
    ASSERT_NE(EmbeddedImages_Find("pt_shape_disk", true), nullptr);
    // The stored name is "pt_shape_disk_x", so the lookup with true accepts a longer name that
    // begins with the text given. The width of 8 is the uncropped frame's; a disk of radius 3
    // alone would be narrower.
    EXPECT_EQ(EmbeddedImages_Find("pt_shape_disk", true)->entry->sourceWidth, 8);
    EXPECT_EQ(Texture_GetRecord(ids_[1])->deviceTexture->format, 11) << "a 16-bit page";
}

TEST_F(ProjectTextureTest, BadDescriptionsAreRefusedWithTheirPath) {
    // The message is a fragment that the error must contain, not its whole text. In the second
    // case the frame starts at x 2 and is 3 wide, so it would end at column 5 of a page 4 wide.
    struct Case {
        std::string textures, message;
    } cases[] = {
        {R"({"pages": [{"format": "gif", "width": 4, "height": 4}]})", "unknown page format \"gif\""},
        {R"({"pages": [{"width": 4, "height": 4, "frames": [{"name": "a", "x": 2, "y": 0, "width": 3, "height": 1}]}]})",
         "textures.pages[0].frames[0].width"},
        {R"({"pages": [{"width": 4, "height": 4, "frames": [{"name": "a", "x": 0, "y": 0, "width": 1, "height": 1,
             "shapes": [{"rect": [0, 0, 1], "colour": 1}]}]}]})",
         "a rect is [x, y, w, h]"},
        {R"({"pages": [{"width": 4, "height": 4, "frames": [{"name": "a", "x": 0, "y": 0, "width": 1, "height": 1},
             {"name": "a", "x": 1, "y": 0, "width": 1, "height": 1}]}]})",
         "duplicate frame name \"a\""},
        {R"({"pages": [], "embedded": [{"name": "x", "frame": "nope"}]})", "no frame named \"nope\""},
        {R"({"pages": [{"width": 5000, "height": 4}]})", "textures.pages[0].width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textures);
        datafile::Project project;
        std::string error;
        // Build returns empty whichever stage refuses, so a case does not depend on whether the
        // parser or the builder finds the mistake.
        EXPECT_TRUE(Build(Game(c.textures), &error, &project).empty());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace project_texture_test
