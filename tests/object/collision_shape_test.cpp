// An instance's collision tests: instance against instance in both collision modes,
// points, lines, rectangles and ellipses against the box, rotated-rectangle sprites, and
// the per-pixel masks when the test is precise.
#include <gtest/gtest.h>

#include "collision_test_support.h"
#include "object/collision_shape.h"

namespace collision_shape_test {

namespace {

using colltest::MakeBoxSprite;
using colltest::SetMaskRows;
using insttest::InstanceTest;

// An unlisted instance at (x, y) showing sprite.
CInstance* At(float x, float y, const CSprite* sprite, int32_t id = 100001) {
    auto* in = new CInstance(x, y, id, -1, false);
    in->spriteIndex = sprite != nullptr ? sprite->index : -1;
    in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    return in;
}

TEST_F(InstanceTest, InstancesCollideOnlyWhenTheirBoxesShareAWholePixel) {
    CSprite* s = MakeBoxSprite(16, 16);
    const struct {
        bool integerMode;
        float bx;
        float by;
        bool expected;
    } cases[] = {
        {false, 16.0f, 0.0f, false},  // right edge exclusive
        {true, 16.0f, 0.0f, false},   // right = 15 inclusive
        {false, 15.0f, 0.0f, true},   {true, 15.0f, 0.0f, true},
        {false, 15.7f, 0.0f, false},  // 0.3 px overlap: rounded edges coincide at 16
        {false, 15.4f, 0.0f, true},   // rounded 15 and 16 differ
        {false, 0.0f, 15.7f, false},  // the same vertically
        {false, -15.7f, 0.0f, false}, {true, 0.0f, 16.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "integer " << c.integerMode << " at " << c.bx << "," << c.by);
        Collision_SetIntegerMode(c.integerMode);
        CInstance* a = At(0, 0, s, 100001);
        CInstance* b = At(c.bx, c.by, s, 100002);
        EXPECT_EQ(Instance_CollidesWith(a, b, true), c.expected);
        EXPECT_EQ(Instance_CollidesWith(b, a, true), c.expected) << "symmetric";
        insttest::CollectAll();
    }
}

TEST_F(InstanceTest, SomeInstancesNeverCollide) {
    CSprite* s = MakeBoxSprite(16, 16);
    CSprite* empty = MakeBoxSprite(16, 16);
    empty->frameCount = 0;
    CInstance* a = At(0, 0, s, 100001);
    EXPECT_FALSE(Instance_CollidesWith(a, a, true)) << "itself";
    CInstance* noSprite = At(4, 4, nullptr, 100002);
    EXPECT_FALSE(Instance_CollidesWith(a, noSprite, true));
    EXPECT_FALSE(Instance_CollidesWith(noSprite, a, true));
    EXPECT_FALSE(Instance_CollidesRectangle(noSprite, -100, -100, 100, 100, false));
    CInstance* noFrames = At(4, 4, empty, 100003);
    EXPECT_FALSE(Instance_CollidesWith(a, noFrames, true));
    EXPECT_FALSE(Instance_CollidesPoint(noFrames, 5, 5, false));
    for (uint32_t flag : {INSTANCE_FLAG_DELETED, INSTANCE_FLAG_DESTROY_PENDING}) {
        CInstance* gone = At(4, 4, s, 100004);
        gone->instanceFlags |= flag;
        EXPECT_FALSE(Instance_CollidesWith(a, gone, true));
        EXPECT_FALSE(Instance_CollidesPoint(gone, 5, 5, false));
        EXPECT_FALSE(Instance_CollidesLine(gone, 0, 0, 10, 10, false));
        EXPECT_FALSE(Instance_CollidesEllipse(gone, 0, 0, 10, 10, false));
    }
}

TEST_F(InstanceTest, PointsLinesRectanglesAndEllipsesAgainstTheBox) {
    CSprite* s = MakeBoxSprite(16, 16);
    for (bool integerMode : {false, true}) {
        SCOPED_TRACE(integerMode ? "integer mode" : "float mode");
        Collision_SetIntegerMode(integerMode);
        CInstance* in = At(0, 0, s);
        // Points: the right edge is outside in float mode; in integer mode right = 15 and
        // the margin is a whole pixel.
        EXPECT_TRUE(Instance_CollidesPoint(in, 0, 0, false));
        EXPECT_TRUE(Instance_CollidesPoint(in, 15.5f, 8, false));
        EXPECT_FALSE(Instance_CollidesPoint(in, 16, 8, false));
        EXPECT_FALSE(Instance_CollidesPoint(in, -0.01f, 8, false));
        EXPECT_FALSE(Instance_CollidesPoint(in, 8, 16, false));
        // Lines: through, above, clipped at the left edge, a vertical line on the right edge.
        EXPECT_TRUE(Instance_CollidesLine(in, -10, 8, 30, 8, false));
        EXPECT_TRUE(Instance_CollidesLine(in, 30, 20, -10, -4, false)) << "end points in any order";
        EXPECT_FALSE(Instance_CollidesLine(in, -10, -1, 30, -1, false));
        EXPECT_FALSE(Instance_CollidesLine(in, -20, 10, 10, -40, false)) << "passes above after clipping";
        EXPECT_FALSE(Instance_CollidesLine(in, 16, -5, 16, 30, false));
        // Rectangles: corners in any order.
        EXPECT_TRUE(Instance_CollidesRectangle(in, 20, 20, 10, 10, false));
        EXPECT_FALSE(Instance_CollidesRectangle(in, 17, 0, 30, 10, false));
        // Ellipses: the corner test rejects an ellipse whose box meets the instance's only
        // near a corner.
        EXPECT_TRUE(Instance_CollidesEllipse(in, 10, 10, 30, 30, false));
        EXPECT_FALSE(Instance_CollidesEllipse(in, 14, 14, 40, 40, false));
        insttest::CollectAll();
    }
}

TEST_F(InstanceTest, ARotatedRectangleSpriteCollidesOnlyWhereTheRotatedBoxesOverlap) {
    CSprite* diamond = MakeBoxSprite(20, 20, 10, 10);
    diamond->rotatedBox = true;
    CSprite* small = MakeBoxSprite(4, 4);
    CInstance* d = At(0, 0, diamond, 100001);
    d->imageAngle = 45.0f;
    // The axis-aligned box reaches about 14 px out; the rotated square's corner near
    // (11, 11) is empty.
    CInstance* corner = At(10, 10, small, 100002);
    CInstance* inside = At(2, 2, small, 100003);
    EXPECT_FALSE(Instance_CollidesWith(d, corner, true));
    EXPECT_FALSE(Instance_CollidesWith(corner, d, true));
    EXPECT_TRUE(Instance_CollidesWith(d, inside, true));
    EXPECT_FALSE(Instance_CollidesPoint(d, 11, 11, false));
    EXPECT_TRUE(Instance_CollidesPoint(d, 0, 12, false));
    EXPECT_FALSE(Instance_CollidesRectangle(d, 10, 10, 13, 13, false));
}

TEST_F(InstanceTest, PreciseTestsReadTheMasks) {
    // 8 x 8 frame with a solid left column only.
    CSprite* s = MakeBoxSprite(8, 8);
    SetMaskRows(s, {{"#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......",
                     "#......."}});
    CInstance* in = At(0, 0, s);
    EXPECT_TRUE(Instance_CollidesPoint(in, 0.2f, 3, true));
    EXPECT_FALSE(Instance_CollidesPoint(in, 4, 3, true));
    EXPECT_TRUE(Instance_CollidesPoint(in, 4, 3, false)) << "not precise: the box decides";
    EXPECT_TRUE(Instance_CollidesRectangle(in, -3, 2, 0, 3, true));
    EXPECT_FALSE(Instance_CollidesRectangle(in, 2, 0, 7, 7, true));
    EXPECT_TRUE(Instance_CollidesLine(in, -5, 4, 3, 4, true));
    EXPECT_FALSE(Instance_CollidesLine(in, 2, -5, 6, 20, true));
    EXPECT_FALSE(Instance_CollidesEllipse(in, 2, 2, 7, 7, true));
    // A flat ellipse (rounded width 0) is tested as its rectangle.
    EXPECT_TRUE(Instance_CollidesEllipse(in, 0.2f, 1, 0.4f, 6, true));
    EXPECT_FALSE(Instance_CollidesEllipse(in, 5.2f, 1, 5.4f, 6, true));
}

TEST_F(InstanceTest, BoxesOverlappingByOneColumnCollideOnlyWhenBothMasksHaveIt) {
    CSprite* right = MakeBoxSprite(8, 4);  // solid in its rightmost column only
    SetMaskRows(right, {{".......#", ".......#", ".......#", "......##"}});
    CSprite* left = MakeBoxSprite(8, 4);  // solid in its leftmost column, row 3 only
    SetMaskRows(left, {{"........", "........", "........", "#......."}});
    for (bool integerMode : {false, true}) {
        SCOPED_TRACE(integerMode ? "integer mode" : "float mode");
        Collision_SetIntegerMode(integerMode);
        CInstance* a = At(0, 0, right, 100001);
        CInstance* b = At(7, 0, left, 100002);  // b's column 0 is a's column 7
        EXPECT_TRUE(Instance_CollidesWith(a, b, true));
        CInstance* c = At(7, -3, left, 100003);  // row 3 of c meets row 0 of a: a has it, c has it
        EXPECT_TRUE(Instance_CollidesWith(a, c, true));
        CInstance* d = At(7, 1, left, 100004);  // d's solid row 3 is past a's last row
        EXPECT_FALSE(Instance_CollidesWith(a, d, true));
        // One pixel further right the boxes no longer overlap.
        CInstance* e = At(8, 0, left, 100005);
        EXPECT_FALSE(Instance_CollidesWith(a, e, true));
        insttest::CollectAll();
    }
}

}  // namespace

}  // namespace collision_shape_test
