// Sprite drawing on the real GL device, read back pixel by pixel: frame selection, origin,
// scale and rotation, nine-slice columns (stretched, squeezed, mirrored, changed through the
// struct's script properties), the stretched draw's origin, tiling over the view, culling,
// and the error line of a missing frame.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/member_names.h"
#include "code/value.h"
#include "code/variable_access.h"
#include "code/script_error.h"
#include "graphics/draw_sprite.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/matrix.h"
#include "graphics_api/view.h"
#include "object/instance.h"
#include "sprite/sprite.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_table.h"

namespace sprite_draw_gl_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u,
                   kYellow = 0xFF00FFFFu, kWhite = 0xFFFFFFFFu;

// A 64 x 8 page: four 4 x 4 frames (red, green, blue, white) in row 0..3 at x 0, 4, 8, 12;
// in rows 4..7 a 32-wide nine-slice frame: columns 0..7 red, 8..23 green, 24..27 blue,
// 28..31 yellow; in rows 8..11 another: 0..7 red, 8..15 green, 16..23 white, 24..31 blue.
class SpriteDrawGLTest : public GLDeviceTest {
protected:
    static constexpr int32_t kPageW = 64, kPageH = 12;

    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
        std::vector<uint32_t> page(kPageW * kPageH, 0);
        const uint32_t frames[4] = {kRed, kGreen, kBlue, kWhite};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) page[y * kPageW + x] = frames[x / 4];
        for (int y = 4; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                page[y * kPageW + x] = x < 8 ? kRed : x < 24 ? kGreen : x < 28 ? kBlue : kYellow;
        for (int y = 8; y < 12; ++y)
            for (int x = 0; x < 32; ++x)
                page[y * kPageW + x] = x < 8 ? kRed : x < 16 ? kGreen : x < 24 ? kWhite : kBlue;
        TextureInfo info;
        device_ = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4,
                                              kPageW, kPageH, &info);
        textureId_ = Texture_CreateFromDevice(device_, kPageW, kPageH);  // the entry owns it
        for (int i = 0; i < 4; ++i) Entry(i, {int16_t(4 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4});
        Entry(4, {0, 4, 32, 4, 0, 0, 32, 4, 32, 4});
        Entry(5, {0, 8, 32, 4, 0, 0, 32, 4, 32, 4});
        Sprite_ResetTable();
        GR_D3D_Clear(kBlack, 1.0f, 7);
    }
    void TearDown() override {
        VertexBuilder_Flush();  // nothing pending may name the texture once it is gone
        Sprite_FreeAll();
        Texture_Free(textureId_);
        Sprite_SetCullingOff(false);
        GR_ResetDrawColourState();
        GLDeviceTest::TearDown();
    }

    // Page entry i: source x, y, w, h, target x, y, w, h, frame w, h on the test texture.
    void Entry(int i, std::initializer_list<int16_t> fields) {
        int16_t f[11] = {};
        int k = 0;
        for (int16_t v : fields) f[k++] = v;
        f[10] = static_cast<int16_t>(textureId_);
        std::memcpy(entries_[i], f, sizeof f);
    }
    // A sprite of the given entries (-1: a null frame), w x h, origin (ox, oy).
    CSprite* Make(std::initializer_list<int> frames, int32_t w, int32_t h, int32_t ox = 0, int32_t oy = 0) {
        auto* s = new CSprite();
        for (int f : frames) s->pageEntries.push_back(f < 0 ? nullptr : entries_[f]);
        s->frameCount = static_cast<int32_t>(s->pageEntries.size());
        s->width = w, s->height = h, s->xOrigin = ox, s->yOrigin = oy;
        s->UpdateCullRadius();
        const int32_t index = Sprite_GetCount();
        Sprite_SetTableLength(index + 1);
        Sprite_Put(index, s, "spr_test");
        return s;
    }
    CSprite* NineSlice(int32_t left = 8, int32_t right = 8, int entry = 4) {
        CSprite* s = Make({entry}, 32, 4);
        auto* n = new CNineSliceData();
        n->left = left, n->right = right, n->enabled = true;
        s->SetNineSlice(n);
        return s;
    }
    // The colours of row y from x0 to x1 inclusive.
    static std::vector<uint32_t> Row(const std::vector<uint32_t>& p, int y, int x0, int x1) {
        std::vector<uint32_t> out;
        for (int x = x0; x <= x1; ++x) out.push_back(At(p, x, y));
        return out;
    }

    DeviceTexture* device_ = nullptr;
    int32_t textureId_ = -1;
    uint8_t entries_[6][22] = {};
};

TEST_F(SpriteDrawGLTest, FrameMinusOneAndAHalfIsFrameTwoRoundedDownAndFrameThreeTruncated) {
    const CSprite* s = Make({0, 1, 2, 3}, 4, 4);
    s->Draw(-1.5f, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    s->DrawSimple(-1.5f, 10, 0);
    s->DrawSimple(5.9f, 20, 0);  // 5 wraps to 1
    const auto p = Read();
    EXPECT_EQ(At(p, 1, 1), kBlue);
    EXPECT_EQ(At(p, 11, 1), kWhite);
    EXPECT_EQ(At(p, 21, 1), kGreen);
}

TEST_F(SpriteDrawGLTest, AnInstanceDrawsItsTruncatedImageIndexWithItsOwnValues) {
    Make({0, 1, 2, 3}, 4, 4);
    Make({-1}, 4, 4);
    auto* drawn = new CInstance(0, 0, 100001, -1, false);
    drawn->spriteIndex = 0;
    drawn->imageIndex = -1.5f;  // truncated to -1: frame 3, where Draw would round down to 2
    drawn->imageXScale = 2;
    drawn->imageBlend = 0x00FFFF;
    auto* plain = new CInstance(20, 0, 100002, -1, false);
    plain->spriteIndex = 0;
    plain->imageIndex = 5.9f;  // frame 1
    plain->imageXScale = 3;    // not applied by the plain draw
    Sprite_Get(0)->DrawInstance(drawn);
    Sprite_Get(0)->DrawInstanceSimple(plain);
    const auto p = Read();
    EXPECT_EQ(At(p, 7, 1), kYellow) << "white frame 3, twice as wide, in the instance's blend";
    EXPECT_EQ(At(p, 8, 1), kBlack);
    EXPECT_EQ(At(p, 23, 1), kGreen);
    EXPECT_EQ(At(p, 24, 1), kBlack);

    // A frame that cannot be drawn names the instance draws in its error line.
    drawn->spriteIndex = plain->spriteIndex = 1;
    Console_BeginCapture();
    Sprite_Get(1)->DrawInstance(drawn);
    Sprite_Get(1)->DrawInstanceSimple(plain);
    EXPECT_EQ(Console_EndCapture(),
              "Error attempting to draw sprite (3) spr_test\nError attempting to draw sprite (9) spr_test\n");
    Instance_Destroy(drawn);
    Instance_Destroy(plain);
}

TEST_F(SpriteDrawGLTest, OriginScaleRotationAndBlend) {
    const CSprite* s = Make({0}, 4, 4, 2, 2);
    s->Draw(0, 20, 20, 2, 2, 0, 0xFFFFFF, 1.0f);  // covers 16..23
    const CSprite* wide = Make({4}, 32, 4);
    wide->Draw(0, 40, 40, 0.25f, 0.5f, 90, 0xFFFFFF, 1.0f);  // 8 x 2, turned up: x 40..41, y 32..39
    s->Draw(0, 4, 40, 1, 1, 0, 0x00FF00, 1.0f);              // red blended with green: black
    const auto p = Read();
    EXPECT_EQ(At(p, 16, 16), kRed);
    EXPECT_EQ(At(p, 23, 23), kRed);
    EXPECT_EQ(At(p, 15, 16), kBlack);
    EXPECT_EQ(At(p, 24, 23), kBlack);
    EXPECT_EQ(At(p, 40, 39), kRed) << "the frame's left end lies at the bottom";
    EXPECT_EQ(At(p, 41, 32), kYellow) << "and its right end at the top";
    EXPECT_EQ(At(p, 42, 35), kBlack);
    EXPECT_EQ(At(p, 40, 40), kBlack);
    EXPECT_EQ(At(p, 3, 39), kBlack);
}

TEST_F(SpriteDrawGLTest, NineSliceColumnsStretchSqueezeAndMirror) {
    // Drawn 60 wide: 8 red, 44 green, 8 of the right margin (4 blue, 4 yellow).
    NineSlice()->DrawStretched(0, 0, 0, 60, 4, 0xFFFFFF, 1.0f);
    // Drawn 12 wide: 8 red, no centre, the right margin's first 4 pixels (blue).
    NineSlice()->DrawStretched(0, 0, 10, 12, 4, 0xFFFFFF, 1.0f);
    // Mirrored around the origin at x 40: red at 32..39, yellow at 8..11.
    NineSlice()->Draw(0, 40, 20, -1, 1, 0, 0xFFFFFF, 1.0f);
    // A left margin that fills the frame leaves no centre to divide by.
    NineSlice(24, 8)->DrawStretched(0, 0, 30, 50, 4, 0xFFFFFF, 1.0f);
    const auto p = Read();
    std::vector<uint32_t> expect60;
    for (int x = 0; x < 62; ++x)
        expect60.push_back(x < 8 ? kRed : x < 52 ? kGreen : x < 56 ? kBlue : x < 60 ? kYellow : kBlack);
    EXPECT_EQ(Row(p, 1, 0, 61), expect60);
    const std::vector<uint32_t> expect12 = {kRed, kRed,  kRed,  kRed,  kRed,  kRed,  kRed,
                                            kRed, kBlue, kBlue, kBlue, kBlue, kBlack};
    EXPECT_EQ(Row(p, 11, 0, 12), expect12);
    EXPECT_EQ(At(p, 39, 21), kRed);
    EXPECT_EQ(At(p, 32, 21), kRed);
    EXPECT_EQ(At(p, 31, 21), kGreen);
    EXPECT_EQ(At(p, 8, 21), kYellow);
    EXPECT_EQ(At(p, 7, 21), kBlack);
    EXPECT_EQ(At(p, 40, 21), kBlack);
    EXPECT_EQ(At(p, 0, 31), kRed);
    EXPECT_EQ(At(p, 31, 31), kYellow) << "24 + 8 drawn, nothing stretched";
    EXPECT_EQ(At(p, 32, 31), kBlack);
}

TEST_F(SpriteDrawGLTest, NineSliceSettingsWrittenByScriptChangeTheDraw) {
    CSprite* s = Make({4}, 32, 4);
    auto* n = new CNineSliceData();
    s->SetNineSlice(n);
    const auto write = [n](const char* name, double value, int32_t index = ARRAY_NO_INDEX) {
        RValue v{};
        Value_SetReal(&v, value);
        Object_SetVar(n, Variable_GetSlotId(name), index, &v);
    };
    s->DrawStretched(0, 0, 0, 64, 4, 0xFFFFFF, 1.0f);  // switched off: the whole frame doubled
    write("left", 8);
    write("right", 8);
    write("enabled", 1);
    s->DrawStretched(0, 0, 10, 64, 4, 0xFFFFFF, 1.0f);
    write("tilemode", NINE_SLICE_HIDE, 4);  // the centre is left out
    s->DrawStretched(0, 0, 20, 64, 4, 0xFFFFFF, 1.0f);
    const auto p = Read();
    EXPECT_EQ(At(p, 15, 1), kRed);
    EXPECT_EQ(At(p, 16, 1), kGreen);
    EXPECT_EQ(At(p, 8, 11), kGreen) << "the left column ends after 8 pixels";
    EXPECT_EQ(At(p, 7, 11), kRed);
    EXPECT_EQ(At(p, 55, 11), kGreen);
    EXPECT_EQ(At(p, 56, 11), kBlue);
    EXPECT_EQ(At(p, 7, 21), kRed);
    EXPECT_EQ(At(p, 30, 21), kBlack) << "hidden centre";
    EXPECT_EQ(At(p, 56, 21), kBlue);
}

TEST_F(SpriteDrawGLTest, MirroringANineSliceKeepsTheTriangleWinding) {
    Set(RS_cullmode, 2);  // counter-clockwise triangles are culled
    NineSlice()->Draw(0, 40, 0, -1, 1, 0, 0xFFFFFF, 1.0f);
    NineSlice()->Draw(0, 0, 20, 1, -1, 0, 0xFFFFFF, 1.0f);
    NineSlice()->Draw(0, 0, 30, 1, 1, 0, 0xFFFFFF, 1.0f);
    const auto p = Read();
    EXPECT_EQ(At(p, 39, 1), kRed);
    EXPECT_EQ(At(p, 0, 17), kRed);
    EXPECT_EQ(At(p, 0, 31), kRed);
    Set(RS_cullmode, 0);
}

TEST_F(SpriteDrawGLTest, TiledCentresRepeatMirrorBlankOrHide) {
    constexpr uint32_t G = kGreen, W = kWhite, K = kBlack;
    const struct {
        int32_t mode;
        std::vector<uint32_t> centre;  // drawn pixels 8..51, in steps of 4
    } cases[] = {
        {NINE_SLICE_REPEAT, {G, G, W, W, G, G, W, W, G, G, W}},  // 44 pixels: 16, 16, then 12 of 16
        {NINE_SLICE_MIRROR, {G, G, W, W, W, W, G, G, G, G, W}},  // every second copy flipped
        {NINE_SLICE_BLANK, {G, G, W, W, K, K, K, K, K, K, K}},   // one copy, the rest empty
        {NINE_SLICE_HIDE, {K, K, K, K, K, K, K, K, K, K, K}},
    };
    int y = 0;
    for (const auto& c : cases) {
        CSprite* s = NineSlice(8, 8, 5);
        s->nineSlice->tileModes[4] = c.mode;
        s->DrawStretched(0, 0, static_cast<float>(y), 60, 4, 0xFFFFFF, 1.0f);
        y += 6;
    }
    const auto p = Read();
    y = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<uint32_t> got;
        for (int x = 8; x < 52; x += 4) got.push_back(At(p, x, y + 1));
        EXPECT_EQ(got, c.centre);
        EXPECT_EQ(At(p, 7, y + 1), kRed) << "corners stay unscaled";
        EXPECT_EQ(At(p, 52, y + 1), kBlue) << "the right column";
        y += 6;
    }
}

TEST_F(SpriteDrawGLTest, ATiledMeshIsBuiltOncePerSizeAndCapped) {
    CSprite* s = NineSlice(8, 8, 5);
    CNineSliceData* n = s->nineSlice;
    n->tileModes[4] = NINE_SLICE_REPEAT;
    s->DrawStretched(0, 0, 0, 60, 4, 0xFFFFFF, 1.0f);
    EXPECT_FALSE(n->meshDirty);
    n->mesh.positions.push_back(12345.0f);  // a mark that a rebuild would clear
    s->DrawStretched(0, 0, 20, 60, 4, 0xFFFFFF, 1.0f);
    EXPECT_EQ(n->mesh.positions.back(), 12345.0f) << "same size, frame and sprite: drawn from the cache";
    n->mesh.positions.pop_back();
    n->meshDirty = true;  // what a changed setting does
    n->mesh.positions.push_back(12345.0f);
    s->DrawStretched(0, 0, 20, 60, 4, 0xFFFFFF, 1.0f);
    EXPECT_NE(n->mesh.positions.back(), 12345.0f);
    // A centre asked to repeat across millions of pixels stops at the cap.
    s->DrawStretched(0, 0, 30, 1.0e8f, 4, 0xFFFFFF, 1.0f);
    EXPECT_EQ(n->mesh.positions.size(), static_cast<size_t>(CNineSliceData::kMostMeshQuads) * 12);
    // Both axes repeating, with the image cropped to a corner so that no centre copy is on it:
    // millions of candidate copies, none kept, and the build still ends at once.
    n->tileModes[0] = n->tileModes[1] = NINE_SLICE_REPEAT;
    Entry(5, {0, 8, 4, 4, 0, 0, 4, 4, 32, 4});
    s->DrawStretched(0, 0, 0, 1.0e6f, 1.0e6f, 0xFFFFFF, 1.0f);
    EXPECT_LE(n->mesh.positions.size(), static_cast<size_t>(CNineSliceData::kMostMeshQuads) * 12);
}

TEST_F(SpriteDrawGLTest, TheStretchedDrawIgnoresTheOrigin) {
    const CSprite* s = Make({0}, 4, 4, 16, 16);
    s->DrawStretched(0, 10, 10, 8, 6, 0xFFFFFF, 1.0f);
    const auto p = Read();
    EXPECT_EQ(At(p, 10, 10), kRed);
    EXPECT_EQ(At(p, 17, 15), kRed);
    EXPECT_EQ(At(p, 9, 10), kBlack);
    EXPECT_EQ(At(p, 18, 15), kBlack);
    EXPECT_EQ(At(p, 17, 16), kBlack);
}

TEST_F(SpriteDrawGLTest, TilingCoversTheViewAlongTheTiledAxisOnly) {
    const CSprite* s = Make({1}, 4, 4);
    s->DrawTiled(0, 3, 10, 1, 1, true, false, 0xFFFFFF, 1.0f);
    const auto p = Read();
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(At(p, x, 12), kGreen) << x;
    EXPECT_EQ(At(p, 5, 9), kBlack);
    EXPECT_EQ(At(p, 5, 14), kBlack);
}

TEST_F(SpriteDrawGLTest, NothingIsDrawnOffTheViewUnlessCullingIsOff) {
    const CSprite* s = Make({0}, 4, 4);
    const int32_t before = VertexBuilder_Stats().count;
    Console_BeginCapture();
    s->Draw(0, -100, -100, 1, 1, 0, 0xFFFFFF, 1.0f);
    s->DrawSimple(0, 200, 10);
    EXPECT_EQ(VertexBuilder_Stats().count, before);
    Sprite_SetCullingOff(true);  // the cursor is drawn like this
    s->DrawSimple(0, 200, 10);
    EXPECT_EQ(VertexBuilder_Stats().count, before + 6);
    EXPECT_EQ(Console_EndCapture(), "") << "culling writes no error";
}

// draw_self culls before it draws, with the instance's own position and larger scale: off
// the view nothing is drawn, a scale that reaches into the view draws, and so does anything
// once culling is off.
TEST_F(SpriteDrawGLTest, DrawSelfCullsAtTheInstancesPositionAndScale) {
    const CSprite* s = Make({0}, 4, 4);
    const int32_t index = Sprite_GetCount() - 1;
    auto* copy = new CInstance(-20, 2, 100003, -1, false);
    copy->spriteIndex = index;
    struct Case {
        float x, xscale, yscale;
        bool drawn;
    };
    const float r = static_cast<float>(s->cullRadius);
    const Case cases[] = {
        {-20, 1, 1, false},       // its radius ends short of the view
        {-20, 1, 30 / r, true},   // the larger scale, here y, reaches in
        {-20, -30 / r, 1, true},  // a mirrored scale counts by its size
        {2, 1, 1, true},          // in the view
        {-200, 1, 1, false},
    };
    Console_BeginCapture();
    for (const Case& c : cases) {
        copy->x = c.x;
        copy->imageXScale = c.xscale;
        copy->imageYScale = c.yscale;
        VertexBuilder_Flush();  // the batch starts empty: a draw that starts a new one counts too
        GR_Draw_Self(copy);
        EXPECT_EQ(VertexBuilder_Stats().count, c.drawn ? 6 : 0)
            << "at " << c.x << " scaled " << c.xscale << " x " << c.yscale;
    }
    Sprite_SetCullingOff(true);
    copy->x = -200, copy->imageXScale = copy->imageYScale = 1;
    VertexBuilder_Flush();
    GR_Draw_Self(copy);
    EXPECT_EQ(VertexBuilder_Stats().count, 6) << "culling off";
    Sprite_SetCullingOff(false);
    EXPECT_EQ(Console_EndCapture(), "");
    Instance_Destroy(copy);
}

// Culling grows the radius by the world matrix's scale, which is worked out once per matrix
// change: each change of the world matrix is seen by the next test.
TEST_F(SpriteDrawGLTest, CullingFollowsEveryChangeOfTheWorldMatrix) {
    float identity[16];
    Matrix_Identity(identity);
    // Four times larger and 30 pixels to the right: x -10 stays at -10, a radius of 6 becomes 24.
    float grown[16];
    Matrix_Identity(grown);
    grown[0] = grown[5] = grown[10] = 4.0f;
    grown[12] = 30.0f;
    const struct {
        const float* world;
        bool visible;
    } cases[] = {{identity, false}, {grown, true}, {identity, false}, {grown, true}};
    for (const auto& c : cases) {
        GR_D3D_SetMatrix(MATRIX_WORLD, c.world);
        EXPECT_EQ(Sprite_SphereVisible(-10.0f, 2.0f, 6.0f), c.visible) << (c.world == grown ? "grown" : "identity");
        EXPECT_TRUE(Sprite_SphereVisible(5.0f, 2.0f, 1.0f)) << "inside the view either way";
    }
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
}

// The culling test against the planes' own formula on the transformed centre, on both sides
// of every edge of the view, at several depths, for unturned views (where each plane tests
// one coordinate), a turned one and a scaled world, with infinite and NaN coordinates.
TEST_F(SpriteDrawGLTest, CullingAgreesWithThePlanesOfEveryViewAndWorld) {
    auto planes = [](float x, float y, float radius) {
        const WorldCull world = GR_D3D_GetWorldCull();
        float centre[3];
        Matrix_TransformPoint(world.world, x, y, Draw_State().depth, centre);
        const float r = radius * world.scale;
        for (const auto& p : GR_D3D_GetFrustumPlanes().plane)
            if (p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3] < -r) return false;
        return true;
    };
    float identity[16], grown[16];
    Matrix_Identity(identity);
    Matrix_Identity(grown);
    grown[0] = grown[5] = grown[10] = 2.0f;
    grown[13] = -7.0f;
    const struct {
        float x, y, w, h, angle;
        const float* world;
    } kViews[] = {{0, 0, 64, 16, 0, identity},
                  {10.5f, -3.25f, 37, 21, 0, identity},
                  {-100, 40, 384, 216, 0, identity},
                  {0, 0, 64, 16, 30, identity},
                  {0, 0, 64, 16, 0, grown}};
    const float kInf = std::numeric_limits<float>::infinity(), kNaN = std::nanf("");
    const float kOffsets[] = {-2, -0.5f, -1e-3f, 0, 1e-3f, 0.5f, 2};
    const float kRadii[] = {0, 0.5f, 3};
    const float kDepths[] = {0, -15999, 15999, 40000};
    DrawState& state = Draw_State();
    const float savedDepth = state.depth;
    int differences = 0, culled = 0, visible = 0;
    for (const auto& v : kViews) {
        GR_Set_View_Area(v.x, v.y, v.w, v.h, v.angle);
        GR_D3D_SetMatrix(MATRIX_WORLD, v.world);
        std::vector<float> xs = {kInf, -kInf, kNaN}, ys = {kInf, -kInf, kNaN};
        for (float edge : {v.x, v.x + v.w})
            for (float o : kOffsets) xs.push_back(edge + o);
        for (float edge : {v.y, v.y + v.h})
            for (float o : kOffsets) ys.push_back(edge + o);
        xs.push_back(std::nextafter(v.x, -kInf));
        ys.push_back(std::nextafter(v.y + v.h, kInf));
        for (float depth : kDepths) {
            state.depth = depth;
            for (float x : xs)
                for (float y : ys)
                    for (float r : kRadii) {
                        const bool expected = planes(x, y, r);
                        (expected ? visible : culled)++;
                        if (Sprite_SphereVisible(x, y, r) != expected && ++differences <= 5)
                            ADD_FAILURE()
                                << "view at " << v.x << ", " << v.y << " turned " << v.angle << ": (" << x
                                << ", " << y << ") radius " << r << " depth " << depth;
                    }
        }
    }
    state.depth = savedDepth;
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    EXPECT_EQ(differences, 0);
    EXPECT_GT(culled, 0);
    EXPECT_GT(visible, 0);
}

TEST_F(SpriteDrawGLTest, AMissingFrameWritesItsErrorLineAndAMissingSpriteRaises) {
    const CSprite* s = Make({-1}, 4, 4);
    Console_BeginCapture();
    s->DrawSimple(0, 1, 1);
    s->Draw(0, 1, 1, 1, 1, 0, 0xFFFFFF, 1.0f);
    const std::string text = Console_EndCapture();
    EXPECT_NE(text.find("Error attempting to draw sprite (7) spr_test\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error attempting to draw sprite spr_test\n"), std::string::npos) << text;
    EXPECT_THROW(GR_Draw_Sprite(nullptr, 99, 0, 0, 0), QBQVLException);
    EXPECT_THROW(GR_Draw_Self(nullptr), QBQVLException);
    // With errors trapped the missing sprite is reported and nothing is drawn.
    auto* spriteless = new CInstance(0, 0, 100001, -1, false);
    spriteless->spriteIndex = 99;
    Error_SetTrapped(true);
    Error_SetRaised(false);
    GR_Draw_Self(spriteless);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetRaised(false);
    GR_Draw_Self(nullptr);
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    Error_SetRaised(false);
    Instance_Destroy(spriteless);
}

TEST_F(SpriteDrawGLTest, PartTiledGeneralAndFourCornerDrawsRefuseANineSliceSprite) {
    const CSprite* s = NineSlice();
    EXPECT_THROW(s->DrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1.0f), QBQVLException);
    EXPECT_THROW(s->DrawTiled(0, 0, 0, 1, 1, true, true, 0xFFFFFF, 1.0f), QBQVLException);
    EXPECT_THROW(s->DrawGeneral(0, 0, 0, 4, 4, 0, 0, 1, 1, 0, kWhite, kWhite, kWhite, kWhite, 1.0f), QBQVLException);
    EXPECT_THROW(s->DrawPos(0, 0, 0, 4, 0, 4, 4, 0, 4, kWhite, 1.0f), QBQVLException);
    const CSprite* plain = Make({4}, 32, 4);
    plain->DrawPart(0, 20, 0, 10, 4, 0, 40, 1, 1, 0xFFFFFF, 1.0f);  // green 20..23, blue, yellow 28..29
    const auto p = Read();
    EXPECT_EQ(Row(p, 41, 0, 10), (std::vector<uint32_t>{kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue,
                                                        kBlue, kYellow, kYellow, kBlack}));
}

TEST_F(SpriteDrawGLTest, GeneralColoursEachCornerTurnsAboutTheTopLeftAndIsCulledOffTheView) {
    const CSprite* s = Make({3}, 4, 4);  // white
    // 4 x 4 scaled to 8 x 8, turned 90 degrees about (10, 20): it lies over x 10..17, y 12..19.
    s->DrawGeneral(0, 0, 0, 4, 4, 10, 20, 2, 2, 90, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00, 1.0f);
    const CSprite* quad = Make({1}, 4, 4);  // green on a free quadrilateral
    quad->DrawPos(0, 30, 30, 44, 30, 44, 40, 30, 40, kWhite, 1.0f);
    const auto p = Read();
    // Turned up, the frame's top edge (red corners) runs up the left column from (10, 20); the
    // bottom corners (green) lie on the right. Colours blend across the quad.
    for (int32_t y : {13, 19}) {
        EXPECT_GT(Channel(At(p, 10, y), 0), 200) << y;
        EXPECT_LT(Channel(At(p, 10, y), 1), 40) << y;
        EXPECT_GT(Channel(At(p, 17, y), 1), 200) << y;
        EXPECT_LT(Channel(At(p, 17, y), 0), 40) << y;
    }
    EXPECT_EQ(At(p, 9, 15), kBlack);
    EXPECT_EQ(At(p, 37, 35), kGreen);
    EXPECT_EQ(At(p, 45, 35), kBlack);
    const int32_t before = VertexBuilder_Stats().count;
    s->DrawGeneral(0, 0, 0, 4, 4, -200, -200, 1, 1, 0, kWhite, kWhite, kWhite, kWhite, 1.0f);
    EXPECT_EQ(VertexBuilder_Stats().count, before) << "culled";
}

}  // namespace

}  // namespace sprite_draw_gl_test
