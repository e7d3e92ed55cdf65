/*
 * Checks crash reports at two levels. The path and script-stack formatters are called directly
 * with tight buffers, where the returned length and the bytes past the end both count. The crash
 * itself happens in a child process that installs the handler and triggers a fault; the parent
 * expects exit code 1 and then reads the report from a folder that both processes name after the
 * test. The last test crashes nothing and only checks which command-line options install the
 * handler.
 */
#include "run/crash_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "code/stack_trace.h"
#include "host/crash_handler.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace crash_report_test {

namespace fs = std::filesystem;

namespace {

// Filler for output buffers: a byte that still holds it after a call was not written.
constexpr char kGuard = '#';
const char kUuid[] = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

TEST(CrashReportPath, SeparatorAddedOnlyWhenMissing) {
    const struct {
        const char* directory;
        std::string path;
    } cases[] = {
        {"/tmp/dumps", std::string("/tmp/dumps/") + kUuid + ".dmp"},
        {"/tmp/dumps/", std::string("/tmp/dumps/") + kUuid + ".dmp"},
        {"/tmp/dumps\\", std::string("/tmp/dumps/") + kUuid + ".dmp"},  // a Windows-style ending
        {"C:\\dumps", std::string("C:/dumps/") + kUuid + ".dmp"},
        {"", std::string(kUuid) + ".dmp"},  // no folder known: the working directory
        {nullptr, std::string(kUuid) + ".dmp"},
    };
    // The returned size leaves out the terminator. Backslashes anywhere in the folder become
    // forward slashes, so a folder ending in one already has its separator and gets no second.
    for (const auto& c : cases) {
        char out[128];
        EXPECT_EQ(CrashReport_DumpPath(c.directory, kUuid, out, sizeof out), c.path.size());
        EXPECT_EQ(std::string(out), c.path) << (c.directory ? c.directory : "(null)");
    }
}

TEST(CrashReportPath, APathThatDoesNotFitIsRefusedNotCut) {
    const std::string whole = std::string("/d/") + kUuid + ".dmp";
    // The eight spare bytes lie beyond every size passed below, so a write past the given size
    // lands on a guard byte inside the vector and can be checked.
    std::vector<char> out(whole.size() + 8, kGuard);
    // Exactly enough (with the terminator) works; one byte less gives nothing.
    EXPECT_EQ(CrashReport_DumpPath("/d", kUuid, out.data(), whole.size() + 1), whole.size());
    EXPECT_EQ(std::string(out.data()), whole);
    // Refilled because the first call left a full path here, which would hide whether the second
    // call wrote anything.
    std::fill(out.begin(), out.end(), kGuard);
    // The size equals the path's length and leaves no room for the terminator. The result is 0 and
    // an empty string, so a cut path can never be mistaken for a real one.
    EXPECT_EQ(CrashReport_DumpPath("/d", kUuid, out.data(), whole.size()), 0u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[whole.size()], kGuard);  // nothing written past the size given
}

// Frames pushed for the duration of a test, innermost last.
class ScriptFrames {
public:
    // The vector gets its full size before the first push. The stack trace is given pointers to
    // its elements, which would dangle if the vector grew afterwards.
    ScriptFrames(std::initializer_list<std::pair<const char*, int>> frames) : frames_(frames.size()) {
        size_t i = 0;
        for (const auto& [name, line] : frames) StackTrace_Push(&frames_[i++], name, line);
    }
    // Pops in reverse order of the pushes, innermost first, while frames_ still exists.
    ~ScriptFrames() {
        for (size_t i = frames_.size(); i > 0; --i) StackTrace_Pop(&frames_[i - 1]);
    }

private:
    std::vector<StackTraceFrame> frames_;
};

TEST(CrashReportStack, FramesFromTheInnermostWithOneBasedLines) {
    char out[256];
    EXPECT_EQ(CrashReport_FormatScriptStack(out, sizeof out, 100), 0u);  // nothing running
    EXPECT_STREQ(out, "");
    {
        // Stored lines count from zero, so 4 prints as 5 and 0 as 1. A line of -1 prints the name
        // alone, and a null name prints as <unknown>. The depth limit counts from the innermost
        // frame, so a limit of 2 drops "a".
        ScriptFrames frames{{"a", 4}, {"b", -1}, {nullptr, 0}};
        CrashReport_FormatScriptStack(out, sizeof out, 100);
        EXPECT_STREQ(out, "<unknown>:1\nb\na:5\n");
        CrashReport_FormatScriptStack(out, sizeof out, 2);
        EXPECT_STREQ(out, "<unknown>:1\nb\n");
        CrashReport_FormatScriptStack(out, sizeof out, 0);
        EXPECT_STREQ(out, "");
    }
    // The frames went out of scope above, so the list must be empty again or later tests would see
    // pointers to freed frames.
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
}

TEST(CrashReportStack, ALongStackIsCutAtTheBuffer) {
    // 2147483646 is the largest stored line whose printed form, one higher, still fits a 32-bit
    // int.
    ScriptFrames frames{{"qvl_Script_outer", 10}, {"qvl_Script_inner", 2147483646}};
    const std::string whole = "qvl_Script_inner:2147483647\nqvl_Script_outer:11\n";
    // Runs from a buffer with room for the terminator only up to one that holds the whole
    // 48-character text. Size 20, for example, must give the first 19 characters, ending in
    // "inner:21", because the cut may fall in the middle of a number.
    for (size_t size = 1; size <= whole.size() + 1; ++size) {
        std::vector<char> out(size + 4, kGuard);
        const size_t length = CrashReport_FormatScriptStack(out.data(), size, 100);
        EXPECT_EQ(length, size - 1);
        EXPECT_EQ(std::string(out.data()), whole.substr(0, size - 1));
        EXPECT_EQ(out[size], kGuard) << size;
    }
}

// ---- The crash itself, in a child process -------------------------------------------------

class CrashReportDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the child starts the program again and runs the chosen test from its
        // beginning, SetUp included, instead of continuing from a fork of the parent.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The same folder in the parent and in the child that re-runs this test: named
        // after the test alone.
        dir_ = fs::temp_directory_path() / ("runner_crash_report_" + TestName());
        // The child clears the folder here as well, before it writes its report. It leaves by
        // exiting inside the death statement, so its own TearDown does not run and the report
        // stays for the parent.
        fs::remove_all(dir_);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot turn a
        // passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The running test's name made one path part.
    static std::string TestName() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Names of parameterised tests contain slashes, as in EndsWithExitOneAndAReport/BadWrite,
        // which would otherwise make nested folders.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        return name;
    }
    // The reports in the folder (name and content).
    std::vector<std::pair<std::string, std::string>> Reports(const fs::path& folder) const {
        std::vector<std::pair<std::string, std::string>> reports;
        std::error_code ignored;
        // A folder that does not exist gives an empty list through the error code, so the test
        // fails on its count of reports and not on an exception.
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            std::ifstream in(entry.path());
            std::stringstream content;
            content << in.rdbuf();
            reports.emplace_back(entry.path().filename().string(), content.str());
        }
        return reports;
    }

    fs::path dir_;
};

// True for a new random UUID (version 4, lower-case) followed by ".dmp".
bool IsUuidReportName(const std::string& name) {
    // In the pattern, x stands for a lower-case hex digit and v for one of 8, 9, a or b. Every
    // other character, including the version digit 4, has to match exactly.
    const std::string pattern = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx.dmp";
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (pattern[i] == 'x' && !hex) return false;
        if (pattern[i] == 'v' && std::string("89ab").find(c) == std::string::npos) return false;
        if (pattern[i] != 'x' && pattern[i] != 'v' && c != pattern[i]) return false;
    }
    return true;
}

// Crashes the child in the given way with two script frames running.
[[noreturn]] void CrashWithScriptFrames(int kind) {
    // The frames live on this function's own stack and are never popped, which is allowed only
    // because the function does not return. They must still be on the list when the handler
    // formats it.
    StackTraceFrame outer;
    StackTraceFrame inner;
    StackTrace_Push(&outer, "qvl_Script_outer", 7);
    StackTrace_Push(&inner, "qvl_Object_o_player_Step_0", -1);
    Host_CrashTriggerForTest(kind);
}

struct CrashCase {
    int kind;
    const char* name;
    // Text the report must contain. For the stack overflow it stops after "0x", since the faulting
    // address differs from run to run.
    const char* exceptionLine;
};

const CrashCase kCrashCases[] = {
    {HOST_CRASH_BAD_WRITE, "BadWrite",
     "Exception happened code=0000000b address=0x10\nSignal 11 (invalid memory access)\n"},
    {HOST_CRASH_STACK_OVERFLOW, "StackOverflow", "Exception happened code=0000000b address=0x"},
    {HOST_CRASH_ABORT, "Abort", "Exception happened code=00000006 address=(nil)\nSignal 6 (abort)\n"},
};

// One crash per test: the child re-runs the test up to its one death statement.
class CrashKindDeathTest : public CrashReportDeathTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashKindDeathTest, EndsWithExitOneAndAReport) {
    const CrashCase& c = GetParam();
    // On Linux the backslash is an ordinary character of the path, so this passes the handler a
    // text ending in one. The report is looked up in plain "dumps", which proves the handler took
    // it as a separator.
    const fs::path folder = dir_ / "dumps\\";  // a Windows-style ending; created by the handler
    // Makes the parent folder only, so that creating the last level is left to the handler.
    fs::create_directories(dir_);
    EXPECT_EXIT(
        {
            CrashReport_Install(false, folder.string().c_str());
            CrashWithScriptFrames(c.kind);
        },
        ::testing::ExitedWithCode(1), "");
    // Only the parent gets this far; the child ends inside the death statement above.
    const auto reports = Reports(dir_ / "dumps");
    ASSERT_EQ(reports.size(), 1u);
    const auto& [name, content] = reports[0];
    EXPECT_TRUE(IsUuidReportName(name)) << name;
    EXPECT_NE(content.find(c.exceptionLine), std::string::npos) << content;
    EXPECT_NE(content.find("Script call stack:\nqvl_Object_o_player_Step_0\nqvl_Script_outer:8\n"),
              std::string::npos)
        << content;
    // The native stack follows, with at least one frame line, and no memory map.
    const size_t native = content.find("Native call stack:\n");
    ASSERT_NE(native, std::string::npos) << content;
    // More than one character must follow the heading, so a heading with nothing but a line break
    // after it fails.
    EXPECT_GT(content.size(), native + std::strlen("Native call stack:\n") + 1);
    EXPECT_EQ(content.find("Memory map:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashKindDeathTest, ::testing::ValuesIn(kCrashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& info) {
                             // Becomes the last part of the test's name, and through TestName part
                             // of its folder, so each kind needs a name of its own.
                             return std::string(info.param.name);
                         });

TEST_F(CrashReportDeathTest, FullReportAddsTheMemoryMapAndNamesTheRunningCode) {
    EXPECT_EXIT(
        {
            static const char* running = "qvl_Script_in_interpreter";
            CrashReport_SetRunningCodeNameSource(&running);
            CrashReport_Install(true, dir_.string().c_str());
            CrashWithScriptFrames(HOST_CRASH_BAD_WRITE);
        },
        ::testing::ExitedWithCode(1), "");
    const auto reports = Reports(dir_);
    ASSERT_EQ(reports.size(), 1u);
    const std::string& content = reports[0].second;
    EXPECT_NE(content.find("Failing function is\nqvl_Script_in_interpreter\n"), std::string::npos) << content;
    const size_t map = content.find("\nMemory map:\n");
    ASSERT_NE(map, std::string::npos);
    // The search starts at the memory map, so the same text earlier in the report cannot satisfy
    // it.
    EXPECT_NE(content.find("[stack]", map), std::string::npos);  // a mapping every process has
}

// The thread gets its own handler stack; under the address sanitizer it already has one,
// elsewhere without it the overflow would kill the process before any report.
TEST_F(CrashReportDeathTest, AnOverflowOnAnotherThreadIsReportedToo) {
    EXPECT_EXIT(
        {
            CrashReport_Install(false, dir_.string().c_str());
            std::thread worker([] {
                // Has to run on the worker itself and before the overflow, since the handler stack
                // belongs to the calling thread.
                Host_CrashHandlerPrepareThread();
                Host_CrashTriggerForTest(HOST_CRASH_STACK_OVERFLOW);
            });
            worker.join();
        },
        ::testing::ExitedWithCode(1), "");
    const auto reports = Reports(dir_);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].second.find("Exception happened code=0000000b"), std::string::npos);
}

TEST_F(CrashReportDeathTest, WithoutADumpFolderTheSaveDirectoryTakesTheReport) {
    // The child needs this line too, because its SetUp has just removed the folder. The null dump
    // folder in the death statement is what sends the report to the save directory.
    fs::create_directories(dir_ / "save");
    EXPECT_EXIT(
        {
            LoadSave_SetSaveDirectory((dir_ / "save").string().c_str());
            CrashReport_Install(false, nullptr);
            CrashWithScriptFrames(HOST_CRASH_ABORT);
        },
        ::testing::ExitedWithCode(1), "");
    const auto reports = Reports(dir_ / "save");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].second.find("qvl_Script_outer:8"), std::string::npos);
}

TEST_F(CrashReportDeathTest, AFolderThatCannotBeMadeSkipsTheReportButStillExitsOne) {
    fs::create_directories(dir_);
    // A folder cannot be created below a regular file, so making "file/dumps" has to fail whatever
    // rights the user has.
    std::ofstream(dir_ / "file") << "x";  // a file where the folder's parent should be
    EXPECT_EXIT(
        {
            CrashReport_Install(false, (dir_ / "file" / "dumps").string().c_str());
            CrashWithScriptFrames(HOST_CRASH_BAD_WRITE);
        },
        ::testing::ExitedWithCode(1), "");
    // The folder listing counts plain files as well, so a count of 1 means that no report was
    // written beside this one.
    EXPECT_EQ(Reports(dir_).size(), 1u);  // only the file that was there
}

TEST(CrashReportInstall, OnlyTheCrashOptionsInstallIt) {
    // This test has no fixture to reset the global options, so it keeps a copy and puts it back at
    // the end.
    const CommandLineOptions saved = g_CommandLineOptions;
    const struct {
        const char* commandLine;
        bool installed;
    } cases[] = {
        {"runner", false},
        {"runner -minidumpdir /tmp/runner_dumps", false},
        {"runner -minidump", true},  // a windowed run too, not only a headless one
        {"runner -fullminidump -minidumpdir /tmp/runner_dumps", true},
        {"runner -headless", true},
    };
    for (const auto& c : cases) {
        ParseCommandLine(c.commandLine);
        EXPECT_EQ(CrashReport_InstallFromCommandLine(), c.installed) << c.commandLine;
        EXPECT_EQ(Host_CrashHandlerInstalled(), c.installed) << c.commandLine;
        // Removed after every case, so the next one starts without a handler and its result comes
        // from its own command line.
        CrashReport_Remove();
        EXPECT_FALSE(Host_CrashHandlerInstalled());
    }
    g_CommandLineOptions = saved;
}

}  // namespace

}  // namespace crash_report_test
