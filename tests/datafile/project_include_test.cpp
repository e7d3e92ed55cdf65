// A project split into files: top-level members and array elements taken from the files they
// name, spliced in declaration order, with every fault naming the file or path at fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "datafile/project_json.h"

namespace project_include_test {

namespace {

// Each test fills a fresh project folder through Write and then parses a root text through Load.
// The root is handed over as a string and is not written to disk; the files it names are looked up
// under dir_.
class ProjectInclude : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = testing::TempDir() + "project_include_" + std::to_string(::getpid());
        // Tests in one process share this path, and a run that died before TearDown may have left
        // files here. Removing a folder that does not exist is no error.
        std::filesystem::remove_all(dir_);
        // Also makes dir_ and world on the way. std::ofstream creates no folders, so a test that
        // writes elsewhere must make its folder first.
        std::filesystem::create_directories(dir_ + "/world/rooms");
        // Both tests name this list in their root. Its one entry is the code name that the event
        // in world/objects.json refers to.
        Write("names.def", "QVL_FUNCTION(qvl_Object_o_a_Create_0)\n");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load runs.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    // "project.json" is only a label for the root text. std::nullopt gives no separate function
    // list, so the root has to carry a "functions" key.
    bool Load(const std::string& root, datafile::Project* p, std::string* error) {
        return datafile::Project_ParseJson(root, "project.json", dir_, std::nullopt, p, error);
    }

    std::string dir_;
};

}  // namespace

TEST_F(ProjectInclude, MembersAndElementsComeFromTheFilesTheyName) {
    Write("world/objects.json", R"([{"name": "o_a", "events": [{"type": "Create", "code": "qvl_Object_o_a_Create_0"}]},
                                    {"name": "o_b"}])");
    // One file holds a list (spliced), another one room, a third includes a further file.
    Write("world/rooms/first.json", R"([{"name": "r_0"}, {"name": "r_1"}])");
    // The nested path starts at the project folder, not at the folder of the file that holds it:
    // this file is itself in world/rooms and still writes world/rooms/layers.json.
    Write("world/rooms/middle.json", R"({"name": "r_2", "layers": [{"include": "world/rooms/layers.json"}]})");
    Write("world/rooms/layers.json", R"([{"name": "Instances", "instances": [{"object": "o_b"}]}, {"name": "Back"}])");
    // "objects" is a plain string, so the whole member comes from the file. In "rooms" an element
    // with "include" is replaced by what its file holds: 2 + 1 rooms, then r_3.
    const std::string root = R"({"functions": "names.def", "objects": "world/objects.json",
        "rooms": [{"include": "world/rooms/first.json"}, {"include": "world/rooms/middle.json"}, {"name": "r_3"}]})";
    datafile::Project p;
    std::string error;
    ASSERT_TRUE(Load(root, &p, &error)) << error;
    ASSERT_EQ(p.objects.size(), 2u);
    EXPECT_EQ(p.objects[1].name, "o_b");
    std::vector<std::string> rooms;
    for (const auto& r : p.rooms) rooms.push_back(r.name);
    EXPECT_EQ(rooms, (std::vector<std::string>{"r_0", "r_1", "r_2", "r_3"}));
    // Index 2 is r_2, because first.json took places 0 and 1.
    ASSERT_EQ(p.rooms[2].layers.size(), 2u);
    EXPECT_EQ(p.rooms[2].layers[0].name, "Instances");
    ASSERT_EQ(p.rooms[2].layers[0].instances.size(), 1u);
    // The layer comes from layers.json and o_b from objects.json, so names resolve across files;
    // o_b is second in its list, hence 1.
    EXPECT_EQ(p.rooms[2].layers[0].instances[0].objectIndex, 1);
}

TEST_F(ProjectInclude, FaultsNameTheFileOrThePath) {
    Write("world/broken.json", "[{\"name\": ");
    // The file includes itself, so without a depth limit the expansion would not end.
    Write("world/self.json", R"([{"include": "world/self.json"}])");
    Write("world/unknown.json", R"([{"name": "r", "colour_of_sky": 1}])");
    const struct {
        const char* rooms;
        const char* message;
    } cases[] = {
        {R"("world/missing.json")", "rooms: cannot open the included file"},
        {R"([{"include": "world/missing.json"}])", "rooms[0].include: cannot open the included file"},
        {R"([{"include": "world/broken.json"}])", "broken.json"},
        {R"([{"include": "world/self.json"}])", "nest deeper than 8"},
        {R"([{"include": 7}])", "expected a string"},
        {R"([{"include": "world/unknown.json"}])", "unknown key \"colour_of_sky\""},
    };
    // Project and error are new for each case, so a message left by an earlier case cannot satisfy
    // a later one.
    for (const auto& c : cases) {
        datafile::Project p;
        std::string error;
        // The case text is pasted in as the raw value of "rooms", which lets a case be a string as
        // well as an array.
        EXPECT_FALSE(Load(std::string(R"({"functions": "names.def", "rooms": )") + c.rooms + "}", &p, &error))
            << c.rooms;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.rooms << "\n gave: " << error;
    }
}

}  // namespace project_include_test
