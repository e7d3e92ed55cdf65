/*
 * Checks how the game header is read from an image in two passes, Header_LoadFirstPass and then
 * GEN8_Load, across format versions that place their fields differently. WriteHeader lays out a
 * payload from a HeaderFields, LoadBoth runs the passes in order, and the tests then look at
 * Header_Get, RoomOrder_Get and the id counters. The order matters, since the full pass relies on
 * the newer-runtime flag the first one sets. Header, room order, command-line options and frame
 * time source are global, so the fixture resets them around each test.
 */
#include "option/header.h"

#include <gtest/gtest.h>

#include "object/instance_id.h"
#include "platform/time_source.h"
#include "room/tile_id.h"
#include "run/command_line.h"
#include "test_image.h"

namespace header_test {

namespace {

// Offset of the room order's count word, by format version (the header's table).
uint32_t OrderAt(uint8_t version) {
    // Fields added by a version push the room order back. The display name word at 100 moves it
    // from 100 to 104 in version 10, and the two feature mask words at 112 and 116 move it from
    // 112 to 120 in version 12.
    if (version < 8) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

// The defaults describe a version 14 header that counts as the newer runtime, so a test sets only
// the fields it is about. The room order is unsorted on purpose of comparison: sorting or
// renumbering it on load would show.
struct HeaderFields {
    uint8_t version = 14;
    uint32_t generation = 2;  // the word at 44 (also the room count below version 8)
    std::vector<uint32_t> order = {4, 2, 7};
    uint32_t flags = 0x2;
    uint64_t featureMask = 0;
    float speed = 60.0f;
};

// Writes a header of the given version with every field at its table offset.
void WriteHeader(TestImage& image, const HeaderFields& f) {
    // Each call stores a text in the image and returns the word by which the header refers to it.
    const uint32_t config = image.String("Release");
    const uint32_t name = image.String("Cavern");
    const uint32_t display = image.String("Cavern Deluxe");
    image.Byte(0, 1);  // debugger off
    image.Byte(1, f.version);
    image.Word(8, config);
    image.Word(12, 100123);    // last instance id
    image.Word(16, 10000007);  // last tile id
    image.Word(20, 4242);      // game id
    for (uint32_t i = 0; i < 16; ++i) image.Byte(24 + i, static_cast<uint8_t>(0xA0 + i));
    image.Word(40, name);
    // Version 7 has no window fields. Word 44 is its room count there, with the list following
    // from 48.
    if (f.version >= 8) {
        image.Word(44, f.generation);
        image.Word(60, 1024);
        image.Word(64, 768);
        image.Word(68, f.flags);
    }
    if (f.version >= 10) image.Word(100, display);
    if (f.version >= 12) {
        image.Word(112, static_cast<uint32_t>(f.featureMask));
        image.Word(116, static_cast<uint32_t>(f.featureMask >> 32));
    }
    const uint32_t at = OrderAt(f.version);
    image.Word(at, static_cast<uint32_t>(f.order.size()));
    for (size_t i = 0; i < f.order.size(); ++i) image.Word(at + 4 + 4 * i, f.order[i]);
    // The game speed is found relative to the end of the room list, so it moves with the number of
    // rooms. In version 14 with three rooms the list ends at 128 + 4 + 12 = 144 and the speed sits
    // at 184.
    const size_t listEnd = at + 4 + 4 * f.order.size();
    if (f.version >= 14) image.Float(listEnd + 40, f.speed);
}

class HeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedOptions_ = g_CommandLineOptions;
        Header_Reset();
    }
    void TearDown() override {
        g_CommandLineOptions = savedOptions_;
        // The source is a local of the test that set it, so the global pointer is dropped here
        // before another test can load a header through it.
        Header_SetFrameTimeSource(nullptr);
        Header_Reset();
    }
    // Runs both passes over the image; both must succeed.
    void LoadBoth(TestImage& image) {
        // One built image serves both passes. A failed ASSERT leaves only this helper; the calling
        // test carries on with its own checks.
        const ImageSpan span = image.Build();
        std::string error;
        ASSERT_TRUE(Header_LoadFirstPass(span, image.PayloadOffset(), image.PayloadSize(), "GEN8", &error))
            << error;
        ASSERT_TRUE(GEN8_Load(span, image.PayloadOffset(), image.PayloadSize(), &error)) << error;
    }
    CommandLineOptions savedOptions_;
};

TEST_F(HeaderTest, EveryFormatVersionFindsItsFieldsAndRoomOrder) {
    struct Case {
        uint8_t version;
        bool window, display, mask, layout15;
    };
    // The columns say which fields a version has: the window from 8, the display name from 10, the
    // feature mask from 12 and the new layout from 15.
    const Case cases[] = {
        {8, true, false, false, false}, {9, true, false, false, false}, {10, true, true, false, false},
        {11, true, true, false, false}, {12, true, true, true, false},  {13, true, true, true, false},
        {14, true, true, true, false},  {15, true, true, true, true},   {17, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        // Without this reset, a value left by the previous version could hide a field that was not
        // read.
        Header_Reset();
        TestImage image;
        HeaderFields fields;
        fields.version = c.version;
        // Bits in both halves show that the two mask words are read and joined in the right order.
        fields.featureMask = 0x0000000500000004ull;
        WriteHeader(image, fields);
        LoadBoth(image);
        const GameHeader& h = Header_Get();
        EXPECT_EQ(h.formatVersion, c.version);
        EXPECT_EQ(h.debuggerOff, 1);
        EXPECT_EQ(h.configName, "Release");
        EXPECT_EQ(h.gameName, std::optional<std::string>("Cavern"));
        EXPECT_EQ(h.gameId, 4242);
        EXPECT_EQ(h.lastInstanceId, 100123);
        EXPECT_EQ(h.lastTileId, 10000007);
        // The counters count up from the header's last ids.
        EXPECT_EQ(Instance_NextId(), 100124);
        EXPECT_EQ(Tile_NextId(), 10000008);
        EXPECT_EQ(h.gameGuid[0], 0xA0);
        EXPECT_EQ(h.gameGuid[15], 0xAF);
        EXPECT_EQ(h.windowWidth, c.window ? 1024 : 800);
        EXPECT_EQ(h.baseHeight, c.window ? 768 : 480);
        EXPECT_EQ(h.displayName, c.display ? "Cavern Deluxe" : kDefaultDisplayName);
        // Before version 12 there is no mask in the header, and all feature bits count as set.
        EXPECT_EQ(h.featureMask, c.mask ? 0x0000000500000004ull : ~uint64_t{0});
        EXPECT_EQ(h.newLayout, c.layout15);
        EXPECT_TRUE(h.newerRuntime);
        EXPECT_EQ(RoomOrder_Get(), (std::vector<uint32_t>{4, 2, 7}));
        EXPECT_EQ(h.hasGameSpeed, c.version >= 14);
        if (c.version >= 14) {
            EXPECT_FLOAT_EQ(h.gameSpeed, 60.0f);
        }
    }
}

TEST_F(HeaderTest, VersionSevenKeepsTheWindowAndItsRoomCountDecidesTheNewerRuntime) {
    for (size_t rooms : {1u, 3u}) {
        SCOPED_TRACE(rooms);
        Header_Reset();
        TestImage image;
        HeaderFields fields;
        fields.version = 7;
        // In version 7 the word at 44 serves as room count and as the runtime's generation. One
        // room therefore gives the older runtime and three the newer, while fields.generation is
        // not written at all.
        fields.order.assign(rooms, 9);
        WriteHeader(image, fields);
        LoadBoth(image);
        const GameHeader& h = Header_Get();
        EXPECT_EQ(h.windowWidth, 800);
        EXPECT_EQ(h.windowHeight, 480);
        // With no window fields to read, the size stays 800 x 480 and the vsync flag is the only
        // one set.
        EXPECT_EQ(h.windowFlags, kWindowFlagVsync);
        EXPECT_EQ(h.newerRuntime, rooms >= 2);
        EXPECT_EQ(RoomOrder_Get().size(), rooms);
        EXPECT_EQ(h.displayName, kDefaultDisplayName);
    }
}

// In version 9 the word at 100 is the room count, 2 here. Read as version 10 it would be taken for
// a reference to the display name, and the order would be looked for at 104.
TEST_F(HeaderTest, VersionNineReadsTheRoomCountWhereTenReadsTheDisplayName) {
    TestImage image;
    HeaderFields fields;
    fields.version = 9;
    fields.order = {0, 1};
    WriteHeader(image, fields);
    LoadBoth(image);
    EXPECT_EQ(Header_Get().displayName, kDefaultDisplayName);
    EXPECT_EQ(RoomOrder_Get(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(HeaderTest, FeatureMaskKeepsItsHighWordWhenTheLowWordHasBit31) {
    TestImage image;
    HeaderFields fields;
    fields.version = 12;
    // The low word is 0x80000004. Widened as a signed 32-bit number it would fill the upper half
    // with ones and wipe out 0x12345678 when the halves are joined.
    fields.featureMask = 0x1234567880000004ull;
    WriteHeader(image, fields);
    LoadBoth(image);
    EXPECT_EQ(Header_Get().featureMask, 0x1234567880000004ull);
}

TEST_F(HeaderTest, WindowFlagsSetTheSwitchesAndInAWindowClearsFullScreenInBothPasses) {
    // The option has to be set before loading, as it is applied while the flags are read. Each
    // pass must apply it, or the full pass would bring the full-screen bit back from the image.
    g_CommandLineOptions.inAWindow = true;
    TestImage image;
    HeaderFields fields;
    fields.flags =
        kWindowFlagFullScreen | kWindowFlagNoNativeCalls | kWindowFlagExtension | kWindowFlagResizable;
    WriteHeader(image, fields);
    const ImageSpan span = image.Build();
    std::string error;
    ASSERT_TRUE(Header_LoadFirstPass(span, image.PayloadOffset(), image.PayloadSize(), "GEN8", &error));
    EXPECT_EQ(Header_Get().windowFlags & kWindowFlagFullScreen, 0u);
    EXPECT_TRUE(Header_Get().nativeCallsOff);
    EXPECT_TRUE(Header_Get().extensionFlag);
    EXPECT_TRUE(Header_NativeCallsOff());
    ASSERT_TRUE(GEN8_Load(span, image.PayloadOffset(), image.PayloadSize(), &error));
    EXPECT_EQ(Header_Get().windowFlags,
              kWindowFlagNoNativeCalls | kWindowFlagExtension | kWindowFlagResizable);
}

TEST_F(HeaderTest, SteamSwitchAloneTurnsNativeCallsOff) {
    TestImage image;
    WriteHeader(image, HeaderFields{});
    LoadBoth(image);
    EXPECT_FALSE(Header_NativeCallsOff());
    // Set after loading and still effective at once: the answer combines the header's flag with
    // the current command-line option instead of keeping a result from load time.
    g_CommandLineOptions.nativeCallsOff = true;
    EXPECT_TRUE(Header_NativeCallsOff());
}

TEST_F(HeaderTest, GameSpeedGoesToTheFrameTimeSourceOnlyUnderTheNewerRuntime) {
    CFramePeriodSource source;
    Header_SetFrameTimeSource(&source);
    TestImage image;
    HeaderFields fields;
    fields.speed = 144.0f;
    WriteHeader(image, fields);
    LoadBoth(image);
    EXPECT_DOUBLE_EQ(source.rate, 144.0);
    EXPECT_DOUBLE_EQ(Header_Get().gameSpeedReal, 144.0);

    Header_Reset();
    CFramePeriodSource untouched;
    Header_SetFrameTimeSource(&untouched);
    TestImage older;
    // The payload still has version 14 and a speed of 144, so only the generation differs. At 1
    // the speed is ignored and the new source keeps its rate of 0.
    fields.generation = 1;
    WriteHeader(older, fields);
    LoadBoth(older);
    EXPECT_FALSE(Header_Get().hasGameSpeed);
    EXPECT_DOUBLE_EQ(untouched.rate, 0.0);
}

TEST_F(HeaderTest, MissingNamesGiveTheirDefaults) {
    TestImage image;
    // Just enough for version 10, whose empty room order has its count at 104 to 107. The name
    // words at 8, 40 and 100 are left unwritten, which stands for no name.
    image.SetPayloadSize(112);
    image.Byte(1, 10);
    image.Word(44, 2);
    const ImageSpan span = image.Build();
    std::string error;
    ASSERT_TRUE(Header_LoadFirstPass(span, image.PayloadOffset(), image.PayloadSize(), "GEN8", &error))
        << error;
    EXPECT_EQ(Header_Get().configName, "Default");
    EXPECT_FALSE(Header_Get().gameName.has_value());
    EXPECT_EQ(Header_Get().displayName, kDefaultDisplayName);
    // A game name that was absent and one that was cleared are different states: no value before
    // this call, an empty string after it.
    Header_ClearGameName();
    EXPECT_EQ(Header_Get().gameName, std::optional<std::string>(""));
}

TEST_F(HeaderTest, DamagedHeadersAreRefusedAndKeepNothing) {
    struct Case {
        const char* what;
        uint8_t version;
        size_t truncateTo;  // 0: keep the whole payload
        uint32_t patchAt, patchValue;
        bool firstPass;
        const char* expect;
    };
    // Each size cuts into a needed field. The mask of version 12 ends at 120, the window fields of
    // version 8 at 72, the version 11 list runs from 116 to 128, and the version 14 speed starts
    // at 184. The firstPass column names the pass that has to refuse the damage.
    const Case cases[] = {
        {"version 12 shorter than its feature mask", 12, 100, 0, 0, true, "too short"},
        {"version 8 shorter than its window", 8, 60, 0, 0, true, "too short"},
        {"a room count past the end", 14, 0, 128, 1000000, false, "room order count"},
        {"room list cut short", 11, 118, 0, 0, false, "room order count"},
        {"game speed past the end", 14, 150, 0, 0, false, "game speed"},
        {"configuration name outside the image", 10, 0, 8, 0x7FFFFFF0, true, "configuration name"},
        {"display name outside the image", 10, 0, 100, 0xFFFFFFFF, true, "display name"},
        {"too short for its first word", 14, 2, 0, 0, true, "format version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Header_Reset();
        TestImage image;
        HeaderFields fields;
        fields.version = c.version;
        WriteHeader(image, fields);
        if (c.patchAt != 0) image.Word(c.patchAt, c.patchValue);
        ImageSpan span = image.Build();
        size_t size = image.PayloadSize();
        // Only the size handed to the reader shrinks. The bytes beyond it are still in the image,
        // so the refusal has to come from checking the payload size.
        if (c.truncateTo != 0) size = c.truncateTo;
        std::string error;
        // The full pass follows a sound first pass (which gives it the newer-runtime flag).
        if (!c.firstPass) {
            ASSERT_TRUE(
                Header_LoadFirstPass(span, image.PayloadOffset(), image.PayloadSize(), "GEN8", &error));
        }
        // For the full-pass rows this is the header the first pass left, for the others the reset
        // one. A refused pass must leave it as it was, and the room order stays empty because the
        // first pass does not fill it.
        const GameHeader before = Header_Get();
        const bool ok = c.firstPass ? Header_LoadFirstPass(span, image.PayloadOffset(), size, "GEN8", &error)
                                    : GEN8_Load(span, image.PayloadOffset(), size, &error);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("GEN8"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(Header_Get().formatVersion, before.formatVersion);
        EXPECT_EQ(Header_Get().payloadSize, before.payloadSize);
        EXPECT_EQ(Header_Get().configName, before.configName);
        EXPECT_TRUE(RoomOrder_Get().empty());
    }
}

TEST_F(HeaderTest, UnterminatedNameIsRefusedWithoutReadingPastTheImage) {
    TestImage image;
    HeaderFields fields;
    WriteHeader(image, fields);
    // Places the text at the end of the image with no terminator, so a search for one has to stop
    // at the image's bounds.
    const uint32_t tail = image.RawTail("NoEnd");
    image.Word(40, tail);
    const ImageSpan span = image.BuildWithTail();
    std::string error;
    // A chunk name other than the usual one shows that the error repeats the name passed in.
    EXPECT_FALSE(Header_LoadFirstPass(span, image.PayloadOffset(), image.PayloadSize(), "GENL", &error));
    EXPECT_NE(error.find("GENL"), std::string::npos) << error;
    EXPECT_NE(error.find("game name"), std::string::npos) << error;
}

TEST_F(HeaderTest, PayloadOutsideTheImageIsRefused) {
    TestImage image;
    WriteHeader(image, HeaderFields{});
    const ImageSpan span = image.Build();
    std::string error;
    EXPECT_FALSE(GEN8_Load(span, image.PayloadOffset(), image.PayloadSize() + 4, &error));
    EXPECT_FALSE(error.empty());
    // The payload starts 8 bytes beyond the image. Subtracting that offset from the size without
    // comparing them first would wrap to a huge unsigned number and seem to leave room.
    EXPECT_FALSE(Header_LoadFirstPass(span, span.size + 8, 200, "GEN7", &error));
}

}  // namespace

}  // namespace header_test
