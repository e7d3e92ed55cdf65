// The world's shaders drawn on the real GL device: the game's shader table is read from its
// data file, a one-colour texture is drawn through a shader with the uniforms its callers
// set, and the pixel read back shows the shader does what its role says.
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "../graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_table.h"

namespace world_shaders_gl_test {

namespace {

// Checks shaders by their output: a table of cases gives a shader index, a texel, uniform values
// and the expected pixel. Before the test runs, the fixture loads the data file and hands its SHDR
// chunk to the shader table, which teardown frees again. Each case then goes through Draw, which
// selects the shader, lets the case set its uniforms through F, draws and reads one pixel back.
// The shaders stay loaded from case to case, so a case must set each uniform its result depends
// on.
class WorldShadersGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the loading would go on with no device.
        if (HasFatalFailure()) return;
        std::ifstream in(GAME_DATA_FILE, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // More than 16 bytes: the container's own 8-byte header and one 8-byte chunk header.
        ASSERT_GT(bytes_.size(), 16u) << GAME_DATA_FILE;
        // The chunks of the FORM container: id, size, payload.
        size_t at = 8;
        // Starts past the FORM id and size. The bound keeps a whole chunk header readable for
        // Word; a 20-byte payload at 8 puts the next header at 36.
        for (; at + 8 <= bytes_.size(); at += 8 + Word(at + 4))
            if (std::memcmp(bytes_.data() + at, "SHDR", 4) == 0) break;
        // A match leaves at on the SHDR header, so the payload starts at + 8; a search without one
        // ends with at + 8 past the end of the data.
        ASSERT_LE(at + 8, bytes_.size()) << "no SHDR chunk";
        std::string error;
        ASSERT_TRUE(Shader_Load(ImageSpan{bytes_.data(), bytes_.size()}, at + 8, Word(at + 4), &error))
            << error;
    }
    void TearDown() override {
        // Deselects before the table is freed, and the device goes last because the shaders were
        // made on it.
        Shader_SetCurrent(-1);
        Shader_FreeAll();
        GLDeviceTest::TearDown();
    }
    // Copies the bytes because a chunk need not start at an aligned address. There is no bounds
    // check: the caller must have four bytes left at offset.
    uint32_t Word(size_t offset) const {
        uint32_t w = 0;
        std::memcpy(&w, bytes_.data() + offset, 4);
        return w;
    }
    // The pixel at the middle of a quad of texture colour texel (0xAABBGGRR) drawn over black
    // through shader index, after set() has given its uniforms.
    uint32_t Draw(int32_t index, uint32_t texel, const std::function<void(const CShader*)>& set) {
        Rect(0, 0, 64, 48, 0xFF000000u);
        // Sixteen equal texels fill the 4 by 4 texture, so filtering cannot change the sampled
        // colour.
        const std::vector<uint32_t> pixels(16, texel);
        TextureInfo info;
        DeviceTexture* t = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()),
                                                       pixels.size() * 4, 4, 4, &info);
        EXPECT_NE(t, nullptr);
        const CShader* shader = Shader_Get(index);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(shader != nullptr && !shader->hasError)
            << index << ": " << (shader ? shader->errorText : "");
        // Selected before set() runs, because GL writes uniforms to the program in use.
        Shader_SetCurrent(index);
        set(shader);
        Quad(t, 8, 8, 40, 40);
        const uint32_t pixel = At(Read(), 24, 24);
        Shader_SetCurrent(-1);
        GR_Texture_Delete(t);
        return pixel;
    }
    // count is the number of components the uniform takes: 1 for a plain value, 3 for a colour.
    static void F(const CShader* s, const char* name, double a, double b = 0, double c = 0,
                  int32_t count = 1) {
        EXPECT_TRUE(Shader_SetUniformF(Shader_GetUniform(s, name), count, a, b, c, 0))
            << s->name << "." << name;
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(WorldShadersGLTest, ColourShadersDoWhatTheirRolesSay) {
    constexpr uint32_t kOrange = 0xFF3080C0u;  // red C0, green 80, blue 30
    const struct {
        const char* what;
        int32_t shader;
        uint32_t texel;
        std::function<void(const CShader*)> set;
        uint32_t expected;
    } kCases[] = {
        {"flat colour draws the shape in the colour", 11, kOrange,
         [](const CShader* s) {
             F(s, "u_newColour", 0, 1, 0, 3);
             F(s, "f_newColour_alpha", 1);
         },
         0xFF00FF00u},
        {"flat colour's alpha fades it", 11, kOrange,
         [](const CShader* s) {
             // White at half alpha over Draw's black gives 127.5 per channel, about 0x80.
             F(s, "u_newColour", 1, 1, 1, 3);
             F(s, "f_newColour_alpha", 0.5);
         },
         0xFF808080u},
        {"colour blend moves halfway to blue", 6, 0xFFFFFFFFu,
         [](const CShader* s) {
             // Halfway from white to blue halves red and green to about 0x80 and leaves blue at
             // 0xFF.
             F(s, "u_Color", 0, 0, 1, 3);
             F(s, "u_Blend", 0.5);
         },
         0xFFFF8080u},
        {"colour blend 0 leaves the sprite", 6, kOrange,
         [](const CShader* s) {
             F(s, "u_Color", 0, 0, 1, 3);
             F(s, "u_Blend", 0);
         },
         kOrange},
        {"saturation 0 greys", 16, kOrange,
         [](const CShader* s) {
             // With the usual luma weights, 0.299 * 192 + 0.587 * 128 + 0.114 * 48 is about 138,
             // or 0x8A.
             F(s, "u_brightness", 1);
             F(s, "u_saturation", 0);
         },
         0xFF8A8A8Au},
        {"the default brightness and saturation leave the picture", 16, kOrange,
         [](const CShader* s) {
             F(s, "u_brightness", 1);
             F(s, "u_saturation", 1);
         },
         kOrange},
        {"brightness scales every channel", 16, kOrange,
         [](const CShader* s) {
             // Halved, C0, 80 and 30 become 60, 40 and 18.
             F(s, "u_brightness", 0.5);
             F(s, "u_saturation", 1);
         },
         0xFF184060u},
        {"the cloak recolour replaces a matched colour", 12, kOrange,
         [](const CShader* s) {
             // These colours count from 0 to 255, unlike u_newColour above: 192, 128, 48 is
             // exactly kOrange.
             F(s, "u_oldColour_1", 192, 128, 48, 3);
             F(s, "u_newColour_1", 0, 0, 255, 3);
             F(s, "f_tolerance", 0.01);
         },
         0xFFFF0000u},
        {"the cloak recolour leaves other colours to the passes below", 12, 0xFFFFFFFFu,
         [](const CShader* s) {
             // White does not match the old colour, and the expected black is Draw's backdrop.
             F(s, "u_oldColour_0", 192, 128, 48, 3);
             F(s, "u_newColour_0", 0, 0, 255, 3);
             F(s, "f_tolerance", 0.01);
         },
         0xFF000000u},
        {"the bright pass drops what is below its threshold", 3, 0xFF808080u,
         [](const CShader* s) {
             // Grey 0x80 is about 0.5, well under 0.9 even with the range of 0.05.
             F(s, "bloom_threshold", 0.9);
             F(s, "bloom_range", 0.05);
         },
         0xFF000000u},
        {"the bright pass keeps what is above it", 3, 0xFFFFFFFFu,
         [](const CShader* s) {
             F(s, "bloom_threshold", 0.5);
             F(s, "bloom_range", 0.05);
         },
         0xFFFFFFFFu},
    };
    for (const auto& c : kCases) {
        // The colour is compared; the target's alpha follows the blend mode, not the shader.
        const uint32_t pixel = Draw(c.shader, c.texel, c.set) | 0xFF000000u;
        // The tolerance of 2 absorbs rounding, such as 127.5 read back as 127 or 128.
        EXPECT_TRUE(Near(pixel, c.expected, 2)) << c.what << ": " << std::hex << pixel;
    }
}

}  // namespace

}  // namespace world_shaders_gl_test
