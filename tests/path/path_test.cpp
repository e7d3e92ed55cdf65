// The path record: computed points and length of straight and smooth, open and closed
// paths, position lookup, and the editing operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "path/path.h"

namespace path_test {

namespace {

// Checks the path record's derived data against values worked out by hand or from the curve
// formula. A path keeps the points it is given and derives a second list of computed points with
// running distances; length, and position and speed at a fraction, follow from those. Straight
// paths go from point to point, while smooth ones curve between the midpoints of neighbouring
// points, using the points as controls. Tests build a path, edit or transform it, then read the
// derived values, so a list that was not refreshed shows up as a wrong length or position.
struct Pt {
    float x, y;
};

// Every point gets speed 100, so tests built on this vary only the geometry and the settings.
CPath Make(std::vector<Pt> points, uint32_t kind, bool closed, int32_t precision = 4) {
    CPath p;
    p.SetKind(static_cast<int32_t>(kind));
    p.SetClosed(closed);
    p.SetPrecision(precision);
    for (const Pt& q : points) p.AddPoint(q.x, q.y, 100.0f);
    return p;
}

// The sizes are asserted first because the loop indexes both lists by the computed size. A failed
// ASSERT leaves only this helper; the calling test carries on.
void ExpectComputed(const CPath& p, const std::vector<Pt>& expected, float tolerance = 1e-4f) {
    const auto& c = p.GetComputed();
    ASSERT_EQ(c.size(), expected.size());
    for (size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(c[i].y, expected[i].y, tolerance);
    }
}

// The quadratic curve from p0 with control p1 to p2 at t, written from its formula.
Pt Quadratic(Pt p0, Pt p1, Pt p2, float t) {
    // The three weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
    const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    return Pt{a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
}

TEST(Path, ANewPathIsStraightClosedWithPrecisionFourAndNoPoints) {
    CPath p;
    EXPECT_EQ(p.GetKind(), PATH_KIND_STRAIGHT);
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetPrecision(), 4u);
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(p.GetLength(), 0.0f);
    const PathPosition at = p.GetPosition(0.5f);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.speed, 100.0f) << "a path without points runs at full speed";
}

TEST(Path, StraightPathsOpenAndClosed) {
    const CPath closed = Make({{0, 0}, {100, 0}}, PATH_KIND_STRAIGHT, true);
    // Closing adds the start once more as a last computed point, which makes the way back part of
    // the length.
    ExpectComputed(closed, {{0, 0}, {100, 0}, {0, 0}});
    EXPECT_EQ(closed.GetLength(), 200.0f);
    EXPECT_EQ(closed.GetComputed()[1].distance, 100.0f);

    const CPath open = Make({{0, 0}, {100, 0}}, PATH_KIND_STRAIGHT, false);
    EXPECT_EQ(open.GetLength(), 100.0f);

    const struct {
        const CPath* path;
        float fraction, x, y;
    } cases[] = {
        {&closed, 0.25f, 50, 0}, {&closed, 0.75f, 50, 0}, {&closed, 0.5f, 100, 0}, {&closed, 1.0f, 0, 0},
        {&open, 0.5f, 50, 0},    {&open, -3.0f, 0, 0},    {&open, 7.0f, 100, 0},   {&open, 1.0f, 100, 0},
    };
    // On the closed path 0.75 is 150 of 200 pixels, so 50 pixels into the way back, at x = 50.
    // Fractions outside 0 to 1, here -3 and 7, are held to the ends of the path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        const PathPosition at = c.path->GetPosition(c.fraction);
        EXPECT_NEAR(at.x, c.x, 1e-4);
        EXPECT_NEAR(at.y, c.y, 1e-4);
    }
}

TEST(Path, ThePointSpeedIsInterpolatedAlongTheLength) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(30, 40, 50);  // 50 pixels
    p.AddPoint(30, 90, 0);   // 50 more
    EXPECT_EQ(p.GetLength(), 100.0f);
    // A quarter of 100 pixels is 25, halfway along the first step: speed halfway from 100 to 50 is
    // 75, and the position is (15, 20). At 0.75 it is halfway along the second step, giving speed
    // 25 and y = 65.
    EXPECT_NEAR(p.GetSpeed(0.25f), 75.0f, 1e-4);
    EXPECT_NEAR(p.GetSpeed(0.75f), 25.0f, 1e-4);
    EXPECT_NEAR(p.GetX(0.25f), 15.0f, 1e-4);
    EXPECT_NEAR(p.GetY(0.25f), 20.0f, 1e-4);
    EXPECT_NEAR(p.GetY(0.75f), 65.0f, 1e-4);
}

TEST(Path, RepeatedPointsGiveAZeroLengthStepThatIsSkipped) {
    // Two computed points at the same distance: the lookup takes the first of the pair.
    CPath p = Make({{0, 0}, {10, 0}, {10, 0}, {20, 0}}, PATH_KIND_STRAIGHT, false);
    EXPECT_EQ(p.GetLength(), 20.0f);
    // The distances are 0, 10, 10 and 20, and half the length falls exactly on the pair.
    // Interpolating within the zero-length step would divide zero by zero.
    EXPECT_NEAR(p.GetX(0.5f), 10.0f, 1e-5);
    EXPECT_NEAR(p.GetX(0.75f), 15.0f, 1e-5);
}

TEST(Path, SmoothPathsOfFewPointsAndPrecisionZero) {
    ExpectComputed(Make({{0, 0}, {100, 50}}, PATH_KIND_SMOOTH, false), {{0, 0}, {100, 50}});
    const CPath single = Make({{7, 9}}, PATH_KIND_SMOOTH, false);
    // An open smooth path adds its first and last points around the curve; with one point they are
    // the same, so it appears twice.
    ExpectComputed(single, {{7, 9}, {7, 9}});
    EXPECT_EQ(single.GetLength(), 0.0f);
    EXPECT_EQ(single.GetPosition(0.5f).x, 7.0f);

    const std::vector<Pt> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Precision 0 allows no curve points at all. The open path still has its two ends, but a
    // closed one adds no ends, so its list stays empty and its length 0.
    ExpectComputed(Make(square, PATH_KIND_SMOOTH, false, 0), {{0, 0}, {0, 100}});
    const CPath closed = Make(square, PATH_KIND_SMOOTH, true, 0);
    EXPECT_TRUE(closed.GetComputed().empty());
    EXPECT_EQ(closed.GetLength(), 0.0f);
    ExpectComputed(Make({}, PATH_KIND_SMOOTH, false), {});
}

TEST(Path, ALongSmoothSegmentIsTheCurveAtSixteenths) {
    // Three open points give a single segment, from midpoint (50, 0) to midpoint (100, 50) with
    // control (100, 0). Precision 4 halves it four levels deep, giving 2^4 - 1 = 15 inner points,
    // and the path's two ends bring the list to 17.
    const CPath p = Make({{0, 0}, {100, 0}, {100, 100}}, PATH_KIND_SMOOTH, false);
    std::vector<Pt> expected = {{0, 0}};
    for (int k = 1; k < 16; ++k) expected.push_back(Quadratic({50, 0}, {100, 0}, {100, 50}, k / 16.0f));
    expected.push_back({100, 100});
    ExpectComputed(p, expected);
    // The length is the sum of the steps between the computed points.
    float length = 0;
    for (size_t i = 1; i < expected.size(); ++i)
        length += std::hypot(expected[i].x - expected[i - 1].x, expected[i].y - expected[i - 1].y);
    EXPECT_NEAR(p.GetLength(), length, 1e-3);
}

TEST(Path, SmoothSubdivisionStopsAtFourPixels) {
    // Segment (2,0), control (4,0), end (4,2): both halves within 4 pixels, only the middle.
    ExpectComputed(Make({{0, 0}, {4, 0}, {4, 4}}, PATH_KIND_SMOOTH, false), {{0, 0}, {3.5f, 0.5f}, {4, 4}});
    // One long half, one short: the control lies 20 pixels from the start, 0.5 from the end.
    const CPath p = Make({{0, 0}, {40, 0}, {41, 0}}, PATH_KIND_SMOOTH, false, 2);
    // Segment (20,0) ctrl (40,0) end (40.5,0): M = 35.125; the first half (20, 30, 35.125)
    // gives its middle 28.78125; the second half is too short.
    ExpectComputed(p, {{0, 0}, {28.78125f, 0}, {35.125f, 0}, {41, 0}});
}

TEST(Path, AClosedSmoothPathOfPrecisionOneHasAPointPerSegmentAndReturnsToItsStart) {
    const std::vector<Pt> c = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    std::vector<Pt> expected;
    for (size_t i = 0; i < 4; ++i) {
        // The indices wrap, so the segments go on past the last point to the first. For i = 0 the
        // curve runs from (50, 0) to (100, 50) about (100, 0), and its middle is (87.5, 12.5).
        const Pt a = c[i], b = c[(i + 1) % 4], d = c[(i + 2) % 4];
        expected.push_back(
            Quadratic({(a.x + b.x) / 2, (a.y + b.y) / 2}, b, {(b.x + d.x) / 2, (b.y + d.y) / 2}, 0.5f));
    }
    // The list closes on its first computed point, which is a point on the curve and not one of
    // the given corners.
    expected.push_back(expected.front());
    ExpectComputed(Make(c, PATH_KIND_SMOOTH, true, 1), expected);
}

TEST(Path, KindAndPrecisionAreBounded) {
    CPath p;
    // Only 1 selects smooth; other values, whether above or below, fall back to straight.
    p.SetKind(5);
    EXPECT_EQ(p.GetKind(), PATH_KIND_STRAIGHT);
    p.SetKind(1);
    EXPECT_EQ(p.GetKind(), PATH_KIND_SMOOTH);
    p.SetKind(-1);
    EXPECT_EQ(p.GetKind(), PATH_KIND_STRAIGHT);
    // Precision is clamped to 0..8 instead of being refused.
    p.SetPrecision(20);
    EXPECT_EQ(p.GetPrecision(), 8u);
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 0u);
}

TEST(Path, PointEditingKeepsTheComputedPointsCurrent) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(10, 0, 100);
    p.InsertPoint(2, 10, 10, 50);  // i = count appends
    p.InsertPoint(1, 5, 0, 100);
    p.InsertPoint(5, 99, 99, 1);  // past the end: nothing
    p.InsertPoint(-1, 99, 99, 1);
    ASSERT_EQ(p.GetCount(), 4);
    // The points are now (0, 0), (5, 0), (10, 0) and (10, 10): 5 + 5 + 10 = 20.
    EXPECT_EQ(p.GetLength(), 20.0f);
    EXPECT_EQ(p.GetPoint(3).speed, 50.0f);

    p.ChangePoint(3, 10, 30, 100);
    EXPECT_EQ(p.GetLength(), 40.0f);
    p.ChangePoint(4, 0, 0, 0);
    // Three points remain after this, so index 3, valid a moment ago, is now past the end and the
    // next call does nothing.
    p.DeletePoint(1);
    p.DeletePoint(3);
    p.DeletePoint(-1);
    ASSERT_EQ(p.GetCount(), 3);
    EXPECT_EQ(p.GetPoint(1).x, 10.0f);
    // The deleted point (5, 0) lay on the straight line between its neighbours, so the length
    // stays 10 + 30 = 40.
    EXPECT_EQ(p.GetLength(), 40.0f);

    // An index outside the path yields a point of zeros, so callers get a readable reference even
    // then.
    for (int32_t i : {-1, 3, INT32_MAX}) {
        const PathPoint& none = p.GetPoint(i);
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(none.y, 0.0f);
        EXPECT_EQ(none.speed, 0.0f);
    }
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_TRUE(p.GetComputed().empty());
    EXPECT_EQ(p.GetLength(), 0.0f);
}

TEST(Path, TransformsWorkAboutTheCentreOfTheBoundingBox) {
    const std::vector<Pt> points = {{0, 0}, {100, 0}, {100, 50}};  // centre (50, 25)
    struct Case {
        const char* name;
        void (*apply)(CPath&);
        std::vector<Pt> expected;
    };
    const Case cases[] = {
        {"shift", [](CPath& p) { p.Shift(5, -5); }, {{5, -5}, {105, -5}, {105, 45}}},
        {"rescale", [](CPath& p) { p.Rescale(2, 0.5f); }, {{-50, 12.5f}, {150, 12.5f}, {150, 37.5f}}},
        {"mirror", [](CPath& p) { p.Mirror(); }, {{100, 0}, {0, 0}, {0, 50}}},
        {"flip", [](CPath& p) { p.Flip(); }, {{0, 50}, {100, 50}, {100, 0}}},
        // 90 degrees turns counter-clockwise on screen: right of the centre goes up.
        {"rotate", [](CPath& p) { p.Rotate(90); }, {{25, 75}, {25, -25}, {75, -25}}},
        {"reverse", [](CPath& p) { p.Reverse(); }, {{100, 50}, {100, 0}, {0, 0}}},
    };
    // For the rescale case, the corner (0, 0) is 50 left of and 25 above the centre: x becomes 50
    // - 50 * 2 = -50 and y becomes 25 - 25 * 0.5 = 12.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPath p = Make(points, PATH_KIND_STRAIGHT, false);
        c.apply(p);
        ExpectComputed(p, c.expected, 1e-3f);
    }
    CPath empty;
    empty.Rotate(45);
    // Starting from 1 shows that an empty path really writes zeros, and does not leave the outputs
    // untouched.
    float cx = 1, cy = 1;
    empty.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
}

TEST(Path, AppendKeepsItsOwnSettingsAndAssignCopiesThem) {
    CPath a = Make({{0, 0}, {10, 0}}, PATH_KIND_STRAIGHT, false, 2);
    const CPath b = Make({{10, 10}}, PATH_KIND_SMOOTH, true, 7);
    a.Append(b);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a.GetKind(), PATH_KIND_STRAIGHT);
    EXPECT_FALSE(a.GetClosed());
    EXPECT_EQ(a.GetPrecision(), 2u);
    // The smooth, closed source adds only its point: the result is still straight and open, so 10
    // across plus 10 down is 20.
    EXPECT_EQ(a.GetLength(), 20.0f);

    a.Append(a);  // its own points, copied before they are appended
    ASSERT_EQ(a.GetCount(), 6);
    // Indices 3 to 5 are the copies of 0 to 2, so 3 is (0, 0) again and 5 is (10, 10).
    EXPECT_EQ(a.GetPoint(3).x, 0.0f);
    EXPECT_EQ(a.GetPoint(5).y, 10.0f);

    a.Assign(b);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetKind(), PATH_KIND_SMOOTH);
    EXPECT_TRUE(a.GetClosed());
    EXPECT_EQ(a.GetPrecision(), 7u);
    EXPECT_EQ(a.GetComputed().size(), b.GetComputed().size());
}

}  // namespace

}  // namespace path_test
