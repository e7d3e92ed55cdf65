/*
 * Follows a runtime error from the call that raises it to the end of the process. Hand-written
 * functions push trace frames and raise an error; the thrown struct is then inspected, shown
 * through the console and a scripted message box, or passed to Exception_Unhandled. The error
 * state, event context, options and services are global, so the fixture resets them around each
 * test. It also replaces process exit with a thrown ProcessEnded. The last test leaves the fixture
 * out and lets a child process really exit.
 */
#include "code/error_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/error_dialog.h"
#include "code/exception_unhandled.h"
#include "code/object_prototype.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/stack_trace.h"
#include "code/value_text.h"
#include "debug/debugger_link.h"
#include "host/message_box.h"
#include "run/command_line.h"

namespace error_report_test {

namespace {

// ---- Hand-written compiled functions ----------------------------------------------------

// The entry and exit protocol's frame part: pushed on entry, popped on every exit.
class Frame {
public:
    // The trace is given the address of the member, so the object has to stay in place until its
    // destructor pops it.
    explicit Frame(const char* name) { StackTrace_Push(&frame_, name, 0); }
    // This also runs while an exception unwinds, so the frames are gone by the time a handler
    // catches the error. The trace therefore has to be collected before the throw.
    ~Frame() { StackTrace_Pop(&frame_); }
    // A copy would pop a frame it never pushed, so copying is forbidden.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // The trace reports the line set last before the error, so a function calls this ahead of the
    // statement that can fail.
    void line(int32_t n) { frame_.line = n; }

private:
    StackTraceFrame frame_;
};

void qvl_Script_scr_inventory_take() {
    Frame f("qvl_Script_scr_inventory_take");
    f.line(42);
    // The two numbers fill the format in order, giving "index out of bounds request 5 maximum size
    // is 2"
    Runtime_Error("index out of bounds request %d maximum size is %d", 5, 2);
}

void qvl_Script_scr_inventory_update() {
    Frame f("qvl_Script_scr_inventory_update");
    f.line(17);
    qvl_Script_scr_inventory_take();
}

void qvl_Object_o_player_Step_0() {
    Frame f("qvl_Object_o_player_Step_0");
    f.line(3);
    qvl_Script_scr_inventory_update();
}

// Each lookup knows a single index and returns null for the others, which the report prints as
// "<undefined>".
const char* ObjectName(int32_t index) {
    return index == 7 ? "o_player" : nullptr;
}
const char* RoomName(int32_t index) {
    return index == 2 ? "rm_title" : nullptr;
}
const char* TimelineName(int32_t index) {
    return index == 1 ? "tl_intro" : nullptr;
}

// The Step event of o_player, as the event dispatch would set it.
void EnterPlayerStep() {
    EventContext& context = Event_Context();
    // Clearing the whole context first keeps fields from an earlier test, such as a shader name,
    // out of this event.
    context = EventContext{};
    context.type = 3;
    context.subtype = 0;
    context.objectIndex = 7;
    // The index counts from zero, and the report adds one: 0 prints as "action number 1".
    context.actionIndex = 0;
}

const char kPlayerStepReport[] =
    "ERROR in\naction number 1\nof  Step Event0\nfor object o_player:\n\n\n"
    "index out of bounds request 5 maximum size is 2\n";
// The innermost function comes first, the reverse of the order in which the frames were pushed.
const char* const kPlayerStepFrames[] = {"qvl_Script_scr_inventory_take (line 42)",
                                         "qvl_Script_scr_inventory_update (line 17)",
                                         "qvl_Object_o_player_Step_0 (line 3)"};

std::string StringMember(QBObjectBase* object, const char* name) {
    const RValue* cell = object->FindVarRefByName(name);
    // Returning a marker text instead of following a null pointer turns an absent or unexpected
    // member into a readable comparison failure.
    if (cell == nullptr || Value_Kind(cell) != VALUE_STRING || cell->str == nullptr) return "(not a string)";
    return cell->str->text;
}

std::string ValueText(const RValue* value) {
    TextBuffer text;
    TextBuffer_AppendValue(&text, value);
    // A buffer that never received text may hold a null pointer, so it reads as empty. The
    // characters are copied before the buffer is freed.
    std::string result = text.text != nullptr ? text.text : "";
    TextBuffer_Free(&text);
    return result;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends as they are in the file, so the log can be compared byte for
    // byte.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// ---- Scripted dialog -------------------------------------------------------------------

// What the scripted message box saw, and the answers it gives (Abort once they run out).
struct DialogScript {
    std::vector<std::string> texts;
    std::vector<std::vector<int32_t>> buttons;
    std::vector<std::string> titles;
    std::vector<int32_t> answers;
    std::vector<std::string> clipboard;
};
// The script's lambdas capture nothing and record here, so a test sets its answers and reads the
// results through this one object.
DialogScript g_dialog;

void InstallDialogScript() {
    // This drops both the records and the prepared answers, so a test has to set its answers after
    // the call.
    g_dialog = DialogScript{};
    MessageBoxScript script;
    script.show = [](const char* title, const char* text, const std::vector<MessageBoxButton>& buttons) {
        g_dialog.titles.push_back(title);
        g_dialog.texts.push_back(text);
        std::vector<int32_t> ids;
        for (const MessageBoxButton& b : buttons) ids.push_back(b.id);
        g_dialog.buttons.push_back(ids);
        // The text was already added, so the count minus one is the number of this question: the
        // first box uses answer 0.
        const size_t asked = g_dialog.texts.size() - 1;
        return asked < g_dialog.answers.size() ? g_dialog.answers[asked] : ERROR_DIALOG_ABORT;
    };
    script.clipboard = [](const char* text) {
        g_dialog.clipboard.push_back(text);
        return true;
    };
    MessageBox_SetScript(std::move(script));
}

// The process end, turned into an exception so a test can watch it.
struct ProcessEnded {
    int32_t code;
};
// The start value is one that no test expects as an exit code, which shows whether setExitCode was
// called at all.
int32_t g_exitCode = -1000;

// Every test starts from a fresh error state with a scripted dialog, so no test can open
// a real one.
class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        InstallDialogScript();
    }
    void TearDown() override {
        // A failed assertion can leave a test with its capture still open, so it is closed here
        // first.
        Console_EndCapture();
        Reset();
        // Reset installs the test services again, so they have to be removed after it and not
        // before.
        ErrorReport_SetServices({});
        MessageBox_SetScript({});
    }
    static void Reset() {
        Error_ResetStateForTest();
        ErrorReportServices services;
        services.objectName = ObjectName;
        services.roomName = RoomName;
        services.timelineName = TimelineName;
        services.setExitCode = [](int32_t code) { g_exitCode = code; };
        // Throwing leaves Exception_Unhandled without ending the test process, so control comes
        // back to EndedWith.
        services.exitProcess = [](int32_t code) { throw ProcessEnded{code}; };
        ErrorReport_SetServices(services);
        Event_Context() = EventContext{};
        g_CommandLineOptions = CommandLineOptions{};
        Debug_Connected(false);
        Debug_SetErrorText("");
        // The handler is cleared by installing an undefined value. Without this, a handler set by
        // one test would decide the exit code in the next.
        RValue cleared{};
        cleared.kind = VALUE_UNDEFINED;
        Exception_SetUnhandledHandler(&cleared, nullptr);
        g_exitCode = -1000;
    }
};

// Runs the three compiled frames and returns the error they raise.
QBQVLException RaiseThreeFramesDeep() {
    EnterPlayerStep();
    try {
        qvl_Object_o_player_Step_0();
    } catch (const QBQVLException& e) {
        // The error is returned by value, after the three frames have been popped by the
        // unwinding.
        return e;
    }
    // This records a failure without leaving the function, so a stand-by error is still returned
    // below to satisfy the return type.
    ADD_FAILURE() << "no error was thrown";
    return QBQVLException(std::string("none"));
}

// ---- Composing and throwing ------------------------------------------------------------

TEST_F(ErrorReportTest, AnErrorThreeFramesDeepThrowsTheStructWithOneEntryPerFrame) {
    const QBQVLException error = RaiseThreeFramesDeep();
    // The frames' exits ran while the exception passed.
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    EXPECT_EQ(error.message(), "index out of bounds request 5 maximum size is 2");

    const RValue& thrown = error.value();
    ASSERT_EQ(Value_Kind(&thrown), VALUE_OBJECT);
    QBObjectBase* exception = thrown.obj;
    EXPECT_STREQ(exception->className, "QBQVLException");
    EXPECT_EQ(StringMember(exception, "message"), "index out of bounds request 5 maximum size is 2");
    EXPECT_EQ(StringMember(exception, "longMessage"), kPlayerStepReport);
    EXPECT_EQ(StringMember(exception, "script"), "qvl_Script_scr_inventory_take");
    const RValue* line = exception->FindVarRefByName("line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Value_Kind(line), VALUE_NUMBER);
    EXPECT_EQ(line->real, 0.0);  // compiled code has no line tables

    const RValue* stack = exception->FindVarRefByName("stacktrace");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(Value_Kind(stack), VALUE_ARRAY);
    // The length is asserted first, because the loop below reads three elements.
    ASSERT_EQ(stack->arr->length, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const RValue& entry = stack->arr->elements[i];
        ASSERT_EQ(Value_Kind(&entry), VALUE_STRING);
        EXPECT_STREQ(entry.str->text, kPlayerStepFrames[i]);
    }
    // Throwing is not showing: nothing went to the console or the last-error text.
    EXPECT_FALSE(Error_Occurred());
    EXPECT_TRUE(g_dialog.texts.empty());
}

TEST_F(ErrorReportTest, TheStructHasItsOwnPrototypeOverTheDefaultObjectPrototype) {
    // The arguments are the message, the long message, the script name, the line and the trace
    // entries, and each shows up as a member in the printed text further down.
    RValue thrown = Exception_CreateStruct("m", "long", "s", 9, {"b (line 2)", "a"});
    QBObjectBase* exception = thrown.obj;
    QBObjectBase* prototype = exception->prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->className, "[[QBQVLException]]");
    EXPECT_EQ(prototype->prototype, nullptr);
    EXPECT_NE(prototype->flags & OBJECT_FLAG_EXTENSIBLE, 0u);
    EXPECT_EQ(prototype->getOwnProperty, &JS_OrdinaryGetOwnProperty);
    const RValue* toString = prototype->FindVarRefByName("toString");
    ASSERT_NE(toString, nullptr);
    EXPECT_TRUE(JS_IsCallable(toString));
    // Comparing for equality, and not testing single bits, makes this fail when any further flag
    // is set on the member.
    EXPECT_EQ(toString->flags, static_cast<uint32_t>(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
    EXPECT_STREQ(toString->obj->className, "Function");

    // Each struct gets a fresh prototype; plain objects share the default one.
    RValue second = Exception_CreateStruct("m", "l", "s", 0, {});
    EXPECT_NE(second.obj->prototype, prototype);
    RValue plain{};
    Object_CreatePlain(&plain);
    EXPECT_STREQ(plain.obj->className, "Object");
    EXPECT_EQ(plain.obj->prototype, ObjectPrototype_Get());
    EXPECT_STREQ(ObjectPrototype_Get()->className, "Object");
    EXPECT_TRUE(JS_IsCallable(ObjectPrototype_Get()->FindVarRefByName("toString")));

    // The struct prints through its prototype's toString, every member named.
    const std::string text = ValueText(&thrown);
    // The parts are looked for one at a time, so the test doesn't depend on the order in which
    // members are printed.
    for (const char* part : {"message : \"m\"", "longMessage : \"long\"", "script : \"s\"", "line : 9",
                             "stacktrace : [ \"b (line 2)\",\"a\" ]"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    // Searching backwards from position 0 can match at the start alone, so this checks that the
    // text begins with the brace.
    EXPECT_EQ(text.rfind("{ ", 0), 0u);

    // The ordinary own-member hook reads own members only.
    RValue out{};
    JS_OrdinaryGetOwnProperty(exception, &out, "script");
    EXPECT_EQ(Value_Kind(&out), VALUE_STRING);
    JS_OrdinaryGetOwnProperty(exception, &out, "toString");
    // toString is found on the prototype, so the own-member lookup must answer unset for it
    // instead of climbing the chain.
    EXPECT_EQ(Value_Kind(&out), VALUE_UNSET);
}

TEST_F(ErrorReportTest, HeaderFormsForEveryKindOfRunningCode) {
    StackTraceFrame frame;
    StackTrace_Push(&frame, "qvl_RoomCC_rm_title_Create", -1);
    // The type selects the header, and the other fields change meaning with it. For type 100000
    // the values 30, 1 and 2 mean time step 30, timeline 1 and action index 2, printed as action
    // number 3. For type 2 the values 1, 3 and 4 mean alarm 1, object 3, which has no name here,
    // and action number 5. Room and shader headers begin with FATAL and put one more line break
    // after the message than the event headers do.
    const struct {
        EventContext context;
        const char* report;
    } cases[] = {
        {{-2, 0, 0, 0, 2, 0, nullptr}, "FATAL ERROR in Room Creation Code for room rm_title\n\n\nboom\n\n"},
        {{-2, 0, 0, 0, 9, 0, nullptr},
         "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n\n"},
        {{-1, 0, 0, 0, 0, 0, "sh_wave"},
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_wave\n\n\nboom\n\n"},
        {{-1, 0, 0, 0, 0, 1, nullptr},
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: \n\n\nboom\n\n"},
        {{100000, 30, 1, 2, 0, 0, nullptr},
         "ERROR in\naction number 3\nat time step30\nof time line tl_intro:\n\n\nboom\n"},
        {{7, 4, 7, 0, 0, 0, nullptr},
         "ERROR in\naction number 1\nof Other Event: Room Start\nfor object o_player:\n\n\nboom\n"},
        {{2, 1, 3, 4, 0, 0, nullptr},
         "ERROR in\naction number 5\nof Alarm Event for alarm 1\nfor object <undefined>:\n\n\nboom\n"},
    };
    for (const auto& c : cases) {
        Event_Context() = c.context;
        const ErrorReport report = ErrorReport_Compose("boom");
        EXPECT_EQ(report.longText, c.report);
        ASSERT_EQ(report.frameTexts.size(), 1u);
        EXPECT_EQ(report.frameTexts[0], "qvl_RoomCC_rm_title_Create");  // a negative line: the bare name
        EXPECT_EQ(report.codeName, "qvl_RoomCC_rm_title_Create");
    }
    // The frame has to be gone before the next part, which checks a report made with an empty
    // trace.
    StackTrace_Pop(&frame);

    // No frame: no code name, the struct's script is "unknown"; an absent message is "".
    Event_Context() = EventContext{};
    Event_Context().type = 8;
    const ErrorReport bare = ErrorReport_Compose(nullptr);
    EXPECT_FALSE(bare.codeName.has_value());
    EXPECT_TRUE(bare.frameTexts.empty());
    // The null message adds nothing between the three line breaks that end the header and the one
    // that ends the report.
    EXPECT_EQ(bare.longText, "ERROR in\naction number 1\nof Draw Event\nfor object <undefined>:\n\n\n\n");
    try {
        Runtime_Error("x");
        FAIL();
    } catch (const QBQVLException& e) {
        EXPECT_EQ(StringMember(e.value().obj, "script"), "unknown");
    }
}

TEST_F(ErrorReportTest, AReportWithAVeryDeepStackIsKeptWhole) {
    // The vector gets its full size at once, because the trace holds the address of each element
    // and growing would move them.
    std::vector<StackTraceFrame> frames(3000);
    std::vector<std::string> names;
    // All the names are built before the first push, so the vector no longer reallocates and the
    // pointers handed to the frames stay valid.
    for (size_t i = 0; i < frames.size(); ++i) names.push_back("qvl_Script_recursive_" + std::to_string(i));
    for (size_t i = 0; i < frames.size(); ++i)
        StackTrace_Push(&frames[i], names[i].c_str(), static_cast<int32_t>(i));
    EXPECT_EQ(StackTrace_Depth(), 3000);
    std::string expected = std::string(92, '#') + "\n";
    std::string report;
    try {
        Runtime_Error("%s", std::string(900, 'm').c_str());
    } catch (const QBQVLException& e) {
        report = Exception_UnhandledText(e.value());
    }
    // Frames are popped innermost first, the reverse of pushing. Testing before decrementing lets
    // the unsigned index run from 2999 down to 0 and stop there.
    for (size_t i = frames.size(); i-- > 0;) StackTrace_Pop(&frames[i]);
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
    // Every frame's entry is there, innermost first, and the text ends with the outermost.
    EXPECT_NE(report.find("qvl_Script_recursive_2999 (line 2999)\nqvl_Script_recursive_2998 (line 2998)\n"),
              std::string::npos);
    const std::string tail = "qvl_Script_recursive_0 (line 0)\n";
    // Compares just the end of the report, where a text cut off by a fixed-size buffer would show.
    EXPECT_EQ(report.compare(report.size() - tail.size(), tail.size(), tail), 0);
    // The shortest entry, for frame 0, is 32 characters with its line break, so 30 per frame is a
    // lower bound that a shortened trace would miss.
    EXPECT_GT(report.size(), 3000u * 30u);

    // Without a dialog the long text goes to the console alone, where it can be compared in full.
    g_CommandLineOptions.headless = true;
    Console_BeginCapture();
    Error_ShowText(report.c_str(), false);
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: " + report + "\n");
    EXPECT_EQ(Error_GetLastText(), report);
}

// ---- Showing and the dialog ------------------------------------------------------------

TEST_F(ErrorReportTest, TheDialogShowsTheReformattedTextWithAbortCopyAndClear) {
    // The tab becomes seven blanks. Of the three line breaks the first two join into one and the
    // third makes its own, which leaves a single blank line.
    Error_ShowText("first\tsecond\n\n\nthird", true);
    ASSERT_EQ(g_dialog.texts.size(), 1u);
    EXPECT_EQ(g_dialog.titles[0], "Code Error");
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    EXPECT_EQ(g_dialog.texts[0], rule + "first       second\r\n\r\nthird");
    // Ignore stays hidden because the report ends the game.
    EXPECT_EQ(g_dialog.buttons[0],
              (std::vector<int32_t>{ERROR_DIALOG_ABORT, ERROR_DIALOG_COPY, ERROR_DIALOG_CLEAR}));
    EXPECT_TRUE(Error_IsAborting());
}

TEST_F(ErrorReportTest, ReformatExpandsTabsAndJoinsOneFollowingLineBreak) {
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    // A line break character takes one directly following break character with it, whichever of
    // the two kinds it is. So "a\n\n\nb" gives one break for the first pair and another for the
    // third, while "a\r\rb" gives a single one. Each shown text comes after the rule line, and a
    // null text gives the rule alone.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"a\n\nb", "a\r\nb"},
        {"a\n\n\nb", "a\r\n\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},
        {"a\r\rb", "a\r\nb"},
        {"\t\t", "              "},
        {"end\n", "end\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorDialog_Reformat(c.text), rule + c.shown) << c.text;
    EXPECT_EQ(ErrorDialog_Reformat(nullptr), rule);
    // A text of tabs grows sevenfold: the buffer follows its content.
    EXPECT_EQ(ErrorDialog_Reformat(std::string(10000, '\t').c_str()), rule + std::string(70000, ' '));
}

TEST_F(ErrorReportTest, CopyPutsTheReformattedTextOnTheClipboardAndClearEmptiesTheBox) {
    // Copy and Clear don't close the matter: the box opens again after each, so these four answers
    // lead to four boxes.
    g_dialog.answers = {ERROR_DIALOG_COPY, ERROR_DIALOG_CLEAR, ERROR_DIALOG_COPY, ERROR_DIALOG_IGNORE};
    Error_ShowText("line one\nline two", false);
    const std::string reformatted = "\r\n" + std::string(43, '_') + "\r\nline one\r\nline two";
    ASSERT_EQ(g_dialog.texts.size(), 4u);
    EXPECT_EQ(g_dialog.texts[1], reformatted);  // Copy leaves the box as it was
    EXPECT_EQ(g_dialog.texts[2], " ");          // Clear leaves one blank
    EXPECT_EQ(g_dialog.texts[3], " ");
    // The first Copy copied; the Copy after Clear had no text and did nothing.
    EXPECT_EQ(g_dialog.clipboard, std::vector<std::string>{reformatted});
    EXPECT_EQ(g_dialog.buttons[0], (std::vector<int32_t>{ERROR_DIALOG_ABORT, ERROR_DIALOG_IGNORE,
                                                         ERROR_DIALOG_COPY, ERROR_DIALOG_CLEAR}));
    // Ignore: the game goes on, the report still counted.
    EXPECT_FALSE(Error_IsAborting());
    EXPECT_TRUE(Error_Occurred());
    EXPECT_STREQ(Error_GetLastText(), "line one\nline two");
}

TEST_F(ErrorReportTest, AbortOnErrorNeverOffersIgnoreAndAbortEndsTheGame) {
    int32_t roomChange = 0;
    // The lambda below captures nothing, so it reaches the local variable through a static pointer
    // that is set again on each run.
    static int32_t* seen = nullptr;
    seen = &roomChange;
    ErrorReportServices services;
    services.setRoomChange = [](int32_t code) { *seen = code; };
    // This replaces the fixture's whole set of services, so in this test setRoomChange is the one
    // that is filled in.
    ErrorReport_SetServices(services);

    g_dialog.answers = {ERROR_DIALOG_ABORT};
    Error_ShowText("may go on", false);
    EXPECT_EQ(g_dialog.buttons[0].size(), 4u);
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_EQ(roomChange, ROOM_CHANGE_ERROR_END);

    // The first half left the abort state set, so without this reset the last check would pass
    // even if the second report did nothing.
    Error_ResetStateForTest();
    InstallDialogScript();
    Error_SetAbortOnError(true);
    g_dialog.answers = {ERROR_DIALOG_IGNORE};  // not offered; answered anyway, it cannot save the game
    // The false argument would let the game go on, but the abort-on-error setting overrides it and
    // takes Ignore off the box.
    Error_ShowText("may go on", false);
    EXPECT_EQ(g_dialog.buttons[0],
              (std::vector<int32_t>{ERROR_DIALOG_ABORT, ERROR_DIALOG_COPY, ERROR_DIALOG_CLEAR}));
    EXPECT_TRUE(Error_IsAborting());
}

TEST_F(ErrorReportTest, HeadlessNoErrorsAndNoDisplayNeverWaitForAnAnswer) {
    for (int mode = 0; mode < 3; ++mode) {
        Error_ResetStateForTest();
        InstallDialogScript();
        // The options start fresh in each round, so the headless flag of round 0 can't keep the
        // dialog away in rounds 1 and 2.
        g_CommandLineOptions = CommandLineOptions{};
        if (mode == 0) g_CommandLineOptions.headless = true;
        if (mode == 1) g_CommandLineOptions.noErrors = true;
        // No display: the box answers at once that it cannot be shown, which reads as Abort.
        if (mode == 2) g_dialog.answers = {MESSAGE_BOX_UNAVAILABLE};
        Console_BeginCapture();
        Error_ShowText("report", false);
        EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: report\n") << mode;
        // Rounds 0 and 1 must never ask the box, while round 2 asks it exactly once and takes the
        // reply as final.
        EXPECT_EQ(g_dialog.texts.size(), mode == 2 ? 1u : 0u) << mode;
        // Without the dialog the argument decides: this report may go on.
        EXPECT_EQ(Error_IsAborting(), mode == 2) << mode;
    }
}

TEST_F(ErrorReportTest, ClosingTheBoxAbortsAndTrappedErrorsWriteNoLogLine) {
    g_dialog.answers = {MESSAGE_BOX_CLOSED};
    Error_SetTrapped(true);
    Console_BeginCapture();
    Error_ShowText("closed", false);
    // Trapping silences the console line, but the box is still shown and the last-error text is
    // still kept, as the checks below confirm.
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_STREQ(Error_GetLastText(), "closed");
}

TEST_F(ErrorReportTest, WithADebuggerConnectedTheTextGoesToTheDebuggerInsteadOfTheDialog) {
    Debug_Connected(true);
    // A mode other than -1 is set first, so the check below can see that showing the error changed
    // it.
    Debug_StepState().mode = 2;
    Error_ShowText("a\tb", false);
    EXPECT_TRUE(g_dialog.texts.empty());
    // The debugger receives the same reformatted text as the dialog would, with the rule line in
    // front and the tab as seven blanks.
    EXPECT_EQ(Debug_GetErrorText(), "\r\n" + std::string(43, '_') + "\r\na       b");
    EXPECT_EQ(Debug_StepState().mode, -1);
    EXPECT_FALSE(Error_IsAborting());  // the debugger's answer is "continue"
}

// ---- The unhandled end -----------------------------------------------------------------

int32_t EndedWith(const QBQVLException& error) {
    try {
        Exception_Unhandled(error);
    } catch (const ProcessEnded& ended) {
        return ended.code;
    }
    return -1;
}

TEST_F(ErrorReportTest, AnUnhandledErrorShowsItsReportBetweenRowsAndEndsWithCode1) {
    const QBQVLException error = RaiseThreeFramesDeep();
    const std::string row = std::string(92, '#') + "\n";
    // The report already ends with a line break, so the second row of marks follows it directly.
    const std::string text = row + kPlayerStepReport + row + kPlayerStepFrames[0] + "\n" +
                             kPlayerStepFrames[1] + "\n" + kPlayerStepFrames[2] + "\n";
    EXPECT_EQ(Exception_UnhandledText(error.value()), text);

    g_CommandLineOptions.noErrors = true;
    Console_BeginCapture();
    EXPECT_EQ(EndedWith(error), 1);
    // The text brings its own final line break and the console adds another, so the output ends
    // with an empty line.
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: " + text + "\n");
    // The code is also handed to the setExitCode service, and not just to the call that ends the
    // process.
    EXPECT_EQ(g_exitCode, 1);
    EXPECT_TRUE(g_dialog.texts.empty());
}

TEST_F(ErrorReportTest, AnUnhandledOtherValueShowsItsTextInTheDialog) {
    RValue three{};
    Value_InitReal(&three, 3.0);
    // Any script value can be thrown, not just the exception struct. This one has no report
    // members, so its plain text stands in for the report: 3.0 prints as "3" and a line break.
    const QBQVLException thrown(three, "");
    Console_BeginCapture();
    EXPECT_EQ(EndedWith(thrown), 1);
    EXPECT_EQ(Console_EndCapture(), "ERROR!!! :: 3\n\n");
    ASSERT_EQ(g_dialog.texts.size(), 1u);
    EXPECT_EQ(g_dialog.texts[0], "\r\n" + std::string(43, '_') + "\r\n3\r\n");
    EXPECT_STREQ(Error_GetLastText(), "3\n");
    EXPECT_EQ(g_dialog.buttons[0].size(), 3u);  // no Ignore
}

// The game's handler: records what it was given and answers a code.
RValue g_handlerArgument{};
int g_handlerCalls = 0;
void GameHandler(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ++g_handlerCalls;
    // The value is kept in a global so the test can compare it after the run. The count is checked
    // first, since args[0] exists just when an argument was passed.
    if (argc == 1) Value_Assign(&g_handlerArgument, &args[0]);
    Value_SetReal(result, 7.9);
}
void FailingHandler(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Runtime_Error("handler failed");
}
// Leaves the result as it was given, which stands for a handler that returns nothing.
void SilentHandler(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    ++g_handlerCalls;
}

TEST_F(ErrorReportTest, TheGamesHandlerDecidesTheExitCodeAndNothingIsShown) {
    RValue handler{};
    Method_Create(&handler, GameHandler, nullptr);
    RValue previous{};
    // The variable starts as a number, so finding it undefined afterwards shows that the previous
    // handler was written to it.
    Value_InitReal(&previous, 0.0);
    Exception_SetUnhandledHandler(&handler, &previous);
    EXPECT_EQ(Value_Kind(&previous), VALUE_UNDEFINED);
    EXPECT_EQ(Exception_GetUnhandledHandler()->obj, handler.obj);

    g_handlerCalls = 0;
    Value_SetReal(&g_handlerArgument, 0.0);
    const QBQVLException error = RaiseThreeFramesDeep();
    Console_BeginCapture();
    // The handler answers 7.9, and the conversion to a 32-bit integer truncates it to 7.
    EXPECT_EQ(EndedWith(error), 7);  // the result as a 32-bit integer
    EXPECT_EQ(Console_EndCapture(), "");
    EXPECT_EQ(g_handlerCalls, 1);
    // The pointers are equal, so the handler receives the thrown struct itself and not a copy of
    // it.
    EXPECT_EQ(g_handlerArgument.obj, error.value().obj);
    EXPECT_TRUE(Error_IsTrapped());  // errors after the handler are only noted
    EXPECT_TRUE(g_dialog.texts.empty());
    // Replaces the kept struct with a plain number, so the global doesn't carry it into later
    // tests.
    Value_SetReal(&g_handlerArgument, 0.0);
}

TEST_F(ErrorReportTest, AHandlerThatReturnsNothingEndsWithCode1) {
    RValue handler{};
    Method_Create(&handler, SilentHandler, nullptr);
    Exception_SetUnhandledHandler(&handler, nullptr);
    g_handlerCalls = 0;
    EXPECT_EQ(EndedWith(RaiseThreeFramesDeep()), 1);
    EXPECT_EQ(g_handlerCalls, 1);
}

TEST_F(ErrorReportTest, AnErrorInsideTheHandlerIsReportedAndEndsWithCode1) {
    RValue handler{};
    Method_Create(&handler, FailingHandler, nullptr);
    Exception_SetUnhandledHandler(&handler, nullptr);
    // The failing handler leads to a shown report, and headless mode sends it to the console
    // without asking the dialog.
    g_CommandLineOptions.headless = true;
    const QBQVLException error = RaiseThreeFramesDeep();
    Console_BeginCapture();
    EXPECT_EQ(EndedWith(error), 1);
    const std::string shown = Console_EndCapture();
    // Just the end of the header and the handler's message are checked, so the test doesn't fix
    // the rest of that report.
    EXPECT_NE(shown.find("\n\n\nhandler failed\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("ERROR!!! :: " + std::string(92, '#'), 0), 0u) << shown;
}

// ---- In a child process ---------------------------------------------------------------

// What the child runs: the game's event dispatch catching the error and ending the run.
[[noreturn]] void RunUncaughtErrorChild(bool headless) {
    // No exitProcess service is set here, unlike in the fixture, so the child really ends instead
    // of throwing ProcessEnded.
    ErrorReportServices services;
    services.objectName = ObjectName;
    ErrorReport_SetServices(services);
    MessageBox_SetScript({});  // the real box: the options must keep it away
    g_CommandLineOptions = CommandLineOptions{};
    g_CommandLineOptions.headless = headless;
    // Exactly one of the two options is on in each run, so each has to keep the dialog away by
    // itself.
    g_CommandLineOptions.noErrors = !headless;
    g_CommandLineOptions.outputFile = ::testing::TempDir() + "uncaught_error_child.log";
    EnterPlayerStep();
    try {
        qvl_Object_o_player_Step_0();
    } catch (const QBQVLException& e) {
        Exception_Unhandled(e);
    }
    // Reached if no error was thrown or if Exception_Unhandled returned. The parent expects code
    // 1, so 99 fails the test.
    std::_Exit(99);
}

TEST(UncaughtErrorDeathTest, ThreeFramesDeepEndsAHeadlessProcessWithCode1AndTheFullReport) {
    // In this style the child starts the test program anew and doesn't fork the running state, so
    // its globals aren't touched by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This must stay the same path that RunUncaughtErrorChild gives as its output file, since the
    // two are built separately.
    const std::string log = ::testing::TempDir() + "uncaught_error_child.log";
    const std::string row = std::string(92, '#') + "\n";
    const std::string expected = "ERROR!!! :: " + row + kPlayerStepReport + row + kPlayerStepFrames[0] +
                                 "\n" + kPlayerStepFrames[1] + "\n" + kPlayerStepFrames[2] + "\n\n";
    for (const bool headless : {true, false}) {
        // Removing the old log first means that a child which writes nothing can't pass on the
        // output of the run before it.
        std::remove(log.c_str());
        EXPECT_EXIT(RunUncaughtErrorChild(headless), ::testing::ExitedWithCode(1), "") << headless;
        // The output console's log file holds the line exactly as written.
        EXPECT_EQ(ReadFile(log), expected) << (headless ? "-headless" : "-noerrors");
    }
    std::remove(log.c_str());
}

}  // namespace

}  // namespace error_report_test
