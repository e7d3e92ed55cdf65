// The header and options readers against the data-file writer's encoders: the two were
// written separately from the chunk tables, so agreement here checks both.
#include <gtest/gtest.h>

#include "datafile/chunk_header.h"
#include "option/header.h"
#include "option/options.h"

namespace header_writer_test {

namespace {

// Span() borrows bytes, so a Built has to stay alive and unchanged while a reader uses the span.
// payloadOffset counts from the start of the file, which is why the readers get the span of the
// whole image along with it.
struct Built {
    std::vector<uint8_t> bytes;
    size_t payloadOffset = 0;
    size_t payloadSize = 0;
    ImageSpan Span() const { return ImageSpan{bytes.data(), bytes.size()}; }
};

// Builds a file holding the chunk the encode call appends (plus the string table).
template <typename Encode>
Built BuildChunk(const char* id, Encode encode) {
    datafile::ImageBuilder builder;
    encode(builder);
    Built built;
    built.bytes = builder.Build();
    // A gtest ASSERT needs a function returning void, so a missing chunk is recorded with EXPECT,
    // and the null check below keeps the place from being dereferenced. The caller then gets an
    // offset and size of 0.
    const datafile::ImageLayout::ChunkPlace* place = builder.Layout().Find(id);
    EXPECT_NE(place, nullptr);
    if (place != nullptr) {
        built.payloadOffset = place->payloadOffset;
        built.payloadSize = place->payloadSize;
    }
    return built;
}

class HeaderWriterTest : public ::testing::Test {
protected:
    // The header and the options live in process-wide state. Resetting both here and in TearDown
    // keeps a test from seeing what an earlier one loaded.
    void SetUp() override {
        Header_Reset();
        Options_ResetProcess();
    }
    void TearDown() override {
        Header_Reset();
        Options_ResetProcess();
    }
};

TEST_F(HeaderWriterTest, EncodedHeadersOfEveryVersionReadBack) {
    for (uint8_t version : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        SCOPED_TRACE(static_cast<int>(version));
        // Each round starts from the reset header, so a default expected for a low version cannot
        // be a value left by the round before.
        Header_Reset();
        datafile::Gen8Chunk header;
        header.formatVersion = version;
        header.configName = "Config";
        header.gameName = "Game";
        header.displayName = "Shown";
        header.gameId = 77;
        header.windowWidth = 320;
        header.windowHeight = 200;
        header.windowFlags = 0x1042;
        // Bits 63, 31 and 0 are set, so losing a 32-bit half, swapping the halves or
        // sign-extending the low one would change the value read back.
        header.featureMask = 0x8000000080000001ull;
        // The order is deliberately not ascending: a reader that sorted the rooms or returned
        // their positions would fail.
        header.roomOrder = {2, 0, 1};
        header.gameSpeed = 50.0f;
        const Built built =
            BuildChunk("GEN8", [&](datafile::ImageBuilder& b) { datafile::Gen8_Encode(b, header); });
        std::string error;
        ASSERT_TRUE(
            Header_LoadFirstPass(built.Span(), built.payloadOffset, built.payloadSize, "GEN8", &error))
            << error;
        ASSERT_TRUE(GEN8_Load(built.Span(), built.payloadOffset, built.payloadSize, &error)) << error;
        const GameHeader& h = Header_Get();
        EXPECT_EQ(h.formatVersion, version);
        EXPECT_EQ(h.configName, "Config");
        EXPECT_EQ(h.gameName, std::optional<std::string>("Game"));
        EXPECT_EQ(h.gameId, 77);
        // Fields are expected from the version that brought them in, and defaults before it.
        // Version 9, for example, reads the width 320 and the flags 0x1042, but still has the
        // default display name and a feature mask of all ones.
        EXPECT_EQ(h.displayName, version >= 10 ? "Shown" : kDefaultDisplayName);
        EXPECT_EQ(h.windowWidth, version >= 8 ? 320 : 800);
        EXPECT_EQ(h.windowFlags, version >= 8 ? 0x1042u : kWindowFlagVsync);
        EXPECT_EQ(h.nativeCallsOff, version >= 8);
        EXPECT_EQ(h.featureMask, version >= 12 ? 0x8000000080000001ull : ~uint64_t{0});
        EXPECT_EQ(RoomOrder_Get(), (std::vector<uint32_t>{2, 0, 1}));
        EXPECT_EQ(h.hasGameSpeed, version >= 14);
        if (version >= 14) {
            EXPECT_FLOAT_EQ(h.gameSpeed, 50.0f);
        }
    }
}

TEST_F(HeaderWriterTest, EncodedOptionsOfBothLayoutsReadBack) {
    datafile::OptnChunk options;
    options.flags = kOptionAudioEnabled | kOptionErrorsFatal | kOptionSandboxOff;
    options.scale = 150;
    options.windowColour = 0x123456;
    options.valueA = 3;
    options.optionString = "text";
    // The count's default is 255, so reading back 0 shows that the word came from the chunk.
    options.countC = 0;
    // The "@@" name is consumed: "0x10" becomes draw colour 16 and the pair is not listed.
    // VersionMajor both sets versionMajor and stays among the constant names.
    options.constants = {{"@@DrawColour", "0x10"}, {"VersionMajor", "4"}, {"Other", "x"}};
    const Built built =
        BuildChunk("OPTN", [&](datafile::ImageBuilder& b) { datafile::Optn_Encode(b, options); });
    std::string error;
    ASSERT_TRUE(OPTN_Load(built.Span(), built.payloadOffset, built.payloadSize, &error)) << error;
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.flags, options.flags);
    EXPECT_EQ(o.scale, 150);
    // The reader puts 0xFF in the top byte of the stored 0x123456 to make the opaque colour.
    EXPECT_EQ(o.windowColourOpaque, 0xFF123456u);
    EXPECT_EQ(o.valueA, 3);
    EXPECT_EQ(o.optionString, std::optional<std::string>("text"));
    EXPECT_EQ(o.optionCountC, 0);
    EXPECT_EQ(o.drawColour, 16u);
    EXPECT_EQ(o.versionMajor, 4);
    EXPECT_EQ(o.constantNames, (std::vector<std::string>{"VersionMajor", "Other"}));

    // Without this reset, the audio and fatal-error bits loaded above could satisfy the checks on
    // the old layout.
    Options_ResetProcess();
    datafile::OptnOldChunk old;
    old.audioEnabled = 1;
    old.showCursor = 0;
    old.errorsFatal = 1;
    old.valueB = 9;
    old.constants = {{"VersionMinor", "5"}};
    const Built oldBuilt =
        BuildChunk("OPTN", [&](datafile::ImageBuilder& b) { datafile::OptnOld_Encode(b, old); });
    ASSERT_TRUE(OPTN_Load(oldBuilt.Span(), oldBuilt.payloadOffset, oldBuilt.payloadSize, &error)) << error;
    EXPECT_TRUE(Options_Has(kOptionAudioEnabled));
    EXPECT_TRUE(Options_Has(kOptionErrorsFatal));
    EXPECT_FALSE(Options_Has(kOptionShowCursor));
    // No line above assigns this option, so the bit has to come from the value an OptnOldChunk
    // holds when constructed.
    EXPECT_TRUE(Options_Has(kOptionFullScreenSwitch));
    EXPECT_EQ(Options_Get().valueB, 9);
    EXPECT_EQ(Options_Get().versionMinor, 5);
}

}  // namespace

}  // namespace header_writer_test
