#include "loader/chunk_placeholders.h"

#include <gtest/gtest.h>

#include "option/header.h"
#include "test_image.h"

namespace {

using ChunkReader = bool (*)(ImageSpan, size_t, size_t, std::string*);

TEST(ChunkPlaceholdersTest, AcceptChunksInsideTheImageAndRefuseOthers) {
    const std::pair<const char*, ChunkReader> readers[] = {
        {"FONT", Font_Load},           {"SHDR", Shader_Load},    {"FEDS", Effects_Load},
        {"SOND", Audio_Load},          {"AUDO", Audio_WAVs},     {"AGRP", AudioGroup_Load},
        {"TMLN", TimeLine_Load},       {"SEQN", Sequence_Load},  {"PSEM", ParticleEmitter_Load},
        {"PSYS", ParticleSystem_Load}, {"ACRV", AnimCurve_Load},
    };
    TestImage image;
    image.SetPayloadSize(16);
    image.Word(0, 0xFFFFFFFF);  // a count no reader may trust
    const ImageSpan span = image.Build();
    for (const auto& [id, reader] : readers) {
        SCOPED_TRACE(id);
        std::string error;
        EXPECT_TRUE(reader(span, image.PayloadOffset(), image.PayloadSize(), &error));
        EXPECT_TRUE(reader(span, image.PayloadOffset(), 0, &error));
        EXPECT_FALSE(reader(span, image.PayloadOffset(), image.PayloadSize() + 1, &error));
        EXPECT_NE(error.find(id), std::string::npos) << error;
    }
}

class RoomTableTest : public ::testing::Test {
protected:
    void SetUp() override { Room_ResetTable(); }
    void TearDown() override {
        Room_ResetTable();
        Header_Reset();
    }
    // A ROOM chunk with one entry per name (null: offset 0).
    static void WriteRooms(TestImage& image, const std::vector<const char*>& names) {
        std::vector<uint32_t> refs;
        for (const char* name : names) refs.push_back(name != nullptr ? image.String(name) : 0);
        // Each entry is one word (its name reference) placed after the offset table.
        const uint32_t start = image.PayloadStart();
        const uint32_t entries = 4 + 4 * static_cast<uint32_t>(names.size());
        image.SetPayloadSize(entries + 4 * names.size());
        image.Word(0, static_cast<uint32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            const uint32_t entry = entries + 4 * static_cast<uint32_t>(i);
            image.Word(4 + 4 * i, names[i] != nullptr ? start + entry : 0);
            image.Word(entry, refs[i]);
        }
    }
};

TEST_F(RoomTableTest, KeepsTheCountAndNamesWithEmptySlots) {
    TestImage image;
    WriteRooms(image, {"rm_title", "rm_one", "rm_two", nullptr, "rm_four"});
    const ImageSpan span = image.Build();
    std::string error;
    ASSERT_TRUE(ROOM_Load(span, image.PayloadOffset(), image.PayloadSize(), &error)) << error;
    EXPECT_EQ(Room_GetCount(), 5);
    EXPECT_STREQ(Room_GetName(0), "rm_title");
    EXPECT_STREQ(Room_GetName(4), "rm_four");
    EXPECT_FALSE(Room_Exists(3));
    EXPECT_STREQ(Room_GetName(3), "<undefined>");
    for (int32_t bad : {-1, 5, INT32_MIN}) {
        EXPECT_FALSE(Room_Exists(bad));
        EXPECT_STREQ(Room_GetName(bad), "<undefined>");
    }
}

TEST_F(RoomTableTest, DamagedChunksLeaveAnEmptyTable) {
    struct Case {
        const char* what;
        uint32_t patchAt, patchValue;
        const char* expect;
    };
    const Case cases[] = {
        {"count past the chunk", 0, 40, "room count"},
        {"entry outside the image", 8, 0xFFFFFFF0, "room 1: name"},
        {"name outside the image", 16, 0x7FFFFFFF, "room 1: name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage good;
        WriteRooms(good, {"a", "b"});
        const ImageSpan goodSpan = good.Build();
        std::string error;
        ASSERT_TRUE(ROOM_Load(goodSpan, good.PayloadOffset(), good.PayloadSize(), &error));
        TestImage image;
        WriteRooms(image, {"a", "b"});
        image.Word(c.patchAt, c.patchValue);
        const ImageSpan span = image.Build();
        EXPECT_FALSE(ROOM_Load(span, image.PayloadOffset(), image.PayloadSize(), &error));
        EXPECT_NE(error.find("ROOM"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(Room_GetCount(), 0);
    }
}

TEST_F(RoomTableTest, ResetEmptiesTheNamesAndTheRoomOrder) {
    TestImage header;
    header.Byte(1, 14);
    header.SetPayloadSize(140);
    header.Word(128, 2);
    header.Word(132, 1);
    header.Word(136, 0);
    const ImageSpan headerSpan = header.Build();
    std::string error;
    ASSERT_TRUE(GEN8_Load(headerSpan, header.PayloadOffset(), header.PayloadSize(), &error)) << error;
    TestImage rooms;
    WriteRooms(rooms, {"a", "b"});
    const ImageSpan span = rooms.Build();
    ASSERT_TRUE(ROOM_Load(span, rooms.PayloadOffset(), rooms.PayloadSize(), &error));
    EXPECT_EQ(RoomOrder_Get().size(), 2u);
    Room_ResetTable();
    EXPECT_EQ(Room_GetCount(), 0);
    EXPECT_TRUE(RoomOrder_Get().empty());
}

}  // namespace
