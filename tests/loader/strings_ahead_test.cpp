// The string records checked beside the rest of the first pass: the check stays out of the
// bytes the pass rewrites, and the file gives the same result and the same first error as
// when its chunks are read one after another.
#include <string>
#include <vector>

#include "code/variable_names.h"
#include "loader/reference_chunks.h"
#include "loader/table_chunks.h"
#include "loader_test_support.h"

namespace strings_ahead_test {

namespace {

using loadtest::LoaderTest;

// An image with a STRG payload at 0 naming two records: "abc" at 16 and "hello" at 28.
struct TwoStrings {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(48, 0xEE);
    TwoStrings() {
        const auto put = [this](size_t at, uint32_t word) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
        };
        put(0, 2);
        put(4, 16);
        put(8, 28);
        put(16, 3);  // text 20..22, NUL at 23
        bytes[23] = 0;
        put(28, 5);  // text 32..36, NUL at 37
        bytes[37] = 0;
    }
    ImageSpan Span() const { return ImageSpan{bytes.data(), bytes.size()}; }
};

TEST(StringsOutsideTest, StopsOnlyWhereALengthOrNulLiesInTheRange) {
    const TwoStrings image;
    struct Case {
        size_t begin;
        size_t end;
        bool touched;
    };
    const Case cases[] = {
        {0, 0, false},    // no range
        {12, 16, false},  // ends where the first length word begins
        {19, 20, true},   // the first length word's last byte
        {20, 23, false},  // the first text only: its bytes are never read
        {23, 24, true},   // the first NUL
        {24, 28, false},  // between the records
        {36, 37, false},  // the second text's last byte
        {37, 38, true},   // the second NUL
        {38, 48, false},  // after both
        {0, 48, true},    // everything
    };
    std::vector<uint32_t> plain;
    std::string plainError;
    ASSERT_TRUE(STRG_Load(image.Span(), 0, 12, &plain, &plainError)) << plainError;
    for (const Case& c : cases) {
        std::vector<uint32_t> offsets = {99};
        bool touched = !c.touched;
        std::string error;
        const bool ok = STRG_LoadOutside(image.Span(), 0, 12, c.begin, c.end, &offsets, &touched, &error);
        EXPECT_EQ(touched, c.touched) << c.begin << ".." << c.end;
        EXPECT_EQ(ok, !c.touched) << c.begin << ".." << c.end;
        EXPECT_EQ(error, "") << c.begin << ".." << c.end;
        EXPECT_EQ(offsets, c.touched ? std::vector<uint32_t>{} : plain) << c.begin << ".." << c.end;
    }
}

TEST(StringsOutsideTest, ADamagedRecordOutsideTheRangeGivesTheSameMessage) {
    TwoStrings image;
    image.bytes[37] = 'x';  // the second record loses its NUL
    std::vector<uint32_t> offsets;
    std::string plainError;
    EXPECT_FALSE(STRG_Load(image.Span(), 0, 12, &offsets, &plainError));
    bool touched = true;
    std::string error;
    EXPECT_FALSE(STRG_LoadOutside(image.Span(), 0, 12, 40, 48, &offsets, &touched, &error));
    EXPECT_FALSE(touched);
    EXPECT_EQ(error, plainError);
    EXPECT_NE(error.find("string 1: text of 5 bytes is not ended by its NUL"), std::string::npos) << error;
    EXPECT_TRUE(offsets.empty());
}

// A game whose one code entry holds 32 bytecode bytes and whose own STRG chunk (placed
// after the variables unless stringsFirst) names one record: "damaged" decides what the
// file gets wrong.
struct StringGame {
    // The record lies in the bytecode at 0: length 8, text at 4..11, NUL at 12, the low
    // byte of the word a variable's occurrence at 8 is bound through.
    bool recordInCode = false;
    bool brokenChain = false;   // the variable's chain leaves the code chunk
    bool brokenString = false;  // the STRG record outside the code has no NUL
    bool stringsFirst = false;

    std::vector<uint8_t> Build() const {
        datafile::ImageBuilder b;
        datafile::Gen8_Encode(b, loadtest::Header(15));
        const datafile::Label code = b.NewLabel();
        auto strings = [&] {
            datafile::ChunkWriter& strg = b.AddChunk("STRG");
            if (recordInCode) {
                strg.U32(1).Offset(datafile::Target::At(code, 0));
                return;
            }
            const datafile::Label record = b.NewLabel();
            strg.U32(1).Offset(datafile::Target::At(record)).Mark(record).U32(3);
            strg.Bytes(
                std::vector<uint8_t>{'a', 'b', 'c', static_cast<uint8_t>(brokenString ? 'd' : 0), 'e'});
        };
        if (stringsFirst) strings();
        datafile::CodeChunk chunk;
        datafile::CodeEntry entry;
        entry.name = "qvl_Script_strings";
        entry.bytecode.assign(32, 0);
        entry.bytecode[0] = 8;  // the record's length word, when it is one
        datafile::Chain_Write(entry.bytecode, {8}, datafile::ChainKind::VariNew);
        if (brokenChain) entry.bytecode[12] = 0x40;  // a distance of 64 leads past the entry
        entry.bytecodeAt = code;
        chunk.entries.push_back(entry);
        datafile::Code_Encode(b, chunk);
        datafile::VariChunk vari;
        vari.globalCount = 0;
        vari.instanceCount = 1;
        datafile::VariEntry variable;
        variable.name = "lt_spelled";
        variable.occurrenceCount = brokenChain ? 2 : 1;
        variable.firstOccurrence = datafile::Target::At(code, 8);
        vari.entries = {variable};
        datafile::Vari_Encode(b, vari);
        if (!stringsFirst) strings();
        datafile::RoomEntry room;
        room.name = "room0";
        datafile::Room_Encode(b, {room});
        b.PlaceStrings();
        return b.Build();
    }
};

TEST_F(LoaderTest, StringsInTheBytecodeAreCheckedAfterTheVariablesRewriteIt) {
    // Before binding, the record's NUL is there; binding writes the variable's id over it.
    // Read in order, the strings come after the variables, so the record has lost its NUL.
    StringGame game;
    game.recordInCode = true;
    EXPECT_FALSE(FirstPass(game.Build()));
    const int32_t id = VariableNames_Find("lt_spelled", 0);
    ASSERT_NE(id & 0xFF, 0) << "the id must change the NUL's byte for this test to show anything";
    EXPECT_EQ(Loader_GetError(),
              "damaged data file: STRG: string 0: text of 8 bytes is not ended by its NUL");
}

TEST_F(LoaderTest, TheFirstFaultInChunkOrderIsTheOneReported) {
    struct Case {
        const char* name;
        StringGame game;
        const char* error;  // the start of the message
    };
    const Case cases[] = {
        {"strings sound", StringGame{}, ""},
        {"chain broken", StringGame{false, true, false, false}, "damaged data file: VARI: entry 0"},
        {"string broken", StringGame{false, false, true, false},
         "damaged data file: STRG: string 0: text of 3 bytes is not ended by its NUL"},
        {"both, variables first", StringGame{false, true, true, false}, "damaged data file: VARI: entry 0"},
        {"both, strings first", StringGame{false, true, true, true},
         "damaged data file: STRG: string 0: text of 3 bytes is not ended by its NUL"},
    };
    for (const Case& c : cases) {
        ResetTables();
        const bool loaded = FirstPass(c.game.Build());
        EXPECT_EQ(loaded, c.error[0] == '\0') << c.name << ": " << Loader_GetError();
        EXPECT_EQ(Loader_GetError().rfind(c.error, 0), 0u) << c.name << ": " << Loader_GetError();
        if (loaded) {
            ASSERT_GE(Loader_GetStringCount(), 1u) << c.name;
        }
    }
}

}  // namespace

}  // namespace strings_ahead_test
