// The debug side file: DBGI maps code indices to debug-information records, SCPT to source
// texts; a wrongly sized or damaged file is not attached.
#include <string>
#include <vector>

#include "datafile/image_builder.h"
#include "loader/debug_side_file.h"
#include "loader_test_support.h"

namespace debug_side_file_test {

namespace {

using loadtest::LoaderTest;

// A side file: codes 0..3 map to records 1, 0, 5 (outside table B) and 2 (offset 0); one
// source text for code 1.
std::vector<uint8_t> SideFile(datafile::ImageBuilder& builder) {
    // The labels exist before their places do: the tables come first in each chunk and point
    // forward to records that Mark fixes later.
    const datafile::Label record0 = builder.NewLabel();
    const datafile::Label record1 = builder.NewLabel();
    const datafile::Label source = builder.NewLabel();
    const datafile::Label text = builder.NewLabel();
    datafile::ChunkWriter& dbgi = builder.AddChunk("DBGI");
    // A count of 4, then one table B index per code.
    dbgi.U32(4).U32(1).U32(0).U32(5).U32(2);
    // Table B has a count of 3 and then offsets. Code 0 holds index 1 and so reaches record1, code
    // 1 holds index 0 and reaches record0, and code 3 holds index 2, whose offset is 0.
    dbgi.U32(3).Offset(datafile::Target::At(record0)).Offset(datafile::Target::At(record1)).U32(0);
    // A record is a word count followed by that many words.
    dbgi.Mark(record0).U32(2).U32(0xAAAA).U32(0xBBBB);
    dbgi.Mark(record1).U32(1).U32(0xCCCC);
    datafile::ChunkWriter& scpt = builder.AddChunk("SCPT");
    scpt.U32(2).U32(0).Offset(datafile::Target::At(source));
    // The text is two steps away: the table points to this word, which points to the
    // zero-terminated characters.
    scpt.Mark(source)
        .Offset(datafile::Target::At(text))
        .Mark(text)
        .Bytes(std::vector<uint8_t>{'x', '=', '1', 0});
    builder.AddChunk("INST").U32(1).U32(77);
    return builder.Build();
}

uint32_t Word(const uint8_t* record, int index) {
    return loadtest::WordAt(record, static_cast<size_t>(index) * 4);
}

TEST_F(LoaderTest, DebugRecordsAreFoundByCodeIndex) {
    datafile::ImageBuilder builder;
    ASSERT_TRUE(DebugSideFile_Load(SideFile(builder)));
    EXPECT_TRUE(DebugSideFile_IsLoaded());
    const uint8_t* code0 = DebugInfo_GetCodeRecord(0);
    ASSERT_NE(code0, nullptr);
    EXPECT_EQ(Word(code0, 0), 1u);
    EXPECT_EQ(Word(code0, 1), 0xCCCCu);
    const uint8_t* code1 = DebugInfo_GetCodeRecord(1);
    ASSERT_NE(code1, nullptr);
    EXPECT_EQ(Word(code1, 0), 2u);
    EXPECT_EQ(Word(code1, 2), 0xBBBBu);
    // Codes 2 and 3 are in the map but lead to no record; 4 and -1 fall just outside its range of
    // 0 to 3.
    for (int32_t none : {2, 3, 4, -1}) EXPECT_EQ(DebugInfo_GetCodeRecord(none), nullptr) << none;
    EXPECT_EQ(DebugInfo_GetSourceText(0), nullptr);
    EXPECT_STREQ(DebugInfo_GetSourceText(1), "x=1");
    EXPECT_EQ(DebugInfo_GetInstanceCount(), 1u);
    EXPECT_EQ(DebugInfo_GetInstanceOffset(0), 77u);
}

TEST_F(LoaderTest, DamagedDebugFilesAreNotAttached) {
    struct Case {
        const char* name;
        std::function<void(datafile::ImageBuilder&)> damage;
    };
    const Case cases[] = {
        {"size word", [](datafile::ImageBuilder& b) { b.OverrideFormSize(3); }},
        {"record count past the end",
         [](datafile::ImageBuilder& b) {
             // Code 0 maps to a record that claims 0x40000000 words and has none. Times four bytes
             // that is 2^32, which wraps to 0 in 32 bits, so a size check done in 32-bit
             // arithmetic would let it pass.
             const datafile::Label record = b.NewLabel();
             b.AddChunk("DBGI")
                 .U32(1)
                 .U32(0)
                 .U32(1)
                 .Offset(datafile::Target::At(record))
                 .Mark(record)
                 .U32(0x40000000u);
         }},
        {"table past its chunk", [](datafile::ImageBuilder& b) { b.AddChunk("INST").U32(9).U32(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        datafile::ImageBuilder builder;
        c.damage(builder);
        // A sound, empty INST follows the damage. Without it the size word case would have no
        // chunk at all.
        builder.AddChunk("INST").U32(0);
        EXPECT_FALSE(DebugSideFile_Load(builder.Build()));
        EXPECT_FALSE(DebugSideFile_IsLoaded());
        // Code 0 is the one the record count case maps, so a table left attached after the refusal
        // would show here.
        EXPECT_EQ(DebugInfo_GetCodeRecord(0), nullptr);
    }
}

}  // namespace

}  // namespace debug_side_file_test
