// The texture half of backgrounds on the real GL device: a background made from a bitmap
// gets its texture and an own page entry at the start-up's texture step (a data-file
// background keeps its entry), draws through either, turned by degrees, and frees what it
// owns when cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "background/background.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

namespace background_texture_gl_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

class BackgroundTextureGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Background_ResetTable();
        GR_D3D_Clear(kBlack, 1.0f, 7);
    }
    void TearDown() override {
        VertexBuilder_Flush();
        Background_FreeAll();
        GLDeviceTest::TearDown();
    }
    // A 4 x 2 image: the left half red, the right half green.
    static std::unique_ptr<CBackground> FromBitmap(bool preload) {
        const std::vector<uint32_t> pixels = {kRed, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen};
        auto b = std::make_unique<CBackground>();
        b->bitmap =
            std::make_unique<CBitmap32>(CBitmap32::FromPixels(pixels.data(), 4, 2, false, false, true));
        b->preload = preload;
        return b;
    }
};

TEST_F(BackgroundTextureGLTest, TheStartUpStepGivesABitmapBackgroundATextureAndAnEntryOfItsOwn) {
    const int32_t made = Background_Add(FromBitmap(true), "bg_made");
    // A data-file background: its entry is the file's and stays so.
    uint8_t fileEntry[22] = {};
    auto fromFile = std::make_unique<CBackground>();
    fromFile->pageEntry = fileEntry;
    fromFile->width = 48;
    const int32_t file = Background_Add(std::move(fromFile), "bg_file");
    Background_Add(nullptr, "bg_empty");

    CBackground* b = Background_Get(made);
    EXPECT_EQ(b->GetTexture().entry, nullptr);
    EXPECT_EQ(b->GetTexture().id, -1) << "nothing before the step";
    Background_InitTextures();
    ASSERT_GE(b->textureId, 0);
    ASSERT_NE(Texture_GetRecord(b->textureId), nullptr);
    EXPECT_TRUE(b->ownsEntry);
    EXPECT_EQ(b->GetTexture().entry, b->ownEntry);
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 2);
    TexturePageEntry e;
    std::memcpy(&e, b->pageEntry, sizeof e);
    EXPECT_EQ(e.sourceWidth, 4);
    EXPECT_EQ(e.targetHeight, 2);
    EXPECT_EQ(e.boundingWidth, 4);
    EXPECT_EQ(e.texturePage, b->textureId);
    EXPECT_EQ(Background_Get(file)->pageEntry, fileEntry);
    EXPECT_EQ(Background_Get(file)->textureId, -1);
    EXPECT_EQ(Background_Get(file)->GetWidth(), 48);

    // Run again, the texture and entry are made afresh (the old texture freed).
    const int32_t first = b->textureId;
    Background_InitTextures();
    EXPECT_GE(b->textureId, 0);
    EXPECT_EQ(b->GetTexture().entry, b->ownEntry);
    if (b->textureId != first) {
        EXPECT_EQ(Texture_GetRecord(first), nullptr);
    }

    const int32_t id = b->textureId;
    b->Clear();
    EXPECT_EQ(Texture_GetRecord(id), nullptr) << "clearing frees the owned texture";
    EXPECT_EQ(b->pageEntry, nullptr);
    EXPECT_EQ(b->GetWidth(), 0);
}

TEST_F(BackgroundTextureGLTest, DrawGeneralGoesThroughTheEntryOrTheTextureAndTurnsByDegrees) {
    CBackground* b = Background_Get(Background_Add(FromBitmap(false), "bg"));
    b->CreateTexture();
    EXPECT_TRUE(b->DrawGeneral(0, 0, 4, 2, 0, 0, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f))
        << "no entry yet: the texture";
    b->CreatePageEntry();
    // Turned 90 degrees about its top-left corner at (20, 30): the image's top row runs up.
    EXPECT_TRUE(b->DrawGeneral(0, 0, 4, 2, 20, 30, 2, 2, 90, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f));
    const auto p = Read();
    EXPECT_EQ(At(p, 1, 1), kRed);
    EXPECT_EQ(At(p, 6, 3), kGreen);
    EXPECT_EQ(At(p, 8, 1), kBlack);
    EXPECT_EQ(At(p, 21, 28), kRed) << "just above the corner: the left of the image";
    EXPECT_EQ(At(p, 21, 23), kGreen);
    EXPECT_EQ(At(p, 21, 31), kBlack) << "nothing below the corner";
    EXPECT_EQ(At(p, 25, 28), kBlack);

    // Without an image nothing is drawn.
    CBackground none;
    EXPECT_FALSE(none.DrawGeneral(0, 0, 4, 2, 40, 40, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f));
}

}  // namespace

}  // namespace background_texture_gl_test
