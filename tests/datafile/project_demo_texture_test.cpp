// The demo's data file carries a PNG texture page: its embedded image "demo_logo" names the
// cropped logo frame, and drawing that entry on the GL device shows the logo where the frame
// puts it.
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics_api/gl_fixture.h"
#include "loader/table_chunks.h"
#include "loader/texture_chunk.h"
#include "project_test_image.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace project_demo_texture_test {

namespace {

class DemoTextureTest : public GLDeviceTest {
protected:
    void TearDown() override {
        EmbeddedImages_Clear();
        Texture_FreeAll();
        GLDeviceTest::TearDown();
    }
};

TEST_F(DemoTextureTest, TheLogoIsDrawnFromTheEmbeddedPngPage) {
    std::ifstream in(DEMO_DATA_FILE, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << DEMO_DATA_FILE;
    const projtest::ImageView view(bytes);
    std::string error;
    std::vector<uint32_t> entries;
    std::vector<int32_t> ids;
    const uint32_t tpag = view.Chunk("TPAG"), txtr = view.Chunk("TXTR"), embi = view.Chunk("EMBI");
    ASSERT_TRUE(TPAG_Load(ImageSpan{bytes.data(), bytes.size()}, tpag, view.U32(tpag - 4), &entries, &error));
    ASSERT_TRUE(TXTR_Load(bytes, txtr, view.U32(txtr - 4), entries, &ids, &error)) << error;
    ASSERT_TRUE(EmbeddedImages_Load(bytes, embi, view.U32(embi - 4), &error)) << error;
    const EmbeddedImage* logo = EmbeddedImages_Find("demo_logo", false);
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(std::memcmp(Texture_GetRecord(logo->entry->texturePage)->deviceTexture->page, "\x89PNG", 4), 0);
    // The 48 x 48 frame's disk (radius 20 about (24, 24)) is stored cropped: 39 x 39 at (5, 5).
    EXPECT_EQ(logo->entry->targetX, 5);
    EXPECT_EQ(logo->entry->sourceWidth, 39);

    Set(RS_blendenable, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    // Half size, the frame's top-left at (4, 0): the disk's centre lands at (16, 12).
    ASSERT_TRUE(TPE_Draw(logo->entry, 0, 0, 4, 0, 0.5f, 0.5f, 0, 0xFFFFFF, 1));
    const std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 16, 12), 0xFFFFFFFFu) << "the white square in the middle";
    EXPECT_EQ(At(p, 16, 4), 0xFF2080F0u) << "the disk around it";
    EXPECT_EQ(At(p, 5, 1), 0xFF000000u) << "outside the disk nothing is stored";
    EXPECT_EQ(At(p, 30, 12), 0xFF000000u) << "past the frame";
}

}  // namespace

}  // namespace project_demo_texture_test
