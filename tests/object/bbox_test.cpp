// An instance's bounding box in both collision modes: whole-pixel edges with inclusive
// right and bottom in the integer mode, mirrored scales, rotation, nine-slice-free sprites,
// the mask sprite over the sprite, and the box of an instance without a sprite.
#include <gtest/gtest.h>

#include <string>

#include "collision_test_support.h"

namespace bbox_test {

namespace {

using colltest::MakeBoxSprite;
using insttest::InstanceTest;

// One row of the table below: mode, placement and sprite origin, with the box they must give.
struct BoxCase {
    const char* name;
    bool integerMode;
    float x;
    float y;
    float xscale;
    float yscale;
    float angle;
    int32_t xOrigin;
    int32_t yOrigin;
    InstanceBBox expected;
};

// Worked rows: with origin (8, 4) and scale 2 the left edge is 10 - 8 * 2 = -6 and the right -6 +
// 32 = 26. In integer mode edges are rounded first and then right and bottom lose 1: x 10.5 gives
// left 10, and 26.5 becomes 26, then 25. A turn by 90 points the 16-pixel width upwards, so the
// top is 100 - 16 = 84.
TEST_F(InstanceTest, BoundingBoxesFollowTheCollisionMode) {
    // A 16 x 8 sprite whose box is the whole frame.
    const BoxCase cases[] = {
        {"plain float", false, 10, 20, 1, 1, 0, 0, 0, {10, 20, 26, 28}},
        {"plain integer: right and bottom inclusive", true, 10, 20, 1, 1, 0, 0, 0, {10, 20, 25, 27}},
        {"origin and scale 2", false, 10, 20, 2, 2, 0, 8, 4, {-6, 12, 26, 28}},
        {"mirrored x float", false, 10, 20, -1, 1, 0, 0, 0, {-6, 20, 10, 28}},
        {"mirrored x integer: swapped, then right - 1", true, 10, 20, -1, 1, 0, 0, 0, {-6, 20, 9, 27}},
        {"fractional position float", false, 10.25f, 0, 1, 1, 0, 0, 0, {10.25f, 0, 26.25f, 8}},
        {"fractional position integer rounds", true, 10.75f, 0.25f, 1, 1, 0, 0, 0, {11, 0, 26, 7}},
        {"half rounds to even", true, 10.5f, 1.5f, 1, 1, 0, 0, 0, {10, 2, 25, 9}},
        {"rotated 90 float", false, 100, 100, 1, 1, 90, 0, 0, {100, 84, 108, 100}},
        {"rotated 90 integer", true, 100, 100, 1, 1, 90, 0, 0, {100, 84, 107, 99}},
        {"rotated 180 about the origin", false, 0, 0, 1, 1, 180, 8, 4, {-8, -4, 8, 4}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite_ResetTable();
        CSprite* s = MakeBoxSprite(16, 8, c.xOrigin, c.yOrigin);
        // The mode is global and the rows switch between both, so it is set for each row before
        // the box is computed.
        Collision_SetIntegerMode(c.integerMode);
        auto* in = new CInstance(c.x, c.y, 100001, -1, false);
        in->spriteIndex = s->index;
        in->imageXScale = c.xscale;
        in->imageYScale = c.yscale;
        in->imageAngle = c.angle;
        // The fields above are written directly, so the flag is raised by hand; the check below
        // shows that computing the box clears it.
        in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
        in->ComputeBoundingBox(false);
        // Rotation goes through sine and cosine, which are not exact in floating point, hence the
        // tolerance.
        EXPECT_NEAR(in->bbox.left, c.expected.left, 1e-4);
        EXPECT_NEAR(in->bbox.top, c.expected.top, 1e-4);
        EXPECT_NEAR(in->bbox.right, c.expected.right, 1e-4);
        EXPECT_NEAR(in->bbox.bottom, c.expected.bottom, 1e-4);
        // Holds for mirrored rows too: a scale of -1 spans 10 to -6, and the edges must be
        // swapped.
        EXPECT_LE(in->bbox.left, in->bbox.right);
        EXPECT_EQ(in->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
        // Collects this row's instance before the next row resets the sprite table.
        insttest::CollectAll();
    }
}

// The sprites differ in size, 64 against 4, so the right edge alone tells which one gave the box.
TEST_F(InstanceTest, TheBoxComesFromTheMaskSpriteAndCarriesItsPrecision) {
    CSprite* shown = MakeBoxSprite(64, 64);
    CSprite* mask = MakeBoxSprite(4, 4);
    mask->precise = true;
    auto* in = new CInstance(0, 0, 100001, -1, false);
    in->spriteIndex = shown->index;
    in->maskIndex = mask->index;
    in->ComputeBoundingBox(false);
    EXPECT_EQ(in->bbox.right, 4.0f);
    EXPECT_NE(in->instanceFlags & INSTANCE_FLAG_PRECISE, 0u);

    // With no mask the shown sprite takes over, and the precise flag left by the mask must go as
    // well.
    in->maskIndex = -1;
    in->ComputeBoundingBox(false);
    EXPECT_EQ(in->bbox.right, 64.0f);
    EXPECT_EQ(in->instanceFlags & INSTANCE_FLAG_PRECISE, 0u);
}

TEST_F(InstanceTest, AnInstanceWithoutASpriteHasAPointBox) {
    auto* in = new CInstance(7.5f, -3.0f, 100001, -1, false);
    in->spriteIndex = 99;  // no such sprite
    // Both flags are raised first, so the last check shows that the path without a sprite clears
    // them too.
    in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE;
    in->ComputeBoundingBox(true);
    EXPECT_EQ(in->bbox.left, 7.5f);
    EXPECT_EQ(in->bbox.right, 7.5f);
    EXPECT_EQ(in->bbox.top, -3.0f);
    EXPECT_EQ(in->bbox.bottom, -3.0f);
    EXPECT_EQ(in->instanceFlags & (INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE), 0u);
}

}  // namespace

}  // namespace bbox_test
