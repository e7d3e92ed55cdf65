// Animation curves: sampling of the three channel types, evaluation over the samples, the
// resampling rule driven by change stamps, and the curve table.
#include <gtest/gtest.h>

#include <cmath>

#include "sequence/sequence_test_support.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"

namespace anim_curve_test {

namespace {

using seqtest::Channel;
using seqtest::Point;

class AnimCurveTest : public seqtest::SequenceTest {};

TEST_F(AnimCurveTest, LinearChannelEvaluatesBetweenAndClampsOutsidePoints) {
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 0.0f}, {1.0f, 10.0f}});
    EXPECT_FLOAT_EQ(c->Evaluate(0.25f), 2.5f);
    EXPECT_FLOAT_EQ(c->Evaluate(1.7f), 10.0f);
    EXPECT_FLOAT_EQ(c->Evaluate(-3.0f), 0.0f);
    // A linear channel keeps one sample per point; its 16 iterations add none.
    EXPECT_EQ(c->samples.size(), 2u);
}

TEST_F(AnimCurveTest, SampleCountsByTypeIterationsAndPoints) {
    struct Case {
        int32_t type;
        int32_t iterations;
        // With 0 iterations the segments add nothing and only the closing sample remains: 2 x 0 +
        // 1 = 1. A negative count must act like 0, since 2 x -2 + 1 would give a size of -3.
        size_t expected;
    } cases[] = {
        {ANIMCURVE_BEZIER, 16, 65},                   // (3 - 1) x 32 + 1
        {ANIMCURVE_CATMULL_ROM, 16, 33},              // (3 - 1) x 16 + 1
        {ANIMCURVE_LINEAR, 16, 3},       {5, 16, 3},  // an unknown type samples as linear
        {ANIMCURVE_BEZIER, 0, 1},        {ANIMCURVE_CATMULL_ROM, -2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << k.type << " iterations " << k.iterations);
        CAnimCurveChannel* c = Channel(k.type, k.iterations, {{0.0f, 0.0f}, {0.5f, 4.0f}, {1.0f, 1.0f}});
        c->Resample();
        EXPECT_EQ(c->samples.size(), k.expected);
        // The last sample is the last point unchanged.
        EXPECT_FLOAT_EQ(c->samples.back().x, 1.0f);
        // Where only one sample is left, it is therefore the last point and not the first.
        EXPECT_FLOAT_EQ(c->samples.back().y, 1.0f);
    }
}

TEST_F(AnimCurveTest, CurvedTypesNeedTwoPoints) {
    for (int32_t type : {ANIMCURVE_BEZIER, ANIMCURVE_CATMULL_ROM}) {
        CAnimCurveChannel* c = Channel(type, 16, {{0.5f, 7.0f}});
        c->Resample();
        EXPECT_TRUE(c->samples.empty());
        // One point forms no segment, so there are no samples, and evaluation falls back to 0
        // instead of the point's own 7.
        EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 0.0f);
    }
    // A linear channel with one point gives that point's value everywhere.
    EXPECT_FLOAT_EQ(Channel(ANIMCURVE_LINEAR, 16, {{0.5f, 7.0f}})->Evaluate(0.9f), 7.0f);
}

TEST_F(AnimCurveTest, BezierSamplesFollowTheCubicThroughTheHandles) {
    // 2 iterations give 4 steps and 5 samples, at t = 0, 0.25, 0.5, 0.75 and 1, so samples[2] is
    // the middle of the curve.
    CAnimCurveChannel* c = Channel(ANIMCURVE_BEZIER, 2, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Handles are offsets from their point. The control points are (0, 0) + (0, 1) = (0, 1) and
    // (1, 1) + (0, 0) = (1, 1); read as absolute positions, the second would be (0, 0) and the
    // middle y 0.5 instead of 0.875.
    c->points[0]->handleOutX = 0.0f;
    c->points[0]->handleOutY = 1.0f;
    c->points[1]->handleInX = 0.0f;
    c->points[1]->handleInY = 0.0f;
    c->Resample();
    ASSERT_EQ(c->samples.size(), 5u);
    // t = 0.5: x = 0.125 x 0 + 0.375 x 0 + 0.375 x 1 + 0.125 x 1, y = 0.375 x 1 + 0.375 x 1 + 0.125.
    EXPECT_FLOAT_EQ(c->samples[2].x, 0.5f);
    EXPECT_FLOAT_EQ(c->samples[2].y, 0.875f);
    EXPECT_FLOAT_EQ(c->samples[0].x, 0.0f);
}

// The samples of a catmull-rom channel through values, as (x, y) pairs.
std::vector<CurveSample> CatmullSamples(std::initializer_list<std::pair<float, float>> points) {
    // 8 iterations give 8 samples per segment plus one: 17 for three points, 25 for four.
    CAnimCurveChannel* c = Channel(ANIMCURVE_CATMULL_ROM, 8, points);
    c->Resample();
    return c->samples;
}

TEST_F(AnimCurveTest, CatmullRomScalesValuesIntoOneRangeBeforeTakingKnots) {
    // Values 100..300 scale to 0..1 (shift 100, factor 1/200); 0.2..0.7 only shift by 0.2,
    // since a span below 1 is raised to 1. Either way the spline is that of the scaled points
    // mapped back.
    const auto wide = CatmullSamples({{0.0f, 100.0f}, {0.4f, 300.0f}, {1.0f, 200.0f}});
    // The wide values after scaling: (100 - 100) / 200 = 0, (300 - 100) / 200 = 1 and (200 - 100)
    // / 200 = 0.5.
    const auto unit = CatmullSamples({{0.0f, 0.0f}, {0.4f, 1.0f}, {1.0f, 0.5f}});
    const auto narrow = CatmullSamples({{0.0f, 0.2f}, {0.4f, 0.7f}, {1.0f, 0.45f}});
    // The narrow values less 0.2: 0, 0.5 and 0.25. Stretching them to 0..1 as well would change
    // the distances between points, and with them the x of the samples.
    const auto half = CatmullSamples({{0.0f, 0.0f}, {0.4f, 0.5f}, {1.0f, 0.25f}});
    ASSERT_EQ(wide.size(), 17u);
    ASSERT_EQ(narrow.size(), 17u);
    for (size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(wide[i].x, unit[i].x);
        // Mapping back multiplies by 200, which enlarges rounding errors too, hence a wider
        // tolerance than for the narrow values.
        EXPECT_NEAR(wide[i].y, 100.0f + 200.0f * unit[i].y, 1e-3);
        EXPECT_FLOAT_EQ(narrow[i].x, half[i].x);
        EXPECT_NEAR(narrow[i].y, 0.2f + half[i].y, 1e-5);
    }
}

TEST_F(AnimCurveTest, CatmullRomKeepsXMonotonicInsideEachSegmentAndSurvivesCoincidentPoints) {
    // The two middle points coincide, so the distance between their knots is zero. Dividing by it
    // would give NaN, which the loop looks for.
    const auto samples = CatmullSamples({{0.0f, 0.0f}, {0.1f, 5.0f}, {0.1f, 5.0f}, {1.0f, -3.0f}});
    ASSERT_EQ(samples.size(), 25u);
    for (size_t i = 1; i < samples.size(); ++i) {
        // Equal neighbours are allowed, because the segment between the coincident points has no
        // width.
        EXPECT_GE(samples[i].x, samples[i - 1].x) << i;
        EXPECT_FALSE(std::isnan(samples[i].y)) << i;
    }
}

TEST_F(AnimCurveTest, EqualXSamplesGiveTheFirstValue) {
    CAnimCurveChannel* c =
        Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 1.0f}, {0.5f, 2.0f}, {0.5f, 8.0f}, {1.0f, 9.0f}});
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 8.0f);  // the pair found starts at the second 0.5
    CAnimCurveChannel* flat = Channel(ANIMCURVE_LINEAR, 16, {{0.5f, 3.0f}, {0.5f, 6.0f}});
    // Both samples share one x, so there is no width to interpolate over, and the first of the
    // pair decides.
    EXPECT_FLOAT_EQ(flat->Evaluate(0.5f), 3.0f);
}

TEST_F(AnimCurveTest, ChangedPointResamplesOnNextEvaluationOnly) {
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 0.0f}, {1.0f, 10.0f}});
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 5.0f);
    EXPECT_FALSE(c->NeedsResample());
    // A value written without marking the point changed is not seen.
    c->points[1]->value = 20.0f;
    // Evaluation reads the stored samples, and only a newer stamp makes it rebuild them.
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 5.0f);
    c->points[1]->MarkChanged();
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 10.0f);
    EXPECT_FALSE(c->NeedsResample());
    // Resampling has to bring the channel's stamp up to that of its points, or the channel would
    // count as outdated on each evaluation.
    EXPECT_GE(c->changeStamp, c->points[1]->changeStamp);
}

TEST_F(AnimCurveTest, CurveStampRisesWithAChangedPointUnderIt) {
    auto* curve = new CAnimCurve();
    CAnimCurveChannel* c = Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    curve->AppendChannel(c);
    c->Evaluate(0.5f);
    const int32_t before = curve->changeStamp;
    // The result is ignored: the call itself may raise the curve's stamp from the objects below
    // it, so settled must be read after it.
    curve->ChangedSince(before);  // settles the stamps once
    const int32_t settled = curve->changeStamp;
    EXPECT_FALSE(curve->ChangedSince(settled));
    c->points[0]->MarkChanged();
    // Only the point was marked, so the curve has to look down through its channel to notice, and
    // its own stamp rises as it does.
    EXPECT_TRUE(curve->ChangedSince(settled));
    EXPECT_GT(curve->changeStamp, settled);
}

TEST_F(AnimCurveTest, TableReusesLowestSlotAndLooksUpByName) {
    CAnimCurve* a = AnimCurveManager::CreateCurve();
    CAnimCurve* b = AnimCurveManager::CreateCurve();
    CAnimCurve* c = AnimCurveManager::CreateCurve();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ(c->id, 2);
    // Room for four with three in use: slot 3 is free, and 4 is the first index out of range, as
    // tested at the end.
    EXPECT_EQ(AnimCurveManager::Capacity(), 4);
    b->name = "twin";
    c->name = "twin";
    // Of two equal names the lowest slot wins, so the answer moves to 2 only once slot 1 is
    // emptied.
    EXPECT_EQ(AnimCurve_Find("twin"), 1);
    EXPECT_EQ(AnimCurve_Find("none"), -1);
    // A curve that was never named gives null, not an empty string.
    EXPECT_EQ(AnimCurve_Name(0), nullptr);
    EXPECT_STREQ(AnimCurve_Name(2), "twin");
    AnimCurveManager::RemoveCurve(b);
    EXPECT_FALSE(AnimCurve_Exists(1));
    EXPECT_FALSE(AnimCurveManager::Contains(b));
    EXPECT_EQ(AnimCurve_Find("twin"), 2);
    // The freed slot 1 is taken before the unused slot 3, and the other curves keep their ids.
    EXPECT_EQ(AnimCurveManager::CreateCurve()->id, 1);
    EXPECT_EQ(AnimCurveManager::Count(), 3);
    EXPECT_EQ(AnimCurveManager::GetCurve(-1), nullptr);
    EXPECT_EQ(AnimCurveManager::GetCurve(4), nullptr);
}

}  // namespace

}  // namespace anim_curve_test
