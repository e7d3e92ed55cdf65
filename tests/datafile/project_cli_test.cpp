// The mkdatafile command line, run as a program: exit codes, messages, and files that are
// written whole or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_build.h"
#include "datafile/project_json.h"

namespace project_cli_test {

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The exit code starts at -1, which no expectation here
// accepts, until Mkdatafile fills it in.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes of data files unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own folder with a small valid project in it. Tests change that project
// through Write, run the tool through the shell with Mkdatafile, and then look at its output and
// the files it made.
class ProjectCli : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test runs on one machine (two build trees) apart.
        dir_ = fs::path(testing::TempDir()) /
               ("project_cli_" + std::to_string(::getpid()) + "_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run with the same process id may have left, so that a check for
        // an output file cannot pass on an old one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // This list must hold the trace name that game.json uses for its Step event, or the build
        // is refused.
        Write("functions.def", "QVL_FUNCTION(qvl_Object_o_Step_0)\n");
        Write("game.json", R"({"functions": "functions.def",
            "objects": [{"name": "o", "events": [{"type": "Step", "code": "qvl_Object_o_Step_0"}]}],
            "rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "o"}]}]}]})");
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool is started.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // Runs mkdatafile with args (quoted by the caller where needed).
    ToolRun Mkdatafile(const std::string& args) {
        // These names lie in the test's own folder and are overwritten by each run, so the results
        // are read back into the ToolRun before the next one.
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt", code = dir_ / "exit.txt";
        // The shell writes the exit code down, so no platform status macros are needed here.
        const std::string command = std::string("'") + MKDATAFILE_PATH + "' " + args + " >'" + out.string() +
                                    "' 2>'" + err.string() + "'; echo $? >'" + code.string() + "'";
        std::system(command.c_str());
        ToolRun run;
        // The shell ends the number with a newline, where stoi stops. It reads base 10 despite the
        // leading zero: "02" and a newline give 2.
        run.exitCode = std::stoi("0" + ReadText(code));
        run.out = ReadText(out);
        run.err = ReadText(err);
        return run;
    }
    // Quoted for the shell, so that spaces in the temporary folder's path do not split the
    // argument. File access within the test uses dir_ / name without quotes.
    std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

    fs::path dir_;
};

TEST_F(ProjectCli, BuildWritesTheProjectsImage) {
    // For build, -o names a folder, which does not exist yet; the file in it is called data.win
    // unless --name says otherwise.
    const ToolRun run = Mkdatafile("build " + Path("game.json") + " -o " + Path("out"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    datafile::Project project;
    std::string error;
    // With nullopt the function list comes from the project's own "functions" entry, as in the
    // tool run above without --functions.
    ASSERT_TRUE(datafile::Project_Load((dir_ / "game.json").string(), std::nullopt, &project, &error))
        << error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &image, &error));
    // Compares every byte, so the same project must give the same image in two separate processes.
    EXPECT_EQ(ReadText(dir_ / "out" / "data.win"), std::string(image.begin(), image.end()));

    // --name and --functions: another list makes the project refer to a missing trace name.
    Write("other.def", "QVL_FUNCTION(qvl_other)\n");
    const ToolRun named =
        Mkdatafile("build " + Path("game.json") + " -o " + Path("out") + " --name game.win");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "game.win"));
    // The list given on the command line replaces the project's own. It holds only qvl_other, so
    // the Step event's trace name is no longer found.
    const ToolRun other =
        Mkdatafile("build " + Path("game.json") + " -o " + Path("out") + " --functions " + Path("other.def"));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find(
                  "objects[0].events[0].code: \"qvl_Object_o_Step_0\" is not in the compiled-function list"),
              std::string::npos)
        << other.err;
}

TEST_F(ProjectCli, BuildWritesThePageFilesOfOnDemandGroupsBesideTheDataFile) {
    // The group has two pages, and each file is named by the group's name and the page's number,
    // inside the group's folder.
    Write("pages.json", R"({"functions": "functions.def", "rooms": [{"name": "r"}], "textures": {
        "groups": [{"name": "Level", "folder": "pages", "load": 1}],
        "pages": [{"width": 2, "height": 2, "frames": [{"name": "a", "x": 0, "y": 0, "width": 2, "height": 2}]},
                  {"width": 2, "height": 2, "frames": [{"name": "b", "x": 0, "y": 0, "width": 2, "height": 2}]}]}})");
    const ToolRun run = Mkdatafile("build " + Path("pages.json") + " -o " + Path("out"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A PNG file starts with a byte that is not text, followed by the letters PNG, hence the three
    // characters from position 1.
    for (const char* page : {"pages/Level_0.png", "pages/Level_1.png"})
        EXPECT_EQ(ReadText(dir_ / "out" / page).substr(1, 3), "PNG") << page;
}

TEST_F(ProjectCli, FailedBuildLeavesThePreviousFile) {
    ASSERT_EQ(Mkdatafile("build " + Path("game.json") + " -o " + Path("out")).exitCode, 0);
    const std::string before = ReadText(dir_ / "out" / "data.win");
    // The speed has the wrong type, so the project is refused while it is read, after a good
    // data.win was already written.
    Write("game.json", R"({"functions": "functions.def", "rooms": [{"name": "r", "speed": "fast"}]})");
    const ToolRun run = Mkdatafile("build " + Path("game.json") + " -o " + Path("out"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("rooms[0].speed: expected a whole number"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(dir_ / "out" / "data.win"), before);
}

TEST_F(ProjectCli, GenHeaderAndDump) {
    // Here -o names the file itself, not a folder as for build, and the missing gen folder has to
    // be made.
    const ToolRun header = Mkdatafile("gen-header " + Path("game.json") + " -o " + Path("gen/assets.h") +
                                      " --namespace my::assets");
    ASSERT_EQ(header.exitCode, 0) << header.err;
    const std::string text = ReadText(dir_ / "gen" / "assets.h");
    EXPECT_NE(text.find("namespace my::assets {"), std::string::npos);
    // The project has one object and one listed function, so both get index 0.
    EXPECT_NE(text.find("inline constexpr int32_t object_o = 0;"), std::string::npos) << text;
    EXPECT_NE(text.find("inline constexpr int32_t code_qvl_Object_o_Step_0 = 0;"), std::string::npos);

    ASSERT_EQ(Mkdatafile("build " + Path("game.json") + " -o " + Path("out")).exitCode, 0);
    const ToolRun dump = Mkdatafile("dump " + Path("out/data.win"));
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("qvl_Object_o_Step_0"), std::string::npos) << dump.out;
    // A damaged file: the description is printed and the exit code says so.
    std::string bytes = ReadText(dir_ / "out" / "data.win");
    // The length stored in the FORM header now claims three bytes more than the file holds.
    bytes.resize(bytes.size() - 3);
    Write("cut.win", bytes);
    const ToolRun damaged = Mkdatafile("dump " + Path("cut.win"));
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_FALSE(damaged.out.empty());
}

// Exit code 2 is for a command line that cannot be understood, and comes with the usage text; 1 is
// for a proper command that fails.
TEST_F(ProjectCli, UsageErrorsExitWithTwo) {
    // Among these are a missing output, an -o without its value, two project files, and a
    // namespace that starts with a digit and so is no C++ name.
    const std::vector<std::string> cases = {"",
                                            "bake x",
                                            "build",
                                            "build " + Path("game.json"),
                                            "build " + Path("game.json") + " -o",
                                            "build a b -o c",
                                            "dump",
                                            "dump x --records",
                                            "gen-header " + Path("game.json") + " -o x --namespace 1bad"};
    for (const std::string& args : cases) {
        const ToolRun run = Mkdatafile(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_NE(run.err.find("usage: mkdatafile"), std::string::npos) << args;
    }
    // These commands are well formed and only their input file is missing, so they exit with 1,
    // not 2.
    EXPECT_EQ(Mkdatafile("dump " + Path("missing.win")).exitCode, 1);
    EXPECT_EQ(Mkdatafile("build " + Path("missing.json") + " -o " + Path("out")).exitCode, 1);
}

}  // namespace

}  // namespace project_cli_test
