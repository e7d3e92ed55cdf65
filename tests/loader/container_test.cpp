// The container and the two passes over it: a minimal game loads, and every damaged or
// out-of-order file is refused with a message naming what is wrong.
#include <string>
#include <vector>

#include "loader_test_support.h"
#include "room/room_table.h"
#include "run/init_functions.h"

namespace container_test {

namespace {

using loadtest::LoaderTest;
using loadtest::MinimalFile;

TEST_F(LoaderTest, MinimalGameLoadsInBothPasses) {
    std::vector<uint8_t> bytes = MinimalFile();
    const size_t size = bytes.size();
    uint8_t* image = nullptr;
    ASSERT_TRUE(FirstPass(bytes, &image)) << Loader_GetError();
    ASSERT_TRUE(LoadGameData()) << Loader_GetError();
    EXPECT_EQ(Loader_GetError(), "");
    EXPECT_EQ(Loader_GetImageStart(), image);
    EXPECT_EQ(Loader_GetImageSize(), size);
    EXPECT_EQ(Loader_GetImageEnd(), image + size);
    EXPECT_TRUE(Loader_IsInImage(image + size - 1));
    // The image range is half-open: its last byte belongs to it, while image + size, the address
    // Loader_GetImageEnd returns, does not.
    EXPECT_FALSE(Loader_IsInImage(image + size));
    EXPECT_EQ(std::memcmp(image, bytes.data(), size), 0) << "a file without references is not changed";
    EXPECT_EQ(Loader_GetFormatVersion(), 15);
    EXPECT_TRUE(Loader_IsNewLayout());
    EXPECT_NE(GlobalStruct_Get(), nullptr);
    EXPECT_EQ(Room_GetCount(), 2);
    EXPECT_STREQ(Room_GetName(1), "room1");
    // The string table holds the names the file interned, in order.
    ASSERT_GT(Loader_GetStringCount(), 0u);
    EXPECT_STREQ(Loader_GetString(0), "o_thing");
    // The count itself is the first index without a string; asking for it gives null, so a caller
    // can probe one past the end.
    EXPECT_EQ(Loader_GetString(Loader_GetStringCount()), nullptr);
}

TEST_F(LoaderTest, OldFormatVersionSelectsTheOldLayouts) {
    // Versions 14 and 15 stand on the two sides of the layout switch: the same minimal game under
    // header 14 reads as old, under the default 15 as new.
    ASSERT_TRUE(LoadBoth(MinimalFile({}, loadtest::Header(14)))) << Loader_GetError();
    EXPECT_EQ(Loader_GetFormatVersion(), 14);
    EXPECT_FALSE(Loader_IsNewLayout());
}

TEST_F(LoaderTest, AcceptedOddities) {
    // Another tag than "FORM" with a right size word, and a size-0 chunk of an id no reader
    // knows (skipped in both passes), load normally.
    std::vector<uint8_t> bytes = MinimalFile([](datafile::ImageBuilder& b) { b.AddRawChunk("NONE", {}); });
    // Overwrites just the four tag bytes. The size word starts at byte 4 and has to stay right,
    // because a wrong one is refused.
    std::memcpy(bytes.data(), "ABCD", 4);
    EXPECT_TRUE(LoadBoth(bytes)) << Loader_GetError();
}

TEST_F(LoaderTest, BuiltinsAreRegisteredOnceAtTheHeader) {
    // Starts from an empty table, so that the count read after the first pass comes from that pass
    // alone.
    Function_Clear();
    ASSERT_TRUE(FirstPass(MinimalFile())) << Loader_GetError();
    const int32_t atHeader = Function_GetCount();
    EXPECT_GT(atHeader, 0);
    ASSERT_TRUE(LoadGameData()) << Loader_GetError();
    EXPECT_EQ(Function_GetCount(), atHeader) << "the full pass registers nothing";
    // Some groups depend on the header (the collector built-ins need the newer runtime), so
    // one registration under the same header gives exactly the same table.
    Function_Clear();
    // Has to run while the header of the loaded game still stands, since the set of registered
    // groups depends on it; under another header the counts could differ.
    InitQVLFunctions();
    EXPECT_EQ(Function_GetCount(), atHeader);
}

// Unlike the empty NONE chunk accepted above, this one has a payload. The first pass lets it
// through, and the full pass reports failure at its end rather than stopping at the chunk, so the
// rooms are still there.
TEST_F(LoaderTest, UnknownChunkFailsTheFullPassButTheRestIsRead) {
    ASSERT_TRUE(FirstPass(MinimalFile([](datafile::ImageBuilder& b) {
        b.AddRawChunk("WHAT", {1, 2, 3, 4});
    })));
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(Loader_GetError().find("unknown Chunk WHAT"), std::string::npos) << Loader_GetError();
    EXPECT_EQ(Room_GetCount(), 2) << "chunks after the unknown one are still read";
}

// ---- Damaged files -----------------------------------------------------------------------

struct DamagedCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // A function rather than finished bytes: the file is built when its test runs, not while the
    // static table is initialized.
    std::function<std::vector<uint8_t>()> build;
    // When true, the first pass must succeed and LoadGameData must then fail; when false, the
    // first pass itself must fail.
    bool firstPassAccepts;  // the damage is one the full pass finds
    const char* message;    // part of Loader_GetError()
};

// Builds a file from just the chunks make adds. Cases that need another first chunk, another
// header id or a cut end use it, because MinimalFile brings its own header.
std::vector<uint8_t> Bytes(const std::function<void(datafile::ImageBuilder&)>& make) {
    datafile::ImageBuilder builder;
    make(builder);
    return builder.Build();
}

datafile::TexturePage Page() {
    datafile::TexturePage page;
    page.width = 64;
    page.height = 32;
    return page;
}

// Changes the room order and nothing else; the file keeps the minimal game's two rooms, 0 and 1,
// against which the order is checked.
std::vector<uint8_t> WithRoomOrder(std::vector<uint32_t> order) {
    datafile::Gen8Chunk header = loadtest::Header();
    header.roomOrder = std::move(order);
    return MinimalFile({}, header);
}

const DamagedCase kDamaged[] = {
    {"WrongFormSize",
     [] {
         std::vector<uint8_t> bytes = MinimalFile();
         // Flipping a bit, rather than storing a fixed number, makes the size word wrong whatever
         // size the minimal game has.
         bytes[4] ^= 0x10;
         return bytes;
     },
     false, "unexpected size"},
    {"ChunkPastTheEnd",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) {
             // The payload stays 4 bytes long; just the size word claims 4000, which reaches past
             // the end of the file.
             b.AddRawChunk("JUNK", {1, 2, 3, 4}).OverrideSizeWord(4000);
         });
     },
     false, "damaged data file: JUNK: payload of 4000 bytes"},
    {"ChunkHeaderCutShort",
     [] {
         return Bytes([](datafile::ImageBuilder& b) {
             datafile::Gen8_Encode(b, loadtest::Header());
             // Three bytes cannot hold even a chunk's four-character id, let alone the size word
             // after it.
             b.AppendTrailing({'C', 'O', 'D'});
         });
     },
     false, "damaged data file: chunk header at offset"},
    {"HeaderNotFirst",
     [] {
         return Bytes([](datafile::ImageBuilder& b) {
             b.AddRawChunk("OBJT", {0, 0, 0, 0});
             datafile::Gen8_Encode(b, loadtest::Header());
         });
     },
     false, "damaged data file: GEN8: the first chunk is OBJT"},
    {"SecondHeader",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) { datafile::Gen8_Encode(b, loadtest::Header()); });
     },
     false, "a second header chunk"},
    {"SecondCodeChunk",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) {
             datafile::Code_Encode(b, datafile::CodeChunk{});
             datafile::Code_Encode(b, datafile::CodeChunk{});
         });
     },
     false, "damaged data file: CODE: a second code chunk"},
    {"TexturesBeforeTheirPages",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) {
             // Compare the next case: there too no TPAG precedes the pages, but the message
             // differs, so the loader has to tell a late TPAG chunk from an absent one.
             datafile::Txtr_Encode(b, {Page()});
             datafile::Tpag_Encode(b, {datafile::TexturePageItem{}});
         });
     },
     false, "damaged data file: TXTR: the texture pages come before their TPAG chunk"},
    {"TexturesWithoutPages",
     [] { return MinimalFile([](datafile::ImageBuilder& b) { datafile::Txtr_Encode(b, {Page()}); }); }, false,
     "damaged data file: TXTR: the file has texture pages but no TPAG chunk"},
    {"UnterminatedString",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) {
             datafile::ChunkWriter& strg = b.AddChunk("STRG");
             const datafile::Label record = b.NewLabel();
             // One string whose record gives length 5, followed by eight letters. The text is
             // "abcde", and the byte after it, where the NUL belongs, is 'f'.
             strg.U32(1).Offset(datafile::Target::At(record)).Mark(record).U32(5);
             strg.Bytes(std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
         });
     },
     false, "damaged data file: STRG: string 0: text of 5 bytes is not ended by its NUL"},
    {"StringPastTheEnd",
     [] {
         return MinimalFile([](datafile::ImageBuilder& b) {
             // The offset is far past the file's end, so the refusal comes at the string's length
             // word, before there is any text to check.
             b.AddChunk("STRG").U32(1).Offset(datafile::Target::Absolute(0xFFFFFF00u));
         });
     },
     false, "damaged data file: STRG: string 0: length at offset"},
    {"VariablesUnder32Bytes",
     [] {
         // The default header is version 15, so the 32-byte minimum is tested here for the new
         // layout too.
         return MinimalFile(
             [](datafile::ImageBuilder& b) { b.AddRawChunk("VARI", std::vector<uint8_t>(16, 0)); });
     },
     false, "damaged data file: VARI: payload of 16 bytes is under 32 bytes"},
    {"CodeEntryOutsideTheFile",
     [] {
         // The count of 1 fits the chunk; it is the entry's offset that points far outside the
         // file, so reading the entry's first field, the name, is what fails.
         return MinimalFile([](datafile::ImageBuilder& b) { b.AddChunk("CODE").U32(1).U32(0x7FFFFFF0u); });
     },
     false, "damaged data file: CODE: entry 0: name"},
    {"TexturePageEntryOutsideTheChunk",
     [] { return MinimalFile([](datafile::ImageBuilder& b) { b.AddChunk("TPAG").U32(1).U32(8); }); }, true,
     "damaged data file: TPAG: entry 0: offset 8 is not inside the chunk"},
    {"GlobalScriptListLongerThanItsChunk",
     [] { return MinimalFile([](datafile::ImageBuilder& b) { b.AddChunk("GLOB").U32(3).I32(0); }); }, true,
     "damaged data file: GLOB: count is 3, more entries than the chunk holds"},
    {"EmptyRoomOrder", [] { return WithRoomOrder({}); }, true,
     "damaged data file: GEN8: the room order is empty"},
    {"RoomOrderNamesAMissingRoom",
     [] {
         // Entry 0 names an existing room, so the message must give position 1 and room 5, not
         // merely say that the order is bad.
         return WithRoomOrder({0, 5});
     },
     true, "GEN8: room order entry 1 names room 5, which the ROOM chunk does not have (2 rooms)"},
};

class DamagedFileTest : public LoaderTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedWithItsMessage) {
    const DamagedCase& c = GetParam();
    const bool first = FirstPass(c.build());
    // EXPECT rather than ASSERT: if the wrong pass finds the damage, the message is still compared
    // below, which shows what the loader objected to.
    EXPECT_EQ(first, c.firstPassAccepts) << Loader_GetError();
    // After a refusal in the first pass the full pass is not run, so the message checked below is
    // the first pass's own.
    if (first) {
        EXPECT_FALSE(LoadGameData());
    }
    EXPECT_NE(Loader_GetError().find(c.message), std::string::npos)
        << "message: " << Loader_GetError() << "\nexpected: " << c.message;
}

INSTANTIATE_TEST_SUITE_P(Loader, DamagedFileTest, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

TEST_F(LoaderTest, HeaderOfAnotherNameIsReadByTheFirstPassOnly) {
    for (const char* id : {"GEN7", "GENL"}) {
        SCOPED_TRACE(id);
        // Both ids run in one test body and so share one fixture; without this the second round
        // would start with the tables of the first, and the count of built-ins would prove
        // nothing.
        ResetTables();
        std::vector<uint8_t> bytes = Bytes([id](datafile::ImageBuilder& b) {
            datafile::Gen8_EncodeAs(b, loadtest::Header(), id);
            datafile::RoomEntry room;
            room.name = "room0";
            datafile::Room_Encode(b, {room});
        });
        ASSERT_TRUE(FirstPass(bytes)) << Loader_GetError();
        EXPECT_GT(Function_GetCount(), 0) << "the built-ins are registered at any header";
        EXPECT_FALSE(LoadGameData());
        EXPECT_NE(Loader_GetError().find(std::string("unknown Chunk ") + id), std::string::npos)
            << Loader_GetError();
    }
}

TEST_F(LoaderTest, FullPassRefusesASizeWordDamagedAfterTheFirstPass) {
    uint8_t* image = nullptr;
    ASSERT_TRUE(FirstPass(MinimalFile(), &image));
    // Changes the loader's image in place, after the first pass has accepted its size word. The
    // full pass must therefore compare the size again instead of relying on the earlier check.
    image[4] ^= 0x01;
    EXPECT_FALSE(LoadGameData());
    EXPECT_NE(Loader_GetError().find("unexpected size"), std::string::npos) << Loader_GetError();
}

TEST_F(LoaderTest, ShutdownLeavesAnEmptyLoader) {
    ASSERT_TRUE(LoadBoth(MinimalFile()));
    // The getters below are called with no image loaded: after shutdown they must answer null or
    // zero, not values left from the game just loaded.
    Loader_Shutdown();
    EXPECT_EQ(Loader_GetImageStart(), nullptr);
    EXPECT_EQ(Loader_GetImageSize(), 0u);
    EXPECT_EQ(Loader_GetStringCount(), 0u);
    EXPECT_EQ(Loader_GetFormatVersion(), 0);
    EXPECT_FALSE(LoadGameData()) << "no image: nothing to load";
}

}  // namespace

}  // namespace container_test
