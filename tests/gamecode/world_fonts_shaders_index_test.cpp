// The world's fonts, shaders, animation curve and sound-wrapper declarations as the runner
// loads them from the game's data file, checked against what the game's scripts rely on:
// the font of each text role and language, each shader's index with the uniform and
// sampler names its callers look up, the platform curve's two channels, and the wrapper's
// eighteen functions with their argument counts. The expectations are written here, not
// read from the project.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "extension/extension_package.h"
#include "font/font.h"
#include "font/font_table.h"
#include "game_test_support.h"
#include "graphics_api/shader_blob.h"
#include "graphics_api/shader_table.h"
#include "host/gpu_reflect.h"
#include "loader/loader_state.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"

namespace world_fonts_shaders_index_test {

namespace {

using gametest::GameTest;

// Fonts 0-8: the Latin-script fonts of the five text roles, the two Japanese ones, and two
// placeholders. The samples are characters the four languages' texts use.
enum class Script { Latin, Japanese, Reserved };
constexpr struct {
    int32_t index;
    Script script;
} kFonts[] = {{0, Script::Latin},    {1, Script::Latin},    {2, Script::Japanese},
              {3, Script::Japanese}, {4, Script::Latin},    {5, Script::Latin},
              {6, Script::Reserved}, {7, Script::Reserved}, {8, Script::Latin}};
// English, Spanish and French: ASCII, accents, inverted marks, the French ligatures.
constexpr uint32_t kLatinSamples[] = {U'A', U'z', U'0', U'?', U'ñ', U'¿', U'¡', U'é', U'ç', U'Œ', U'œ', U'…'};
// Japanese: kana, the prolonged sound mark, punctuation, full-width forms, everyday kanji
// and one of the less common set, and ASCII for numbers and names.
constexpr uint32_t kJapaneseSamples[] = {U'あ', U'ん', U'ア', U'ヴ', U'ー', U'、', U'。',
                                         U'「', U'々', U'！', U'剣', U'壺', U'A',  U'7'};

bool HasGlyph(const CFontKW& font, uint32_t c) {
    const auto at = std::lower_bound(font.glyphs.begin(), font.glyphs.end(), c,
                                     [](const FontGlyph& g, uint32_t ch) { return g.character < ch; });
    return at != font.glyphs.end() && at->character == c;
}

TEST_F(GameTest, FontsCoverTheCharactersOfTheirLanguages) {
    ASSERT_GE(Font_Count(), 9);
    for (const auto& f : kFonts) {
        CFontKW* font = Font_ByIndex(f.index);
        ASSERT_NE(font, nullptr) << f.index;
        const std::string name = Font_GetName(f.index);
        if (f.script == Script::Reserved) {
            EXPECT_EQ(name, "__fnt_reserved_" + std::to_string(f.index));
            continue;
        }
        EXPECT_EQ(name.rfind("__", 0), std::string::npos) << f.index << " is a placeholder: " << name;
        if (f.script == Script::Latin) {
            for (const uint32_t c : kLatinSamples)
                EXPECT_TRUE(HasGlyph(*font, c)) << name << " lacks U+" << std::hex << c;
            EXPECT_FALSE(HasGlyph(*font, U'あ')) << name << " is a Latin-script font";
        } else {
            for (const uint32_t c : kJapaneseSamples)
                EXPECT_TRUE(HasGlyph(*font, c)) << name << " lacks U+" << std::hex << c;
        }
        EXPECT_TRUE(Font_GlyphsSorted(font->glyphs)) << name;
    }
}

// Shaders 0-23: each named one with the uniforms its callers set (the number of floats each
// takes) and the samplers they bind; the others are placeholders.
struct Uniform {
    const char* name;
    int32_t floats;  // values in one call: 1 float, 2 vec2, 3 vec3 or a 3-float array
};
struct FixedShader {
    int32_t index;
    const char* name;
    std::vector<Uniform> uniforms;
    std::vector<const char*> samplers;
};
const std::vector<FixedShader>& FixedShaders() {
    static const std::vector<FixedShader> shaders = {
        {0, "sh_radial_blur", {{"u_pos", 2}, {"u_strong", 1}, {"u_zoom", 1}}, {}},
        {1,
         "sh_bloom_composite",
         {{"bloom_intensity", 1}, {"bloom_darken", 1}, {"bloom_saturation", 1}},
         {"bloom_texture"}},
        {2, "sh_blur", {{"blur_steps", 1}, {"sigma", 1}, {"texel_size", 2}, {"blur_vector", 2}}, {}},
        {3, "sh_bloom_bright", {{"bloom_threshold", 1}, {"bloom_range", 1}}, {}},
        {4, "sh_recolour", {{"u_color", 3}, {"u_blend", 1}}, {}},
        {5, "sh_chromatic_aberration", {{"u_Distance", 1}}, {}},
        {6, "sh_colour_blend", {{"u_Color", 3}, {"u_Blend", 1}}, {}},
        {9, "sh_palette_swap", {{"u_Offset", 1}}, {"sm_Palette"}},
        {10,
         "sh_levelup_overlay",
         {{"u_uv", 2},
          {"u_time", 1},
          {"u_speed", 1},
          {"u_section", 1},
          {"u_saturation", 1},
          {"u_brightness", 1},
          {"u_mix", 1}},
         {}},
        {11, "sh_flat_colour", {{"u_newColour", 3}, {"f_newColour_alpha", 1}}, {}},
        {12,
         "sh_colour_replace",
         {{"u_oldColour_0", 3},
          {"u_oldColour_1", 3},
          {"u_oldColour_2", 3},
          {"u_newColour_0", 3},
          {"u_newColour_1", 3},
          {"u_newColour_2", 3},
          {"f_tolerance", 1}},
         {}},
        {7, "sh_water_reflection", {{"Time", 1}, {"Size", 2}}, {}},
        {15, "sh_sway", {{"Time", 1}}, {}},
        {16, "sh_bright_sat", {{"u_brightness", 1}, {"u_saturation", 1}}, {}},
        {17, "sh_lut", {{"strength", 1}}, {"lut_tex"}},
        {18, "sh_blur_box", {{"size", 3}}, {}},
        {19,
         "sh_palette",
         {{"u_Original", 1}, {"u_Offset", 1}, {"u_Color", 3}, {"u_Blend", 1}},
         {"sm_Palette"}},
        {20, "sh_corrupted_background", {{"uResolution", 2}, {"uGlobalTime", 1}}, {}},
        {21,
         "sh_glitch",
         {{"lineSpeed", 1},
          {"lineShift", 1},
          {"lineResolution", 1},
          {"lineVertShift", 1},
          {"lineDrift", 1},
          {"jumbleSpeed", 1},
          {"jumbleShift", 1},
          {"jumbleResolution", 1},
          {"jumbleness", 1},
          {"dispersion", 1},
          {"channelShift", 1},
          {"noiseLevel", 1},
          {"shakiness", 1},
          {"rngSeed", 1},
          {"intensity", 1},
          {"time", 1},
          {"resolution", 2},
          {"randomValues", 3}},
         {"noiseTexture"}},
        {22, "sh_fov_light", {{"u_posX", 1}, {"u_posY", 1}, {"u_rad", 1}}, {}},
        {23, "sh_fov_blur", {{"u_size", 3}}, {}},
        {24, "_filter_large_blur_shader", {{"g_Radius", 1}, {"kw_pSurfaceTexelSize", 2}}, {}},
    };
    return shaders;
}

// Both stages' reflection tables of a shader, read from the loaded data file.
struct Stages {
    ShaderStageInfo vertex, pixel;
};
void ReadStages(const CShader& shader, Stages* out) {
    const ImageSpan image = Loader_GetImage();
    ImageReader reader(image, 0, image.size, "SHDR");
    ASSERT_TRUE(ShaderStage_Read(image, reader, shader.vertexBlob, &out->vertex)) << shader.name;
    ASSERT_TRUE(ShaderStage_Read(image, reader, shader.pixelBlob, &out->pixel)) << shader.name;
}

const ShaderUniformInfo* FindUniform(const Stages& s, const char* name) {
    for (const auto* stage : {&s.pixel, &s.vertex})
        for (const ShaderUniformInfo& u : stage->uniforms)
            if (u.name == name) return &u;
    return nullptr;
}

bool HasSampler(const Stages& s, const char* name) {
    for (const auto* stage : {&s.pixel, &s.vertex})
        for (const ShaderSamplerInfo& sampler : stage->samplers)
            if (sampler.name == name) return true;
    return false;
}

TEST_F(GameTest, ShadersSitAtTheirIndicesAndDeclareWhatTheirCallersSet) {
    ASSERT_EQ(Shader_Count(), 25);
    std::set<int32_t> named;
    for (const FixedShader& expected : FixedShaders()) {
        named.insert(expected.index);
        const CShader* shader = Shader_Get(expected.index);
        ASSERT_NE(shader, nullptr) << expected.index;
        EXPECT_STREQ(shader->name, expected.name) << expected.index;
        // A pair that does not compile is stored as one stage's log instead of two stages.
        ASSERT_TRUE(shader->vertexBlob != 0 && shader->pixelBlob != 0) << expected.name << " did not compile";
        Stages stages;
        ReadStages(*shader, &stages);
        for (const Uniform& u : expected.uniforms) {
            const ShaderUniformInfo* found = FindUniform(stages, u.name);
            ASSERT_NE(found, nullptr) << expected.name << " lacks uniform " << u.name;
            EXPECT_EQ(found->type, GPU_REFLECT_FLOAT) << expected.name << "." << u.name;
            EXPECT_EQ(found->columns * found->rows * std::max(found->elements, 1), u.floats)
                << expected.name << "." << u.name;
        }
        for (const char* sampler : expected.samplers)
            EXPECT_TRUE(HasSampler(stages, sampler)) << expected.name << " lacks sampler " << sampler;
    }
    for (int32_t i = 0; i < 24; ++i) {
        if (named.count(i) != 0) continue;
        char reserved[16];
        std::snprintf(reserved, sizeof reserved, "sh_reserved_%02d", i);
        EXPECT_STREQ(Shader_GetName(i), reserved);
        EXPECT_TRUE(Shader_Get(i)->vertexBlob != 0 && Shader_Get(i)->pixelBlob != 0) << reserved;
    }
}

CAnimCurveChannel* Channel(CAnimCurve* curve, const char* name) {
    for (CAnimCurveChannel* c : curve->channels)
        if (c->name && *c->name == name) return c;
    return nullptr;
}

TEST_F(GameTest, PlatformCurveChannelsRunFromNonZeroToZeroWithoutStoppingEarly) {
    // Platforms step a channel from 0 in steps of 0.02 and stop at the first value within
    // 0.00001 of 0: the value must not be 0 before the end, and must be 0 at the end.
    CAnimCurve* curve = AnimCurveManager::GetCurve(0);
    ASSERT_NE(curve, nullptr);
    for (const char* name : {"hard", "soft"}) {
        CAnimCurveChannel* channel = Channel(curve, name);
        ASSERT_NE(channel, nullptr) << name;
        for (int step = 0; step < 50; ++step)
            EXPECT_GT(std::fabs(channel->Evaluate(0.02f * static_cast<float>(step))), 0.00001f)
                << name << " at " << 0.02 * step;
        EXPECT_NEAR(channel->Evaluate(1.0f), 0.0f, 0.00001f) << name;
    }
}

TEST_F(GameTest, SoundWrapperFunctionsAreDeclaredWithTheirArgumentCounts) {
    constexpr int32_t kText = 1, kNumber = 2;
    const struct {
        const char* name;
        int32_t arguments;
        int32_t firstArgument;  // type of the first argument, 0 for none
        int32_t result;
    } kFunctions[] = {
        {"FMODKWS_Util_Handshake", 0, 0, kText},
        {"FMODKWS_Sys_Create", 0, 0, kNumber},
        {"FMODKWS_Sys_Initialize", 1, kNumber, kNumber},
        {"FMODKWS_Chan_CreateChannel", 0, 0, kNumber},
        {"FMODKWS_Chan_Set_Volume", 2, kNumber, kNumber},
        {"FMODKWS_Chan_Get_Volume", 1, kNumber, kNumber},
        {"FMODKWS_Chan_Set_Pitch", 2, kNumber, kNumber},
        {"FMODKWS_Chan_Get_Pitch", 1, kNumber, kNumber},
        {"FMODKWS_Effect_Create", 1, kNumber, kNumber},
        {"FMODKWS_Chan_Add_Effect", 3, kNumber, kNumber},
        {"FMODKWS_Chan_Remove_Effect", 2, kNumber, kNumber},
        {"FMODKWS_Snd_LoadStream", 1, kText, kNumber},
        {"FMODKWS_Snd_PlaySound", 2, kNumber, kNumber},
        {"FMODKWS_Snd_Set_LoopMode", 3, kNumber, kNumber},
        {"FMODKWS_Chan_StopChannel", 1, kNumber, kNumber},
        {"FMODKWS_Chan_RemoveChannel", 1, kNumber, kNumber},
        {"FMODKWS_Snd_Unload", 1, kNumber, kNumber},
        {"FMODKWS_Sys_Close", 0, 0, kNumber},
    };
    const int32_t package = Extension_FindByName("FMODKWS");
    ASSERT_GE(package, 0);
    const CExtensionPackage* fmod = Extension_GetPackage(package);
    ASSERT_NE(fmod, nullptr);
    size_t declared = 0;
    for (int32_t f = 0; f < fmod->GetFileCount(); ++f) declared += fmod->GetFile(f)->functions.size();
    EXPECT_EQ(declared, std::size(kFunctions));
    for (const auto& expected : kFunctions) {
        const CExtensionFunction* function = fmod->FindFunction(expected.name);
        ASSERT_NE(function, nullptr) << expected.name;
        EXPECT_EQ(function->argumentCount, expected.arguments) << expected.name;
        if (expected.arguments > 0) {
            EXPECT_EQ(function->argumentTypes[0], expected.firstArgument) << expected.name;
        }
        EXPECT_EQ(function->resultType, expected.result) << expected.name;
    }
}

}  // namespace

}  // namespace world_fonts_shaders_index_test
