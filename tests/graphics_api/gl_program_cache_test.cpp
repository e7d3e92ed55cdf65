// The GL device's program cache: records written by one run let the next link its programs
// from their binaries, drawing what a run without the cache draws; damaged, cut or missing
// records fall back to compiling and linking, and are written again; a shader that does not
// compile is never recorded.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "host/gl_program_cache.h"
#include "host/gpu_gl.h"
#include "shader_test_support.h"

namespace gl_program_cache_test {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBlack = 0xFF000000u, kColour = 0xFF3080C0u, kInverse = 0xFFCF7F3Fu;

fs::path FreshFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::remove_all(folder);
    return folder;
}

std::vector<fs::path> FilesEndingIn(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(e.path());
    }
    return out;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Overwrite(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class GLProgramCacheTest : public GLDeviceTest {
protected:
    void TearDown() override {
        Shader_FreeAll();
        GLDeviceTest::TearDown();
        fs::remove_all(folder_);
    }
    // A new device keeping its programs in folder_ (empty: none), with the invert pair loaded.
    void Restart() {
        Shader_FreeAll();
        GR_D3D_EndFrame();
        GR_D3D_Shutdown();
        std::string where, error;
        auto device = GpuDevice_CreateGL(false, kWidth, kHeight, &where, &error, folder_.string());
        ASSERT_NE(device, nullptr) << error;
        ASSERT_TRUE(GR_D3D_Init(std::move(device), kWidth, kHeight, 0));
        ASSERT_TRUE(Start_Frame());
        image_ = shadertest::Image({{shadertest::InvertEntry()}});
        std::string loadError;
        ASSERT_TRUE(shadertest::Load(image_, &loadError)) << loadError;
        ASSERT_FALSE(Shader_Get(0)->hasError) << Shader_Get(0)->errorText;
    }
    // A built-in rectangle, one through the invert pair, and the background.
    std::vector<uint32_t> Frame() {
        GR_D3D_Clear(kBlack, 1.0f, 0);
        Rect(2, 2, 20, 20, kColour);
        Shader_SetCurrent(0);
        EXPECT_TRUE(Shader_SetUniformF(Shader_GetUniform(Shader_Get(0), "tint"), 4, 1.0, 1.0, 1.0, 1.0));
        Rect(24, 2, 40, 20, kColour);
        Shader_SetCurrent(-1);
        std::vector<uint32_t> pixels = Read();
        EXPECT_TRUE(Near(At(pixels, 10, 10), kColour)) << std::hex << At(pixels, 10, 10);
        EXPECT_TRUE(Near(At(pixels, 30, 10), kInverse)) << std::hex << At(pixels, 30, 10);
        return pixels;
    }
    fs::path folder_;
    ChunkImage image_;
};

TEST_F(GLProgramCacheTest, ARunWithTheRecordsOfTheLastDrawsWhatARunWithoutThemDraws) {
    Restart();  // no folder: nothing kept
    const std::vector<uint32_t> plain = Frame();
    folder_ = FreshFolder("gl_programs_");
    Restart();
    EXPECT_EQ(Frame(), plain);
    const std::vector<fs::path> programs = FilesEndingIn(folder_, ".program");
    EXPECT_EQ(programs.size(), 2u) << "the built-in pair and the invert pair";
    EXPECT_GE(FilesEndingIn(folder_, ".shader").size(), 4u);
    EXPECT_TRUE(FilesEndingIn(folder_, ".part" + std::to_string(::getpid())).empty());
    // From the binaries: no program is linked again, so none is written again.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const fs::path& p : programs) fs::last_write_time(p, old);
    Restart();
    EXPECT_EQ(Frame(), plain);
    for (const fs::path& p : programs) EXPECT_EQ(fs::last_write_time(p), old) << p;

    // Damaged, cut and missing binaries: linked from the shaders (which this run has not
    // compiled yet) and written again.
    ASSERT_EQ(programs.size(), 2u);
    const std::string good = Bytes(programs[0]);
    Overwrite(programs[0], std::string(good.size(), '\x5A'));
    fs::remove(programs[1]);
    Restart();
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(Bytes(programs[0]), good);
    EXPECT_TRUE(fs::exists(programs[1]));
    Overwrite(programs[0], good.substr(0, 3));
    Restart();
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(Bytes(programs[0]), good);
}

// A shader that does not compile is refused on every run and leaves no record.
TEST_F(GLProgramCacheTest, AShaderThatDoesNotCompileIsNeverRecorded) {
    folder_ = FreshFolder("gl_programs_bad_");
    for (int run = 0; run < 2; ++run) {
        Restart();
        GpuHandle shader = 0;
        EXPECT_EQ(GR_D3D_Device()->CreateShader(GpuStage::Pixel, "#version 330 core\nvoid main() { nonsense; }\n",
                                                nullptr, 0, &shader),
                  HR_E_INVALIDARG);
        EXPECT_EQ(shader, 0u);
    }
    for (const fs::path& record : FilesEndingIn(folder_, ".shader"))
        EXPECT_EQ(Bytes(record).find("nonsense"), std::string::npos);
    EXPECT_EQ(FilesEndingIn(folder_, ".shader").size(), 2u) << "the invert pair's only";
}

// The records themselves: keys apart for every part they depend on, shader records read back
// as written, and a cut or foreign record read as none.
TEST(GLProgramCacheRecords, ShaderRecordsReadBackAndCutOnesAreNone) {
    const fs::path folder = FreshFolder("gl_program_records_");
    const GLProgramCache cache(folder.string(), "driver A");
    const GLCacheKey key = cache.ShaderKey(0, "source");
    EXPECT_FALSE(key == cache.ShaderKey(1, "source"));
    EXPECT_FALSE(key == cache.ShaderKey(0, "source "));
    EXPECT_FALSE(key == GLProgramCache(folder.string(), "driver B").ShaderKey(0, "source"));
    EXPECT_FALSE(GLProgramCache::ProgramKey(key, cache.ShaderKey(1, "x")) ==
                 GLProgramCache::ProgramKey(cache.ShaderKey(1, "x"), key));

    EXPECT_FALSE(cache.FindShader(key).has_value());
    cache.KeepShader(key, {"in_POSITION0", "in_COLOR0"});
    ASSERT_TRUE(cache.FindShader(key).has_value());
    EXPECT_EQ(*cache.FindShader(key), (std::vector<std::string>{"in_POSITION0", "in_COLOR0"}));
    const GLCacheKey pixel = cache.ShaderKey(1, "source");
    cache.KeepShader(pixel, {});
    ASSERT_TRUE(cache.FindShader(pixel).has_value());
    EXPECT_TRUE(cache.FindShader(pixel)->empty());

    const std::vector<fs::path> records = FilesEndingIn(folder, ".shader");
    ASSERT_EQ(records.size(), 2u);
    for (const std::string& bad : {std::string("compiled\nin_POS"), std::string("other\n"), std::string()}) {
        Overwrite(records[0], bad);
        Overwrite(records[1], bad);
        EXPECT_FALSE(cache.FindShader(key).has_value()) << bad;
        EXPECT_FALSE(cache.FindShader(pixel).has_value()) << bad;
    }
    // Without a folder nothing is written or found.
    const GLProgramCache none("", "driver A");
    none.KeepShader(key, {"in_POSITION0"});
    EXPECT_FALSE(none.FindShader(key).has_value());
    fs::remove_all(folder);
}

}  // namespace

}  // namespace gl_program_cache_test
