// Sprite collision masks: layout, where a frame's mask comes from, building masks from
// pixels and as shapes, and the per-pixel tests against a point and another frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sprite/sprite.h"

namespace mask_test {

namespace {

class MaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
    }
    void TearDown() override {
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
    }
    CSprite* Make(int32_t w, int32_t h, int32_t frames) {
        CSprite* s = Sprite_Get(Sprite_AddEmpty());
        s->width = w;
        s->height = h;
        s->frameCount = frames;
        s->bbox = SpriteRect{0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1)};
        return s;
    }
};

// RGBA pixels of w x h, all transparent, with the listed pixels given alpha.
struct Pixels {
    int32_t w;
    int32_t h;
    std::vector<uint8_t> rgba;
    Pixels(int32_t width, int32_t height)
        : w(width), h(height), rgba(static_cast<size_t>(width * height * 4), 0) {}
    Pixels& Set(int32_t x, int32_t y, uint8_t alpha) {
        rgba[static_cast<size_t>((y * w + x) * 4 + 3)] = alpha;
        return *this;
    }
    SpriteBitmap View() const { return SpriteBitmap{rgba.data(), w, h}; }
};

TEST_F(MaskTest, MasksArePackedRowsWithTheLeftmostPixelInTheTopBit) {
    CSprite* s = Make(10, 3, 1);
    EXPECT_EQ(s->MaskSize(), 6u) << "2 bytes per row";
    Pixels p(10, 3);
    p.Set(9, 1, 255);
    const SpriteBitmap frames[] = {p.View()};
    s->BuildMasksFromBitmaps(frames);
    const uint8_t* m = s->GetMask(0);
    ASSERT_NE(m, nullptr);
    const std::vector<uint8_t> expected = {0, 0, 0, 0x40, 0, 0};  // pixel 9 of row 1: bit 6 of byte 3
    EXPECT_EQ(std::vector<uint8_t>(m, m + 6), expected);
    EXPECT_TRUE(s->MaskPixel(9, 1, m));
    EXPECT_FALSE(s->MaskPixel(8, 1, m));
    EXPECT_FALSE(s->MaskPixel(10, 1, m)) << "outside the frame: no bit, no read past the row";
    EXPECT_FALSE(s->MaskPixel(0, 3, m));
    EXPECT_TRUE(s->MaskPixel(123, -4, nullptr)) << "no mask: solid";
}

TEST_F(MaskTest, AFramesMaskWrapsTheFrameAndHonoursTheSharedMaskFlag) {
    CSprite* s = Make(8, 1, 3);
    std::vector<uint8_t> file = {0x01, 0x02, 0x03};
    s->SetFileMasks(file.data(), 3);
    EXPECT_EQ(s->GetMask(1), &file[1]);
    EXPECT_EQ(s->GetMask(4), &file[1]);
    EXPECT_EQ(s->GetMask(-1), &file[2]) << "negative frames count back";
    s->perFrameMasks = false;
    EXPECT_EQ(s->GetMask(2), &file[0]);
    // Allocated masks come first.
    s->perFrameMasks = true;
    s->masks = {{0xAA}, {0xBB}};
    s->masksAllocated = true;
    EXPECT_EQ(*s->GetMask(3), 0xBB);
    s->FreeMasks();
    EXPECT_EQ(s->GetMask(0), &file[0]);
    s->SetFileMasks(nullptr, 0);
    EXPECT_EQ(s->GetMask(0), nullptr);
}

TEST_F(MaskTest, TheAutomaticBoxTakesPixelsAboveTheTolerance) {
    CSprite* s = Make(8, 8, 1);
    Pixels p(8, 8);
    p.Set(5, 6, 1);
    const SpriteBitmap frames[] = {p.View()};
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, SpriteRect{}, MASK_KIND_PRECISE, 0, frames);
    EXPECT_EQ(s->bbox.left, 5.0f);
    EXPECT_EQ(s->bbox.top, 6.0f);
    EXPECT_EQ(s->bbox.right, 5.0f);
    EXPECT_EQ(s->bbox.bottom, 6.0f);
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, SpriteRect{}, MASK_KIND_PRECISE, 1u << 24, frames);
    EXPECT_EQ(s->bbox.left, 0.0f);
    EXPECT_EQ(s->bbox.right, 0.0f);
    EXPECT_EQ(s->bbox.bottom, 0.0f);
    EXPECT_TRUE(s->MaskPixel(5, 6, s->GetMask(0))) << "mask bits ignore the tolerance";
    // Manual boxes are held inside the frame.
    s->SetCollisionMask(true, BBOX_MODE_MANUAL, SpriteRect{-4, 2, 40, 3}, MASK_KIND_RECTANGLE, 0, frames);
    EXPECT_EQ(s->bbox.left, 0.0f);
    EXPECT_EQ(s->bbox.right, 7.0f);
    EXPECT_EQ(s->GetMask(0), nullptr) << "a rectangle has no mask data";
}

TEST_F(MaskTest, ShapeMasksFillTheBoxAndSharedMasksAddFrameZero) {
    CSprite* s = Make(16, 16, 3);
    Pixels f0(16, 16);
    f0.Set(0, 0, 255);
    Pixels f1(16, 16);
    Pixels f2(16, 16);
    f2.Set(15, 15, 255);
    const SpriteBitmap frames[] = {f0.View(), f1.View(), f2.View()};
    s->SetCollisionMask(true, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_ELLIPSE, 0, frames);
    const uint8_t* e = s->GetMask(0);
    EXPECT_TRUE(s->MaskPixel(8, 8, e));
    EXPECT_TRUE(s->MaskPixel(0, 7, e)) << "the ellipse reaches the box's sides";
    EXPECT_FALSE(s->MaskPixel(0, 0, e)) << "but not its corners";
    EXPECT_FALSE(s->MaskPixel(15, 15, e));
    s->SetCollisionMask(true, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_DIAMOND, 0, frames);
    const uint8_t* d = s->GetMask(0);
    EXPECT_TRUE(s->MaskPixel(7, 1, d));
    EXPECT_FALSE(s->MaskPixel(2, 2, d));
    // Not separate: every frame's mask holds frame 0's pixels too.
    s->SetCollisionMask(false, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_PRECISE, 0, frames);
    EXPECT_TRUE(s->MaskPixel(15, 15, s->GetMask(2)));
    EXPECT_TRUE(s->MaskPixel(0, 0, s->GetMask(2)));
    EXPECT_TRUE(s->MaskPixel(0, 0, s->GetMask(1)));
    EXPECT_FALSE(s->MaskPixel(15, 15, s->GetMask(0)));
}

TEST_F(MaskTest, SpritesThatCannotHoldMasksAreLeftAlone) {
    CSprite* vector = Make(8, 8, 1);
    vector->kind = SPRITE_KIND_VECTOR;
    vector->SetCollisionMask(true, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_ELLIPSE, 0, nullptr);
    EXPECT_EQ(vector->GetMask(0), nullptr);
    // A skeleton sprite's frame count is its animation's, not a number of masks to allocate.
    CSprite* skeleton = Make(8, 8, SPRITE_SKELETON_FRAME_COUNT);
    skeleton->kind = SPRITE_KIND_SKELETON;
    skeleton->SetCollisionMask(true, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_ELLIPSE, 0, nullptr);
    EXPECT_EQ(skeleton->GetMask(0), nullptr);
}

TEST_F(MaskTest, APointOnTheInstancePositionTestsTheOriginColumn) {
    CSprite* s = Make(4, 1, 1);
    s->xOrigin = 2;
    s->masks = {{0x20}};  // only pixel 2 (the origin column)
    s->masksAllocated = true;
    MaskPose pose;
    pose.x = 10.0f;
    pose.y = 0.0f;
    EXPECT_TRUE(s->PrecisePoint(pose, 10.0f, 0.0f));
    EXPECT_FALSE(s->PrecisePoint(pose, 9.0f, 0.0f));
    EXPECT_FALSE(s->PrecisePoint(pose, 11.0f, 0.0f));
    // Mirrored: local x = dx / -1 + origin, so the room point left of the position maps right.
    pose.xscale = -1.0f;
    EXPECT_FALSE(s->PrecisePoint(pose, 10.0f, 0.0f)) << "floor(-0.5 + 2) = 1";
    EXPECT_TRUE(s->PrecisePoint(pose, 9.0f, 0.0f));
    // Far points do not overflow the conversion.
    pose.xscale = 1e-30f;
    EXPECT_FALSE(s->PrecisePoint(pose, 1e30f, 0.0f));
}

TEST_F(MaskTest, RotatedFramesCollideWhereTheirRotatedPixelsMeet) {
    // A 1 x 9 vertical bar turned 90 degrees lies horizontally through its origin.
    CSprite* bar = Make(1, 9, 1);
    bar->yOrigin = 4;
    bar->masks = {std::vector<uint8_t>(9, 0x80)};
    bar->masksAllocated = true;
    CSprite* dot = Make(1, 1, 1);
    dot->masks = {{0x80}};
    dot->masksAllocated = true;
    MaskPose a;
    a.x = 50.0f;
    a.y = 50.0f;
    a.angle = 90.0f;
    a.box = MaskBox{45, 45, 56, 56};
    MaskPose b;
    b.box = MaskBox{53, 49, 54, 50};
    b.x = 53.0f;
    b.y = 49.0f;
    EXPECT_TRUE(bar->PreciseCollision(a, *dot, b)) << "the turned bar reaches (53, 49)";
    b.x = 50.0f;
    b.y = 46.0f;
    b.box = MaskBox{50, 46, 51, 47};
    EXPECT_FALSE(bar->PreciseCollision(a, *dot, b)) << "where the unturned bar would have been";
    a.angle = 0.0f;
    EXPECT_TRUE(bar->PreciseCollision(a, *dot, b));
}

TEST_F(MaskTest, TheLegacyTestWalksWholeRoomPixelsAndShiftsMirroredInstances) {
    CSprite* bar = Make(2, 1, 1);  // pixel 0 solid, pixel 1 clear
    bar->masks = {{0x80}};
    bar->masksAllocated = true;
    CSprite* dot = Make(1, 1, 1);
    dot->masks = {{0x80}};
    dot->masksAllocated = true;
    // Scaled by 2 from x = 10 the solid pixel covers room pixels 10 and 11.
    MaskPose a;
    a.x = 10.0f;
    a.xscale = 2.0f;
    a.box = MaskBox{10, 0, 13, 0};
    const struct {
        float xscale;
        float dotX;
        bool expected;
    } cases[] = {
        {2.0f, 11.0f, true},
        {2.0f, 12.0f, false},
        // Mirrored, the position used is x - 1: local = (X - 9) / -2, so 8 and 9 are solid.
        {-2.0f, 8.0f, true},
        {-2.0f, 9.0f, true},
        {-2.0f, 7.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "xscale " << c.xscale << " dot at " << c.dotX);
        a.xscale = c.xscale;
        a.box = c.xscale > 0 ? MaskBox{10, 0, 13, 0} : MaskBox{6, 0, 9, 0};
        MaskPose b;
        b.x = c.dotX;
        b.box = MaskBox{c.dotX, 0, c.dotX, 0};
        EXPECT_EQ(bar->PreciseCollisionLegacy(a, *dot, b), c.expected);
    }
}

}  // namespace

namespace {

// A tiny deterministic generator, so failures replay.
struct Lcg {
    uint32_t state;
    uint32_t Next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// Whether room pixel (X, Y) (its centre) is solid for a sprite placed at integer (x, y)
// with a whole-number scale: read straight from the pixel list, no masks involved.
bool NaiveSolid(const std::vector<std::vector<bool>>& pixels, int32_t ox, int32_t oy, int32_t x, int32_t y,
                int32_t scale, int32_t X, int32_t Y) {
    const double u = std::floor((X + 0.5 - x) / scale + ox), v = std::floor((Y + 0.5 - y) / scale + oy);
    if (u < 0 || v < 0 || v >= static_cast<double>(pixels.size()) ||
        u >= static_cast<double>(pixels[0].size()))
        return false;
    return pixels[static_cast<size_t>(v)][static_cast<size_t>(u)];
}

TEST_F(MaskTest, InstanceTestsAgreeWithANaivePerPixelOverlay) {
    Lcg rng{12345};
    int32_t hits = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        Sprite_ResetTable();
        CSprite* sprites[2];
        std::vector<std::vector<bool>> solid[2];
        MaskPose poses[2];
        int32_t scales[2];
        for (int k = 0; k < 2; ++k) {
            const int32_t w = 1 + static_cast<int32_t>(rng.Next(12)),
                          h = 1 + static_cast<int32_t>(rng.Next(12));
            CSprite* s = Make(w, h, 1);
            s->xOrigin = static_cast<int32_t>(rng.Next(static_cast<uint32_t>(w)));
            s->yOrigin = static_cast<int32_t>(rng.Next(static_cast<uint32_t>(h)));
            // Sometimes a sprite that is not precise but has masks, with a box wider than
            // its frame: the test must still read only the frame's bits.
            s->precise = rng.Next(3) != 0;
            if (!s->precise)
                s->bbox = SpriteRect{-3, -3, static_cast<float>(w + 3), static_cast<float>(h + 3)};
            Pixels p(w, h);
            solid[k].assign(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (rng.Next(4) == 0) p.Set(x, y, 255), solid[k][y][x] = true;
            const SpriteBitmap frames[] = {p.View()};
            s->BuildMasksFromBitmaps(frames);
            if (!s->precise) {
                // BuildMasksFromBitmaps skips a sprite that is not precise: give it masks directly.
                s->precise = true;
                s->BuildMasksFromBitmaps(frames);
                s->precise = false;
            }
            scales[k] = 1 + static_cast<int32_t>(rng.Next(2));
            MaskPose& pose = poses[k];
            pose.x = static_cast<float>(rng.Next(16));
            pose.y = static_cast<float>(rng.Next(16));
            pose.xscale = pose.yscale = static_cast<float>(scales[k]);
            // The instance's box: the whole frame, scaled around the origin.
            pose.box = MaskBox{pose.x - static_cast<float>(s->xOrigin * scales[k]),
                               pose.y - static_cast<float>(s->yOrigin * scales[k]),
                               pose.x + static_cast<float>((w - s->xOrigin) * scales[k]),
                               pose.y + static_cast<float>((h - s->yOrigin) * scales[k])};
            sprites[k] = s;
        }
        bool expected = false;
        for (int32_t Y = -30; Y < 60 && !expected; ++Y)
            for (int32_t X = -30; X < 60 && !expected; ++X)
                expected = NaiveSolid(solid[0], sprites[0]->xOrigin, sprites[0]->yOrigin,
                                      static_cast<int32_t>(poses[0].x), static_cast<int32_t>(poses[0].y),
                                      scales[0], X, Y) &&
                           NaiveSolid(solid[1], sprites[1]->xOrigin, sprites[1]->yOrigin,
                                      static_cast<int32_t>(poses[1].x), static_cast<int32_t>(poses[1].y),
                                      scales[1], X, Y);
        hits += expected ? 1 : 0;
        EXPECT_EQ(sprites[0]->PreciseCollision(poses[0], *sprites[1], poses[1]), expected);
        EXPECT_EQ(sprites[1]->PreciseCollision(poses[1], *sprites[0], poses[0]), expected);
    }
    // The cases must include both answers to mean anything.
    EXPECT_GT(hits, 30);
    EXPECT_LT(hits, 270);
}

TEST_F(MaskTest, SpritesWhoseFramesAreFilePageEntriesKeepTheirMasks) {
    CSprite* s = Make(8, 1, 1);
    const uint8_t entry[22] = {};
    std::vector<uint8_t> file = {0x81};
    s->pageEntries = {entry};
    s->SetFileMasks(file.data(), 1);
    Pixels p(8, 1);
    const SpriteBitmap frames[] = {p.View()};
    s->SetCollisionMask(true, BBOX_MODE_FULL, SpriteRect{}, MASK_KIND_ELLIPSE, 0, frames);
    s->BuildMasksFromBitmaps(frames);
    EXPECT_EQ(s->GetMask(0), file.data());
    EXPECT_EQ(s->bboxMode, BBOX_MODE_AUTOMATIC);
}

}  // namespace

}  // namespace mask_test
