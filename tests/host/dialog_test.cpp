/*
 * Checks how a dialog request becomes a zenity command line, how the program's exit status and
 * output become an answer, and how both ways of showing a dialog behave. The argument and answer
 * tests are pure table checks that start no process. The others go through HostDialog_Run, which
 * waits for the answer, and HostDialog_Start, which returns a dialog to be polled. They are
 * steered by environment variables, by a script callback that answers in zenity's place, or by a
 * fake zenity placed first on PATH. Because the environment and the script belong to the whole
 * process, each test sets them up before it runs or starts a dialog.
 */
#include "host/dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/scoped_env.h"

namespace dialog_test {

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Leaves filter and folder at their defaults; the file dialog tests fill those in on the returned
// request.
HostDialogRequest Make(HostDialogKind kind, std::string caption, std::string prompt,
                       std::string defaultText = {}) {
    HostDialogRequest request;
    request.kind = kind;
    request.caption = std::move(caption);
    request.prompt = std::move(prompt);
    request.defaultText = std::move(defaultText);
    return request;
}

// Each element reaches the program as one argument with no shell in between, so "$(rm -rf ~)"
// stays plain text. A prompt of "--help" is joined to "--text=" and so cannot be read as an
// option.
TEST(HostDialog, ArgumentsAreOneVectorPerDialogKind) {
    HostDialogRequest open = Make(HostDialogKind::OpenFile, "Pick", "", "a.txt");
    // Descriptions and patterns alternate between the bars. Semicolons between patterns become
    // spaces, and "*.*" becomes "*", since as a glob it would miss names without a dot.
    open.filter = "Text|*.txt|Images|*.png;*.jpg|All|*.*";
    // The folder and the default text are joined into one starting path, /tmp/start/a.txt.
    open.folder = "/tmp/start";
    HostDialogRequest save = Make(HostDialogKind::SaveFile, "", "", "");
    save.filter = "Odd";  // a description without patterns adds no filter
    struct Case {
        HostDialogRequest request;
        Args expected;
    };
    // An empty caption leaves out --title for the save dialog, but the login form falls back to
    // "Login". The login's default text, "user", does not appear among its arguments. Its fields
    // are separated by a newline, which is what the reading side splits on.
    const Case cases[] = {
        {Make(HostDialogKind::Input, "Cap", "Name? $(rm -rf ~)", "def"),
         {"zenity", "--entry", "--title=Cap", "--text=Name? $(rm -rf ~)", "--entry-text=def"}},
        {Make(HostDialogKind::Question, "Cap", "Sure <b>?</b>"),
         {"zenity", "--question", "--no-markup", "--title=Cap", "--text=Sure <b>?</b>", "--ok-label=Yes",
          "--cancel-label=No"}},
        {Make(HostDialogKind::Message, "Cap", "--help"),
         {"zenity", "--info", "--no-markup", "--title=Cap", "--text=--help"}},
        {Make(HostDialogKind::Login, "", "", "user"),
         {"zenity", "--forms", "--title=Login", "--add-entry=Username", "--add-password=Password",
          "--separator=\n"}},
        {open,
         {"zenity", "--file-selection", "--title=Pick", "--filename=/tmp/start/a.txt",
          "--file-filter=Text | *.txt", "--file-filter=Images | *.png *.jpg", "--file-filter=All | *"}},
        {save, {"zenity", "--file-selection", "--save", "--confirm-overwrite"}},
    };
    // Every expected vector has at least two elements, and the second is the option that tells the
    // dialog kinds apart in a failure message.
    for (const Case& c : cases) EXPECT_EQ(HostDialog_Arguments(c.request), c.expected) << c.expected[1];
}

TEST(HostDialog, ExitStatusAndOutputReadAsAnswers) {
    struct Case {
        HostDialogKind kind;
        int status;
        std::string output;
        bool confirmed;
        std::string text;
        std::string password;
    };
    // Only status 0 can confirm; with any other status here the output is dropped, as in the
    // "ignored" row. The final newline is not part of the text. A login is split at the newline:
    // "a#b\nc\n" gives the name "a#b" and the password "c", and "\npw\n" gives an empty name.
    const Case cases[] = {
        {HostDialogKind::Input, 0, "12abc\n", true, "12abc", ""},
        {HostDialogKind::Input, 0, "", true, "", ""},  // OK with nothing typed
        {HostDialogKind::Input, 1, "ignored\n", false, "", ""},
        {HostDialogKind::Question, 0, "", true, "", ""},
        {HostDialogKind::Question, 1, "", false, "", ""},
        {HostDialogKind::Question, -1, "", false, "", ""},  // killed by a signal
        {HostDialogKind::Login, 0, "a#b\nc\n", true, "a#b", "c"},
        {HostDialogKind::Login, 0, "\npw\n", true, "", "pw"},
        {HostDialogKind::OpenFile, 0, "/home/u/x.txt\n", true, "/home/u/x.txt", ""},
        {HostDialogKind::SaveFile, 0, "\n", false, "", ""},  // no path is no choice
        {HostDialogKind::SaveFile, 5, "", false, "", ""},
    };
    for (const Case& c : cases) {
        const HostDialogAnswer answer = HostDialog_ReadAnswer(c.kind, c.status, c.output);
        // A cancelled or failed dialog was still shown, so it is told apart from one that could
        // not be shown.
        EXPECT_FALSE(answer.unavailable);
        EXPECT_EQ(answer.confirmed, c.confirmed) << c.output;
        EXPECT_EQ(answer.text, c.text) << c.output;
        EXPECT_EQ(answer.password, c.password) << c.output;
    }
}

// Where nobody could answer, both forms answer "unavailable" at once instead of waiting.
TEST(HostDialog, WithoutADisplayNothingIsShownAndNothingWaits) {
    const HostDialogRequest request = Make(HostDialogKind::Question, "Cap", "Q");
    {
        // The offscreen driver decides even though DISPLAY names a server. The block ends these
        // settings before the second half makes its own.
        ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_FALSE(HostDialog_IsDisplayAvailable());
        EXPECT_TRUE(HostDialog_Run(request).unavailable);
        const auto dialog = HostDialog_Start(request);
        HostDialogAnswer answer;
        // The very first poll must already report the end, since no process was started that could
        // finish later.
        ASSERT_TRUE(dialog->Poll(&answer));
        EXPECT_TRUE(answer.unavailable);
        EXPECT_FALSE(answer.confirmed);
    }
    // With no driver forced, only the absence of both display variables is left to make the dialog
    // unavailable.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const HostDialogAnswer answer = HostDialog_Run(request);
    EXPECT_TRUE(answer.unavailable);
    EXPECT_EQ(answer.reason, "there is no display to show it on");
}

TEST(HostDialog, AScriptAnswersBothFormsAndSeesTheRequest) {
    std::vector<std::string> seen;
    // The callback holds a reference to the local list, so it has to be removed before this test
    // returns; the last line does that by setting an empty one.
    HostDialog_SetScript([&](const HostDialogRequest& request) {
        seen.push_back(request.caption + "|" + request.prompt);
        HostDialogAnswer answer;
        answer.confirmed = true;
        answer.text = "typed";
        return answer;
    });
    // A script counts as someone who can answer, whatever the environment says.
    EXPECT_TRUE(HostDialog_IsDisplayAvailable());
    EXPECT_EQ(HostDialog_Run(Make(HostDialogKind::Input, "A", "B")).text, "typed");
    const auto dialog = HostDialog_Start(Make(HostDialogKind::Input, "C", "D"));
    EXPECT_EQ(seen, (std::vector<std::string>{"A|B", "C|D"}));  // shown when started
    HostDialogAnswer answer;
    ASSERT_TRUE(dialog->Poll(&answer));
    EXPECT_EQ(answer.text, "typed");
    HostDialog_SetScript({});
}

// The real process path, with a stand-in "zenity" script first on PATH: it prints its
// --entry-text argument (after a delay given by FAKE_DELAY) and exits with FAKE_STATUS;
// with FAKE_HANG it becomes a long sleep that only a signal ends.
class FakeZenity : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        folder_ = fs::temp_directory_path() / ("fake_zenity_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const fs::path program = folder_ / "zenity";
        // The stream is a temporary that closes at the end of this statement; Linux refuses to
        // execute a file that is still open for writing. In the script, "exec sleep" replaces the
        // shell, so a signal to the started process reaches the sleep itself. The line on standard
        // error must not show up in any answer.
        std::ofstream(program) << "#!/bin/sh\n"
                                  "[ -n \"$FAKE_HANG\" ] && exec sleep \"$FAKE_HANG\"\n"
                                  "sleep \"${FAKE_DELAY:-0}\"\n"
                                  "for a in \"$@\"; do case \"$a\" in --entry-text=*) printf '%s\\n' "
                                  "\"${a#--entry-text=}\";; esac; done\n"
                                  "echo 'noise' >&2\n"
                                  "exit \"${FAKE_STATUS:-0}\"\n";
        fs::permissions(program, fs::perms::owner_all);
        // The old PATH stays behind the fake's folder because the script itself needs "sleep" from
        // it.
        path_ = folder_.string() + ":" + (getenv("PATH") != nullptr ? getenv("PATH") : "");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
    std::string path_;
};

TEST_F(FakeZenity, ModalRunReadsTheAnswerAndTheStatus) {
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    // The display only has to be named, not to exist: the fake program never connects to it.
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv path("PATH", path_.c_str());
    HostDialogAnswer answer = HostDialog_Run(Make(HostDialogKind::Input, "Cap", "P", "h\xC3\xA9llo"));
    EXPECT_FALSE(answer.unavailable);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(answer.text, "h\xC3\xA9llo");
    // The script still prints "x" before it exits with 1, so the empty text below shows that the
    // output of a cancelled dialog is dropped.
    ScopedEnv status("FAKE_STATUS", "1");
    answer = HostDialog_Run(Make(HostDialogKind::Input, "Cap", "P", "x"));
    EXPECT_FALSE(answer.confirmed);
    EXPECT_EQ(answer.text, "");
}

TEST_F(FakeZenity, ModelessDialogIsPolledUntilItEnds) {
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv path("PATH", path_.c_str());
    ScopedEnv delay("FAKE_DELAY", "0.3");
    const auto dialog = HostDialog_Start(Make(HostDialogKind::Input, "Cap", "P", "later"));
    HostDialogAnswer answer;
    EXPECT_FALSE(dialog->Poll(&answer));  // still open: the caller goes on at once
    // Bounds the loop, so a dialog that never ends fails the test instead of hanging it. The
    // expected wait is about 0.3 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = dialog->Poll(&answer);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(answer.text, "later");
    // Polling after the end keeps giving the same answer; it is not used up by the first
    // successful poll.
    HostDialogAnswer again;
    ASSERT_TRUE(dialog->Poll(&again));
    EXPECT_EQ(again.text, "later");
}

TEST_F(FakeZenity, ClosingAnOpenDialogEndsItsProcessAtOnce) {
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv path("PATH", path_.c_str());
    // The sleep lasts 30 seconds and the limit below is 10, so destroying the dialog by waiting
    // for its process would fail the test.
    ScopedEnv hang("FAKE_HANG", "30");
    const auto start = std::chrono::steady_clock::now();
    {
        auto dialog = HostDialog_Start(Make(HostDialogKind::Message, "Cap", "M"));
        HostDialogAnswer answer;
        EXPECT_FALSE(dialog->Poll(&answer));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FakeZenity, AMissingProgramIsUnavailable) {
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", ":99");
    // This folder is never created, so the lookup finds no zenity even on a machine that has one
    // installed.
    ScopedEnv path("PATH", (folder_ / "empty").c_str());
    const std::string missing =
        "the program \"zenity\" that shows it is not installed (Debian package zenity)";
    const HostDialogAnswer waited = HostDialog_Run(Make(HostDialogKind::Message, "Cap", "M"));
    EXPECT_TRUE(waited.unavailable);
    EXPECT_EQ(waited.reason, missing);
    HostDialogAnswer answer;
    // The dialog is a temporary that lives until the end of this statement, long enough for its
    // one poll.
    ASSERT_TRUE(HostDialog_Start(Make(HostDialogKind::Message, "Cap", "M"))->Poll(&answer));
    EXPECT_TRUE(answer.unavailable);
    EXPECT_EQ(answer.reason, missing);
}

}  // namespace

}  // namespace dialog_test
