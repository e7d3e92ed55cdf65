// Reading a saved instance back: the round trip through Serialise, the object lists of a
// deactivated saved instance, and damaged or cut-short records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "code/value.h"
#include "instance_test_support.h"

namespace instance_deserialise_test {

namespace {

using insttest::InstanceTest;
using insttest::MakeObject;

std::vector<uint8_t> Written(const IBuffer& buffer) {
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.used);
}

// A buffer holding bytes, positioned at the start.
std::unique_ptr<Buffer_Standard> BufferOf(const std::vector<uint8_t>& bytes) {
    auto buffer = std::make_unique<Buffer_Standard>(static_cast<int32_t>(bytes.size() + 1), BUFFER_FIXED, 1);
    if (!bytes.empty()) std::memcpy(buffer->data, bytes.data(), bytes.size());
    buffer->used = static_cast<int32_t>(bytes.size());
    buffer->Seek(0, 0);
    return buffer;
}

// An instance of object 0 with a bit of everything set, serialised.
std::vector<uint8_t> SavedInstance(uint32_t extraFlags) {
    auto* inst = new CInstance(16.0f, 32.0f, 40, 0, false);
    inst->instanceFlags |= extraFlags;
    inst->imageIndex = 1.5f;
    inst->imageXScale = -2.0f;
    inst->imageBlend = 0x00FF00;
    inst->depth = -3.0f;
    inst->direction = 45.0f;
    inst->speed = 2.0f;
    inst->gravity = 0.25f;
    inst->SetAlarm(11, 30);
    inst->layerId = 9;
    PathTimeLineState* p = inst->GetPathTimeLine();
    p->pathIndex = 1;
    p->pathPosition = 0.75f;
    p->pathEndAction = 3;
    p->timelineIndex = 2;
    p->timelineSpeed = 0.5f;
    Value_SetString(inst->GetOwnVarRef(100010), "saved");
    Value_InitReal(inst->GetOwnVarRef(100011), -8.0);
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    EXPECT_TRUE(inst->Serialise(&buffer));
    Instance_Destroy(inst);
    return Written(buffer);
}

TEST_F(InstanceTest, DeserialiseRoundTripsTheSavedForm) {
    CObjectKW* o = MakeObject(0);
    const std::vector<uint8_t> saved = SavedInstance(INSTANCE_FLAG_VISIBLE);

    auto buffer = BufferOf(saved);
    auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
    ASSERT_TRUE(inst->Deserialise(buffer.get(), true));
    EXPECT_EQ(inst->id, 40);
    EXPECT_EQ(inst->object, o);
    EXPECT_TRUE(o->instances.Contains(inst));
    EXPECT_EQ(inst->x, 16.0f);
    EXPECT_EQ(inst->imageXScale, -2.0f);
    EXPECT_EQ(inst->GetAlarm(11), 30);
    ASSERT_NE(inst->pathTimeLine, nullptr);
    EXPECT_EQ(inst->pathTimeLine->pathEndAction, 3);
    EXPECT_EQ(inst->pathTimeLine->timelineSpeed, 0.5f);
    RValue* text = inst->FindOwnVar(100010);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->str->text, "saved");

    // Written again, the bytes are the same: nothing was lost or changed on the way.
    Buffer_Standard again(64, BUFFER_GROW, 1);
    ASSERT_TRUE(inst->Serialise(&again));
    EXPECT_EQ(Written(again), saved);
}

TEST_F(InstanceTest, ASavedDeactivatedInstanceIsNotAppendedToItsObjectsLists) {
    CObjectKW* o = MakeObject(0);
    auto buffer = BufferOf(SavedInstance(INSTANCE_FLAG_DEACTIVATED));
    auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
    ASSERT_TRUE(inst->Deserialise(buffer.get(), true));
    EXPECT_EQ(inst->object, o);
    EXPECT_EQ(o->instances.Count(), 0);
    EXPECT_EQ(o->recursiveInstances.Count(), 0);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_DEACTIVATED, 0u);
}

TEST_F(InstanceTest, TheSavedFlagsWinOverTheObjectsDefaults) {
    CObjectKW* o = MakeObject(0);
    o->flags = 0;
    // Saved invisible and not solid, while the object says visible and solid.
    auto buffer = BufferOf(SavedInstance(0));
    o->flags = OBJECT_DEF_SOLID | OBJECT_DEF_VISIBLE;
    auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
    inst->instanceFlags |= INSTANCE_FLAG_ON_LAYER;
    ASSERT_TRUE(inst->Deserialise(buffer.get(), false));
    EXPECT_EQ(inst->instanceFlags & (INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_SOLID), 0u);
    EXPECT_NE(inst->instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u) << "the layer flag keeps its value";
}

TEST_F(InstanceTest, ARegisteredInstanceStaysFindableUnderItsSavedId) {
    MakeObject(0);
    auto buffer = BufferOf(SavedInstance(0));
    auto* inst = new CInstance(0.0f, 0.0f, 5, -1, false);
    Instance_Register(inst);
    ASSERT_TRUE(inst->Deserialise(buffer.get(), false));
    EXPECT_EQ(Instance_FindById(40), inst);
    EXPECT_EQ(Instance_FindById(5), nullptr);
}

TEST_F(InstanceTest, ACutShortOrDamagedRecordIsRefusedWithoutReadingPastIt) {
    MakeObject(0);
    const std::vector<uint8_t> saved = SavedInstance(0);
    // Every cut-off point fails cleanly (the sanitizers watch the reads). The last byte
    // may be a string's terminator, which the buffer's string read does not insist on.
    for (size_t length = 0; length + 1 < saved.size(); ++length) {
        auto buffer = BufferOf(std::vector<uint8_t>(saved.begin(), saved.begin() + length));
        auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
        EXPECT_FALSE(inst->Deserialise(buffer.get(), true)) << "cut at " << length;
    }
    // A negative member count, and a negative slot id. The fixed part before the count:
    // 4 words, 6 floats, blend, mask, depth, 13 floats, 4 box floats, persistent, 12
    // alarms, the path marker, 13 path words and the layer id: 58 words.
    const size_t countAt = 58 * 4;
    for (size_t at : {countAt, countAt + 4}) {
        std::vector<uint8_t> damaged = saved;
        for (size_t i = 0; i < 4; ++i) damaged[at + i] = 0xFF;
        auto buffer = BufferOf(damaged);
        auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
        EXPECT_FALSE(inst->Deserialise(buffer.get(), true)) << "damaged at " << at;
    }
    auto* inst = new CInstance(0.0f, 0.0f, 1, -1, false);
    EXPECT_FALSE(inst->Deserialise(nullptr, true));
}

}  // namespace

}  // namespace instance_deserialise_test
