// The saved form of an instance, checked against bytes written out by hand.
#include <cstdint>
#include <vector>

#include "buffer/buffer.h"
#include "code/value.h"
#include "instance_test_support.h"

namespace instance_serialise_test {

namespace {

using insttest::InstanceTest;

// Little-endian bytes of 32- and 64-bit words.
void Word(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
void Word64(std::vector<uint8_t>& out, uint64_t w) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

std::vector<uint8_t> Written(const IBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.used);
}

// A small persistent instance at (16, 32) with a stale box, alarm 0 at 5 and no sprite.
CInstance* SmallInstance() {
    auto* inst = new CInstance(16.0f, 32.0f, 7, -1, false);
    inst->instanceFlags |= INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_BBOX_STALE;
    inst->imageIndex = 2.5f;
    inst->depth = -10.0f;
    inst->bbox = InstanceBBox{1, 2, 3, 4};
    inst->SetAlarm(0, 5);
    return inst;
}

// The words every small instance starts with, up to and including the alarms. Floats
// are given as their bit patterns: 1.0 = 3F800000, 2.5 = 40200000, -10 = C1200000,
// 16 = 41800000, 32 = 42000000, 270 = 43870000.
void SmallInstanceHead(std::vector<uint8_t>& g) {
    Word(g, 7);           // id
    Word(g, 0x01000040);  // flags: constructed, persistent (the stale bit is cleared first)
    Word(g, 0xFFFFFFFF);  // object index -1
    Word(g, 0xFFFFFFFF);  // sprite index -1
    Word(g, 0x40200000);  // image index 2.5
    Word(g, 0x3F800000);  // image speed 1
    Word(g, 0x3F800000);  // x scale
    Word(g, 0x3F800000);  // y scale
    Word(g, 0x00000000);  // angle
    Word(g, 0x3F800000);  // alpha
    Word(g, 0x00FFFFFF);  // blend
    Word(g, 0xFFFFFFFF);  // mask index -1
    Word(g, 0xC1200000);  // depth -10
    Word(g, 0x41800000);  // x 16
    Word(g, 0x42000000);  // y 32
    Word(g, 0x41800000);  // xstart
    Word(g, 0x42000000);  // ystart
    Word(g, 0x41800000);  // xprevious
    Word(g, 0x42000000);  // yprevious
    Word(g, 0x00000000);  // direction
    Word(g, 0x00000000);  // speed
    Word(g, 0x00000000);  // friction
    Word(g, 0x43870000);  // gravity direction 270
    Word(g, 0x00000000);  // gravity
    Word(g, 0x00000000);  // hspeed
    Word(g, 0x00000000);  // vspeed
    // Without a sprite the recomputed box is the position: left, right, top, bottom.
    Word(g, 0x41800000);
    Word(g, 0x41800000);
    Word(g, 0x42000000);
    Word(g, 0x42000000);
    Word(g, 1);  // persistent
    Word(g, 5);  // alarm 0
    for (int i = 1; i < 12; ++i) Word(g, 0xFFFFFFFF);
}

TEST_F(InstanceTest, SerialiseWritesTheExactSavedForm) {
    CInstance* inst = SmallInstance();
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    ASSERT_TRUE(inst->Serialise(&buffer));

    std::vector<uint8_t> golden;
    SmallInstanceHead(golden);
    Word(golden, 0);           // no path and time-line record
    Word(golden, 0xFFFFFFFF);  // layer id -1
    Word(golden, 0);           // no member map
    EXPECT_EQ(Written(buffer), golden);
    EXPECT_EQ(inst->instanceFlags & INSTANCE_FLAG_BBOX_STALE, 0u);
}

TEST_F(InstanceTest, SerialiseWritesThePathRecordAndTheMembers) {
    CInstance* inst = SmallInstance();
    PathTimeLineState* p = inst->GetPathTimeLine();
    p->pathIndex = 3;
    p->pathPosition = 0.5f;
    p->pathEndAction = 2;
    p->timelineIndex = 4;
    p->timelinePosition = 16.0f;
    inst->layerId = 100005;
    RValue* member = inst->GetOwnVarRef(100003);
    Value_InitReal(member, 1.0);
    Buffer_Standard buffer(16, BUFFER_GROW, 1);
    ASSERT_TRUE(inst->Serialise(&buffer));

    std::vector<uint8_t> golden;
    SmallInstanceHead(golden);
    Word(golden, 1);                        // a path and time-line record follows
    Word(golden, 3);                        // path index
    Word(golden, 0x3F000000);               // position 0.5
    Word(golden, 0);                        // previous position
    Word(golden, 0);                        // speed
    Word(golden, 0);                        // scale
    Word(golden, 0);                        // orientation
    Word(golden, 2);                        // end action
    Word(golden, 0);                        // x origin
    Word(golden, 0);                        // y origin
    Word(golden, 4);                        // time-line index
    Word(golden, 0);                        // time-line previous position
    Word(golden, 0x41800000);               // time-line position 16
    Word(golden, 0x3F800000);               // time-line speed 1
    Word(golden, 100005);                   // layer id
    Word(golden, 1);                        // one member
    Word(golden, 100003);                   // its slot id
    Word(golden, 0);                        // saved value: the kind word of a real ...
    Word64(golden, 0x3FF0000000000000ull);  // ... and 1.0 as a double
    EXPECT_EQ(Written(buffer), golden);
}

TEST_F(InstanceTest, SerialiseReportsABufferThatRefusedWrites) {
    CInstance* inst = SmallInstance();
    Buffer_Standard small(40, BUFFER_FIXED, 1);
    EXPECT_FALSE(inst->Serialise(&small)) << "a cut-off saved game must not pass as written";
    EXPECT_FALSE(inst->Serialise(nullptr));
}

TEST_F(InstanceTest, TheBoundingBoxFollowsTheSpriteScaleAndIntegerMode) {
    CSprite* sprite = insttest::MakeSprite(32, 32, {0, 0, 31, 31}, 16, 16);
    sprite->precise = false;
    auto* inst = new CInstance(100, 100, 1, -1, false);
    inst->spriteIndex = sprite->index;
    inst->instanceFlags |= INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE;
    inst->ComputeBoundingBox();
    EXPECT_EQ(inst->bbox.left, 84.0f);
    EXPECT_EQ(inst->bbox.right, 116.0f);
    EXPECT_EQ(inst->bbox.top, 84.0f);
    EXPECT_EQ(inst->bbox.bottom, 116.0f);
    EXPECT_EQ(inst->instanceFlags & (INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE), 0u);

    inst->imageXScale = -2.0f;  // mirrored: the sides are put back in order
    inst->ComputeBoundingBox();
    EXPECT_EQ(inst->bbox.left, 68.0f);
    EXPECT_EQ(inst->bbox.right, 132.0f);

    inst->imageXScale = 1.0f;
    Collision_SetIntegerMode(true);
    inst->ComputeBoundingBox();
    EXPECT_EQ(inst->bbox.right, 115.0f) << "inclusive right edge";
    EXPECT_EQ(inst->bbox.bottom, 115.0f);

    Collision_SetIntegerMode(false);
    inst->imageAngle = 90.0f;
    inst->ComputeBoundingBox();
    EXPECT_NEAR(inst->bbox.left, 84.0f, 1e-4);
    EXPECT_NEAR(inst->bbox.right, 116.0f, 1e-4);
    EXPECT_NEAR(inst->bbox.top, 84.0f, 1e-4);
    EXPECT_NEAR(inst->bbox.bottom, 116.0f, 1e-4);
}

}  // namespace

}  // namespace instance_serialise_test
