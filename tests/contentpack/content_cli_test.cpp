// mkcontent run as a program: two packs of the same source are byte-identical, faulty
// content fails with exit code 1 and its message, and the file lands in the output folder
// and nowhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "content_test_support.h"

namespace content_cli_test {

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;
    std::string err;
};

class Mkcontent : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / ("content_cli_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the tool with args (quoted by the caller where needed).
    ToolRun Run(const std::string& args) {
        const fs::path err = dir_ / "stderr.txt", code = dir_ / "exit.txt";
        // The shell writes the exit code down, so no platform status macros are needed here.
        const std::string command = std::string("'") + MKCONTENT_PATH + "' " + args + " 2>'" + err.string() +
                                    "'; echo $? >'" + code.string() + "'";
        std::system(command.c_str());
        ToolRun run;
        run.exitCode = std::stoi("0" + contenttest::ReadBytes(code));
        run.err = contenttest::ReadBytes(err);
        return run;
    }
    std::string Quoted(const fs::path& p) const { return "'" + p.string() + "'"; }
    std::string Source() const { return Quoted(fs::absolute(GAME_CONTENT_SOURCE_DIR)); }

    fs::path dir_;
};

TEST_F(Mkcontent, TwoPacksOfTheSameSourceAreByteIdentical) {
    ASSERT_EQ(Run(Source() + " -o " + Quoted(dir_ / "a")).exitCode, 0);
    ASSERT_EQ(Run(Source() + " -o " + Quoted(dir_ / "b")).exitCode, 0);
    const std::string a = contenttest::ReadBytes(dir_ / "a" / "data_external");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, contenttest::ReadBytes(dir_ / "b" / "data_external"));
    EXPECT_EQ(a, contenttest::ReadBytes(GAME_CONTENT_FILE))
        << "the build's file was packed from the same source";
}

TEST_F(Mkcontent, FaultyContentExitsWithItsMessageAndWritesNothing) {
    fs::copy(GAME_CONTENT_SOURCE_DIR, dir_ / "src", fs::copy_options::recursive);
    std::ofstream(dir_ / "src" / "choices.json") << R"({"CHOICE_0": []})";
    const ToolRun run = Run(Quoted(dir_ / "src") + " -o " + Quoted(dir_ / "out"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("mkcontent: choices.json: record CHOICE_0: a choice list must be"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "data_external"));
}

TEST_F(Mkcontent, NamesThatLeaveTheOutputFolderAreRefused) {
    fs::create_directories(dir_ / "out" / "sub");
    for (const char* name : {"../escaped", "sub/inner", "/tmp/absolute", ".."}) {
        const ToolRun run = Run(Source() + " -o " + Quoted(dir_ / "out") + " --name '" + name + "'");
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_NE(run.err.find("would leave the output folder"), std::string::npos)
            << name << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "escaped"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "sub" / "inner"));
}

TEST_F(Mkcontent, ALinkAtTheOutputNameIsReplacedNotFollowed) {
    // A link standing where the file goes, pointing outside the folder, must not carry the
    // write out of it.
    fs::create_directories(dir_ / "out");
    std::ofstream(dir_ / "outside.txt") << "untouched";
    fs::create_symlink(dir_ / "outside.txt", dir_ / "out" / "data_external");
    ASSERT_EQ(Run(Source() + " -o " + Quoted(dir_ / "out")).exitCode, 0);
    EXPECT_EQ(contenttest::ReadBytes(dir_ / "outside.txt"), "untouched");
    EXPECT_FALSE(fs::is_symlink(dir_ / "out" / "data_external"));
    EXPECT_EQ(contenttest::ReadBytes(dir_ / "out" / "data_external"),
              contenttest::ReadBytes(GAME_CONTENT_FILE));
    // Nothing is left beside it but the file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

TEST_F(Mkcontent, WrongUsageExitsWith2) {
    EXPECT_EQ(Run(Source()).exitCode, 2);
    EXPECT_EQ(Run(Source() + " -o").exitCode, 2);
    EXPECT_EQ(Run(Source() + " -o " + Quoted(dir_) + " --force").exitCode, 2);
}

}  // namespace

}  // namespace content_cli_test
