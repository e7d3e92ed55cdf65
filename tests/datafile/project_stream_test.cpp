// Streamed sounds of a project: a SOND entry of the streamed kind without audio bytes, and
// the .ogg file copied beside the data file by mkdatafile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_build.h"
#include "datafile/project_json.h"

namespace project_stream_test {

namespace {

namespace fs = std::filesystem;

// Checks streamed sounds at two levels: the first and last tests call the library directly, and
// the middle ones run the mkdatafile program in a temporary folder. Word and ChunkPayload read the
// image in memory. Word copies four bytes in the machine's own order without a bounds check, so
// callers must pass offsets that lie inside the image. The command-line tests judge a run by its
// exit code, its error text and the files left in the output folder.
uint32_t Word(const std::vector<uint8_t>& image, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, image.data() + offset, 4);
    return value;
}

// The payload offset of a chunk of the FORM image, or 0.
size_t ChunkPayload(const std::vector<uint8_t>& image, const char* name) {
    // The walk starts after the 8 bytes of the FORM header and moves on by each chunk's own 8-byte
    // header plus its size. The earliest possible payload is at 16, so 0 is free to mean that the
    // chunk was not found.
    for (size_t at = 8; at + 8 <= image.size(); at += 8 + Word(image, at + 4)) {
        if (std::memcmp(image.data() + at, name, 4) == 0) return at + 8;
    }
    return 0;
}

// The smallest game around the sounds: one object in one room.
const char kGame[] =
    R"("objects": [{"name": "o", "events": [{"type": "Step", "code": "qvl_Object_o_Step_0"}]}],
    "rooms": [{"name": "r", "layers": [{"name": "L", "instances": [{"object": "o"}]}]}])";
// kGame is a run of JSON members without the outer braces, which lets each test add its own sounds
// or a functions file around it.
const std::string kProject = std::string("{") + kGame + R"(,
    "sounds": [{"name": "blip", "tone_hz": 880}, {"name": "music", "stream": "audio/theme.ogg", "volume": 0.5}]})";

TEST(ProjectStreamTest, AStreamedSoundHasNoAudioBytesAndTheStreamedKind) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_ParseJsonWithFunctions(kProject, "game.json", {"qvl_Object_o_Step_0"},
                                                         &project, &error))
        << error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(datafile::Project_BuildImage(project, &image, &error)) << error;
    const size_t sond = ChunkPayload(image, "SOND");
    ASSERT_NE(sond, 0u);
    ASSERT_EQ(Word(image, sond), 2u);
    // The payload is a count followed by offsets, so the word at 8 belongs to the second sound,
    // "music".
    const size_t music = Word(image, sond + 8);
    EXPECT_EQ(Word(image, music + 4), 1u) << "the streamed kind";
    EXPECT_EQ(static_cast<int32_t>(Word(image, music + 32)), -1) << "no audio entry";
    // The entry names "theme.ogg" without the "audio/" of the project, matching the place beside
    // the data file where the stream is copied.
    const size_t fileName = Word(image, music + 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + fileName), "theme.ogg");
    // The project has two sounds but the audio chunk counts one entry, because the stream adds
    // none.
    const size_t audo = ChunkPayload(image, "AUDO");
    ASSERT_NE(audo, 0u);
    EXPECT_EQ(Word(image, audo), 1u) << "only the tone has audio bytes";
}

#ifdef MKDATAFILE_PATH
// Runs the tool through the shell and returns its exit code, or -1 if no code could be read back.
// The caller must quote the paths inside args. Each run overwrites err.txt, so that file describes
// the latest run alone.
int Mkdatafile(const fs::path& dir, const std::string& args) {
    const std::string command = std::string("'") + MKDATAFILE_PATH + "' " + args + " 2>'" +
                                (dir / "err.txt").string() + "'; echo $? >'" + (dir / "exit.txt").string() +
                                "'";
    // The result of system() would be the status of the trailing echo, so the tool's own code is
    // taken from exit.txt instead.
    std::system(command.c_str());
    std::ifstream code(dir / "exit.txt");
    int exitCode = -1;
    code >> exitCode;
    return exitCode;
}

TEST(ProjectStreamTest, BuildCopiesTheStreamBesideTheDataFileAndRefusesOtherFiles) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders, and remove_all clears what an earlier process with the same id may have
    // left.
    const fs::path dir = fs::path(testing::TempDir()) / ("project_stream_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "audio");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the tool starts.
    std::ofstream(dir / "functions.def") << "QVL_FUNCTION(qvl_Object_o_Step_0)\n";
    std::ofstream(dir / "game.json")
        << std::string(R"({"functions": "functions.def", )") + kGame +
               R"(, "sounds": [{"name": "music", "stream": "audio/theme.ogg"}]})";
    std::ofstream(dir / "audio" / "theme.ogg", std::ios::binary) << "OggS and the rest of the stream";
    const std::string build =
        "build '" + (dir / "game.json").string() + "' -o '" + (dir / "out").string() + "'";
    ASSERT_EQ(Mkdatafile(dir, build), 0);
    EXPECT_TRUE(fs::exists(dir / "out" / "data.win"));
    std::ifstream copied(dir / "out" / "theme.ogg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "OggS and the rest of the stream");

    // Two refusals follow: a file that begins with "RIFF" instead of "OggS", and then no file at
    // all. The message checked at the end is the one for the absent file, since the second run
    // replaced the text of the first.
    std::ofstream(dir / "audio" / "theme.ogg", std::ios::binary) << "RIFF";
    EXPECT_EQ(Mkdatafile(dir, build), 1);
    fs::remove(dir / "audio" / "theme.ogg");
    EXPECT_EQ(Mkdatafile(dir, build), 1);
    std::ifstream err(dir / "err.txt");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(err), {}).find("is not a readable Ogg file"),
              std::string::npos);
}

TEST(ProjectStreamTest, ABuiltStreamMustAlreadyBeBesideTheDataFileAndIsNotCopied) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("project_built_stream_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The output folder is made in advance because this test, in the role of the build, puts the
    // track there itself.
    fs::create_directories(dir / "out");
    std::ofstream(dir / "functions.def") << "QVL_FUNCTION(qvl_Object_o_Step_0)\n";
    std::ofstream(dir / "game.json")
        << std::string(R"({"functions": "functions.def", )") + kGame +
               R"(, "sounds": [{"name": "music", "stream": "theme.ogg", "built": true}]})";
    const std::string build =
        "build '" + (dir / "game.json").string() + "' -o '" + (dir / "out").string() + "'";
    // Nothing in the project's folder is looked at: the build has not written the track yet.
    std::ofstream(dir / "theme.ogg", std::ios::binary) << "OggS in the wrong place";
    // The run must fail even though a file of the right name and marker lies in the project
    // folder.
    EXPECT_EQ(Mkdatafile(dir, build), 1);
    std::ifstream err(dir / "err.txt");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(err), {}).find("was not built as an Ogg file"),
              std::string::npos);
    std::ofstream(dir / "out" / "theme.ogg", std::ios::binary) << "OggS as the build wrote it";
    ASSERT_EQ(Mkdatafile(dir, build), 0);
    std::ifstream kept(dir / "out" / "theme.ogg", std::ios::binary);
    // The two files have different contents, so finding the original text here shows that the one
    // in the project folder was not copied over it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "OggS as the build wrote it");
    fs::remove_all(dir);
}
#endif

// The sound has neither a stream nor a tone, and "built" alone is enough for the parser to refuse
// it before any image is made.
TEST(ProjectStreamTest, OnlyAStreamCanBeBuilt) {
    datafile::Project project;
    std::string error;
    const std::string text = std::string("{") + kGame + R"(, "sounds": [{"name": "blip", "built": true}]})";
    EXPECT_FALSE(datafile::Project_ParseJsonWithFunctions(text, "game.json", {"qvl_Object_o_Step_0"},
                                                          &project, &error));
    EXPECT_NE(error.find("only a stream can be built"), std::string::npos) << error;
}

}  // namespace

}  // namespace project_stream_test
