// Posing: world transforms (y up and y down), world-to-local, animation timelines, track
// mixing, events across the loop point, and the bounding polygons of a posed skeleton.
#include <gtest/gtest.h>

#include <cmath>

#include "skeleton/sk_animation.h"
#include "skeleton/sk_bounds.h"
#include "skeleton/sk_skeleton.h"
#include "skeleton_fixture.h"

namespace sk_pose_test {

namespace {

class SkPose : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(f.data, nullptr) << f.error;
        Sk_SetYDown(false);
    }
    void TearDown() override { Sk_SetYDown(false); }
    SkFixture f;
};

TEST_F(SkPose, ChildBonesFollowTheirParentsRotationScaleAndTheYFlip) {
    SkSkeleton s(f.data.get());
    SkBone& body = s.bones[1];
    const SkBone& arm = s.bones[2];
    body.rotation = 90;
    body.scaleX = 2;
    s.x = 100, s.y = 200;
    s.UpdateWorldTransform();
    // arm at (20, 30) in body space: body turned a quarter, stretched 2 along its x.
    EXPECT_NEAR(arm.worldX, 100 - 30, 1e-4);
    EXPECT_NEAR(arm.worldY, 200 + 10 + 40, 1e-4);
    EXPECT_NEAR(arm.WorldRotationX(), 90, 1e-4);
    EXPECT_NEAR(arm.WorldScaleX(), 2, 1e-4);
    Sk_SetYDown(true);
    s.UpdateWorldTransform();
    EXPECT_NEAR(arm.worldX, 100 - 30, 1e-4);
    EXPECT_NEAR(arm.worldY, 200 - 10 - 40, 1e-4);
    float lx = 0, ly = 0;
    body.WorldToLocal(arm.worldX, arm.worldY, &lx, &ly);
    EXPECT_NEAR(lx, 20, 1e-4);
    EXPECT_NEAR(ly, 30, 1e-4);
}

TEST_F(SkPose, TimelinesInterpolateBetweenKeysAndHoldAtTheEnds) {
    SkSkeleton s(f.data.get());
    const SkAnimation& walk = *f.data->FindAnimation("walk");
    SkAnimation_Apply(walk, &s, 0.25f, 1);
    EXPECT_NEAR(s.bones[2].rotation, 45, 1e-4);
    EXPECT_NEAR(s.bones[1].x, 5, 1e-4);
    EXPECT_NEAR(s.bones[1].y, 10, 1e-4);  // setup y plus a keyed 0
    SkAnimation_Apply(walk, &s, 0.9f, 1);
    EXPECT_NEAR(s.bones[2].rotation, 90, 1e-4);
    // Slot timelines: the head fades to red at half alpha and loses its attachment at 0.5 s.
    const SkAnimation& idle = *f.data->FindAnimation("idle");
    SkSlot& head = s.slots[2];
    ASSERT_NE(head.attachment, nullptr);
    SkAnimation_Apply(idle, &s, 0.25f, 1);
    EXPECT_NE(head.attachment, nullptr);
    EXPECT_NEAR(head.color.g, 0.75f, 1e-4);
    EXPECT_NEAR(s.bones[1].scaleX, 1.25f, 1e-4);
    SkAnimation_Apply(idle, &s, 1.0f, 1);
    EXPECT_EQ(head.attachment, nullptr);
    EXPECT_NEAR(head.color.a, 128 / 255.0f, 1e-4);
}

struct Heard {
    std::vector<std::string> names;
    std::vector<int32_t> tracks;
};

void Listen(SkAnimationState* state, int32_t type, int32_t track, const SkEvent* event) {
    auto* heard = static_cast<Heard*>(state->userData);
    EXPECT_EQ(type, SK_NOTIFY_EVENT);
    heard->names.push_back(event->data->name);
    heard->tracks.push_back(track);
}

TEST_F(SkPose, EventsFireOnceWhenPassedIncludingAcrossTheLoopPointAndNotBackwards) {
    SkSkeleton s(f.data.get());
    SkAnimationStateData sd(f.data.get());
    SkAnimationState state(&sd);
    Heard heard;
    state.userData = &heard;
    state.listener = Listen;
    state.SetAnimation(0, f.data->FindAnimation("walk"), true);
    state.Apply(&s);
    EXPECT_TRUE(heard.names.empty());
    const struct {
        float step;
        std::vector<std::string> expected;
    } steps[] = {
        {0.3f, {"step"}},         // 0 -> 0.3
        {0.15f, {"hit"}},         // -> 0.45
        {0.1f, {}},               // -> 0.55 (0.05 after the loop point)
        {0.25f, {"step"}},        // -> 0.3 of the second loop
        {-0.2f, {}},              // backwards: nothing
        {0.5f, {"step", "hit"}},  // wraps once more: (0.1, 0.5] then [0, 0.1]
    };
    for (const auto& st : steps) {
        heard.names.clear();
        state.Update(st.step);
        state.Apply(&s);
        EXPECT_EQ(heard.names, st.expected) << st.step;
    }
    EXPECT_EQ(heard.tracks.back(), 0);
}

TEST_F(SkPose, AMixCrossFadesFromThePreviousAnimationAndEndsAfterItsDuration) {
    SkSkeleton s(f.data.get());
    SkAnimationStateData sd(f.data.get());
    SkAnimation* walk = f.data->FindAnimation("walk");
    SkAnimation* idle = f.data->FindAnimation("idle");
    sd.SetMix(walk, idle, 0.2f);
    EXPECT_FLOAT_EQ(sd.GetMix(walk, idle), 0.2f);
    EXPECT_FLOAT_EQ(sd.GetMix(idle, walk), 0);
    SkAnimationState state(&sd);
    state.SetAnimation(0, walk, false);
    state.Update(0.5f);
    state.Apply(&s);
    EXPECT_NEAR(s.bones[1].x, 10, 1e-4);
    SkTrackEntry* e = state.SetAnimation(0, idle, true);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->mixDuration, 0.2f);
    ASSERT_NE(e->mixingFrom, nullptr);
    state.Update(0.1f);
    state.Apply(&s);
    // Half way: body x keyed only by walk stays at walk's value; scale blends halfway.
    EXPECT_NEAR(s.bones[1].x, 10, 1e-4);
    EXPECT_NEAR(s.bones[1].scaleX, 1 + 0.5f * 0.1f, 1e-4);
    state.Update(0.2f);
    EXPECT_EQ(state.GetCurrent(0)->mixingFrom, nullptr);
    // Fading out to the empty animation returns the keyed values to the setup pose.
    state.SetAnimation(0, walk, true);
    state.Update(0.25f);
    state.SetEmptyAnimation(0, 1.0f);
    state.Update(0.5f);
    state.Apply(&s);
    EXPECT_NEAR(s.bones[2].rotation, 0.5f * 90 * 0.5f, 1e-3);  // walk at 0.25 s + 0.5 s wraps to 0.25
    EXPECT_EQ(state.SetAnimation(-1, walk, true), nullptr);
    EXPECT_EQ(state.SetAnimation(kSkMaxTrack + 1, walk, true), nullptr);
}

TEST_F(SkPose, BoundsHoldTheBoxPolygonAndAnswerPointsAndSegments) {
    SkSkeleton s(f.data.get());
    s.x = 50, s.y = 50;
    Sk_SetYDown(true);
    s.UpdateWorldTransform();
    SkBounds b;
    b.Update(s, true);
    ASSERT_EQ(b.boxes.size(), 1u);
    EXPECT_FLOAT_EQ(b.minX, 30);
    EXPECT_FLOAT_EQ(b.maxX, 70);
    EXPECT_FLOAT_EQ(b.minY, -50);
    EXPECT_FLOAT_EQ(b.maxY, 50);
    EXPECT_NE(b.ContainsPoint(50, 0), nullptr);
    EXPECT_EQ(b.ContainsPoint(75, 0), nullptr);
    EXPECT_NE(b.IntersectsSegment(0, 0, 100, 0), nullptr);     // crosses both sides
    EXPECT_EQ(b.IntersectsSegment(40, 0, 60, 0), nullptr);     // wholly inside
    EXPECT_EQ(b.IntersectsSegment(80, -60, 80, 60), nullptr);  // beside it
}

TEST(SkBoundsPolygon, AxisAlignedSegmentsMeetSlantedEdgesWhereverTheyCross) {
    // A triangle with a slanted edge from (140, 100) to (100, 60); level and upright
    // segments across it at many heights (an intersection point computed in floats lands
    // off such a segment by rounding).
    const std::vector<float> triangle = {100, 100, 140, 100, 100, 60};
    int missed = 0;
    for (int i = 1; i < 400; ++i) {
        const float y = 60 + 0.1f * static_cast<float>(i);
        missed += !SkBounds::PolygonIntersects(triangle, 90, y, 150, y);
        missed += !SkBounds::PolygonIntersects(triangle, y + 40, 50, y + 40, 110);
    }
    EXPECT_EQ(missed, 0);
    // Touching a corner counts; running alongside an edge without touching does not.
    EXPECT_TRUE(SkBounds::PolygonIntersects(triangle, 140, 100, 150, 110));
    EXPECT_FALSE(SkBounds::PolygonIntersects(triangle, 90, 101, 150, 101));
}

}  // namespace

}  // namespace sk_pose_test
