// The header's newer-runtime flag as a project chooses it: the runtime word the writer puts
// in the header, read back by the runner's header reader, and what the flag switches in the
// built-in registration (the GPU registrar's rows and its white draw colour).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "function/function_gpu.h"
#include "function/function_registry.h"
#include "graphics/draw_state.h"
#include "option/header.h"
#include "project_test_image.h"

namespace project_runtime_flag_test {

namespace {

// The project's image, or empty with *error.
std::vector<uint8_t> Build(const std::string& json, std::string* error) {
    datafile::Project project;
    std::vector<uint8_t> image;
    if (!datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, &project, error)) return {};
    if (!datafile::Project_BuildImage(project, &image, error)) return {};
    return image;
}

// Reads the built header as the loader's first pass does.
void ReadHeader(const std::vector<uint8_t>& bytes) {
    const projtest::ImageView view(bytes);
    const uint32_t payload = view.Chunk("GEN8");
    std::string error;
    Header_Reset();
    ASSERT_TRUE(Header_LoadFirstPass(ImageSpan{bytes.data(), bytes.size()}, payload, view.U32(payload - 4), "GEN8",
                                     &error))
        << error;
}

TEST(ProjectRuntimeFlag, TheRuntimeWordSelectsTheNewerRuntimeAndItsRegistrations) {
    struct Case {
        const char* header;
        const char* rooms;
        bool newer;
        uint8_t debuggerOff;
    };
    const Case cases[] = {
        {R"({"format_version": 16})", R"([{"name": "r"}])", true, 1},  // the writer's default word is 2
        {R"({"format_version": 16, "runtime_generation": 1, "debugger_off": false})", R"([{"name": "r"}])", false, 0},
        {R"({"format_version": 16, "runtime_generation": 2, "debugger_off": false})", R"([{"name": "r"}])", true, 0},
        {R"({"format_version": 16, "runtime_generation": -3})", R"([{"name": "r"}])", false, 1},
        // Below version 8 the word is the room count.
        {R"({"format_version": 7})", R"([{"name": "r"}])", false, 1},
        {R"({"format_version": 7})", R"([{"name": "a"}, {"name": "b"}])", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::string error;
        const auto bytes = Build(std::string(R"({"header": )") + c.header + R"(, "rooms": )" + c.rooms + "}", &error);
        ASSERT_FALSE(bytes.empty()) << error;
        ReadHeader(bytes);
        EXPECT_EQ(Header_IsNewerRuntime(), c.newer);
        EXPECT_EQ(Header_Get().debuggerOff, c.debuggerOff);
        Function_Clear();
        GR_ResetDrawColourState();
        GPU_Register();
        EXPECT_EQ(Function_GetCount(), c.newer ? 100 : 12);
        EXPECT_EQ(Draw_State().colour, c.newer ? 0xFFFFFFFFu : 0xFF000000u);
    }
    Function_Clear();
    GR_ResetDrawColourState();
    Header_Reset();
}

TEST(ProjectRuntimeFlag, AVersionWithoutTheWordRefusesIt) {
    std::string error;
    EXPECT_TRUE(Build(R"({"header": {"format_version": 7, "runtime_generation": 2}, "rooms": [{"name": "r"}]})",
                      &error)
                    .empty());
    EXPECT_NE(error.find("format version 7 has no such field (needs 8 or later)"), std::string::npos) << error;
}

}  // namespace

}  // namespace project_runtime_flag_test
