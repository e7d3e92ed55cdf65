/*
 * Checks how a script error travels from its raise to its report: thrown as an exception, reduced
 * to a flag while errors are trapped, or shown at once while the variable names are not loaded.
 * The console, log file and event name cases cover the text such reports are made of. Error state,
 * report services, event context, command line options and the console's runtime choice are shared
 * by the whole process, so the fixture resets them around its tests. Cases written with plain TEST
 * get no reset and undo their own changes to the object name source.
 */
#include "code/script_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "code/console.h"
#include "code/error_report.h"
#include "code/event_names.h"
#include "run/command_line.h"

namespace script_error_test {

namespace {

// The text goes in through "%s", so percent signs in it reach the raise as data. The last return
// tells a raise that came back from one with an empty message.
std::string RaisedMessage(const char* text) {
    try {
        Runtime_Error("%s", text);
    } catch (const QBQVLException& e) {
        return e.message();
    }
    return "(no error)";
}

// Leaves the error state, the services and the options as a fresh process has them.
class ScriptErrorTest : public ::testing::Test {
protected:
    // Resetting before the test matters too: the plain TEST cases raise errors and leave the
    // raised flag set.
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        // Ends a capture that a test left open by leaving early, which would otherwise swallow
        // later output.
        Console_EndCapture();
    }
    static void Reset() {
        Error_ResetStateForTest();
        // An empty set drops the callbacks a test installed, so later reports no longer touch its
        // counters.
        ErrorReport_SetServices({});
        Event_Context() = EventContext{};
        g_CommandLineOptions = CommandLineOptions{};
        Console_SetNewerRuntime(true);
    }
};

TEST(RuntimeError, ThrowsTheFormattedMessageCutAt1023Bytes) {
    try {
        Runtime_Error("index out of bounds request %d maximum size is %d", 12, 4);
        // Reached only if the raise returns; without it a missing throw would pass unnoticed.
        FAIL() << "Runtime_Error returned";
    } catch (const QBQVLException& e) {
        EXPECT_STREQ(e.what(), "index out of bounds request 12 maximum size is 4");
    }
    EXPECT_EQ(RaisedMessage(std::string(5000, 'x').c_str()), std::string(1023, 'x'));
    // Text handed in as an argument is never read as a format.
    EXPECT_EQ(RaisedMessage("100%s %n %d"), "100%s %n %d");
}

TEST_F(ScriptErrorTest, RuntimeErrorTextTakesItsTextAsTheMessageNeverAsAFormat) {
    try {
        Runtime_ErrorText("50% %s %n done");
        FAIL() << "Runtime_ErrorText returned";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(e.message(), "50% %s %n done");
    }
    try {
        Runtime_ErrorText(std::string(3000, 'z').c_str());
    } catch (const QBQVLException& e) {
        EXPECT_EQ(e.message(), std::string(1023, 'z'));
    }
}

TEST_F(ScriptErrorTest, ExceptionCopiesShareTheThrownValue) {
    QBQVLException original(std::string("thrown text"));
    ASSERT_EQ(Value_Kind(&original.value()), VALUE_STRING);
    CountedString* record = original.value().str;
    EXPECT_EQ(record->count, 1);
    {
        QBQVLException copy(original);
        EXPECT_EQ(copy.value().str, record);
        EXPECT_EQ(record->count, 2);
        // Holds a record of its own first, so the assignment has to let go of "other" as well as
        // take the shared one.
        QBQVLException assigned(std::string("other"));
        assigned = copy;
        // The holders are now original, copy and assigned.
        EXPECT_EQ(record->count, 3);
        EXPECT_STREQ(assigned.what(), "thrown text");
    }
    // The end of the block destroyed copy and assigned, taking the count from 3 back to 1.
    EXPECT_EQ(record->count, 1);
}

TEST_F(ScriptErrorTest, ATrappedErrorOnlySetsTheRaisedFlag) {
    Error_SetTrapped(true);
    Console_BeginCapture();
    EXPECT_NO_THROW(Runtime_Error("I32 argument is %s", "unset"));
    EXPECT_NO_THROW(Runtime_ErrorText("trapped too"));
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_TRUE(Error_WasRaised());
    // Being raised and having occurred are separate states: a trapped error sets the first but
    // produces no report and no last text.
    EXPECT_FALSE(Error_Occurred());
    EXPECT_STREQ(Error_GetLastText(), "");

    Error_SetTrapped(false);
    // Cleared by hand, so the flag checked below can only come from the raise that throws.
    Error_SetRaised(false);
    EXPECT_THROW(Runtime_Error("raised"), QBQVLException);
    EXPECT_TRUE(Error_WasRaised());  // every raise sets it, also one that throws
}

// Room changes and quit messages asked for by reports.
int g_roomChange = 0;
// Kept at namespace scope because the service callbacks capture nothing; the test zeroes them
// before use.
int g_quitPosts = 0;
int g_keyboardClears = 0;

TEST_F(ScriptErrorTest, BeforeTheNamesAreLoadedAnErrorIsShownAtOnceAndEndsTheGame) {
    g_roomChange = 0;
    g_quitPosts = 0;
    g_keyboardClears = 0;
    ErrorReportServices services;
    services.setRoomChange = [](int32_t code) { g_roomChange = code; };
    services.postQuit = [] { ++g_quitPosts; };
    services.clearKeyboard = [] { ++g_keyboardClears; };
    ErrorReport_SetServices(services);
    g_CommandLineOptions.headless = true;  // no dialog
    // With the names not loaded, Runtime_Error reports and then returns to its caller instead of
    // throwing, hence the EXPECT_NO_THROW below.
    Error_SetVariableNamesLoaded(false);
    Event_Context().type = 0;  // Create Event

    Console_BeginCapture();
    EXPECT_NO_THROW(Runtime_Error("Unable to find instance %d", 4));
    // The object name falls back to "<undefined>" because the test fills in only the event type.
    const std::string expected =
        "ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nUnable to find instance "
        "4\n";
    // The console adds a prefix and one more line feed; the stored text keeps just the single one
    // after the 4.
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: " + expected + "\n");
    EXPECT_EQ(Error_GetLastText(), expected);
    EXPECT_TRUE(Error_Occurred());
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_EQ(g_roomChange, ROOM_CHANGE_ERROR_END);
    EXPECT_EQ(g_quitPosts, 1);
    EXPECT_EQ(g_keyboardClears, 1);

    // A second error after the aborting one shows nothing more.
    Console_BeginCapture();
    // The aborting state set by the first error makes this raise return silently, leaving the
    // stored text and the quit count as they were.
    EXPECT_NO_THROW(Runtime_Error("second"));
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_EQ(Error_GetLastText(), expected);
    EXPECT_EQ(g_quitPosts, 1);
}

TEST_F(ScriptErrorTest, TheLastErrorTextIsReplacedWithACopy) {
    std::string text = "first report";
    Error_SetLastText(text.c_str());
    // Overwrites the caller's string after the call, so a kept pointer would no longer read "first
    // report".
    text = "changed";
    EXPECT_STREQ(Error_GetLastText(), "first report");
    // Null clears the text, and the getter then gives an empty string, not null.
    Error_SetLastText(nullptr);
    EXPECT_STREQ(Error_GetLastText(), "");
}

// ---- Consoles -----------------------------------------------------------------------

TEST_F(ScriptErrorTest, ConsoleLinesAreNeverCutAndPairsOfLineBreaksBecomeOneLineFeed) {
    Console_BeginCapture();
    OutputConsole_Printf("progress %d\n", 1);
    DebugConsole_Printf("%s", std::string(9000, 'y').c_str());
    // Only two different characters in a row are joined: "\r\n" and "\n\r" each become "\n", while
    // "\n\n" and "\r\r" stay as they are.
    OutputConsole_Printf("a\r\nb\n\rc\n\nd\r\re");
    OutputConsole_Printf(nullptr);
    const std::string captured = Console_EndCapture();
    EXPECT_EQ(captured, "progress 1\n" + std::string(9000, 'y') + "a\nb\nc\n\nd\r\re");
    // A new capture starts empty, without the text of the one before.
    Console_BeginCapture();
    EXPECT_EQ(Console_EndCapture(), "");
}

// Binary mode keeps "\r\n" as written. A file that cannot be opened reads as the empty text, so a
// missing log fails the comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(ScriptErrorTest, LogFilesGetTheTextUnchangedEachConsoleItsOwn) {
    // The process id keeps test processes running side by side out of each other's logs.
    const std::string output = ::testing::TempDir() + "console_output_" + std::to_string(::getpid()) + ".log";
    const std::string debug = ::testing::TempDir() + "console_debug_" + std::to_string(::getpid()) + ".log";
    std::remove(output.c_str());
    std::remove(debug.c_str());
    g_CommandLineOptions.outputFile = output;
    g_CommandLineOptions.debugOutputFile = debug;
    Console_BeginCapture();
    // "%d" is an argument here, so it must arrive in the log as plain text.
    OutputConsole_Printf("out %s\r\n", "%d");
    DebugConsole_Printf("dbg %d\n", 2);
    Console_Verbose().Output("verbose %d\n", 3);  // discarded without "-debugoutput"'s verbose log
    g_CommandLineOptions.verboseLog = true;
    // Verbose text shares the debug console's file and follows the line already there.
    Console_Verbose().Output("verbose %d\n", 4);
    Console_EndCapture();
    // The log keeps "\r\n", although the capture of the same output would join it.
    EXPECT_EQ(ReadFile(output), "out %d\r\n");
    EXPECT_EQ(ReadFile(debug), "dbg 2\nverbose 4\n");

    // The older runtime writes straight to standard output: no log file, no pair joining.
    Console_SetNewerRuntime(false);
    Console_BeginCapture();
    OutputConsole_Printf("old\r\n");
    EXPECT_EQ(Console_EndCapture(), "old\r\n");
    // Still the earlier line alone, so "old" did not reach the file.
    EXPECT_EQ(ReadFile(output), "out %d\r\n");
    std::remove(output.c_str());
    std::remove(debug.c_str());
}

TEST_F(ScriptErrorTest, TheInMemoryConsoleCollectsPiecesOfAnySize) {
    TErrStreamConsole console;
    EXPECT_TRUE(console.IsReady());
    EXPECT_STREQ(console.Text(), "");
    console.Output("%s:%d\n", "frame", 1);
    const std::string big(200000, 'q');  // past the first capacity in one piece
    console.Output("%s", big.c_str());
    // Append takes no format, so the lone percent sign needs no doubling.
    console.Append("100% done");
    console.Output(nullptr);
    // "frame:1\n" has 8 characters and "100% done" has 9; the null format added nothing.
    EXPECT_EQ(console.Length(), 8 + big.size() + 9);
    EXPECT_EQ(std::string(console.Text()), "frame:1\n" + big + "100% done");
}

// ---- Event names --------------------------------------------------------------------

const char* ObjectNameForTest(int32_t index) {
    // Index 5 has a name and 6 gives null, which the collision cases turn into "o_wall" and
    // "<undefined>".
    return index == 5 ? "o_wall" : nullptr;
}

TEST(EventNames, EveryFormAndTheUnknownCases) {
    Event_SetObjectNameSource(ObjectNameForTest);
    // What the subtype means depends on the type: an alarm number for 2, an object index for 4, a
    // key code for 5, 9 and 10. Type 7 splits at 60: 59 is still looked up as an Other event, 60
    // already as an Async one.
    const struct {
        int32_t type, subtype;
        const char* name;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 3, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 0, " Step Event0"},
        {3, 2, " Step Event2"},
        {4, 5, " Step Evento_wall"},
        {4, 6, " Step Event<undefined>"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 13, "Keyboard Event for <Enter> Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {6, 27, "Mouse Event for Joystick 1 Button 7"},
        {7, 59, "Other Event: <unknown>"},
        {7, 60, "Async Event: Image Loaded"},
        {7, 64, "Async Event: <unknown>"},
        {7, 75, "Async Event: System Event"},
        {7, 12, "Other Event: User Defined 2"},
        {8, 0, "Draw Event"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 97, "Key Release Event for Keypad-1 Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {15, 0, "<Unknown Event>"},
        {-3, 0, "<Unknown Event>"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Event_GetName(c.type, c.subtype), c.name) << c.type << "," << c.subtype;
    // The source outlives the test, so it is put back to none.
    Event_SetObjectNameSource(nullptr);
}

TEST(EventNames, KeyMouseOtherAndAsyncTablesAtTheirEdges) {
    // Keys are picked on both sides of where a range ends: 40 is named and 41 not, 90 and 91, 123
    // and 124. A negative key is unknown, not an index.
    const struct {
        int32_t key;
        const char* name;
    } keys[] = {{0, "<no key>"},   {1, "<any key>"},  {8, "<Backspace>"}, {27, "<Escape>"},
                {32, "<Space>"},   {40, "<Down>"},    {41, "<unknown>"},  {46, "<Delete>"},
                {48, "0-key"},     {57, "9-key"},     {90, "Z-key"},      {91, "<unknown>"},
                {96, "Keypad-0"},  {105, "Keypad-9"}, {106, "Keypad *"},  {108, "<unknown>"},
                {111, "Keypad /"}, {123, "F12"},      {124, "<unknown>"}, {-1, "<unknown>"}};
    for (const auto& k : keys) EXPECT_STREQ(Event_KeyName(k.key), k.name) << k.key;

    EXPECT_STREQ(Event_MouseName(11), "Mouse Leave");
    EXPECT_STREQ(Event_MouseName(12), "<unknown>");
    // A joystick 1 button is its subtype less 20: 21 gives button 1, as 27 gave 7 above.
    EXPECT_STREQ(Event_MouseName(21), "Joystick 1 Button 1");
    EXPECT_STREQ(Event_MouseName(29), "<unknown>");
    EXPECT_STREQ(Event_MouseName(34), "Joystick 2 Down");
    EXPECT_STREQ(Event_MouseName(43), "Joystick 2 Button 8");
    EXPECT_STREQ(Event_MouseName(58), "Glob Middle Released");
    EXPECT_STREQ(Event_MouseName(61), "Mouse Wheel Down");
    EXPECT_STREQ(Event_MouseName(62), "<unknown>");

    EXPECT_STREQ(Event_OtherName(9), "No More Health");
    // User events count from 10, so 25 is number 15, the last one; 26 is in a gap.
    EXPECT_STREQ(Event_OtherName(25), "User Defined 15");
    EXPECT_STREQ(Event_OtherName(26), "<unknown>");
    EXPECT_STREQ(Event_OtherName(30), "Close Button");
    EXPECT_STREQ(Event_OtherName(47), "Outside View 7");
    EXPECT_STREQ(Event_OtherName(50), "Boundary View 0");
    EXPECT_STREQ(Event_OtherName(58), "Animation Update");

    EXPECT_STREQ(Event_AsyncName(63), "Dialog");
    EXPECT_STREQ(Event_AsyncName(65), "<unknown>");
    // 65 and 66 are gaps inside the named range, while 76 lies past its end.
    EXPECT_STREQ(Event_AsyncName(66), "<unknown>");
    EXPECT_STREQ(Event_AsyncName(67), "Cloud");
    EXPECT_STREQ(Event_AsyncName(72), "Save-Load");
    EXPECT_STREQ(Event_AsyncName(76), "<unknown>");
}

TEST(EventNames, ALongObjectNameIsCutToTheBuffer) {
    // Static, so that the lambda can use it without a capture and the returned pointer stays valid
    // after the call.
    static std::string longName(2000, 'n');
    Event_SetObjectNameSource([](int32_t) { return longName.c_str(); });
    const std::string name = Event_GetName(4, 0);
    // The whole name is cut to 511 characters: " Step Event" takes 11, which leaves 500 of the
    // 2000.
    EXPECT_EQ(name, " Step Event" + std::string(511 - 11, 'n'));
    Event_SetObjectNameSource(nullptr);
}

}  // namespace

}  // namespace script_error_test
