// The built-in variable setters of an instance: speed against its components in single
// precision with whole-value snapping, the plain-draw flag, the stale box, the sprite and
// the depth-change queue.
#include <cmath>

#include "instance_test_support.h"
#include "object/collision_tree.h"

namespace instance_setters_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeObject;
using insttest::MakeSprite;

// Starts at (10, 20), which the position test relies on, with object index -1 and linking off, so
// no object settings reach it. A fresh one has a clear stale flag, so tests can check that flag
// without clearing it first.
CInstance* Plain() {
    return new CInstance(10.0f, 20.0f, 1, -1, false);
}

// Whole turns are added or taken off until the angle lies from 0 up to but not including 360: -90
// + 360 = 270, 450 - 360 = 90, -810 + 3 x 360 = 270. The y axis points down, so direction 90 at
// speed 4 gives vspeed -4. Exact comparison holds because results such as a cosine that is nearly
// zero are snapped to whole numbers.
TEST_F(InstanceTest, DirectionWrapsIntoZeroTo360AndTheComponentsFollowExactly) {
    struct Case {
        float speed, set, direction, hspeed, vspeed;
    };
    const Case cases[] = {
        {4.0f, -90.0f, 270.0f, 0.0f, 4.0f},    {4.0f, 720.0f, 0.0f, 4.0f, 0.0f},
        {4.0f, 90.0f, 90.0f, 0.0f, -4.0f},     {4.0f, 180.0f, 180.0f, -4.0f, 0.0f},
        {2.0f, -360.0f, 0.0f, 2.0f, 0.0f},     {2.0f, 450.0f, 90.0f, 0.0f, -2.0f},
        {0.0f, 45.0f, 45.0f, 0.0f, 0.0f},      {-3.0f, 0.0f, 0.0f, -3.0f, 0.0f},
        {10.0f, -810.0f, 270.0f, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        CInstance* inst = Plain();
        // Written straight to the field, so the components stay untouched until SetDirection
        // derives them. A negative speed is kept: -3 at direction 0 gives hspeed -3.
        inst->speed = c.speed;
        inst->SetDirection(c.set);
        EXPECT_EQ(inst->direction, c.direction) << "set " << c.set;
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit needs its own check; -360 is a
        // case that could leave one.
        EXPECT_FALSE(std::signbit(inst->direction)) << "no negative zero for " << c.set;
        EXPECT_EQ(inst->hspeed, c.hspeed) << "set " << c.set;
        EXPECT_EQ(inst->vspeed, c.vspeed) << "set " << c.set;
        EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    }
}

// The reverse path: speed is the length of (h, v), and direction is the angle with v negated,
// brought into 0 to 360. For (3, -4) that is 5 and about 53.13; (3, 4) points down and gives 360 -
// 53.13 = 306.87.
TEST_F(InstanceTest, ComponentsGiveSpeedAndDirection) {
    struct Case {
        float h, v, speed, direction;
    };
    const Case cases[] = {
        {3.0f, -4.0f, 5.0f, 53.13010f},   {3.0f, 4.0f, 5.0f, 306.86990f},
        {-3.0f, -4.0f, 5.0f, 126.86990f}, {0.0f, 2.0f, 2.0f, 270.0f},
        {0.0f, -2.0f, 2.0f, 90.0f},       {-1.0f, 0.0f, 1.0f, 180.0f},
        {1.0f, 0.0f, 1.0f, 0.0f},         {1.0f, 1.0f, std::sqrt(2.0f), 315.0f},
    };
    for (const Case& c : cases) {
        CInstance* inst = Plain();
        inst->SetHSpeed(c.h);
        inst->SetVSpeed(c.v);
        EXPECT_NEAR(inst->speed, c.speed, 1e-5) << c.h << "," << c.v;
        EXPECT_NEAR(inst->direction, c.direction, 1e-4) << c.h << "," << c.v;
        // The components stay exactly as set; only speed and direction are derived from them.
        EXPECT_EQ(inst->hspeed, c.h);
        EXPECT_EQ(inst->vspeed, c.v);
    }
    CInstance* still = Plain();
    still->SetHSpeed(0.0f);  // unchanged: nothing recomputed
    EXPECT_EQ(still->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
}

TEST_F(InstanceTest, ValuesWithinOneTenThousandthOfAWholeNumberSnap) {
    CInstance* inst = Plain();
    // 3-4-5 scaled so the speed lands 0.00004 off 10: snapped.
    inst->SetHSpeed(6.000024f);
    inst->SetVSpeed(-8.000032f);
    EXPECT_EQ(inst->speed, 10.0f);
    // A direction a hair under 360 snaps to 360 and wraps to 0.
    inst->SetHSpeed(1.0f);
    // The raw angle is about -0.00003 degrees, so it becomes 359.99997 before it is snapped.
    inst->SetVSpeed(0.0000005f);
    EXPECT_EQ(inst->direction, 0.0f);
    EXPECT_EQ(inst->speed, 1.0f);
    // Not within reach: kept as it is.
    inst->SetHSpeed(0.0f);
    // 0.0005 off a whole number, five times the reach.
    inst->SetVSpeed(-2.0005f);
    EXPECT_EQ(inst->speed, 2.0005f);
    // A half is never within reach of a whole number, so it stays as it is.
    inst->SetVSpeed(0.0f);
    inst->SetHSpeed(2.5f);
    EXPECT_EQ(inst->speed, 2.5f);
    // 0.00009 off, just inside the reach. Speed derived from components is a length, so the minus
    // sign shows up as direction 180.
    inst->SetHSpeed(-4.00009f);
    EXPECT_EQ(inst->speed, 4.0f);
    EXPECT_EQ(inst->direction, 180.0f);
    // Components from speed: cos(60) x 2 = 1 within float error, snapped exactly.
    inst->speed = 2.0f;
    inst->SetDirection(60.0f);
    EXPECT_EQ(inst->hspeed, 1.0f);
    // -2 x sin(60) is not near a whole number, so this component keeps its fraction while the
    // other one snaps.
    EXPECT_NEAR(inst->vspeed, -1.7320508f, 1e-6);
}

TEST_F(InstanceTest, StoringTheSamePositionLeavesTheBoxValid) {
    CInstance* inst = Plain();
    inst->ComputeBoundingBox();
    ASSERT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    // The coordinates Plain() gave it, so nothing moves.
    inst->SetPosition(10.0f, 20.0f);
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    inst->SetPosition(11.0f, 20.0f);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    EXPECT_EQ(inst->x, 11.0f);
    EXPECT_EQ(inst->y, 20.0f);

    // A skeleton sprite always counts as moved.
    CSprite* sprite = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    sprite->kind = SPRITE_KIND_SKELETON;
    // Set through the field, not SetSprite, so that only the position setter is under test.
    inst->spriteIndex = sprite->index;
    inst->ComputeBoundingBox();
    // Cleared by hand, so the flag checked below can only come from SetPosition, which gets the
    // position the instance already has.
    inst->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_BBOX_STALE);
    inst->SetPosition(11.0f, 20.0f);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
}

// The flag holds only while scale is 1, angle 0, alpha 1 and blend 0xFFFFFF. One value off its
// default drops it, and putting that value back restores it.
TEST_F(InstanceTest, ScaleAngleAlphaAndBlendKeepThePlainDrawFlag) {
    CInstance* inst = Plain();
    inst->UpdateDefaultDrawFlag();
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);
    struct Step {
        void (*change)(CInstance*);
        void (*undo)(CInstance*);
        // Whether the change affects the bounding box: scale and angle do, alpha and blend only
        // alter the colour.
        bool geometry;
    };
    // All steps share one instance, so each undo must restore the exact default; a value left
    // changed would keep the flag down and fail its own step and those after it.
    const Step steps[] = {
        {[](CInstance* i) { i->SetImageXScale(-1.0f); }, [](CInstance* i) { i->SetImageXScale(1.0f); }, true},
        {[](CInstance* i) { i->SetImageYScale(2.0f); }, [](CInstance* i) { i->SetImageYScale(1.0f); }, true},
        {[](CInstance* i) { i->SetImageAngle(30.0f); }, [](CInstance* i) { i->SetImageAngle(0.0f); }, true},
        {[](CInstance* i) { i->SetImageAlpha(0.5f); }, [](CInstance* i) { i->SetImageAlpha(1.0f); }, false},
        {[](CInstance* i) { i->SetImageBlend(0xFF0000); }, [](CInstance* i) { i->SetImageBlend(0xFFFFFF); },
         false},
    };
    for (const Step& step : steps) {
        // Without this, a stale flag left by a scale or angle step would make the alpha step fail.
        inst->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_BBOX_STALE);
        step.change(inst);
        EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);
        EXPECT_EQ((inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0, step.geometry);
        step.undo(inst);
        EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_PLAIN_DRAW, 0u);
    }
    inst->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_BBOX_STALE);
    inst->SetImageAngle(0.0f);  // the same value: nothing
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
}

TEST_F(InstanceTest, ASpriteWithFewerFramesResetsTheImageIndex) {
    CSprite* many = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    many->frameCount = 10;
    CSprite* few = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    few->frameCount = 4;
    CInstance* inst = Plain();
    inst->SetSprite(many->index);
    // Frame 6 exists among 10 frames but not among 4. Both fields are written directly, as marks
    // that show whether SetSprite touched them.
    inst->imageIndex = 6.5f;
    inst->frameCountSeen = 10.0f;

    inst->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_BBOX_STALE);
    inst->SetSprite(many->index);  // the same sprite: nothing at all
    EXPECT_EQ(inst->imageIndex, 6.5f);
    EXPECT_EQ(inst->frameCountSeen, 10.0f);
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);

    // A real change: 6.5 lies past the last of 4 frames, so the index restarts at 0, and the frame
    // count seen goes to -1, no longer matching any real count.
    inst->SetSprite(few->index);
    EXPECT_EQ(inst->imageIndex, 0.0f);
    EXPECT_EQ(inst->spriteIndex, few->index);
    EXPECT_EQ(inst->frameCountSeen, -1.0f);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);

    inst->imageIndex = 3.9f;  // frame 3 exists in both
    inst->SetSprite(many->index);
    // The fraction survives too: an index that fits the new sprite is not rounded.
    EXPECT_EQ(inst->imageIndex, 3.9f);
    inst->imageIndex = 4.0f;  // frame 4 is past the end of the small one
    inst->SetSprite(few->index);
    EXPECT_EQ(inst->imageIndex, 0.0f);
    inst->imageIndex = 2.0f;
    inst->SetSprite(-1);  // no sprite: no frames
    EXPECT_EQ(inst->imageIndex, 0.0f);
}

TEST_F(InstanceTest, ASequenceDrivenSpriteRewindsItsHeadToTheFirstKey) {
    // A made-up address that is only compared, never followed. Being static, it can be used in the
    // lambda without a capture.
    static CSequence* const kSequence = reinterpret_cast<CSequence*>(0x1000);
    InstanceEngineHooks hooks;
    hooks.sequenceFirstFramePosition = [](const CSequence* s, float* position) {
        *position = 12.0f;
        // The result tells whether a first key was found; here only the fake sequence has one.
        return s == kSequence;
    };
    Instance_SetEngineHooks(hooks);
    CSprite* sprite = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    sprite->frameCount = 2;
    sprite->sequence = kSequence;
    CInstance* inst = Plain();
    // Past the sprite's 2 frames, so the change resets the image index as well as moving the
    // sequence position from 40 to 12.
    inst->imageIndex = 5.0f;
    inst->sequencePosition = 40.0f;
    inst->SetSprite(sprite->index);
    EXPECT_EQ(inst->sequencePosition, 12.0f);
    EXPECT_EQ(inst->imageIndex, 0.0f);
    // Taken off again so that the made-up pointer does not stay behind in the sprite.
    sprite->sequence = nullptr;
}

TEST_F(InstanceTest, SettingTheMaskOrDepthOnlyActsOnAChange) {
    CInstance* inst = Plain();
    // -1 is the mask an unlinked instance already has, so this is no change.
    inst->SetMask(-1);
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
    inst->SetMask(3);
    EXPECT_EQ(inst->maskIndex, 3);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);

    inst->SetDepth(0.0f);
    EXPECT_EQ(DepthChangeList.Count(), 0);
    inst->SetDepth(-5.0f);
    // A second change while already queued updates the depth but adds no second entry, so the
    // queue holds the instance once, with its latest depth.
    inst->SetDepth(7.0f);
    EXPECT_EQ(inst->depth, 7.0f);
    EXPECT_EQ(DepthChangeList.Count(), 1) << "queued once";
    EXPECT_EQ(DepthChangeList.At(0), inst);
}

TEST_F(InstanceTest, ObjectSettingsReachTheInstanceWhenLinked) {
    CSprite* sprite = MakeSprite(8, 8, {0, 0, 7, 7}, 0, 0);
    CObjectKW* o = MakeObject(0);
    o->flags = OBJECT_DEF_SOLID | OBJECT_DEF_PERSISTENT | OBJECT_DEF_MANAGED;
    o->spriteIndex = sprite->index;
    o->maskIndex = 5;
    o->depth = -100;
    // Object index 0 with linking on: the constructor copies the sprite, mask, depth and flags set
    // above, so the object must be filled in first.
    auto* inst = new CInstance(0, 0, 1, 0, true);
    EXPECT_EQ(inst->spriteIndex, sprite->index);
    EXPECT_EQ(inst->maskIndex, 5);
    EXPECT_EQ(inst->depth, -100.0f);
    // The whole set is compared, so a flag too many fails as well; visible is absent because the
    // object's flags lack it.
    const uint32_t want = INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_MANAGED |
                          INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_CONSTRUCTED;
    // Membership of the collision tree is masked out, so the check holds whether or not the
    // instance is in it.
    EXPECT_EQ(inst->instanceFlags & ~static_cast<uint32_t>(INSTANCE_FLAG_IN_COLLISION_TREE), want);

    inst->SetSolid(false);
    inst->SetVisible(true);
    inst->SetPersistent(false);
    EXPECT_EQ(inst->instanceFlags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT), 0u);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_VISIBLE, 0u);
}

}  // namespace

}  // namespace instance_setters_test
