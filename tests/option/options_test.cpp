/*
 * Loads hand-built OPTN chunks and checks the options that result, including the values passed on
 * to the window, timing, array, load/save and collision code. The reader consults the header's
 * format version, so the fixture loads a small GEN8 chunk before a test loads its options. A test
 * then fills a TestImage, and Load builds it and runs the reader, whose result is read through
 * Options_Get. A first word of 0xFFFFFFFF followed by version 2 selects the new layout with one
 * flag word; the old layout has a word per option. Since the options are process-wide, tests that
 * load several chunks reset them wherever leftovers would matter.
 */
#include "option/options.h"

#include <gtest/gtest.h>

#include "code/array.h"
#include "option/header.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "run/window_proc.h"
#include "sprite/sprite.h"
#include "support/load_save.h"
#include "test_image.h"

namespace options_test {

namespace {

class OptionsTest : public ::testing::Test {
protected:
    // The command line options and the sleep margin have no reset of their own here, so they are
    // copied before anything can change them.
    void SetUp() override {
        savedOptions_ = g_CommandLineOptions;
        savedMargin_ = Timing_GetSleepMargin();
        Options_ResetProcess();
        SetFormatVersion(17);
    }
    // Loading options reaches beyond the options themselves: the window takes its clear colour and
    // a constant can set the sleep margin. Those are put back too, or the next test would inherit
    // them.
    void TearDown() override {
        g_CommandLineOptions = savedOptions_;
        Timing_SetSleepMargin(savedMargin_);
        Options_ResetProcess();
        Header_Reset();
        Window_ResetState();
    }
    // Gives the header the format version the options reader consults.
    static void SetFormatVersion(uint8_t version) {
        Header_Reset();
        TestImage image;
        // The format version is the payload's second byte. The rest is filled with zeros up to 256
        // bytes, so the header reader finds its other fields present.
        image.Byte(1, version);
        image.SetPayloadSize(256);
        const ImageSpan span = image.Build();
        std::string error;
        // A failed ASSERT leaves this helper, not the test that called it; the test is marked
        // failed but runs on.
        ASSERT_TRUE(GEN8_Load(span, image.PayloadOffset(), image.PayloadSize(), &error)) << error;
    }
    // A new-layout chunk with the flag word and the constant pairs.
    static void WriteNew(TestImage& image, uint32_t flags,
                         const std::vector<std::pair<std::string, std::string>>& constants = {}) {
        // String references are offsets from the start of the image. The texts are laid out before
        // the payload, so these offsets stay right however much the payload grows.
        std::vector<std::pair<uint32_t, uint32_t>> refs;
        for (const auto& [name, value] : constants)
            refs.emplace_back(image.String(name), image.String(value));
        // The fixed part ends with the constant count at 60. Pairs follow from 64, eight bytes
        // each with the name first, so the second pair has its name at 72 and its value at 76.
        // Word() extends the payload as they are written.
        image.SetPayloadSize(64);
        image.Word(0, 0xFFFFFFFF);
        image.Word(4, 2);
        image.Word(8, flags);
        image.Word(60, static_cast<uint32_t>(refs.size()));
        for (size_t i = 0; i < refs.size(); ++i) {
            image.Word(64 + 8 * i, refs[i].first);
            image.Word(68 + 8 * i, refs[i].second);
        }
    }
    static bool Load(TestImage& image, std::string* error) {
        // Build() is what sets the payload offset, so it needs a statement of its own: as an
        // argument beside PayloadOffset() it might be evaluated too late. The span points into the
        // image, which has to outlive the load.
        const ImageSpan span = image.Build();
        return OPTN_Load(span, image.PayloadOffset(), image.PayloadSize(), error);
    }
    CommandLineOptions savedOptions_;
    int32_t savedMargin_ = 0;
};

TEST_F(OptionsTest, DefaultsResetEverythingButTheKeptBitsAndTheOptionString) {
    TestImage image;
    const uint32_t text = image.String("extra");
    WriteNew(image, 0xFFFFFFFF);
    image.Word(16, 250);       // scale
    image.Word(20, 0x102030);  // window colour
    image.Word(36, 7);
    image.Word(40, 9);
    image.Word(52, text);
    // The count is stored as 0 so that the 255 expected below can only come from the reset.
    image.Word(56, 0);
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    Options_SetDefaults();
    const GameOptions& o = Options_Get();
    // These five bits are ones the reader does not take from the word, so a stored word of all
    // ones loads as this value.
    const uint32_t readBits = ~(1u << 7 | 1u << 19 | 1u << 26 | 1u << 30 | 1u << 31);
    // After the reset, the kept bits still hold what the chunk set, while the others are back to
    // their state at process start.
    EXPECT_EQ(o.flags,
              (kOptionsAtProcessStart & ~kOptionsKeptAcrossReset) | (readBits & kOptionsKeptAcrossReset));
    EXPECT_EQ(o.scale, 100);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_EQ(o.valueA, 0);
    EXPECT_EQ(o.valueB, 0);
    EXPECT_EQ(o.optionCountC, 255);
    EXPECT_EQ(o.optionString, std::optional<std::string>("extra"));
    EXPECT_TRUE(o.constantNames.empty());
}

TEST_F(OptionsTest, NewLayoutReadsEveryFlagBitAndItsValues) {
    TestImage image;
    const uint32_t text = image.String("opt");
    WriteNew(image, 0xFFFFFFFF);
    image.Word(16, 250);
    image.Word(20, 0x102030);
    image.Word(36, 7);
    image.Word(40, 9);
    image.Word(52, text);
    image.Word(56, 31);
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.flags, ~(1u << 7 | 1u << 19 | 1u << 26 | 1u << 30 | 1u << 31));
    EXPECT_EQ(o.scale, 250);
    EXPECT_EQ(o.windowColour, 0x102030u);
    EXPECT_EQ(o.windowColourOpaque, 0xFF102030u);
    EXPECT_EQ(Window_GetClearColour(), 0xFF102030u);  // the window takes it at once
    EXPECT_EQ(o.valueA, 7);
    EXPECT_EQ(o.valueB, 9);
    EXPECT_EQ(o.optionString, std::optional<std::string>("opt"));
    // The stored 31 comes back as 1, so this word is not passed through as it stands.
    EXPECT_EQ(o.optionCountC, 1);
    EXPECT_TRUE(LoadSave_IsSandboxOff());
    EXPECT_TRUE(Collision_IsIntegerMode()) << "bit 27 is pushed to the collision code";

    // A zero flag word turns every read bit off, copy on write included (pushed to arrays).
    TestImage off;
    WriteNew(off, 0);
    ASSERT_TRUE(Load(off, &error)) << error;
    EXPECT_EQ(Options_Get().flags, 0u);
    EXPECT_FALSE(Array_GetCopyOnWrite());
    EXPECT_FALSE(LoadSave_IsSandboxOff());
    EXPECT_FALSE(Collision_IsIntegerMode());
    // The reset has to tell the array code as well: restoring the option bit alone would leave
    // copy on write off there.
    Options_ResetProcess();
    EXPECT_TRUE(Array_GetCopyOnWrite());
}

TEST_F(OptionsTest, Flag23IsReadOnlyFromFormatVersionFive) {
    // 4 and 5 lie on either side of the limit. The same chunk is loaded for both, so the header's
    // version alone decides whether the bit is taken.
    for (uint8_t version : {4, 5}) {
        SCOPED_TRACE(static_cast<int>(version));
        Options_ResetProcess();
        SetFormatVersion(version);
        TestImage image;
        WriteNew(image, kOptionFlag23);
        std::string error;
        ASSERT_TRUE(Load(image, &error)) << error;
        EXPECT_EQ(Options_Has(kOptionFlag23), version >= 5);
    }
}

TEST_F(OptionsTest, UnknownNewLayoutVersionSetsNothing) {
    TestImage image;
    // The zero flag word and the constant are there to be noticed: if the reader stored anything
    // before rejecting the version, the flags would drop to 0 or a name would appear.
    WriteNew(image, 0, {{"A", "B"}});
    image.Word(4, 3);
    const GameOptions before = Options_Get();
    // The message is filled beforehand to show that the reader clears it. An unknown version thus
    // returns false with an empty error, while a damaged chunk returns false with a message.
    std::string error = "untouched?";
    EXPECT_FALSE(Load(image, &error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Options_Get().flags, before.flags);
    EXPECT_TRUE(Options_Get().constantNames.empty());
}

TEST_F(OptionsTest, OldLayoutSetsEachOptionFromItsOwnWord) {
    // The gaps in the offsets are not oversights: words such as 20 (scale), 32 (window colour) and
    // 56 (value A) hold values, which OldLayoutValuesAndConstants covers.
    const std::pair<uint32_t, OptionBit> words[] = {
        {0, kOptionFullScreen}, {4, kOptionFlag1},         {8, kOptionAudioEnabled},
        {12, kOptionFlag3},     {16, kOptionShowCursor},   {24, kOptionFlag5},
        {28, kOptionFlag6},     {52, kOptionFlag8},        {60, kOptionFullScreenSwitch},
        {64, kOptionFlag10},    {68, kOptionFlag11},       {72, kOptionFlag12},
        {76, kOptionFlag13},    {80, kOptionFlag14},       {88, kOptionNoTickInactive},
        {92, kOptionFlag16},    {108, kOptionFlag17},      {116, kOptionFlag18},
        {124, kOptionFlag20},   {128, kOptionErrorsFatal}, {132, kOptionFlag22},
        {136, kOptionFlag23},
    };
    for (const auto& [offset, bit] : words) {
        SCOPED_TRACE(offset);
        Options_ResetProcess();
        TestImage image;
        // 144 bytes reach just past the constant count at 140, which stays 0, so no pairs are
        // expected after it.
        image.SetPayloadSize(144);
        // For offset 0 this makes the first word 1, which differs from the new layout's marker, so
        // the chunk is still read as old.
        image.Word(offset, 1);
        std::string error;
        ASSERT_TRUE(Load(image, &error)) << error;
        // These are the bits on at process start that the old layout has words for. With one word
        // set, the others must have been turned off by their zero words, which shows that zeros
        // are stored and not skipped.
        const uint32_t oldBits = kOptionsAtProcessStart &
                                 ~(kOptionBoundingBoxMargin | kOptionSandboxOff | kOptionArrayCopyOnWrite);
        EXPECT_EQ(Options_Get().flags & oldBits & ~bit, 0u);
        EXPECT_TRUE(Options_Has(bit));
        // The old layout never sets bits 27 to 29 (copy on write stays on).
        EXPECT_TRUE(Options_Has(kOptionArrayCopyOnWrite));
    }
}

TEST_F(OptionsTest, OldLayoutValuesAndConstants) {
    TestImage image;
    const uint32_t text = image.String("old");
    const uint32_t name = image.String("VersionMinor");
    const uint32_t value = image.String("12");
    // The size is the 144 fixed bytes plus one eight-byte pair, with the name at 144 and the value
    // at 148.
    image.SetPayloadSize(152);
    image.Word(20, 50);
    image.Word(32, 0xABCDEF);
    image.Word(56, 3);
    image.Word(84, 4);
    image.Word(104, text);
    image.Word(112, 0);
    image.Word(140, 1);
    image.Word(144, name);
    image.Word(148, value);
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.scale, 50);
    EXPECT_EQ(o.windowColourOpaque, 0xFFABCDEFu);
    EXPECT_EQ(o.valueA, 3);
    EXPECT_EQ(o.valueB, 4);
    EXPECT_EQ(o.optionString, std::optional<std::string>("old"));
    EXPECT_EQ(o.optionCountC, 0);
    EXPECT_EQ(o.versionMinor, 12);
    EXPECT_EQ(o.constantNames, std::vector<std::string>{"VersionMinor"});
    EXPECT_EQ(o.constantValues, std::vector<std::string>{"12"});
}

TEST_F(OptionsTest, InAWindowForcesTheStoredFullScreenOff) {
    // This has to be set before the load, because the stored bit is dropped as the chunk is read.
    // The cursor bit beside it shows that the rest of the word is kept.
    g_CommandLineOptions.inAWindow = true;
    TestImage image;
    WriteNew(image, kOptionFullScreen | kOptionShowCursor);
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    EXPECT_FALSE(Options_Has(kOptionFullScreen));
    EXPECT_TRUE(Options_Has(kOptionShowCursor));
}

TEST_F(OptionsTest, SpecialConstantsSetRunnerValuesAndAreNotStored) {
    TestImage image;
    // Ordinary and special constants are mixed so that skipping one could upset the pairing: after
    // the skips, "Level" must still go with "3" and "VersionMajor" with "2".
    WriteNew(image, 0,
             {{"@@SleepMargin", "-5"}, {"Level", "3"}, {"@@DrawColour", "0xFF"}, {"VersionMajor", "2"}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    // The constant is taken as it is, negative included, unlike the SleepMargin key of the INI
    // file, where -5 becomes 0.
    EXPECT_EQ(Timing_GetSleepMargin(), -5);
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.drawColour, 255u);
    EXPECT_EQ(o.defaultDrawColour, 255u);
    EXPECT_EQ(o.versionMajor, 2);
    EXPECT_EQ(o.constantNames, (std::vector<std::string>{"Level", "VersionMajor"}));
    EXPECT_EQ(o.constantValues, (std::vector<std::string>{"3", "2"}));
}

TEST_F(OptionsTest, DrawColourTakesItsBaseFromTheText) {
    // The prefix picks the base: "0x" is hexadecimal, a leading 0 is octal, so "010" is 8, and
    // anything else is decimal. The options are not reset between rounds, so "junk" has to
    // overwrite the 8 with 0.
    const std::pair<const char*, uint32_t> cases[] = {{"0xFF", 255}, {"255", 255}, {"010", 8}, {"junk", 0}};
    for (const auto& [text, colour] : cases) {
        SCOPED_TRACE(text);
        TestImage image;
        WriteNew(image, 0, {{"@@DrawColour", text}});
        std::string error;
        ASSERT_TRUE(Load(image, &error)) << error;
        EXPECT_EQ(Options_Get().drawColour, colour);
    }
}

TEST_F(OptionsTest, DamagedChunksAreRefusedAndSetNothing) {
    // A size of 0 means the full payload, and a patchAt of 0 means no patch, so the marker word at
    // offset 0 cannot be patched through this table.
    struct Case {
        const char* what;
        size_t size;
        uint32_t patchAt, patchValue;
        const char* expect;
    };
    // With one pair the payload is 72 bytes. A count of 100 would need 64 + 800 bytes; a size of
    // 40 ends just before value B's word at 40; and 2 bytes cannot hold the four-byte marker.
    const Case cases[] = {
        {"constant count past the chunk", 0, 60, 100, "constant count"},
        {"constant name outside the image", 0, 64, 0xFFFFFF00, "name"},
        {"new layout cut before its constants", 40, 0, 0, "option value B"},
        {"empty chunk", 2, 0, 0, "layout marker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options_ResetProcess();
        TestImage image;
        WriteNew(image, 0, {{"Name", "Value"}});
        if (c.patchAt != 0) image.Word(c.patchAt, c.patchValue);
        const ImageSpan span = image.Build();
        std::string error;
        // Just the size argument shrinks; the bytes beyond it are still in the image. The reader
        // has to stop at the chunk's end, not at the end of the span.
        EXPECT_FALSE(
            OPTN_Load(span, image.PayloadOffset(), c.size != 0 ? c.size : image.PayloadSize(), &error));
        EXPECT_NE(error.find("OPTN"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // The chunk's flag word is 0, so flags stored before the damage was found would show here.
        EXPECT_EQ(Options_Get().flags, kOptionsAtProcessStart);
        EXPECT_TRUE(Options_Get().constantNames.empty());
    }

    Options_ResetProcess();
    TestImage shortOld;
    // The first word is 0, which selects the old layout. Its words run to 140, so 100 bytes cut it
    // short.
    shortOld.SetPayloadSize(100);
    std::string error;
    EXPECT_FALSE(Load(shortOld, &error));
    EXPECT_NE(error.find("OPTN"), std::string::npos) << error;
}

}  // namespace

}  // namespace options_test
