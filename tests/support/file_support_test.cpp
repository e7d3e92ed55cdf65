#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "code/value.h"
#include "host/filesystem.h"
#include "support/file_support.h"

namespace file_support_test {

namespace fs = std::filesystem;

namespace {

// A fresh directory under the system's temporary folder, removed after the test.
class FileSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = "runner_file_support_" +
                                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = fs::temp_directory_path() / name;
        // The name can repeat between runs, so leftovers of a run that stopped early are removed
        // first.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // A test that fails halfway can leave a folder without write permission, whose entries could
    // not be removed, so owner rights are given back before the tree is deleted.
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
    // The folder part must exist already, or no file is made and nothing reports it. The stream is
    // a temporary, so the file is written and closed when the statement ends.
    void MakeFile(const std::string& relative, const std::string& content = "x") const {
        std::ofstream(root_ / relative) << content;
    }

    fs::path root_;
};

TEST(PathParts, SplitsAtEitherSeparator) {
    struct Case {
        const char* path;
        const char* directoryWith;
        const char* directoryWithout;
        const char* fileName;
        const char* extension;
        const char* drive;
    };
    // The last separator of either kind divides folder from name, and the extension runs from the
    // last dot of the name: archive.tar.gz gives .gz, .hidden is all extension, and the dot in
    // dir.d does not count. For /x the folder without its separator is empty, not the root.
    const Case cases[] = {
        {"C:/a/b.txt", "C:/a/", "C:/a", "b.txt", ".txt", "C:"},
        {"C:\\a\\b.txt", "C:\\a\\", "C:\\a", "b.txt", ".txt", "C:"},
        {"archive.tar.gz", "", "", "archive.tar.gz", ".gz", ""},
        {"/home/u/dir.d/file", "/home/u/dir.d/", "/home/u/dir.d", "file", "", ""},
        {"/x", "/", "", "x", "", ""},
        {"mixed\\dir/name.", "mixed\\dir/", "mixed\\dir", "name.", ".", ""},
        {".hidden", "", "", ".hidden", ".hidden", ""},
        {"dir/", "dir/", "dir", "", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path_GetDirectoryPart(c.path, true), c.directoryWith);
        EXPECT_EQ(Path_GetDirectoryPart(c.path, false), c.directoryWithout);
        EXPECT_EQ(Path_GetFileName(c.path), c.fileName);
        EXPECT_EQ(Path_GetExtension(c.path), c.extension);
        EXPECT_EQ(Path_GetDrive(c.path), c.drive);
    }
    EXPECT_EQ(Path_GetDirectoryPart(nullptr, true), "");
    EXPECT_EQ(Path_GetFileName(nullptr), "");
    EXPECT_EQ(Path_GetExtension(nullptr), "");
    EXPECT_EQ(Path_GetDrive(nullptr), "");
}

TEST_F(FileSupportTest, TellsFilesFromDirectoriesAndDevices) {
    MakeFile("file.txt");
    fs::create_directory(root_ / "dir");
    // The link has to count as a file, so the check looks at what it points to; /dev/null exists
    // but is neither a regular file nor a directory.
    fs::create_symlink(root_ / "file.txt", root_ / "link");
    struct Case {
        std::string path;
        bool isFile;
        bool isDirectory;
    };
    const Case cases[] = {
        {Path("file.txt"), true, false},          {Path("dir"), false, true},  {Path("link"), true, false},
        {Path("missing"), false, false},          {"/dev/null", false, false}, {"", false, false},
        {Path("dir\\..\\file.txt"), true, false},  // the Windows separator works too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Path_IsFile(c.path.c_str()), c.isFile);
        EXPECT_EQ(Directory_Exists(c.path.c_str()), c.isDirectory);
    }
    EXPECT_FALSE(Path_IsFile(nullptr));
    EXPECT_FALSE(Directory_Exists(nullptr));
}

TEST_F(FileSupportTest, CreatesDirectoriesWithTheirParents) {
    // Directory_Create reports whether this call made the folder, so the second call fails.
    // Directory_CreatePath below reports whether the folder is there in the end, and succeeds on a
    // repeat.
    EXPECT_TRUE(Directory_Create(Path("one").c_str()));
    EXPECT_FALSE(Directory_Create(Path("one").c_str()));  // not created by this call

    // A writable buffer with mixed separators and a closing one: three levels must appear, and a
    // change to the caller's text would show in the comparison.
    char path[256];
    std::snprintf(path, sizeof path, "%s", Path("a/b\\c/").c_str());
    const std::string before = path;
    EXPECT_TRUE(Directory_CreatePath(path));
    EXPECT_EQ(before, path);  // the caller's text is left alone
    EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
    EXPECT_TRUE(Directory_CreatePath(path));  // already there
    EXPECT_TRUE(Directory_CreatePath("/"));

    MakeFile("plain");
    EXPECT_FALSE(Directory_CreatePath(Path("plain/sub").c_str()));  // a file stands in the way
    EXPECT_FALSE(Directory_CreatePath(""));
    EXPECT_FALSE(Directory_CreatePath(nullptr));
}

TEST_F(FileSupportTest, DeletesATreeWithoutFollowingLinks) {
    fs::create_directories(root_ / "tree" / "sub" / "deeper");
    MakeFile("tree/top.txt");
    MakeFile("tree/sub/deeper/leaf.txt");
    fs::create_directories(root_ / "tree" / "locked");
    MakeFile("tree/locked/inside.txt");
    // An ordinary user cannot remove entries from a folder without write permission, so the
    // deletion has to add it before emptying this one.
    fs::permissions(root_ / "tree" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Links inside the tree to things outside it: only the links go.
    fs::create_directory(root_ / "outside");
    MakeFile("outside/keep.txt");
    fs::create_directory_symlink(root_ / "outside", root_ / "tree" / "sub" / "dirlink");
    fs::create_symlink(root_ / "outside" / "keep.txt", root_ / "tree" / "filelink");

    EXPECT_TRUE(Directory_Delete(Path("tree").c_str()));
    EXPECT_FALSE(fs::exists(root_ / "tree"));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));

    // A path that is itself a link is refused and its target kept.
    fs::create_directory_symlink(root_ / "outside", root_ / "alias");
    EXPECT_FALSE(Directory_Delete(Path("alias").c_str()));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));

    EXPECT_FALSE(Directory_Delete(Path("missing").c_str()));
    EXPECT_FALSE(Directory_Delete(Path("outside/keep.txt").c_str()));  // not a directory
    EXPECT_FALSE(Directory_Delete(nullptr));
}

TEST_F(FileSupportTest, DeletionRefusesRootsDotsAndLinkedPaths) {
    fs::create_directories(root_ / "outside");
    MakeFile("outside/keep.txt");
    fs::create_directory_symlink(root_ / "outside", root_ / "alias");
    // A trailing separator makes the system follow a final link: still the link, refused.
    for (const char* spelling : {"alias/", "alias//", "alias\\"}) {
        EXPECT_FALSE(Directory_Delete(Path(spelling).c_str())) << spelling;
        EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt")) << spelling;
    }
    // A last part "." or ".." would empty a folder the caller did not name.
    fs::create_directories(root_ / "outside" / "sub");
    for (const char* spelling : {"outside/.", "outside/sub/..", "outside/sub/../", "."}) {
        EXPECT_FALSE(Directory_Delete(Path(spelling).c_str())) << spelling;
        EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt")) << spelling;
    }
    EXPECT_FALSE(Directory_Delete(""));

    // The root is refused however the path reaches it. A stand-in root keeps the real one
    // out of harm's way: reached by name, with a trailing separator, through a linked parent.
    fs::create_directories(root_ / "fakeroot" / "etc");
    MakeFile("fakeroot/etc/passwd");
    fs::create_directory_symlink(root_, root_ / "up");
    // The override takes the place of the root directory. The link up leads back to root_, so
    // up/fakeroot is the same folder under another spelling, and comparing path texts would not be
    // enough to recognise it.
    Host_SetFileSystemRootForTest(Path("fakeroot").c_str());
    for (const char* spelling : {"fakeroot", "fakeroot/", "up/fakeroot", "outside/../fakeroot"})
        EXPECT_FALSE(Directory_Delete(Path(spelling).c_str())) << spelling;
    // Null ends the override, which would otherwise last into later tests.
    Host_SetFileSystemRootForTest(nullptr);
    EXPECT_TRUE(fs::exists(root_ / "fakeroot" / "etc" / "passwd"));

    // A folder named with backslashes and a trailing separator is deleted as usual.
    fs::create_directories(root_ / "plain" / "inner");
    EXPECT_TRUE(Directory_Delete(Path("plain\\inner\\").c_str()));
    EXPECT_FALSE(fs::exists(root_ / "plain" / "inner"));
    EXPECT_TRUE(fs::exists(root_ / "plain"));
}

// Kept outside the function so the test can change the answer between calls; no value stands for a
// cancelled dialog.
std::optional<std::string> g_DialogAnswer;
std::optional<std::string> ScriptedDialog(const char*) {
    return g_DialogAnswer;
}

TEST_F(FileSupportTest, ChoosingTheGameFileTakesOnlyAnExistingFile) {
    MakeFile("data.win");
    fs::create_directories(root_ / "folder");
    // What the dialog returns is checked again: a missing file, a folder or an empty path counts
    // as no choice, just like cancelling.
    const struct {
        std::optional<std::string> answer;
        std::optional<std::string> chosen;
    } cases[] = {
        {Path("data.win"), Path("data.win")}, {std::nullopt, std::nullopt},  // cancelled
        {Path("missing.win"), std::nullopt},  {Path("folder"), std::nullopt}, {std::string(), std::nullopt},
    };
    Host_SetFileDialogScriptForTest(ScriptedDialog);
    for (const auto& c : cases) {
        g_DialogAnswer = c.answer;
        EXPECT_EQ(Runner_ChooseGameFile(), c.chosen) << c.answer.value_or("(cancelled)");
    }
    // Taken out again, or the next tests would get this scripted answer and not reach the dialog
    // program.
    Host_SetFileDialogScriptForTest(nullptr);
}

// The dialog program is run with the file filter and its answer read from its output; a
// stand-in program on the search path plays the user.
TEST_F(FileSupportTest, TheDialogProgramsAnswerIsTheChoice) {
    const char* names[] = {"PATH", "DISPLAY", "SDL_VIDEODRIVER"};
    // Copied into strings, since setenv may replace the memory getenv pointed to. No value records
    // that the variable was unset, which is not the same as empty.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* value = getenv(names[i])) saved[i] = value;
    fs::create_directories(root_ / "bin");
    MakeFile("data.win");
    const auto writeProgram = [&](const std::string& body) {
        std::ofstream(root_ / "bin" / "zenity") << "#!/bin/sh\n" << body;
        fs::permissions(root_ / "bin" / "zenity", fs::perms::owner_all);
    };
    setenv("PATH", (Path("bin") + ":" + saved[0].value_or("/usr/bin:/bin")).c_str(), 1);
    // A display must be named and no offscreen driver chosen, or no dialog would be started; the
    // display need not exist, as the program is only a shell script.
    setenv("DISPLAY", ":7", 1);
    unsetenv("SDL_VIDEODRIVER");

    // The script writes its arguments one per line to a file and then prints the choice. The line
    // end added by echo must not be part of the path returned.
    writeProgram("printf '%s\\n' \"$@\" > '" + Path("args") + "'\necho '" + Path("data.win") + "'\n");
    EXPECT_EQ(Host_ChooseExistingFile("Pick"), Path("data.win"));
    std::ifstream args(root_ / "args");
    std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    // The filter with its spaces must arrive as one argument; split up, it would take several
    // lines here.
    EXPECT_EQ(all, "--file-selection\n--title=Pick\n--file-filter=All Files (*.*) | *\n");
    EXPECT_EQ(Runner_ChooseGameFile(), Path("data.win"));

    writeProgram("exit 1\n");  // cancelled
    EXPECT_EQ(Host_ChooseExistingFile("Pick"), std::nullopt);

    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(FileDialog, WithoutADisplayNothingIsShownAndNothingWaits) {
    // Saved and put back: other tests of this program may need the display settings.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> display = saved("DISPLAY"), wayland = saved("WAYLAND_DISPLAY"),
                                     driver = saved("SDL_VIDEODRIVER");
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    // A display named but the offscreen driver chosen, and no display at all.
    setenv("DISPLAY", ":99", 1);
    // The offscreen driver has to win over the named display, else a dialog would be tried on :99.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(Host_ChooseExistingFile("t"), std::nullopt);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(Host_ChooseExistingFile("t"), std::nullopt);
    EXPECT_EQ(Runner_ChooseGameFile(), std::nullopt);
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
    restore("SDL_VIDEODRIVER", driver);
}

TEST_F(FileSupportTest, RenamesWithoutReplacing) {
    MakeFile("old.txt", "old");
    MakeFile("taken.txt", "taken");
    // A plain POSIX rename would silently replace taken.txt, so an existing target must be noticed
    // and refused, with both files unchanged.
    EXPECT_EQ(File_Rename(Path("old.txt").c_str(), Path("taken.txt").c_str()), -1);
    EXPECT_TRUE(fs::exists(root_ / "old.txt"));
    std::string content;
    std::ifstream(root_ / "taken.txt") >> content;
    EXPECT_EQ(content, "taken");
    EXPECT_EQ(File_Rename(Path("old.txt").c_str(), Path("new.txt").c_str()), 0);
    EXPECT_TRUE(fs::exists(root_ / "new.txt"));
    EXPECT_FALSE(fs::exists(root_ / "old.txt"));
    EXPECT_EQ(File_Rename(Path("old.txt").c_str(), Path("again.txt").c_str()), -1);
    EXPECT_EQ(File_Rename(nullptr, Path("x").c_str()), -1);
}

TEST(WorkingDirectories, CurrentAndTemporary) {
    EXPECT_EQ(Directory_GetCurrent(), fs::current_path().string());

    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    struct Case {
        const char* tmpdir;  // null: unset
        std::string expected;
    };
    // What the other variables give while TMPDIR is empty or unset.
    std::string fallback = "/tmp";
    // The first of these that is set and not empty wins, and /tmp is left if there is none: with
    // TEMP empty and TMP set to /scratch, /scratch is expected.
    for (const char* name : {"TEMP", "TMP", "temp", "tmp"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            fallback = value;
            break;
        }
    }
    const Case cases[] = {
        {"/var/tmp/game", "/var/tmp/game"},
        {"/tmp/bad\xFF", "/tmp/bad\xEF\xBF\xBD"},  // bytes that are no UTF-8 are replaced
        {"", fallback},
        {nullptr, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        if (c.tmpdir != nullptr)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        // This must run after each change of the variable and before TempDir_Get, so that the
        // answer belongs to this case.
        TempDir_Init();
        EXPECT_EQ(TempDir_Get(), c.expected);
    }
    if (saved != nullptr)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Run once more after the variable is back, so that later tests do not see the folder of the
    // last case.
    TempDir_Init();
}

TEST(DirectoryValues, EndInASeparator) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // A separator is added only where none ends the path, and a backslash counts as one. An empty
    // path stays empty, since adding one would turn it into the root.
    const Case cases[] = {
        {"/home/u/game", "/home/u/game/"},
        {"/home/u/game/", "/home/u/game/"},
        {"C:\\games\\", "C:\\games\\"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RValue value{};
        Value_SetReal(&value, 1.0);
        Value_SetDirectoryString(&value, c.path);
        ASSERT_EQ(Value_Kind(&value), VALUE_STRING);
        ASSERT_NE(value.str, nullptr);
        // The string may have no text pointer, which is compared here as an empty text.
        EXPECT_STREQ(value.str->text != nullptr ? value.str->text : "", c.expected);
        Value_Destroy(&value);
    }
}

}  // namespace

}  // namespace file_support_test
