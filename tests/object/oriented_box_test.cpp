// Oriented boxes: the instance's rotated mask rectangle and the separating-axis tests.
// Touching counts as apart throughout.
#include <cmath>

#include "instance_test_support.h"

namespace oriented_box_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeSprite;

// A w x h box centred at (cx, cy), turned by deg degrees counter-clockwise on screen.
OrientedBox Box(float cx, float cy, float w, float h, float deg = 0.0f) {
    // The angle is negated because y grows downwards on screen. With deg = 90 the cosine is 0 and
    // the sine -1, so the middle of the right side, (w/2, 0), lands at (0, -w/2), which is up.
    const double a = -deg * 3.141592653589793 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Before turning, the corners go top left, top right, bottom right, bottom left, the same
    // order as in Rect, so neighbouring indices share an edge.
    const float lx[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const float ly[4] = {-h / 2, -h / 2, h / 2, h / 2};
    OrientedBox b;
    for (int i = 0; i < 4; ++i) {
        b.x[i] = static_cast<float>(c * lx[i] - s * ly[i] + cx);
        b.y[i] = static_cast<float>(s * lx[i] + c * ly[i] + cy);
    }
    return b;
}

// The axis-aligned box [l, r] x [t, b].
OrientedBox Rect(float l, float t, float r, float b) {
    return OrientedBox{{l, r, r, l}, {t, t, b, b}};
}

TEST(OrientedBox, BoxAgainstBox) {
    struct Case {
        const char* what;
        OrientedBox a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"overlapping squares", Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), true},
        {"one inside the other", Rect(0, 0, 10, 10), Rect(2, 2, 4, 4), true},
        {"a shared edge", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false},
        {"a shared edge below", Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), false},
        {"a shared corner", Rect(0, 0, 10, 10), Rect(10, 10, 20, 20), false},
        {"a gap", Rect(0, 0, 10, 10), Rect(10.5f, 0, 20, 10), false},
        {"a diamond reaching past the edge", Rect(0, 0, 10, 10), Box(17, 5, 10, 10, 45), true},
        {"a diamond just short of the edge", Rect(0, 0, 10, 10), Box(17.2f, 5, 10, 10, 45), false},
        {"crossed bars", Box(0, 0, 20, 2, 30), Box(0, 0, 20, 2, -60), true},
        {"parallel turned bars whose outer boxes overlap", Box(0, 0, 20, 2, 45), Box(3, 3, 20, 2, 45), false},
        {"the same turned bars closer together", Box(0, 0, 20, 2, 45), Box(0.5f, 0.5f, 20, 2, 45), true},
        {"a flat box has no inside", Rect(0, 0, 10, 10), Rect(2, 5, 8, 5), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrientedBox_Overlaps(c.a, c.b), c.overlap) << c.what;
        // Swapping the boxes shows that the edge directions of both are tried. For the diamond at
        // 17.2 only the square's own x axis separates the two; along the diamond's axes their
        // projections still overlap.
        EXPECT_EQ(OrientedBox_Overlaps(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(OrientedBox, PointInsideIsStrict) {
    const OrientedBox square = Rect(0, 0, 10, 10);
    const OrientedBox diamond = Box(0, 0, 10, 10, 45);  // corners at distance 7.07 on the axes
    struct Case {
        const char* what;
        const OrientedBox& box;
        float x, y;
        bool inside;
    };
    // A point is inside the diamond when |x| + |y| is below 7.07. So (6.5, 0) is in, while (5, 5)
    // sums to 10 and is out, although the diamond's upright outer box contains it.
    const Case cases[] = {
        {"the centre", square, 5, 5, true},
        {"just inside an edge", square, 9.99f, 5, true},
        {"on an edge", square, 10, 5, false},
        {"on the top edge", square, 5, 0, false},
        {"on a corner", square, 0, 0, false},
        {"outside", square, 11, 5, false},
        {"the diamond's centre", diamond, 0, 0, true},
        {"inside the diamond near a point", diamond, 6.5f, 0, true},
        {"outside the diamond but inside its outer box", diamond, 5, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OrientedBox_ContainsPoint(c.box, c.x, c.y), c.inside) << c.what;
}

TEST(OrientedBox, BoxAgainstEllipse) {
    const OrientedBox square = Rect(0, 0, 10, 10);
    struct Case {
        const char* what;
        float cx, cy, rx, ry;
        bool overlap;
    };
    // Against the right edge at x = 10, a circle at 15 with radius 5 just touches, and radius 5.5
    // reaches 9.5. The zero radii matter because scaling an ellipse to a unit circle would divide
    // by them: with one zero radius the shape is a line, with two a point, and touching an edge
    // still counts as apart.
    const Case cases[] = {
        {"a circle touching the right edge", 15, 5, 5, 5, false},
        {"a circle reaching past the right edge", 15, 5, 5.5f, 5, true},
        {"a circle inside", 5, 5, 1, 1, true},
        {"a wide ellipse reaching in", 15, 5, 10, 2, true},
        {"a wide ellipse stopping short", 21, 5, 10, 2, false},
        {"a tall ellipse touching the bottom", 5, 15, 2, 5, false},
        {"a tall ellipse reaching the bottom", 5, 14, 2, 5, true},
        {"negative radii count by size", 15, 5, -5.5f, -5, true},
        {"a zero-width ellipse is a vertical line inside", 5, 5, 0, 3, true},
        {"a zero-height ellipse on the edge line", 15, 10, 5, 0, false},
        {"a point on the edge", 10, 5, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientedBox_OverlapsEllipse(square, c.cx, c.cy, c.rx, c.ry), c.overlap) << c.what;
}

TEST(OrientedBox, BoxAgainstSegment) {
    const OrientedBox square = Rect(0, 0, 10, 10);
    struct Case {
        const char* what;
        OrientedSegment s;
        bool overlap;
    };
    // The corner (10, 10) has x + y = 20. The segment on x + y = 21 misses it and the one on 19
    // cuts it off. The first overlaps the square in both x and y, so only the direction across the
    // segment tells them apart. A segment of zero length has no direction and acts as a point.
    const Case cases[] = {
        {"across the box", {-5, 5, 15, 5}, true},
        {"inside the box", {2, 2, 3, 8}, true},
        {"along the right edge", {10, -5, 10, 15}, false},
        {"outside", {12, -5, 12, 15}, false},
        {"past the corner, inside the outer boxes", {8, 13, 13, 8}, false},
        {"cutting the corner", {8, 11, 11, 8}, true},
        {"a point inside", {5, 5, 5, 5}, true},
        {"a point on the edge", {10, 5, 10, 5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(OrientedBox_OverlapsSegment(square, c.s), c.overlap) << c.what;
    const OrientedBox diamond = Box(0, 0, 10, 10, 45);
    // At y = 6 the diamond is still 7.07 - 6 = 1.07 wide on each side, so x from -1 to 1 lies
    // inside. The next segment starts at (4, 4), whose sum 8 is already beyond 7.07.
    EXPECT_TRUE(OrientedBox_OverlapsSegment(diamond, {-1, 6, 1, 6})) << "near the diamond's top point";
    EXPECT_FALSE(OrientedBox_OverlapsSegment(diamond, {4, 4, 6, 6})) << "beyond the diamond's side";
}

// Two corners are equal when they agree to float rounding.
void ExpectCorner(const OrientedBox& b, int i, float x, float y) {
    EXPECT_NEAR(b.x[i], x, 1e-4) << "corner " << i;
    EXPECT_NEAR(b.y[i], y, 1e-4) << "corner " << i;
}

TEST_F(InstanceTest, TheOrientedBoxIsTheMaskRectangleTurnedAboutThePosition) {
    CSprite* sprite = MakeSprite(32, 16, {0, 0, 31, 15}, 16, 8);
    auto* inst = new CInstance(100, 50, 1, -1, false);
    inst->spriteIndex = sprite->index;
    OrientedBox b;
    inst->ComputeOrientedBox(&b);
    // The mask rectangle names whole pixels, so right and bottom gain 1 before the origin is taken
    // off, and the result moves by half a pixel: left is 100 + 0 - 16 - 0.5 = 83.5 and right is
    // 100 + 32 - 16 - 0.5 = 115.5.
    ExpectCorner(b, 0, 83.5f, 41.5f);
    ExpectCorner(b, 1, 115.5f, 41.5f);
    ExpectCorner(b, 2, 115.5f, 57.5f);
    ExpectCorner(b, 3, 83.5f, 57.5f);

    inst->imageAngle = 90.0f;  // counter-clockwise on screen: the right side goes up
    inst->ComputeOrientedBox(&b);
    // The half pixel comes off after the turn. The corner (-16, -8) from the origin turns to (-8,
    // 16), giving 100 - 8 - 0.5 = 91.5 and 50 + 16 - 0.5 = 65.5; taking it off first would give
    // 66.5 for y.
    ExpectCorner(b, 0, 91.5f, 65.5f);
    ExpectCorner(b, 1, 91.5f, 33.5f);
    ExpectCorner(b, 2, 107.5f, 33.5f);

    inst->imageAngle = 0.0f;
    inst->imageXScale = 2.0f;
    CSprite* mask = MakeSprite(4, 4, {1, 1, 2, 2}, 0, 0);
    inst->maskIndex = mask->index;  // the mask's box wins over the sprite's
    inst->ComputeOrientedBox(&b);
    // The scale applies after the pixel is added: left is 1 * 2 = 2 and right is (2 + 1) * 2 = 6,
    // so x runs from 101.5 to 105.5. The unscaled y runs from 50.5 to 52.5.
    ExpectCorner(b, 0, 101.5f, 50.5f);
    ExpectCorner(b, 2, 105.5f, 52.5f);

    // Ordering has to come before the extra pixel is added. Taken as given, left 2 and right 1 + 1
    // = 2 would make a box without width.
    mask->bbox = {2, 2, 1, 1};  // a box given the wrong way round is put in order
    inst->ComputeOrientedBox(&b);
    ExpectCorner(b, 0, 101.5f, 50.5f);
    ExpectCorner(b, 2, 105.5f, 52.5f);
}

TEST_F(InstanceTest, TheOrientedBoxOfANineSliceSpriteComesFromItsSlices) {
    CSprite* sprite = MakeSprite(32, 32, {0, 0, 31, 31}, 0, 0);
    auto* nine = new CNineSliceData();
    nine->left = nine->top = nine->right = nine->bottom = 8;
    nine->enabled = true;
    sprite->SetNineSlice(nine);
    sprite->bbox = {4, 0, 27, 31};
    // A position of 0.5 cancels the half-pixel shift, so the expected corners are whole numbers.
    auto* inst = new CInstance(0.5f, 0.5f, 1, -1, false);
    inst->spriteIndex = sprite->index;
    inst->imageXScale = 2.0f;
    OrientedBox b;
    inst->ComputeOrientedBox(&b);
    // At scale 2 the sprite is 64 wide, but its 8-pixel margins keep their size. The left side at
    // 4 stays at 4, and the right side at 28, 4 short of the sprite's edge, becomes 64 - 4 = 60.
    // Plain scaling would give 8 and 56.
    ExpectCorner(b, 0, 4, 0);  // the left margin is not stretched
    ExpectCorner(b, 2, 60, 32);
}

// The first box spans x from -0.5 to 15.5. At 16 the second starts at 15.5 and shares only an
// edge; at 15 it starts at 14.5 and overlaps by one pixel. A computed box does not follow its
// instance, so it is worked out again after the move.
TEST_F(InstanceTest, TwoInstancesSideBySideDoNotOverlapButTouchingPlusOneDoes) {
    CSprite* sprite = MakeSprite(16, 16, {0, 0, 15, 15}, 0, 0);
    auto* a = new CInstance(0, 0, 1, -1, false);
    auto* b = new CInstance(16, 0, 2, -1, false);
    a->spriteIndex = b->spriteIndex = sprite->index;
    OrientedBox boxA, boxB;
    a->ComputeOrientedBox(&boxA);
    b->ComputeOrientedBox(&boxB);
    EXPECT_FALSE(OrientedBox_Overlaps(boxA, boxB));
    b->x = 15.0f;
    b->ComputeOrientedBox(&boxB);
    EXPECT_TRUE(OrientedBox_Overlaps(boxA, boxB));
}

}  // namespace

}  // namespace oriented_box_test
