// Files beneath a root folder: relative paths that try to climb out, links inside and
// outside the root (with openat2 and with the link-refusing walk), case-insensitive
// lookups, whole-file replacement and the per-user data folder.
#include "host/filesystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace filesystem_test {

namespace {

namespace fs = std::filesystem;

// Makes missing parent folders and replaces an existing file. The stream closes at the end of its
// statement, so the bytes can be read back as soon as this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Takes over the stream and closes it, so callers must not use it afterwards.
std::string ReadStream(FILE* stream) {
    std::string bytes;
    // The character is kept as an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(stream);
    return bytes;
}

// True when this kernel (and any filter around the process) offers openat2.
bool HasOpenat2() {
    // Zeroed first because the kernel checks the whole structure and rejects stray values in it.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    const long fd = syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd >= 0) close(static_cast<int>(fd));
    return fd >= 0;
}

// Builds a fresh tree for each test: a root with one file, a folder beside it that must stay out
// of reach, and two links in the root, "out" leading outside and "alias" staying inside.
class BeneathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resolving the temporary folder first keeps links in its own path out of the tests; the
        // only links are those made below.
        base_ = fs::canonical(fs::temp_directory_path()) / ("runner_fs_" + std::to_string(getpid()));
        fs::remove_all(base_);
        root_ = base_ / "root";
        outside_ = base_ / "outside";
        WriteFile(root_ / "dir" / "Inner.txt", "inner");
        WriteFile(outside_ / "secret.txt", "secret");
        fs::create_directory_symlink(outside_, root_ / "out");
        // The target is relative and is resolved from the link's own folder, so "alias" means
        // root/dir.
        fs::create_directory_symlink("dir", root_ / "alias");
        // The switch between openat2 and the walk outlasts a test, so it is reset here and in
        // TearDown, even when a test ends early with the walk forced.
        Host_ForceBeneathWalkForTest(false);
    }
    void TearDown() override {
        Host_ForceBeneathWalkForTest(false);
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    fs::path base_, root_, outside_;
};

TEST_F(BeneathTest, RelativePathsThatClimbOrAreNotRelativeAreRefused) {
    // Refusal goes by the form of the path, not by where it ends up: "dir//Inner.txt" and
    // "./dir/Inner.txt" would name a file inside the root and are refused all the same.
    // Backslashes count as separators, so the last entry climbs out just like the second.
    const char* refused[] = {"../outside/secret.txt",
                             "dir/../../outside/secret.txt",
                             "/etc/passwd",
                             "dir//Inner.txt",
                             "./dir/Inner.txt",
                             "",
                             "dir\\..\\..\\outside\\secret.txt"};
    for (const char* relative : refused) {
        EXPECT_EQ(Host_OpenFileBeneath(root_.c_str(), relative, "rb", false), nullptr) << relative;
        EXPECT_FALSE(Host_WriteFileBeneath(root_.c_str(), relative, "x", 1)) << relative;
        EXPECT_FALSE(Host_DeleteFileBeneath(root_.c_str(), relative)) << relative;
    }
    EXPECT_FALSE(Host_MakeDirectoriesBeneath(root_.c_str(), "../made"));
    EXPECT_FALSE(fs::exists(base_ / "made"));
    // The same backslash rule in its harmless form: this opens dir/Inner.txt.
    FILE* stream = Host_OpenFileBeneath(root_.c_str(), "dir\\Inner.txt", "rb", false);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadStream(stream), "inner");
}

TEST_F(BeneathTest, LinksOutsideAreRefusedAndInsideOnesNeedOpenat2) {
    for (const bool walk : {false, true}) {
        Host_ForceBeneathWalkForTest(walk);
        EXPECT_EQ(Host_OpenFileBeneath(root_.c_str(), "out/secret.txt", "rb", false), nullptr) << walk;
        EXPECT_FALSE(Host_IsRegularFileBeneath(root_.c_str(), "out/secret.txt", true)) << walk;
        EXPECT_FALSE(Host_MakeDirectoriesBeneath(root_.c_str(), "out/planted")) << walk;
        EXPECT_FALSE(Host_WriteFileBeneath(root_.c_str(), "out/planted.txt", "x", 1)) << walk;
    }
    // The false results above are not enough; these checks make sure that nothing was created
    // outside before the refusal.
    EXPECT_FALSE(fs::exists(outside_ / "planted"));
    EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));

    // A link that stays inside the root is followed by openat2; the walk refuses every link.
    Host_ForceBeneathWalkForTest(true);
    EXPECT_FALSE(Host_IsRegularFileBeneath(root_.c_str(), "alias/Inner.txt", false));
    // Skipping comes after the walk's own checks, so those still run on a kernel without openat2.
    if (!HasOpenat2()) GTEST_SKIP() << "no openat2 here: only the walk is in use";
    Host_ForceBeneathWalkForTest(false);
    EXPECT_TRUE(Host_IsRegularFileBeneath(root_.c_str(), "alias/Inner.txt", false));
}

TEST_F(BeneathTest, CaseInsensitiveLookupStaysBeneathTheRoot) {
    // The last argument turns on matching by case-insensitive name; without it the spelling must
    // be exact.
    EXPECT_FALSE(Host_IsRegularFileBeneath(root_.c_str(), "DIR/inner.TXT", false));
    EXPECT_TRUE(Host_IsRegularFileBeneath(root_.c_str(), "DIR/inner.TXT", true));
    // "OUT" does match the link "out" here, but matching by case does not loosen the rule about
    // links that lead outside.
    EXPECT_FALSE(Host_IsRegularFileBeneath(root_.c_str(), "OUT/SECRET.TXT", true));
    EXPECT_FALSE(Host_IsRegularFileBeneath(root_.c_str(), "dir/missing.txt", true));
    // Writing modes create the name as spelled; they never pick another file by case.
    FILE* stream = Host_OpenFileBeneath(root_.c_str(), "dir/INNER.txt", "w", true);
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_TRUE(fs::exists(root_ / "dir" / "INNER.txt"));
    // The older file still holds its text, which shows that "INNER.txt" was made as a second file
    // beside it.
    EXPECT_EQ(ReadStream(Host_OpenFileBeneath(root_.c_str(), "dir/Inner.txt", "r", false)), "inner");
}

TEST_F(BeneathTest, WholeFileReplacementLeavesNoTemporaryFiles) {
    ASSERT_TRUE(Host_MakeDirectoriesBeneath(root_.c_str(), "new/deeper"));
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "new/deeper/f.bin", "one", 3));
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "new/deeper/f.bin", "second", 6));
    EXPECT_EQ(ReadStream(Host_OpenFileBeneath(root_.c_str(), "new/deeper/f.bin", "rb", false)), "second");
    // Only f.bin may be there. The iterator also counts hidden names, so a leftover temporary
    // would show.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "new" / "deeper"), fs::directory_iterator()), 1);
    EXPECT_FALSE(Host_WriteFileBeneath(root_.c_str(), "dir", "x", 1)) << "a folder is never replaced";
    EXPECT_FALSE(Host_WriteFileBeneath(root_.c_str(), "missing/f.bin", "x", 1))
        << "folders are not made here";
    // The four are dir, out, alias and new. A temporary left behind by the refused write over
    // "dir" would be a fifth.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 4);
}

// A folder is refused even though the C library can open one for reading. In the last check the
// path loses its leading slash, because a path beneath a root must be relative, even when that
// root is "/".
TEST_F(BeneathTest, OnlyRegularFilesOpen) {
    EXPECT_EQ(Host_OpenFile(root_.c_str(), "r"), nullptr);
    EXPECT_EQ(Host_OpenFileBeneath(root_.c_str(), "dir", "r", false), nullptr);
    EXPECT_EQ(Host_OpenFile((outside_ / "secret.txt").c_str(), "q"), nullptr) << "unknown mode";
    FILE* stream = Host_OpenFile((outside_ / "secret.txt").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadStream(stream), "secret");
    // The file-system root as the root: full paths, links followed as anywhere.
    EXPECT_EQ(ReadStream(Host_OpenFileBeneath("/", (root_ / "out" / "secret.txt").c_str() + 1, "r", false)),
              "secret");
}

TEST_F(BeneathTest, TreesRenamesAndListingsStayBeneathTheRoot) {
    // The loop ends with the walk forced on, so the listing, renaming and deleting after it run in
    // that mode too, until TearDown resets it.
    for (const bool walk : {false, true}) {
        Host_ForceBeneathWalkForTest(walk);
        EXPECT_FALSE(Host_DeleteTreeBeneath(root_.c_str(), "out")) << "a link is never a tree to empty";
        EXPECT_FALSE(Host_DeleteTreeBeneath(root_.c_str(), "")) << "never the root itself";
        EXPECT_FALSE(Host_DeleteTreeBeneath(root_.c_str(), "../outside"));
        // Both ends of a rename are checked: here the source lies behind the outside link, and on
        // the next line the target does.
        EXPECT_EQ(Host_RenameBeneath(root_.c_str(), "out/secret.txt", "taken.txt"), -1) << walk;
        EXPECT_EQ(Host_RenameBeneath(root_.c_str(), "dir/Inner.txt", "out/planted.txt"), -1) << walk;
        std::vector<HostDirectoryEntry> entries;
        EXPECT_FALSE(Host_ListDirectoryBeneath(root_.c_str(), "out", &entries)) << walk;
        EXPECT_EQ(Host_AttributesBeneath(root_.c_str(), "out/secret.txt"), -1) << walk;
    }
    EXPECT_TRUE(fs::exists(outside_ / "secret.txt"));
    EXPECT_FALSE(fs::exists(outside_ / "planted.txt"));

    std::vector<HostDirectoryEntry> entries;
    // An empty path stands for the root itself when listing, though the same path is refused for
    // deleting a tree.
    ASSERT_TRUE(Host_ListDirectoryBeneath(root_.c_str(), "", &entries));
    std::map<std::string, int> listed;
    for (const HostDirectoryEntry& entry : entries) listed[entry.name] = entry.attributes;
    // Exactly dir, out and alias, so "." and ".." are not reported.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed["dir"] & HOST_ATTRIBUTE_DIRECTORY, HOST_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(listed["out"] & HOST_ATTRIBUTE_DIRECTORY, 0) << "a link is listed as itself";
    // The read-only bit is masked out, so only the archive bit has to match.
    EXPECT_EQ(Host_AttributesBeneath(root_.c_str(), "dir/Inner.txt") & ~HOST_ATTRIBUTE_READONLY,
              HOST_ATTRIBUTE_ARCHIVE);

    EXPECT_EQ(Host_RenameBeneath(root_.c_str(), "dir/Inner.txt", "moved.txt"), 0);
    EXPECT_TRUE(fs::exists(root_ / "moved.txt"));
    // Puts a nested file, and then a link leading outside, into the folder, so that the deletion
    // has to go down a level and meet the link there.
    WriteFile(root_ / "dir" / "sub" / "f.txt", "f");
    fs::create_directory_symlink(outside_, root_ / "dir" / "sub" / "escape");
    EXPECT_TRUE(Host_DeleteTreeBeneath(root_.c_str(), "dir"));
    EXPECT_FALSE(fs::exists(root_ / "dir"));
    EXPECT_TRUE(fs::exists(outside_ / "secret.txt")) << "a link inside is removed, never followed";
}

// A whole-file read goes from the file's start into the buffer whatever the stream's
// position, stops at the file's end, and refuses what is no regular file.
TEST_F(BeneathTest, WholeStreamReadsFromTheStartToTheEnd) {
    std::string bytes(100000, '\0');
    // The pattern repeats only every 256 bytes. A read that wrongly began at position 500 would
    // start at value 172 instead of 0 and be noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    WriteFile(root_ / "big.bin", bytes);
    WriteFile(root_ / "empty.bin", "");
    FILE* stream = Host_OpenFile((root_ / "big.bin").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Host_StreamFileSize(stream), 100000);
    ASSERT_EQ(std::fseek(stream, 500, SEEK_SET), 0);
    // Ten bytes longer than the file, so that asking for 100010 fits and there is still a byte to
    // check after all 100000 were read.
    std::string buffer(bytes.size() + 10, 'x');
    struct Case {
        size_t asked;
        int64_t read;
    };
    for (const Case& c : {Case{0, 0}, Case{10, 10}, Case{100000, 100000}, Case{100010, 100000}}) {
        // Refilled for each case; otherwise bytes from an earlier read could pass for this one's,
        // or hide a write past the end.
        std::fill(buffer.begin(), buffer.end(), 'x');
        EXPECT_EQ(Host_ReadStreamWhole(stream, buffer.data(), c.asked), c.read) << c.asked;
        const size_t got = static_cast<size_t>(c.read);
        EXPECT_EQ(buffer.substr(0, got), bytes.substr(0, got)) << c.asked;
        EXPECT_EQ(buffer[got], 'x') << "nothing written past what was read, " << c.asked;
    }
    EXPECT_EQ(std::ftell(stream), 500) << "the stream's position is its own";
    std::fclose(stream);

    FILE* empty = Host_OpenFile((root_ / "empty.bin").c_str(), "rb");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Host_StreamFileSize(empty), 0);
    EXPECT_EQ(Host_ReadStreamWhole(empty, buffer.data(), 10), 0);
    std::fclose(empty);
    // Opening a folder for reading succeeds on Linux, so the stream is real and the size function
    // itself has to refuse it.
    FILE* folder = std::fopen(root_.c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Host_StreamFileSize(folder), -1);
    std::fclose(folder);
    EXPECT_EQ(Host_StreamFileSize(nullptr), -1);
    EXPECT_EQ(Host_ReadStreamWhole(nullptr, buffer.data(), 10), -1);
}

TEST(UserDataDirectoryTest, FollowsXdgThenHome) {
    // Copied into strings because the pointers from getenv may not survive the setenv calls below.
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // Remembered apart from the value, since a variable that is set but empty differs from one
    // that is not set.
    const bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Host_UserDataDirectory(), "/xdg/data");
    setenv("XDG_DATA_HOME", "relative/data", 1);  // not a full path: ignored
    // The slash at the end must not be doubled in the result; a HOME of "/" further down checks
    // the same for the shortest path.
    setenv("HOME", "/home/someone/", 1);
    EXPECT_EQ(Host_UserDataDirectory(), "/home/someone/.local/share");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/", 1);
    EXPECT_EQ(Host_UserDataDirectory(), "/.local/share");
    setenv("HOME", savedHome.c_str(), 1);
    // Without an earlier value nothing is left to do, as the variable was already unset above.
    if (hadXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

}  // namespace

}  // namespace filesystem_test
