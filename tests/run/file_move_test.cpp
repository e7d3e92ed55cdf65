// The game folder's '@' files: moved into the folders their names spell, never out of
// the folder, never over an existing file, never through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "run/file_move.h"

namespace file_move_test {

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() /
                ("file_move_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        work_ = base_ / "work";
        outside_ = base_ / "outside";
        fs::create_directories(work_);
        fs::create_directories(outside_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(work_ / "ro@x", fs::perms::owner_all, ignored);
        fs::remove_all(base_);
    }

    // Results by the file's name.
    std::map<std::string, FileMoveResult> Move() {
        std::map<std::string, FileMoveResult> byName;
        for (FileMoveResult& result : FileMove_MoveAtFiles(work_.string())) byName[result.name] = result;
        return byName;
    }

    fs::path base_;
    fs::path work_;
    fs::path outside_;
};

TEST(FileMoveTargetPath, ReadsEachAtAsAFolderSeparator) {
    struct Case {
        const char* name;
        const char* target;  // "" = refused
    };
    const Case cases[] = {
        {"saves@first", "saves/first"},
        {"data@levels@one", "data/levels/one"},
        {"a@b.c@d.txt", "a/b.c/d.txt"},
        {"..x@y", "..x/y"},  // a part that only starts with dots is an ordinary name
        {"plain.txt", ""},
        {"@lead", ""},
        {"trail@", ""},
        {"a@@b", ""},
        {".@x", ""},
        {"..@x", ""},
        {"a@..@b", ""},
        {"a@.@b", ""},
        {"a@..", ""},
        {"a\\b@c", ""},  // a separator of the name's own
        {"@", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileMove_TargetPath(c.name), c.target) << c.name;
}

TEST_F(FileMoveTest, MovesPlainFilesIntoNestedFolders) {
    Write(work_ / "saves@first", "one");
    Write(work_ / "data@levels@one", "two");
    Write(work_ / "untouched.txt", "three");

    std::map<std::string, FileMoveResult> results = Move();
    ASSERT_EQ(results.size(), 2u) << "files without '@' are not looked at";
    EXPECT_TRUE(results["saves@first"].moved);
    EXPECT_EQ(results["saves@first"].target, "saves/first");
    EXPECT_TRUE(results["data@levels@one"].moved);

    EXPECT_EQ(Read(work_ / "saves" / "first"), "one");
    EXPECT_EQ(Read(work_ / "data" / "levels" / "one"), "two");
    EXPECT_FALSE(fs::exists(work_ / "saves@first"));
    EXPECT_FALSE(fs::exists(work_ / "data@levels@one"));
    EXPECT_EQ(Read(work_ / "untouched.txt"), "three");
}

TEST_F(FileMoveTest, RefusedNamesStayWhereTheyAre) {
    // (Names starting with '.' are hidden files and never looked at.)
    const std::vector<std::string> names = {"@lead", "trail@", "a@@b", "a@.@b", "a@..@b", "b@.."};
    for (const std::string& name : names) Write(work_ / name, name);

    std::map<std::string, FileMoveResult> results = Move();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(results[name].moved);
        EXPECT_FALSE(results[name].reason.empty());
        EXPECT_EQ(Read(work_ / name), name);
    }
    // Nothing was made beside the work folder or above it.
    EXPECT_TRUE(fs::is_empty(outside_));
    EXPECT_FALSE(fs::exists(base_ / "b"));
    EXPECT_FALSE(fs::exists(work_ / "lead"));
    EXPECT_FALSE(fs::exists(work_ / "trail"));
}

TEST_F(FileMoveTest, AnExistingTargetIsKept) {
    fs::create_directories(work_ / "keep");
    Write(work_ / "keep" / "t", "old");
    Write(work_ / "keep@t", "new");
    // A folder where a file's folder is wanted.
    Write(work_ / "file", "a file");
    Write(work_ / "file@x", "under a file");

    std::map<std::string, FileMoveResult> results = Move();
    EXPECT_FALSE(results["keep@t"].moved);
    EXPECT_EQ(Read(work_ / "keep" / "t"), "old");
    EXPECT_EQ(Read(work_ / "keep@t"), "new");
    EXPECT_FALSE(results["file@x"].moved);
    EXPECT_EQ(Read(work_ / "file"), "a file");
    EXPECT_EQ(Read(work_ / "file@x"), "under a file");
}

TEST_F(FileMoveTest, LinksAreNeitherMovedNorFollowed) {
    // A folder link that leads out of the work folder: a file moved "into" it would leave.
    fs::create_directory_symlink(outside_, work_ / "out");
    Write(work_ / "out@escaped", "stay");
    // A link whose own name has '@' is not a plain file, whatever it points to.
    Write(outside_ / "target", "outside");
    fs::create_symlink(outside_ / "target", work_ / "link@y");

    std::map<std::string, FileMoveResult> results = Move();
    EXPECT_FALSE(results["out@escaped"].moved);
    EXPECT_EQ(Read(work_ / "out@escaped"), "stay");
    EXPECT_FALSE(fs::exists(outside_ / "escaped"));
    EXPECT_EQ(results.count("link@y"), 0u);
    EXPECT_TRUE(fs::is_symlink(work_ / "link@y"));
    EXPECT_FALSE(fs::exists(work_ / "link"));
    EXPECT_EQ(Read(outside_ / "target"), "outside");
}

TEST_F(FileMoveTest, HiddenReadOnlyAndFoldersAreLeftAlone) {
    Write(work_ / ".hidden@x", "h");
    Write(work_ / "ro@x", "r");
    fs::permissions(work_ / "ro@x", fs::perms::owner_read);
    fs::create_directories(work_ / "dir@x");

    EXPECT_TRUE(Move().empty());
    EXPECT_TRUE(fs::exists(work_ / ".hidden@x"));
    EXPECT_TRUE(fs::exists(work_ / "ro@x"));
    EXPECT_TRUE(fs::is_directory(work_ / "dir@x"));
    EXPECT_FALSE(fs::exists(work_ / "ro"));
    EXPECT_FALSE(fs::exists(work_ / "dir"));
}

TEST_F(FileMoveTest, AMissingFolderMovesNothing) {
    EXPECT_TRUE(FileMove_MoveAtFiles((base_ / "missing").string()).empty());
    EXPECT_TRUE(FileMove_MoveAtFiles("").empty());
}

}  // namespace

}  // namespace file_move_test
