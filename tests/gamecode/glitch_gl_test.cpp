// The glitch library on the real GL device with the game's own glitch shader: the noise
// texture from the generator's seed, activation, the setters' values as the shader receives
// them (read from the program's copy of its constant buffer), the presets, the warnings
// outside the active shader, and the glitched picture itself.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "code/console.h"
#include "game_gl_support.h"
#include "graphics/app_surface.h"
#include "graphics_api/shader_program.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "support/png_write.h"

namespace glitch_gl_test {

namespace {

// Index the tests hand to Shader_Get, and the value shader_current must report once activation has
// succeeded.
constexpr int32_t kGlitch = 21;
constexpr float kLeast = 0.000001f;

// The fifteen parameters in the order the presets set them.
constexpr const char* kParameters[15] = {"intensity",   "lineShift",        "lineSpeed",   "lineResolution",
                                         "lineDrift",   "lineVertShift",    "noiseLevel",  "jumbleness",
                                         "jumbleSpeed", "jumbleResolution", "jumbleShift", "channelShift",
                                         "dispersion",  "shakiness",        "rngSeed"};

// Fixture that gives each test a current room and reads results back from the shader itself. Tests
// activate the shader, call setters and compare Uniform() with the expected float. The active
// shader and the noise sprite's global outlive a single call, so the order of calls within a test
// matters.
class GlitchGlTest : public gametest::GameGlTest {
protected:
    void SetUp() override {
        gametest::GameGlTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the room would be built on a device that failed to start.
        if (HasFatalFailure()) return;
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
    }
    // Undoes SetUp in reverse. The shader is reset while the device still exists, and
    // g_CurrentRoom is cleared before the room is freed so that the global never points at a
    // destroyed room.
    void TearDown() override {
        Local out;
        CallBuiltin("shader_reset", out);
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameGlTest::TearDown();
    }
    // The value the glitch shader holds for the uniform (component i).
    static float Uniform(const char* name, int i = 0) {
        // Reads the processor-side copy of the constant buffer, so a setter's effect shows at once
        // without drawing anything.
        const CShader* shader = Shader_Get(kGlitch);
        EXPECT_TRUE(shader != nullptr && !shader->hasError);
        ShaderProgram* p = ShaderProgram_Get(shader->program);
        const int32_t handle = ShaderProgram_FindUniform(*p, name);
        EXPECT_GE(handle, 0) << name;
        // NAN compares unequal to every number, so a missing uniform also fails the caller's own
        // comparison instead of passing as 0.
        if (handle < 0) return NAN;
        const ShaderUniform& u = p->uniforms[static_cast<size_t>(handle)];
        float v = 0;
        // Components are 4-byte floats in a row: component 1 of "resolution" sits at the uniform's
        // offset plus 4. Copying the bytes avoids reading a float through a byte pointer.
        std::memcpy(&v, p->cbuffers[static_cast<size_t>(u.cbuffer)].cpu.data() + u.offset + 4 * i, 4);
        return v;
    }
    // The assertion leaves only this helper when activation answers false; the calling test
    // carries on with its next line.
    static void Activate(double w = 384, double h = 216) {
        Local out;
        Call(qvl_Script_vexglitch_activate, out, w, h);
        ASSERT_TRUE(out.Truthy());
    }
    // Reads the library's global on each call, so it reports the sprite in use now, including one
    // made again after a deletion.
    static double NoiseSprite() {
        Local sprite;
        Variable_GetGlobalValue(Variable_FindSlotId("vexGlitchNoiseSprite"), &sprite.v);
        return sprite.Real();
    }
    // The noise sprite's top row as drawn one to one with blending off (so alpha arrives too).
    static std::vector<uint32_t> NoiseRow() {
        // One Local serves as the argument for both switches: false before the draw, true after
        // the pixels are read, so later draws blend again.
        Local out, no;
        Value_SetBool(&no.v, false);
        Clear();
        CallBuiltin("gpu_set_blendenable", out, no);
        CallBuiltin("draw_sprite", out, NoiseSprite(), 0.0, 0.0, 0.0);
        const std::vector<uint32_t> p = Read();
        Value_SetBool(&no.v, true);
        CallBuiltin("gpu_set_blendenable", out, no);
        return Block(p, 0, 0, 16, 1);
    }

    std::unique_ptr<CRoom> room_;
};

// The seed must be set before init, since the noise is generated during that call and later seeds
// leave an existing sprite alone.
TEST_F(GlitchGlTest, NoiseComesFromTheSeedThroughAnArithmeticShiftAndIsMadeOnce) {
    Local out;
    CallBuiltin("random_set_seed", out, 1.0);
    Call(qvl_Script_vexglitch_init, out);
    const double sprite = NoiseSprite();
    CallBuiltin("sprite_get_width", out, sprite);
    EXPECT_EQ(out.Real(), 256);
    // Bytes 41 20 82 40 00 00 00 00 first; the seventh value 71 9E BD EB 08 01 46 5C (a logical
    // shift would end in A2).
    const std::vector<uint32_t> row = NoiseRow();
    // Red is the lowest byte of a pixel, so the bytes 41 20 82 40 read as 0x40822041.
    EXPECT_EQ(row[0], 0x40822041u);
    EXPECT_EQ(row[1], 0u);
    // Each generated value fills 8 bytes, which is two pixels, so the seventh value starts at
    // pixel 6 * 2 = 12 and ends with pixel 13.
    EXPECT_EQ(row[12], 0xEBBD9E71u);
    EXPECT_EQ(row[13], 0x5C460108u);

    // Once made, the same sprite for the rest of the run, whatever the seed now.
    CallBuiltin("random_set_seed", out, 77.0);
    Call(qvl_Script_vexglitch_init, out);
    EXPECT_EQ(NoiseSprite(), sprite);
    // Deleted, it is made again from the seed of that moment: 0 starts like 1.
    CallBuiltin("sprite_delete", out, sprite);
    CallBuiltin("random_set_seed", out, 0.0);
    Call(qvl_Script_vexglitch_init, out);
    // Compares pixels and not sprite numbers: the remade sprite must show the same first 16 pixels
    // that seed 1 gave.
    EXPECT_EQ(NoiseRow(), row);
}

TEST_F(GlitchGlTest, ActivationSendsSizeRandomValuesAndTimeAndTheSettersTheirAbsoluteValues) {
    Local out, current;
    Activate(384, 216);
    CallBuiltin("shader_current", current);
    EXPECT_EQ(current.Real(), kGlitch);
    EXPECT_EQ(Uniform("resolution", 0), 384);
    EXPECT_EQ(Uniform("resolution", 1), 216);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Uniform("randomValues", i) >= 0 && Uniform("randomValues", i) < 1);
    // Two equal components would mean one random number had been sent twice.
    EXPECT_NE(Uniform("randomValues", 0), Uniform("randomValues", 1));

    // The capture runs to the end of the test, so a warning from any setter in between makes the
    // final empty-log check fail.
    Console_BeginCapture();
    Call(qvl_Script_vexglitch_config_zero, out);
    for (const char* name : kParameters) {
        // These two parameters are held at the floor when zeroed; the other thirteen reach the
        // shader as exactly 0.
        const bool least = std::string(name) == "lineResolution" || std::string(name) == "rngSeed";
        EXPECT_EQ(Uniform(name), least ? kLeast : 0.0f) << name;
    }
    // Most setters send the absolute value, so -2 arrives as 2. Time instead keeps its sign and is
    // reduced by whole periods of 5184000: 5184001.5 leaves 1.5, 5184000 leaves 0, and -1.5 stays
    // -1.5. The last row, 86400000 * 0.06, is exactly one period and also gives 0.
    const struct {
        CompiledFunction setter;
        double value;
        const char* uniform;
        float written;
    } kWrites[] = {
        {qvl_Script_vexglitch_set_intensity, -0.5, "intensity", 0.5f},
        {qvl_Script_vexglitch_set_rng_seed, -0.0000001, "rngSeed", kLeast},
        {qvl_Script_vexglitch_set_line_drift, -2, "lineDrift", 2},
        {qvl_Script_vexglitch_set_channel_dispersion, 0.25, "dispersion", 0.25f},
        {qvl_Script_vexglitch_set_time, 5184001.5, "time", 1.5f},
        {qvl_Script_vexglitch_set_time, 5184000, "time", 0},
        {qvl_Script_vexglitch_set_time, -1.5, "time", -1.5f},
        {qvl_Script_vexglitch_set_time, 86400000 * 0.06, "time", 0},
    };
    for (const auto& w : kWrites) {
        Call(w.setter, out, w.value);
        EXPECT_EQ(Uniform(w.uniform), w.written) << w.uniform << " " << w.value;
    }
    Call(qvl_Script_vexglitch_set_resolution, out, -384.0, 216.0);
    EXPECT_EQ(Uniform("resolution", 0), 384);
    // The expected size is asked of the running GUI, so the check holds whatever size earlier code
    // gave it.
    Local gw, gh;
    CallBuiltin("display_get_gui_width", gw);
    CallBuiltin("display_get_gui_height", gh);
    Call(qvl_Script_vexglitch_set_resolution_of_gui, out);
    EXPECT_EQ(Uniform("resolution", 0), static_cast<float>(gw.Real()));
    EXPECT_EQ(Uniform("resolution", 1), static_cast<float>(gh.Real()));
    EXPECT_EQ(Console_EndCapture(), "") << "the glitch shader is current: no warning";
}

TEST_F(GlitchGlTest, WithoutBothSizesActivationTakesTheApplicationSurface) {
    Local out, surface, exists;
    // Puts a known 100 by 50 in the uniform, so that a call that writes nothing can be told from
    // one that does.
    Activate(100, 50);
    // No application surface: nothing is written, not even a warning.
    BuiltinGlobal_Get(mv::application_surface, surface.v);
    CallBuiltin("surface_exists", exists, surface);
    ASSERT_FALSE(exists.Truthy());
    Console_BeginCapture();
    // A lone width is not used: 384 must not appear, and with no application surface to measure
    // the earlier 100 stays.
    Call(qvl_Script_vexglitch_activate, out, 384.0);
    EXPECT_EQ(Uniform("resolution", 0), 100);
    Call(qvl_Script_vexglitch_set_resolution_of_application_surface, out);
    EXPECT_EQ(Console_EndCapture(), "");

    ASSERT_TRUE(AppSurface_Prepare(200, 120));
    for (bool width_only : {true, false}) {
        // Writes 1 by 1 before each round, so 200 by 120 can only come from the activation that
        // follows and not from the round before.
        Call(qvl_Script_vexglitch_set_resolution, out, 1.0, 1.0);
        if (width_only)
            Call(qvl_Script_vexglitch_activate, out, 384.0);
        else
            Call(qvl_Script_vexglitch_activate, out);
        EXPECT_EQ(Uniform("resolution", 0), 200) << width_only;
        EXPECT_EQ(Uniform("resolution", 1), 120) << width_only;
    }
    // The application surface is global state, so the test switches it off, prepares again with it
    // disabled and resets the frame state before the next test runs.
    Local off;
    Value_SetBool(&off.v, false);
    CallBuiltin("application_surface_enable", out, off);
    AppSurface_Prepare(200, 120);
    AppSurface_ResetFrameState();
}

TEST_F(GlitchGlTest, PresetsAreChosenByNumberWithinTheToleranceAndAnythingElseZeroesAll) {
    Activate();
    Local out, undefined;
    // Preset 0 after preset 4 leaves nothing of preset 4.
    Call(qvl_Script_vexglitch_config_preset, out, 4.0);
    // Confirms that preset 4 really took effect; otherwise the check that preset 0 replaces it
    // would prove nothing.
    EXPECT_EQ(Uniform("jumbleSpeed"), 25);
    Call(qvl_Script_vexglitch_config_preset, out, 0.0);
    // Same order as kParameters, since the loop below pairs the two arrays by index. The last
    // entry is rngSeed resting at its floor.
    const float kPresetZero[15] = {1,         0.004f,      0.01f, 1,      0.1f,    0,    0.5f,  0.2f,
                                   0.166667f, 0.23333333f, 0.16f, 0.004f, 0.0025f, 0.5f, kLeast};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(Uniform(kParameters[i]), kPresetZero[i]) << kParameters[i];

    // 2.000005 is close enough to 2 to choose preset 2, while 2.5 matches no preset. 5 and -1 lie
    // outside 0 to 4. Unmatched numbers zero everything, which shows as shakiness 0 with both
    // floored parameters at kLeast.
    const struct {
        double preset;
        float shakiness, rngSeed, lineResolution;
    } kChoices[] = {{2, 3.933333f, 48.294403f, 1.14538f},
                    {2.000005, 3.933333f, 48.294403f, 1.14538f},
                    {3, 2.466667f, kLeast, 2.16f},
                    {1, 1.733333f, 30, 0.42f},
                    {2.5, 0, kLeast, kLeast},
                    {5, 0, kLeast, kLeast},
                    {-1, 0, kLeast, kLeast}};
    for (const auto& c : kChoices) {
        // Loads preset 4 before each choice, so a value that the chosen preset failed to write
        // would show up as a leftover.
        Call(qvl_Script_vexglitch_config_preset, out, 4.0);
        Call(qvl_Script_vexglitch_config_preset, out, c.preset);
        EXPECT_EQ(Uniform("shakiness"), c.shakiness) << c.preset;
        EXPECT_EQ(Uniform("rngSeed"), c.rngSeed) << c.preset;
        EXPECT_EQ(Uniform("lineResolution"), c.lineResolution) << c.preset;
        // Shakiness is 0 only in the zeroed rows of the table, so it also tells whether intensity
        // should be 0 or 1.
        EXPECT_EQ(Uniform("intensity"), c.shakiness == 0 ? 0 : 1) << c.preset;
    }
    Call(qvl_Script_vexglitch_config_preset, out, 4.0);
    Call(qvl_Script_vexglitch_config_preset, out, undefined);
    EXPECT_EQ(Uniform("jumbleSpeed"), 0) << "undefined";
    Call(qvl_Script_vexglitch_config_preset, out, 4.0);
    Call(qvl_Script_VexGlitch_config_preset, out);
    EXPECT_EQ(Uniform("jumbleSpeed"), 0) << "no argument, through the capitalised wrapper";
}

// Nothing here calls Activate, so each setter finds another shader current and must log its
// warning.
TEST_F(GlitchGlTest, OutsideTheActiveShaderEverySetterWarnsWithItsOwnKey) {
    Local out;
    Console_BeginCapture();
    Call(qvl_Script_vexglitch_set_line_drift, out, 0.3);
    EXPECT_EQ(Console_EndCapture(),
              "ERROR: attempting to set vexGlitch.lineDrift while the shader is not active!\n");

    // Builds the expected log in the order of the keys given, so the comparison checks the order
    // of the setters as well as their number.
    const auto warnings = [](std::initializer_list<const char*> keys) {
        std::string text;
        for (const char* k : keys)
            text +=
                std::string("ERROR: attempting to set vexGlitch.") + k + " while the shader is not active!\n";
        return text;
    };
    Console_BeginCapture();
    Call(qvl_Script_vexglitch_config_preset, out, 1.0);
    EXPECT_EQ(Console_EndCapture(),
              warnings({"intensity", "lineShift", "lineSpeed", "lineResolution", "lineDrift", "lineVertShift",
                        "noiseLevel", "jumbleness", "jumbleSpeed", "jumbleResolution", "jumbleShift",
                        "channelShift", "dispersion", "shakiness", "rngSeed"}));
    Console_BeginCapture();
    // 7 matches no preset and falls to the zeroing path, which calls the same fifteen setters in
    // another order: noiseLevel comes after jumbleShift, and intensity is next to last.
    Call(qvl_Script_vexglitch_config_preset, out, 7.0);
    EXPECT_EQ(Console_EndCapture(),
              warnings({"lineShift", "lineSpeed", "lineResolution", "lineDrift", "lineVertShift",
                        "jumbleness", "jumbleSpeed", "jumbleResolution", "jumbleShift", "noiseLevel",
                        "channelShift", "dispersion", "shakiness", "intensity", "rngSeed"}));
}

// The picture through the glitch shader: a striped card drawn with preset 0 and a strong
// jumble moves pixels about, while with intensity 0 and no noise it comes through unchanged.
TEST_F(GlitchGlTest, TheGlitchShaderDisplacesThePicture) {
    Local out, surface, yes;
    Value_SetBool(&yes.v, true);
    CallBuiltin("surface_create", surface, static_cast<double>(kWidth), static_cast<double>(kHeight));
    CallBuiltin("surface_set_target", out, surface);
    CallBuiltin("draw_clear", out, 0.0);
    // Eight stripes, each 32 pixels wide and alternating between two colours. Stripe 0 covers x 0
    // to 31 and stripe 1 covers x 32 to 63, which is where the samples at x 16 and 48 come from.
    for (int i = 0; i < 8; ++i) {
        CallBuiltin("draw_set_colour", out, i % 2 == 0 ? 0x3060F0 : 0xF0C040);
        CallBuiltin("draw_rectangle", out, 32.0 * i, 0.0, 32.0 * i + 31, static_cast<double>(kHeight), 0.0);
    }
    CallBuiltin("draw_set_colour", out, 0xFFFFFF);
    CallBuiltin("surface_reset_target", out);
    // Draws the card once through the shader and returns the pixels. Both passes start from the
    // same seed and use the same fixed time, so the clock plays no part in the difference between
    // them.
    const auto through = [&](bool glitched) {
        Clear();
        CallBuiltin("random_set_seed", out, 5.0);
        Activate(kWidth, kHeight);
        if (glitched) {
            // The preset must come first because it writes all fifteen parameters. The calls after
            // it raise jumbleness from 0.2 to 0.6, jumbleShift from 0.16 to 0.5 and lineShift from
            // 0.004 to 0.05.
            Call(qvl_Script_vexglitch_config_preset, out, 0.0);
            Call(qvl_Script_vexglitch_set_jumbleness, out, 0.6);
            Call(qvl_Script_vexglitch_set_jumble_shift, out, 0.5);
            Call(qvl_Script_vexglitch_set_line_shift, out, 0.05);
        } else {
            Call(qvl_Script_vexglitch_config_zero, out);
        }
        Call(qvl_Script_vexglitch_set_time, out, 120.0);
        CallBuiltin("draw_surface", out, surface, 0.0, 0.0);
        CallBuiltin("shader_reset", out);
        return Read();
    };
    const std::vector<uint32_t> plain = through(false), glitched = through(true);
    int changed = 0;
    // Counts pixels that differ at all; the test asks for more than a twentieth of the picture.
    for (size_t i = 0; i < plain.size(); ++i) changed += plain[i] != glitched[i];
    EXPECT_EQ(At(plain, 16, 100), 0xFF3060F0u) << "intensity 0 leaves the card as it is";
    EXPECT_EQ(At(plain, 48, 100), 0xFFF0C040u);
    EXPECT_GT(changed, kWidth * kHeight / 20) << "the glitch moves a good part of the picture";
    // Optional output for looking at the result by eye: the picture is written only when the
    // variable names a directory, which must already exist because the stream does not create it.
    if (const char* dir = std::getenv("GLITCH_SHOT_DIR")) {
        const std::vector<uint8_t> png =
            Png_EncodeRGBA(reinterpret_cast<const uint8_t*>(glitched.data()), kWidth, kHeight);
        std::ofstream(std::string(dir) + "/glitch.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // The Local holds only the surface's number, so the surface has to be freed by hand.
    CallBuiltin("surface_free", out, surface);
}

}  // namespace

}  // namespace glitch_gl_test
