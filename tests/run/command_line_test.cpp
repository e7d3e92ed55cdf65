/*
 * Feeds whole command lines to ParseCommandLine and checks what it leaves behind: the list of kept
 * words and the fields of the global g_CommandLineOptions. Splitting is covered first, with
 * quotes, blanks, over-long words and the cap on the list, then the effect of the options, then
 * what carries over from one parse to the next. Both results are global state, so the fixture and
 * the case loops assign default options before a fresh comparison. Code execution and the sleep
 * margin are also read back from the modules that use them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/code.h"
#include "platform/timing.h"
#include "run/command_line.h"

namespace command_line_test {

namespace {

// Copies the words into strings, so a result stays valid when a later parse starts the list again.
// The count bounds the loop because an index outside the list gives null, which a std::string
// cannot be built from.
std::vector<std::string> KeptParams() {
    std::vector<std::string> params;
    for (int i = 0; i < CommandLine_GetParamCount(); ++i) params.emplace_back(CommandLine_GetParam(i));
    return params;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parse can change the sleep margin in the timing module as well as in the options, so
        // resetting the options alone would let one test's margin leak into the next.
        savedMargin_ = Timing_GetSleepMargin();
        g_CommandLineOptions = CommandLineOptions{};
    }
    void TearDown() override {
        Timing_SetSleepMargin(savedMargin_);
        g_CommandLineOptions = CommandLineOptions{};
    }

private:
    int32_t savedMargin_ = 0;
};

TEST_F(CommandLineTest, SplitsArgumentsLikeTheTokeniser) {
    struct Case {
        std::string line;
        std::vector<std::string> params;
    };
    // Quotes group text without ending a word, so ab"c d"e is the single word "abc de". A pair of
    // quotes with nothing between them still makes an empty word, while blanks alone make none. An
    // unclosed quote runs to the end of the line and keeps its inner blanks.
    const Case cases[] = {
        {"runner -game data.win", {"runner", "-game", "data.win"}},
        {"\"/opt/my games/runner\"  -game \"/home/a b/c.win\"",
         {"/opt/my games/runner", "-game", "/home/a b/c.win"}},
        {"ab\"c d\"e", {"abc de"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\t  a\t\tb \r\n ", {"a", "b"}},
        {"runner \"never closed  x", {"runner", "never closed  x"}},
        // Outside quotes a byte of 128 or above splits; inside quotes it is kept.
        {"h\xC3\xA9llo", {"h", "llo"}},
        {"\"h\xC3\xA9llo\"", {"h\xC3\xA9llo"}},
        {"   ", {}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParseCommandLine(c.line.c_str());
        EXPECT_EQ(KeptParams(), c.params);
    }
    // One before the first and one past the last both give null, so a caller may probe an index
    // without checking the count first.
    EXPECT_EQ(CommandLine_GetParam(-1), nullptr);
    EXPECT_EQ(CommandLine_GetParam(CommandLine_GetParamCount()), nullptr);
}

TEST_F(CommandLineTest, NextArgAtTheEdgesOfTheLine) {
    // Starts with old text to show that a call which finds no argument clears the output instead
    // of leaving the previous word in it.
    std::string argument = "stale";
    // With no line to read, the position comes back unchanged, here 5.
    EXPECT_EQ(CommandLine_NextArg(5, nullptr, &argument), 5u);
    EXPECT_EQ(argument, "");
    const char* line = "ab  ";
    // The position returned is the one just after the word, still on the blank, so the next call
    // has to skip blanks itself.
    EXPECT_EQ(CommandLine_NextArg(0, line, &argument), 2u);
    EXPECT_EQ(argument, "ab");
    // Only blanks left: the end of the line, no argument (the parse loop must end here).
    EXPECT_EQ(CommandLine_NextArg(2, line, &argument), 4u);
    EXPECT_EQ(argument, "");
    // A start beyond the end is pulled back to the line's length, 4, and not returned as 100.
    EXPECT_EQ(CommandLine_NextArg(100, line, &argument), 4u);  // past the end
}

TEST_F(CommandLineTest, OverLongArgumentsAreCutAndTheRestSkipped) {
    const std::string longWord(5000, 'x');
    // The limit counts the terminator, so a word keeps at most kCommandLineArgBytes - 1
    // characters. Of the 5,000 here, the 905 past the cut are dropped and must not turn up as a
    // word of their own before "next".
    const std::string cut(kCommandLineArgBytes - 1, 'x');
    ParseCommandLine(("runner " + longWord + " next").c_str());
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{"runner", cut, "next"}));
    // Quoted, and as an option's value.
    ParseCommandLine(("runner -game \"" + longWord + "\" -noaudio").c_str());
    // Checked before the dereference below, since reading an empty optional is undefined. That
    // -noaudio still acts shows the parser found the closing quote beyond the cut.
    ASSERT_TRUE(g_CommandLineOptions.gamePath.has_value());
    EXPECT_EQ(*g_CommandLineOptions.gamePath, cut);
    EXPECT_TRUE(g_CommandLineOptions.noAudio);
    // Exactly 4,095 bytes fit whole.
    ParseCommandLine(cut.c_str());
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{cut}));
}

TEST_F(CommandLineTest, KeepsOneHundredArgumentsButParsesThemAll) {
    std::string line = "runner";
    // Makes 150 words with "runner", and the options below bring the line to 153. The list stops
    // at 100, so its last entry is a99 at index 99, yet the options far beyond the cap must still
    // act.
    for (int i = 1; i < 150; ++i) line += " a" + std::to_string(i);
    line += " -wallpaper -game late.win";
    ParseCommandLine(line.c_str());
    ASSERT_EQ(CommandLine_GetParamCount(), kCommandLineMaxParams);
    EXPECT_EQ(std::string(CommandLine_GetParam(0)), "runner");
    EXPECT_EQ(std::string(CommandLine_GetParam(99)), "a99");
    EXPECT_TRUE(g_CommandLineOptions.wallpaper);
    EXPECT_EQ(g_CommandLineOptions.gamePath, "late.win");
    // A new parse starts the list again.
    ParseCommandLine("other x");
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{"other", "x"}));
}

TEST_F(CommandLineTest, EachOptionSetsExactlyItsFields) {
    using Expect = void (*)(CommandLineOptions&);
    // Each case pairs a line with a function that edits a default CommandLineOptions into the
    // expected result. Since the whole structure is compared, a case also fails when an option
    // touches a field it should leave alone.
    struct Case {
        const char* line;
        Expect expect;
    };
    // Order matters in several cases. After -fullminidump, both -minidump and -headless switch the
    // full report off again. A repeated option takes its last value, and -game at the end of the
    // line stores an empty path instead of none. Numbers that do not fit are clamped to INT32_MAX,
    // and text that is no number counts as 0.
    const Case cases[] = {
        {"r -trace", [](CommandLineOptions& o) { o.bytecodeTrace = true; }},
        {"r -vmtrace", [](CommandLineOptions& o) { o.vmTrace = true; }},
        {"r -ext", [](CommandLineOptions& o) { o.extensionCallsOff = true; }},
        {"r -noerrors", [](CommandLineOptions& o) { o.noErrors = true; }},
        {"r -oldexec", [](CommandLineOptions& o) { o.codeExecution = false; }},
        {"r -noaudio", [](CommandLineOptions& o) { o.noAudio = true; }},
        {"r -inawindow", [](CommandLineOptions& o) { o.inAWindow = true; }},
        {"r -minidump", [](CommandLineOptions& o) { o.minidump = true; }},
        {"r -fullminidump", [](CommandLineOptions& o) { o.minidump = o.fullMinidump = true; }},
        {"r -fullminidump -minidump", [](CommandLineOptions& o) { o.minidump = true; }},
        {"r -outputdebugstring", [](CommandLineOptions& o) { o.outputDebugString = true; }},
        {"r -minidumpdir \"/tmp/dumps here\"",
         [](CommandLineOptions& o) { o.minidumpDir = "/tmp/dumps here"; }},
        {"r -game \"/home/a b/c.win\"", [](CommandLineOptions& o) { o.gamePath = "/home/a b/c.win"; }},
        {"r -game one.win -game two.win", [](CommandLineOptions& o) { o.gamePath = "two.win"; }},
        {"r -game", [](CommandLineOptions& o) { o.gamePath = ""; }},
        {"r -exit next.win", [](CommandLineOptions& o) { o.exitFile = "next.win"; }},
        {"r -dir d", [](CommandLineOptions& o) { o.dir = "d"; }},
        {"r -qbdebugpath p", [](CommandLineOptions& o) { o.qbDebugPath = "p"; }},
        {"r -record in.rec", [](CommandLineOptions& o) { o.inputRecording = true, o.inputFile = "in.rec"; }},
        {"r -playback in.rec", [](CommandLineOptions& o) { o.inputPlayback = true, o.inputFile = "in.rec"; }},
        // Recording and playback would share one file: the second of the pair is refused
        // (its value still consumed).
        {"r -record a -playback b",
         [](CommandLineOptions& o) { o.inputRecording = true, o.inputFile = "a"; }},
        {"r -playback a -record a x",
         [](CommandLineOptions& o) { o.inputPlayback = true, o.inputFile = "a"; }},
        {"r -record a -record b", [](CommandLineOptions& o) { o.inputRecording = true, o.inputFile = "b"; }},
        {"r -steam", [](CommandLineOptions& o) { o.nativeCallsOff = true; }},
        {"r -software", [](CommandLineOptions& o) { o.software = true; }},
        {"r -intel", [](CommandLineOptions& o) { o.intelA = o.intelB = true; }},
        {"r -audiodebug", [](CommandLineOptions& o) { o.audioDebugLevel = 0x10; }},
        {"r -networkdebug", [](CommandLineOptions& o) { o.networkDebug = true; }},
        {"r -debugger 6502 -debuggeraddress 10.0.0.2 -debuggerping 127.0.0.1 6509",
         [](CommandLineOptions& o) {
             // -debuggerping consumes two words, an address and a port, while -debugger and
             // -debuggeraddress take one each.
             o.debuggerPort = 6502;
             o.debuggerAddress = "10.0.0.2";
             o.debuggerPingAddress = "127.0.0.1";
             o.debuggerPingPort = 6509;
         }},
        {"r -vanillaGFX", [](CommandLineOptions& o) { o.vanillaGFX = true; }},
        {"r -output o.txt", [](CommandLineOptions& o) { o.outputFile = "o.txt"; }},
        {"r -debugoutput d.txt",
         [](CommandLineOptions& o) { o.verboseLog = true, o.debugOutputFile = "d.txt"; }},
        {"r -headless", [](CommandLineOptions& o) { o.headless = o.minidump = true, o.autoCollect = false; }},
        {"r -fullminidump -headless",
         [](CommandLineOptions& o) { o.headless = o.minidump = true, o.autoCollect = false; }},
        {"r -profiledump prof.txt 5",
         [](CommandLineOptions& o) { o.profileDumpFile = "prof.txt", o.profileDumpInterval = 5; }},
        {"r -profiledump prof.txt", [](CommandLineOptions& o) { o.profileDumpFile = "prof.txt"; }},
        {"r -sleepmargin 7", [](CommandLineOptions& o) { o.sleepMarginGiven = true, o.sleepMargin = 7; }},
        {"r -sleepmargin -3", [](CommandLineOptions& o) { o.sleepMarginGiven = true, o.sleepMargin = -3; }},
        {"r -sleepmargin 99999999999",
         [](CommandLineOptions& o) { o.sleepMarginGiven = true, o.sleepMargin = INT32_MAX; }},
        {"r -sleepmargin abc", [](CommandLineOptions& o) { o.sleepMarginGiven = true, o.sleepMargin = 0; }},
        {"r -multivb",
         [](CommandLineOptions& o) { o.vertexBufferChoiceMade = true, o.vertexBufferFirst = false; }},
        {"r -novb", [](CommandLineOptions& o) { o.vertexBufferChoiceMade = o.vertexBufferSecond = true; }},
        {"r -compresstextures", [](CommandLineOptions& o) { o.compressTextures = true; }},
        {"r -manualvsync", [](CommandLineOptions& o) { o.manualVsync = true; }},
        {"r -nodirectinput", [](CommandLineOptions& o) { o.directInput = false; }},
        {"r -runTest", [](CommandLineOptions& o) { o.runTest = true; }},
        {"r -wallpaper", [](CommandLineOptions& o) { o.wallpaper = true; }},
        // Whole and case-sensitive: near misses are only kept for the scripts.
        {"r -GAME x -games x -Debug -noaudio2 -runtest --headless -game2 y", [](CommandLineOptions&) {}},
        // "-game" swallows the next argument whatever it is.
        {"r -game -noaudio", [](CommandLineOptions& o) { o.gamePath = "-noaudio"; }},
        {"r -debug -audiodebug",
         [](CommandLineOptions& o) {
             // -audiodebug adds 0x10 to the level already there, so 2 from -debug becomes 0x12. In
             // the opposite order below, -debug sets the level outright and 2 is what remains.
             o.debugMode = o.physicsAssertHandler = true, o.audioDebugLevel = 0x12;
         }},
        {"r -audiodebug -debug",
         [](CommandLineOptions& o) { o.debugMode = o.physicsAssertHandler = true, o.audioDebugLevel = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A parse keeps some values from the one before, such as the trace switch and file names,
        // so without this reset a case would also see the options of earlier cases.
        g_CommandLineOptions = CommandLineOptions{};
        ParseCommandLine(c.line);
        CommandLineOptions expected;
        c.expect(expected);
        EXPECT_TRUE(g_CommandLineOptions == expected);
    }
}

TEST_F(CommandLineTest, DebugActsOnlyWhileNoGamePathIsKnown) {
    struct Case {
        // Set as the game path before parsing. Whether -debug acts depends on the path known at
        // the moment it is read: "-debug -game a.win" turns debugging on, and the same two options
        // the other way round do not.
        const char* defaultDataFile;  // the "data.win" beside the executable, or null
        const char* line;
        bool debugMode;
        const char* gamePath;
    };
    const Case cases[] = {
        {"/opt/game/data.win", "r -debug", false, "/opt/game/data.win"},
        {nullptr, "r -debug", true, nullptr},
        {nullptr, "r -debug -game a.win", true, "a.win"},
        {nullptr, "r -game a.win -debug", false, "a.win"},
        {nullptr, "r -game \"\" -debug", false, ""},  // an empty path counts as known
        {"/opt/game/data.win", "r -game a.win", false, "a.win"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_CommandLineOptions = CommandLineOptions{};
        if (c.defaultDataFile != nullptr) g_CommandLineOptions.gamePath = c.defaultDataFile;
        ParseCommandLine(c.line);
        EXPECT_EQ(g_CommandLineOptions.debugMode, c.debugMode);
        EXPECT_EQ(g_CommandLineOptions.physicsAssertHandler, c.debugMode);
        EXPECT_EQ(g_CommandLineOptions.audioDebugLevel, c.debugMode ? 2 : 0);
        // A null expectation means that no path is known at all. It needs its own check because
        // null cannot be compared as text, and because an empty path is a different, known state.
        if (c.gamePath == nullptr)
            EXPECT_FALSE(g_CommandLineOptions.gamePath.has_value());
        else
            EXPECT_EQ(g_CommandLineOptions.gamePath, c.gamePath);
    }
}

TEST_F(CommandLineTest, ARelaunchKeepsLastingValuesAndResetsPerParseSwitches) {
    // -debug can act here because the fixture left the game path unset and this line has no -game.
    // The later check that debugMode is false therefore tests a real reset.
    ParseCommandLine("r -noaudio -oldexec -ext -inawindow -record in.rec -trace -exit next.win -debug");
    EXPECT_FALSE(Code_ExecutionEnabled()) << "-oldexec turns code execution off";
    // Parsed on top of the first line with no reset of the options between them, which is what
    // separates the values that last from the switches that do not.
    ParseCommandLine("-game \"next.win\"");
    // Read from the code module and not from the options, so this also proves that the parse
    // passes the restored setting on.
    EXPECT_TRUE(Code_ExecutionEnabled());
    // A reference, not a copy, so the checks after the later parses in this test see the new
    // values too.
    const CommandLineOptions& o = g_CommandLineOptions;
    EXPECT_FALSE(o.noAudio);
    EXPECT_TRUE(o.codeExecution);
    EXPECT_FALSE(o.extensionCallsOff);
    EXPECT_FALSE(o.inAWindow);
    // Only the recording switch is cleared. The file name it came with lasts, as the inputFile
    // check further down shows.
    EXPECT_FALSE(o.inputRecording);
    EXPECT_FALSE(o.debugMode);
    EXPECT_EQ(o.audioDebugLevel, 0);
    EXPECT_TRUE(o.bytecodeTrace);
    EXPECT_EQ(o.inputFile, "in.rec");
    EXPECT_EQ(o.exitFile, "next.win");
    EXPECT_EQ(o.gamePath, "next.win");
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{"-game", "next.win"}));

    // A null or empty line resets the per-parse switches and keeps the list.
    ParseCommandLine("r -noaudio");
    // An empty line turns noAudio back off but leaves the two words of the line before in the
    // list, and the null line after it does the same.
    ParseCommandLine("");
    EXPECT_FALSE(o.noAudio);
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{"r", "-noaudio"}));
    ParseCommandLine(nullptr);
    EXPECT_EQ(CommandLine_GetParamCount(), 2);
}

TEST_F(CommandLineTest, SleepMarginReachesTheFrameSleep) {
    ParseCommandLine("r -sleepmargin 3");
    // Asks the timing module itself, since the option field could be right while the value was
    // never handed on. TearDown puts the old margin back.
    EXPECT_EQ(Timing_GetSleepMargin(), 3);
}

TEST_F(CommandLineTest, ArgumentsOfAProcessSurviveTheRoundTrip) {
    const char* argv[] = {
        "/opt/my games/runner", "-game", "/home/j\xC3\xB6rg/data.win", "", "a\"b", "-noaudio"};
    // The count has to match the entries of argv. Words with a space, a byte of 128 or above, or
    // no characters at all survive splitting only inside quotes, so the joined line must quote
    // them. A quote mark within a word is lost: a"b comes back as ab.
    const std::string line = CommandLine_FromArgs(6, argv);
    ParseCommandLine(line.c_str());
    EXPECT_EQ(KeptParams(), (std::vector<std::string>{"/opt/my games/runner", "-game",
                                                      "/home/j\xC3\xB6rg/data.win", "", "ab", "-noaudio"}));
    EXPECT_EQ(g_CommandLineOptions.gamePath, "/home/j\xC3\xB6rg/data.win");
    EXPECT_TRUE(g_CommandLineOptions.noAudio);
    // With a count of zero the array is not needed, so null is accepted and the line is empty.
    EXPECT_EQ(CommandLine_FromArgs(0, nullptr), "");
}

}  // namespace

}  // namespace command_line_test
