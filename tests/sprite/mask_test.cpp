// Sprite collision masks: layout, where a frame's mask comes from, building masks from
// pixels and as shapes, and the per-pixel tests against a point and another frame.
#include <gtest/gtest.h>

#include <vector>

#include "sprite/sprite.h"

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
