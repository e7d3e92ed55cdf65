/*
 * Feeds INI texts to the options parser and checks where each key ends up: in the INI options, in
 * the global command line options, in the timing code's sleep margin, or in a call to a library.
 * The parser writes to state shared by the whole process, so the fixture saves that state, puts a
 * recording function in place of the library call, and restores things afterwards. Several keys
 * give way to a choice made on the command line; those tests set the matching field before parsing
 * the text.
 */
#include "option/options_ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ini_file.h"
#include "platform/timing.h"
#include "run/command_line.h"

namespace options_ini_test {

namespace {

// Holds the calls in the order made, as "library|function|argument". The recorder is a plain
// function with no access to the fixture, so its log lives out here and SetUp empties it.
std::vector<std::string> g_Calls;

// The argument is appended as text, so a section without one has to pass an empty string, not
// null; its entry then ends in a bare "|".
void RecordCall(const char* library, const char* function, const char* argument) {
    g_Calls.push_back(std::string(library) + "|" + function + "|" + argument);
}

class OptionsIniTest : public ::testing::Test {
protected:
    // The command line options and the sleep margin are copied first because parsing can change
    // both, and TearDown has to put back what was there before the test.
    void SetUp() override {
        saved_ = g_CommandLineOptions;
        savedMargin_ = Timing_GetSleepMargin();
        IniOptions_Reset();
        IniOptions_SetPreGraphicsCall(RecordCall);
        g_Calls.clear();
    }
    void TearDown() override {
        g_CommandLineOptions = saved_;
        Timing_SetSleepMargin(savedMargin_);
        IniOptions_SetPreGraphicsCall(nullptr);
        IniOptions_Reset();
    }
    CommandLineOptions saved_;
    int32_t savedMargin_ = 0;
};

TEST_F(OptionsIniTest, SwitchTextsAreExactTrueFalseOrDecimal) {
    // Text other than the exact "True" is read as a decimal number, so "true" and "Truee" give 0
    // for want of digits. A number too large for 32 bits stops at INT32_MAX instead of wrapping.
    const std::pair<const char*, int32_t> cases[] = {
        {"True", 1}, {"False", 0}, {"true", 0}, {"TRUE", 0}, {"Truee", 0},
        {"7", 7},    {"-3", -3},   {"", 0},     {"abc", 0},  {"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(IniOptions_ParseSwitch(text), value) << text;
}

TEST_F(OptionsIniTest, DefaultSectionSetsOrientationDebugAndTrace) {
    // A bit is set beforehand to show that Debug adds to the level instead of replacing it: 0x10
    // with 2 added gives 0x12.
    g_CommandLineOptions.audioDebugLevel = 0x10;
    // Trace is quoted and ends in a carriage return; both have to be stripped before the
    // comparison with "True", or the value would read as 0.
    GameFile_ParseOptionsText(
        "[DEFAULT]\r\nOrientLandscape=true\r\nOrientPortrait=False\r\nOrientPortraitFlipped=0\r\n"
        "Debug=1\r\nTrace=\"True\"\r\n");
    const IniOptions& o = IniOptions_Get();
    EXPECT_FALSE(o.orientLandscape);        // lower-case "true" reads as the number 0
    EXPECT_TRUE(o.orientLandscapeFlipped);  // missing: unchanged
    EXPECT_FALSE(o.orientPortrait);
    EXPECT_FALSE(o.orientPortraitFlipped);
    EXPECT_TRUE(o.debugMode);
    EXPECT_EQ(g_CommandLineOptions.audioDebugLevel, 0x12);
    EXPECT_TRUE(g_CommandLineOptions.physicsAssertHandler);
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(g_CommandLineOptions.bytecodeTrace);
}

TEST_F(OptionsIniTest, ZeroDebugAndTraceChangeNothing) {
    GameFile_ParseOptionsText("[DEFAULT]\nDebug=0\nTrace=False\n");
    EXPECT_FALSE(IniOptions_Get().debugMode);
    EXPECT_FALSE(IniOptions_Get().trace);
    // Comparing the whole structure with the copy from SetUp catches a change in any field it
    // compares, not just the ones Debug and Trace normally touch.
    EXPECT_EQ(g_CommandLineOptions, saved_);
}

TEST_F(OptionsIniTest, SleepMarginClampsNegativeAndYieldsToTheCommandLine) {
    // Starting at 10 tells a clamped margin from an untouched one: -5 has to give 0, not leave 10.
    Timing_SetSleepMargin(10);
    GameFile_ParseOptionsText("[Windows]\nSleepMargin=-5\n");
    EXPECT_EQ(Timing_GetSleepMargin(), 0);
    GameFile_ParseOptionsText("[Windows]\nSleepMargin=4\n");
    EXPECT_EQ(Timing_GetSleepMargin(), 4);
    // With the margin marked as given, the 8 below is ignored and the 4 from the previous text
    // stays.
    g_CommandLineOptions.sleepMarginGiven = true;
    GameFile_ParseOptionsText("[Windows]\nSleepMargin=8\n");
    EXPECT_EQ(Timing_GetSleepMargin(), 4);
}

TEST_F(OptionsIniTest, VertexBufferMethodSetsTwoSwitchesUnlessTheCommandLineChose) {
    struct Case {
        const char* value;
        bool first, second;
    };
    const Case cases[] = {{"0", true, false}, {"1", false, false}, {"2", false, true}, {"7", false, true}};
    // The switches start as the opposite of what "0" sets, so the first round has to change both.
    g_CommandLineOptions.vertexBufferFirst = false;
    g_CommandLineOptions.vertexBufferSecond = true;
    for (const Case& c : cases) {  // "7" changes nothing: the switches stay as "2" left them
        SCOPED_TRACE(c.value);
        GameFile_ParseOptionsText(std::string("[Windows]\nVertexBufferMethod=") + c.value + "\n");
        EXPECT_EQ(g_CommandLineOptions.vertexBufferFirst, c.first);
        EXPECT_EQ(g_CommandLineOptions.vertexBufferSecond, c.second);
    }
    // The value 0 would turn the first switch on, as in the first case. It stays off because the
    // choice now counts as made.
    g_CommandLineOptions.vertexBufferChoiceMade = true;
    GameFile_ParseOptionsText("[Windows]\nVertexBufferMethod=0\n");
    EXPECT_FALSE(g_CommandLineOptions.vertexBufferFirst);
}

TEST_F(OptionsIniTest, AlternateSyncMethodSetsManualVsyncUnlessGiven) {
    GameFile_ParseOptionsText("[Windows]\nAlternateSyncMethod=3\n");
    EXPECT_TRUE(g_CommandLineOptions.manualVsync);
    g_CommandLineOptions.manualVsync = true;  // as "-manualvsync" leaves it
    // A 0 in the text does not clear the switch, so the file cannot undo what the command line
    // turned on.
    GameFile_ParseOptionsText("[Windows]\nAlternateSyncMethod=0\n");
    EXPECT_TRUE(g_CommandLineOptions.manualVsync);
}

TEST_F(OptionsIniTest, EverySectionWithAPreGraphicsLibraryCallsItOnce) {
    // Four sections give two calls. [Three] has an argument but no library, so nothing is called
    // for it. "go now" belongs to the hidden first [One] and must not leak into the call for the
    // later one, whose argument is empty.
    GameFile_ParseOptionsText(
        "[One]\nPreGraphicsInitFile=first.so\nPreGraphicsInitArg=go now\n"
        "[Two]\nPreGraphicsInitFile=second.so\n"
        "[One]\nPreGraphicsInitFile=shadowed.so\n"
        "[Three]\nPreGraphicsInitArg=alone\n");
    // Sections are kept newest first; of two sections named One only the later is found.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"shadowed.so|PreGraphicsInitialisation|",
                                                 "second.so|PreGraphicsInitialisation|"}));
}

TEST_F(OptionsIniTest, MissingFileAndMissingKeysChangeNothing) {
    GameFile_ParseOptionsText("");
    // Both keys are known, but in the wrong section: Debug counts under [DEFAULT] and SleepMargin
    // under [Windows].
    GameFile_ParseOptionsText("[Other]\nDebug=1\nSleepMargin=3\n");
    EXPECT_EQ(g_CommandLineOptions, saved_);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(IniOptions_Get().orientLandscape);
}

}  // namespace

}  // namespace options_ini_test
