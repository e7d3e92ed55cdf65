// The frame model of a skeleton state: frames per loop, posing by image index with the
// loop-direction rules, mirroring and rotation through the root bone, frame queries,
// animation selection with and without mixing, and event frames.
#include "code/console.h"
#include "skeleton_test_support.h"

namespace skeleton_frames_test {

namespace {

TEST_F(SkeletonTest, HalfASecondAtSixtyHasThirtyFramesAndAnImageIndexPosesWithinTheLoop) {
    auto s = MakeState();
    ASSERT_TRUE(s->HasSkeleton());
    EXPECT_EQ(s->GetAnimationName(0), "walk");
    EXPECT_FLOAT_EQ(s->GetAnimationFrames(nullptr, 0), 30);
    EXPECT_EQ(s->GetAnimationDurationFrames("walk"), 30u);
    s->Pose(45, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(TrackTime(*s), 0.25f);
    EXPECT_NEAR(Bone(*s, "arm").rotation, 45, 1e-3);
    EXPECT_FLOAT_EQ(s->GetAnimationFrame(0), 15);
    // Without a room the older runtime counts 30 frames a second.
    g_CurrentRoom = nullptr;
    EXPECT_FLOAT_EQ(s->GetAnimationFrames(nullptr, 0), 15);
}

TEST_F(SkeletonTest, FrameStepsAcrossTheLoopPointFollowTheLastDirection) {
    const float frame = 0.5f / 30;  // seconds per frame of walk at 60
    const struct {
        const char* what;
        std::vector<float> before;  // image indices posed first
        float to;
        float frames;  // expected change of track time, in frames
    } cases[] = {
        {"forward over the loop point", {28, 29}, 0, 1},
        {"backward over the loop point", {1, 0}, 29, -1},
        {"no direction yet: the N - 1 rule", {29}, 0, 1},
        {"a plain forward step", {3}, 5, 2},
        {"a plain backward step", {5, 4}, 2, -2},
        // A reversal right after a forward step is taken as going on forward round the loop.
        {"a reversal continues the last direction", {5}, 3, 28},
        {"a long jump runs the short way forward", {2}, 20, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = MakeState();
        for (float f : c.before) s->Pose(f, 0, 0, 1, 1, 0, nullptr, nullptr);
        const float before = TrackTime(*s);
        s->Pose(c.to, 0, 0, 1, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(TrackTime(*s) - before, c.frames * frame, 1e-5);
    }
}

TEST_F(SkeletonTest, UnchangedPosesAreSkippedAndTheDirtyFlagForcesOne) {
    auto s = MakeState();
    s->Pose(6, 10, 20, 1, 1, 0, nullptr, nullptr);
    const float t = TrackTime(*s);
    Bone(*s, "root");
    s->skeleton->bones[2].worldX = -999;  // a recomputed world transform would overwrite this
    s->Pose(6, 10, 20, 1, 1, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(s->skeleton->bones[2].worldX, -999);
    EXPECT_FLOAT_EQ(TrackTime(*s), t);
    s->dirty = true;
    s->Pose(6, 10, 20, 1, 1, 0, nullptr, nullptr);
    EXPECT_NE(s->skeleton->bones[2].worldX, -999);
    EXPECT_FALSE(s->dirty);
}

// World position of the arm bone relative to the skeleton's position.
std::pair<float, float> ArmAt(CSkeletonInstance& s, float xscale, float yscale, float angle) {
    s.Pose(0, 100, 100, xscale, yscale, angle, nullptr, nullptr);
    const SkBone& arm = s.skeleton->bones[2];
    return {arm.worldX - 100, arm.worldY - 100};
}

TEST_F(SkeletonTest, NegativeScalesMirrorAndOneNegativeScaleTurnsTheOtherWay) {
    auto s = MakeState();
    const auto plainMinus = ArmAt(*s, 1, 1, -30);
    const auto plainPlus = ArmAt(*s, 1, 1, 30);
    const auto mirrored = ArmAt(*s, -1, 1, 30);
    EXPECT_NEAR(mirrored.first, -plainMinus.first, 1e-3);   // mirrored about the vertical ...
    EXPECT_NEAR(mirrored.second, plainMinus.second, 1e-3);  // ... of a turn by -30 degrees
    EXPECT_FLOAT_EQ(s->lastAngle, -30);
    EXPECT_FLOAT_EQ(s->skeleton->scaleX, -1);  // the instance's values are kept for the next pose
    const auto both = ArmAt(*s, -1, -1, 30);
    EXPECT_NEAR(both.first, -plainPlus.first, 1e-3);  // a half turn of the +30 pose
    EXPECT_NEAR(both.second, -plainPlus.second, 1e-3);
    // The root's own values are back after the pose.
    EXPECT_FLOAT_EQ(Bone(*s, "root").rotation, 0);
    EXPECT_FLOAT_EQ(Bone(*s, "root").scaleX, 1);
    // Scale magnitudes act through the root.
    const auto twice = ArmAt(*s, 2, 2, 0);
    const auto once = ArmAt(*s, 1, 1, 0);
    EXPECT_NEAR(twice.first, 2 * once.first, 1e-3);
    EXPECT_NEAR(twice.second, 2 * once.second, 1e-3);
}

TEST_F(SkeletonTest, FrameQueriesWrapAndSettingAFrameWrapsIntoTheLoop) {
    g_CurrentRoom = nullptr;  // 30 frames a second
    auto s = MakeState();
    s->SelectAnimation("idle", true, nullptr);
    s->state->GetCurrent(0)->trackTime = 1.25f;
    EXPECT_FLOAT_EQ(s->GetAnimationFrame(0), 7.5f);
    SetRoomSpeed(60);
    s->SelectAnimation("walk", true, nullptr);
    s->dirty = false;
    s->SetAnimationFrame(0, -10);
    EXPECT_FLOAT_EQ(TrackTime(*s), 20.0f / 60);
    EXPECT_TRUE(s->dirty);
    // Missing tracks answer 0 and change nothing.
    EXPECT_EQ(s->GetAnimationFrame(3), 0);
    EXPECT_EQ(s->GetAnimationFrame(-1), 0);
    EXPECT_EQ(s->GetAnimationFrames(nullptr, 7), 0);
    s->SetAnimationFrame(5, 3);
}

TEST_F(SkeletonTest, AZeroMixSelectionRestartsFromTheImageIndexAndAMixDoesNot) {
    auto s = MakeState();
    s->Pose(10, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_FALSE(s->SelectAnimation("idle", true, nullptr));
    EXPECT_EQ(s->lastFrame, 0);
    EXPECT_TRUE(s->dirty);
    s->Pose(10, 0, 0, 1, 1, 0, nullptr, nullptr);  // same image index: still posed
    EXPECT_NEAR(TrackTime(*s), 10.0f / 60, 1e-5);  // idle: 60 frames a loop at 60
    EXPECT_EQ(s->state->GetCurrent(0)->mixingFrom, nullptr);
    s->SetMix("idle", "walk", 0.25f);
    EXPECT_TRUE(s->SelectAnimation("walk", true, nullptr));
    EXPECT_FALSE(s->dirty);
    EXPECT_EQ(s->lastFrame, 10);
    EXPECT_FLOAT_EQ(s->state->GetCurrent(0)->mixDuration, 0.25f);
    // Unknown names change nothing; other tracks never report a restart.
    EXPECT_FALSE(s->SelectAnimation("missing", true, nullptr));
    EXPECT_EQ(s->GetAnimationName(0), "walk");
    EXPECT_FALSE(s->SelectAnimationOnTrack("idle", 1, false, nullptr));
    EXPECT_EQ(s->GetAnimationName(1), "idle");
    EXPECT_EQ(s->currentAnimation->name, "walk");
    EXPECT_FALSE(s->IsAnimationLooping(1));
    EXPECT_TRUE(s->IsAnimationLooping(0));
    s->state->GetCurrent(1)->trackTime = 1;
    EXPECT_TRUE(s->IsAnimationFinished(1));
    EXPECT_FALSE(s->IsAnimationFinished(0));
    s->ClearTrack(1);
    EXPECT_EQ(s->GetAnimationName(1), "");
}

TEST_F(SkeletonTest, EventFramesAndDurationsWarnAboutWhatIsMissing) {
    auto s = MakeState();
    EXPECT_EQ(s->GetEventFrames("walk", "step"), std::vector<float>{15});
    const struct {
        const char* animation;
        const char* event;
        const char* warning;
    } cases[] = {
        {"walk", "jump", "WARNING: Could not find event with name \"jump\" in animation \"walk\"\n"},
        {"idle", "step", "WARNING: Could not find any events in animation \"idle\"\n"},
        {"run", "step", "WARNING: Could not find animation \"run\"\n"},
    };
    for (const auto& c : cases) {
        Console_BeginCapture();
        EXPECT_TRUE(s->GetEventFrames(c.animation, c.event).empty());
        EXPECT_NE(Console_EndCapture().find(c.warning), std::string::npos) << c.animation;
    }
    EXPECT_FLOAT_EQ(s->GetAnimationDuration("idle"), 1);
    Console_BeginCapture();
    EXPECT_EQ(s->GetAnimationDuration("nope"), 0);
    EXPECT_EQ(s->GetAnimationDurationFrames("nope"), 0u);
    EXPECT_NE(Console_EndCapture().find("WARNING: Could not find animation \"nope\"\n"), std::string::npos);
}

}  // namespace

}  // namespace skeleton_frames_test
