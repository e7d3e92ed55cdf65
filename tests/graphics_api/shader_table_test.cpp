// The shader table on the recording device: entries and absent slots, the error-text
// form, incompatible bytecode, name lookups, uniform writes by layout, selection, damaged
// chunks refused, and programs carried across a new device.
#include <gtest/gtest.h>

#include <cstring>

#include "code/console.h"
#include "code/error_report.h"
#include "code/object.h"
#include "code/value.h"
#include "function/function_shader_query.h"
#include "gpu_fake_support.h"
#include "graphics_api/shader_program.h"
#include "script_error_support.h"
#include "shader_test_support.h"

namespace shader_table_test {

namespace {

using namespace shadertest;

// The fixture keeps a recording device in gpu_ for the whole test. TearDown runs before the
// fixture's members are destroyed, so the shaders are freed while that device still exists. Tests
// load a chunk, look shaders up by table index, and then read the program behind a shader through
// the two helpers below.
class ShaderTableTest : public ::testing::Test {
protected:
    void TearDown() override { Shader_FreeAll(); }
    FakeGpuScope gpu_;

    // Only for an index whose shader has a program: the expectation records a null pointer but
    // does not stop the dereference after it.
    static ShaderProgram& Program(int32_t index) {
        ShaderProgram* p = ShaderProgram_Get(Shader_Get(index)->program);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Gives the place of a uniform in the CPU copy of its constant buffer. The handle is used
    // directly as an index into the program's uniforms, so it must not be -1. The pointer reads
    // the live buffer, so a test can keep it and see the effect of later writes.
    static const float* Floats(const ShaderProgram& p, int32_t handle) {
        const ShaderUniform& u = p.uniforms[static_cast<size_t>(handle)];
        return reinterpret_cast<const float*>(p.cbuffers[static_cast<size_t>(u.cbuffer)].cpu.data() +
                                              u.offset);
    }
};

// Broken shaders do not make the load fail. They keep their table index and name, and carry an
// error text and stage instead of a program.
TEST_F(ShaderTableTest, EntriesErrorTextsAndIncompatibleStages) {
    datafile::ShaderEntry vertexOnly;
    vertexOnly.name = "broken";
    vertexOnly.vertexError = "0:3(1): error: syntax error";
    datafile::ShaderEntry pixelOnly;
    pixelOnly.name = "broken_ps";
    pixelOnly.pixelError = "pixel failed";
    datafile::ShaderEntry none;
    none.name = "empty";
    datafile::ShaderEntry notGlsl = InvertEntry("bytecode");
    notGlsl.vertex->code = "DXBC....";
    // The vertex stage stays valid here, so the failure has to be put down to the pixel stage.
    datafile::ShaderEntry badPixel = InvertEntry("bad_pixel");
    badPixel.pixel->code = "nonsense";
    // Eight slots, two of them absent, leave six shaders: sh_invert 0, broken 1, broken_ps 2,
    // empty 3, bytecode 4 and bad_pixel 5.
    const ChunkImage image =
        Image({{std::nullopt, InvertEntry(), std::nullopt, vertexOnly, pixelOnly, none, notGlsl, badPixel}});
    std::string error;
    Console_BeginCapture();
    ASSERT_TRUE(Load(image, &error)) << error;
    const std::string log = Console_EndCapture();
    ASSERT_EQ(Shader_Count(), 6);  // absent entries take no index
    EXPECT_EQ(Shader_Find("sh_invert"), 0);
    EXPECT_EQ(Shader_Find("broken"), 1);
    EXPECT_EQ(Shader_Find("nope"), -1);
    // Index 6 is the first past the end; the name is a placeholder rather than a null pointer.
    EXPECT_STREQ(Shader_GetName(6), "<undefined>");
    EXPECT_FALSE(Shader_Get(0)->hasError);
    EXPECT_GE(Shader_Get(0)->program, 0);
    // Stage 0 is the vertex stage and 1 the pixel stage. An entry with neither code nor error text
    // is reported as stage 0.
    const struct {
        int32_t index;
        const char* text;
        int stage;
    } errors[] = {{1, "0:3(1): error: syntax error", 0},
                  {2, "pixel failed", 1},
                  {3, "Invalid shader", 0},
                  {4, "Vertex shader not compatible with this device", 0},
                  {5, "Pixel shader not compatible with this device", 1}};
    for (const auto& e : errors) {
        const CShader* s = Shader_Get(e.index);
        EXPECT_TRUE(s->hasError) << e.index;
        EXPECT_EQ(s->errorText, e.text) << e.index;
        EXPECT_EQ(s->failingStage, e.stage) << e.index;
        EXPECT_EQ(s->program, -1) << e.index;
    }
    // shader_is_compiled reads the loaded table: the usable shader answers 1, the others 0.
    for (int32_t index = 0; index < 6; ++index) {
        RValue result{};
        RValue argument{};
        Value_InitReal(&argument, index);
        F_ShaderIsCompiled(&result, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(result.real, index == 0 ? 1.0 : 0.0) << index;
    }
    // The entry itself keeps only the short text "Invalid shader"; the longer one, with the
    // shader's name, goes to the console.
    EXPECT_NE(log.find("Invalid shader (is it marked as incompatible type for this target?) \"empty\""),
              std::string::npos);
}

TEST_F(ShaderTableTest, ApplyingAShaderWithErrorTextRaisesItAsACompilationError) {
    datafile::ShaderEntry vertexOnly;
    vertexOnly.name = "broken";
    vertexOnly.vertexError = "syntax error at line 3";
    const ChunkImage image = Image({{vertexOnly}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    std::string message, report;
    // A recognisable value, so the check after the throw can tell that the event type was restored
    // and not merely left at a default.
    Event_Context().type = 3;  // some object event was running
    try {
        Shader_SetCurrent(0);
    } catch (const QBQVLException& e) {
        // The exception's message is the bare compiler text, while the full report is in the
        // longMessage field of the thrown object. If nothing is thrown or the field is absent, the
        // strings stay empty and the expectations below fail.
        message = e.message();
        if (Value_Kind(&e.value()) == VALUE_OBJECT) {
            const RValue* cell = e.value().obj->FindVarRefByName("longMessage");
            if (cell != nullptr && Value_Kind(cell) == VALUE_STRING) report = cell->str->text;
        }
    }
    EXPECT_EQ(message, "syntax error at line 3");
    EXPECT_NE(
        report.find(
            "FATAL ERROR in Vertex Shader compilation\n\nShaderName: broken\n\n\nsyntax error at line 3"),
        std::string::npos)
        << report;
    EXPECT_EQ(Event_Context().type, 3);  // put back for the errors that follow
    Event_Context().type = -1;
    // The shader counts as applied although selecting it raised an error. An illegal handle, in
    // contrast, leaves the selection as it was.
    EXPECT_EQ(Shader_Applied(), Shader_Get(0));
    EXPECT_EQ(Shader_BaseTextureStage(), -1);
    EXPECT_NE(errortest::ErrorOf([] { Shader_SetCurrent(7); }).find("Illegal shader handle"),
              std::string::npos);
    EXPECT_EQ(Shader_Applied(), Shader_Get(0));
}

TEST_F(ShaderTableTest, UniformAndSamplerNamesResolveWithTheirPrefixes) {
    datafile::ShaderEntry e = InvertEntry();
    // Takes the four bytes after offsets (16 + 40 = 56) and still fits the 64-byte buffer. Handles
    // count the vertex uniforms first, then the pixel ones: kw_Matrices 0, tint 1, offsets 2, and
    // this one 3.
    e.pixel->uniforms.push_back({"_gm_Time", 0, 56, 4, datafile::kShaderTypeFloat, 1, 1, 0});
    // The registers 3 and 1 differ from the list positions 0 and 1, so a lookup that returned
    // positions would be caught.
    e.pixel->samplers = {{"sampler__gm_Noise", 3}, {"kw_BaseTexture", 1}};
    const ChunkImage image = Image({{e}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    const CShader* s = Shader_Get(0);
    EXPECT_EQ(Shader_GetUniform(s, "kw_Matrices"), 0);
    EXPECT_EQ(s->matrices, 0);
    EXPECT_EQ(Shader_GetUniform(s, "tint"), 1);
    EXPECT_EQ(Shader_GetUniform(s, "gm_Time"), 3);
    EXPECT_EQ(Shader_GetUniform(s, "missing"), -1);
    EXPECT_EQ(Shader_GetUniform(nullptr, "tint"), -1);
    EXPECT_EQ(Shader_GetSamplerIndex(s, "gm_Noise"), 3);  // the register, not the position
    EXPECT_EQ(s->baseTexture, 1);
    EXPECT_EQ(s->lightsColour, -1);
}

TEST_F(ShaderTableTest, UniformWritesFollowTheLayout) {
    const ChunkImage image = Image({{InvertEntry("plain", 2), InvertEntry("transposing", 1)}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    Shader_SetCurrent(0);
    ShaderProgram& p = Program(0);
    // offsets is a vec2[3]. Each element holds two floats but starts 16 bytes after the one
    // before, so in floats the elements sit at 0, 4 and 8.
    const int32_t offsets = Shader_GetUniform(Shader_Get(0), "offsets");
    const float six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(Shader_SetUniformArray(offsets, 6, six));
    const float* slot = Floats(p, offsets);
    EXPECT_EQ(slot[0], 1.0f);
    EXPECT_EQ(slot[1], 2.0f);
    EXPECT_EQ(slot[4], 3.0f);  // element 1 at byte 16
    EXPECT_EQ(slot[8], 5.0f);  // element 2 at byte 32
    EXPECT_EQ(slot[9], 6.0f);
    EXPECT_EQ(slot[2], 0.0f);  // padding untouched

    const float eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    Console_BeginCapture();
    // The uniform holds six floats, so eight are too many; one float is less than a single
    // two-float element. Both calls are refused whole, not clipped.
    Shader_SetUniformArray(offsets, 8, eight);
    Shader_SetUniformArray(offsets, 1, eight);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("Trying to set too much data for shader uniform offsets...\n"), std::string::npos);
    EXPECT_NE(log.find("Trying to set too little data for shader uniform offsets...\n"), std::string::npos);
    EXPECT_EQ(slot[0], 1.0f);  // neither wrote
    EXPECT_EQ(slot[8], 5.0f);

    // Five values: two whole elements and a partial third, clipped to the uniform.
    const float five[5] = {7, 7, 7, 7, 8};
    ASSERT_TRUE(Shader_SetUniformArray(offsets, 5, five));
    // The fifth value lands in the first half of element 2. The second half was not supplied and
    // keeps the 6 from the first write.
    EXPECT_EQ(slot[8], 8.0f);
    EXPECT_EQ(slot[9], 6.0f);

    // A matrix: as given in kind 2, transposed in kind 1.
    float m[16];
    // Each cell holds its own index, so a transposed cell shows where it came from: position 1
    // gets 4, position 4 gets 1, and position 14 (row 3, column 2) gets 11 (row 2, column 3).
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    const int32_t matrices = Shader_Get(0)->matrices;
    ASSERT_TRUE(Shader_SetUniformMatrix(matrices, 1, m));
    EXPECT_EQ(Floats(p, matrices)[1], 1.0f);
    // Setters write to the selected shader's program, so from here the writes reach q and not p.
    // The matrices handle still fits because both entries declare the same uniforms.
    Shader_SetCurrent(1);
    ShaderProgram& q = Program(1);
    // Six matrices to room for five: only five are written.
    std::vector<float> six4(16 * 6, 0.0f);
    std::copy(m, m + 16, six4.begin());
    ASSERT_TRUE(Shader_SetUniformMatrix(matrices, 6, six4.data()));
    EXPECT_EQ(Floats(q, matrices)[1], 4.0f);
    EXPECT_EQ(Floats(q, matrices)[4], 1.0f);
    EXPECT_EQ(Floats(q, matrices)[14], 11.0f);
    EXPECT_TRUE(q.cbuffers[0].dirty);

    // Setters with no program or a bad handle do nothing.
    EXPECT_FALSE(Shader_SetUniformF(-1, 1, 0, 0, 0, 0));
    EXPECT_FALSE(Shader_SetUniformF(99, 1, 0, 0, 0, 0));
    // The count of 9 is more than the four values passed, and the write still succeeds. Fractions
    // are cut towards zero: 1.9 becomes 1 and -2.7 becomes -2. The integers are stored as raw
    // bits, hence the cast below.
    ASSERT_TRUE(Shader_SetUniformI(Shader_GetUniform(Shader_Get(1), "tint"), 9, 1.9, -2.7, 3, 4));
    const int32_t* ints = reinterpret_cast<const int32_t*>(Floats(q, 1));
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[3], 4);
    Shader_SetCurrent(-1);
    // Handle 1 is tint in both programs, so the refusal comes from having no shader selected.
    EXPECT_FALSE(Shader_SetUniformF(1, 1, 0, 0, 0, 0));
    // With no shader the base texture is stage 0; an applied shader that lacks the sampler gives
    // -1.
    EXPECT_EQ(Shader_BaseTextureStage(), 0);
}

// A request only records the wanted shader, and Shader_Apply makes it the applied one. Dirty means
// that the two differ, so requesting b and then a again, with a applied, leaves nothing to do.
TEST_F(ShaderTableTest, RequestsOnlyMarkDirtyWhenTheyDiffer) {
    const ChunkImage image = Image({{InvertEntry("a"), InvertEntry("b")}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    Shader_Request(Shader_Get(0));
    EXPECT_TRUE(Shader_Dirty());
    Shader_Apply();
    EXPECT_FALSE(Shader_Dirty());
    EXPECT_EQ(Shader_BaseTextureStage(), -1);  // no kw_BaseTexture sampler
    Shader_Request(Shader_Get(1));
    Shader_Request(Shader_Get(0));  // back to the applied one
    EXPECT_FALSE(Shader_Dirty());
    Shader_Request(Shader_Get(0));
    EXPECT_FALSE(Shader_Dirty());
}

TEST_F(ShaderTableTest, DamagedChunksAreRefusedWithAMessage) {
    // Encodes a one-shader chunk after letting the caller alter its entry. The cases below pass a
    // callback that changes nothing and patch the finished image instead.
    const auto build = [](auto damage) {
        datafile::ShaderChunk chunk{{InvertEntry()}};
        damage(*chunk.shaders[0]);
        return Image(chunk);
    };
    struct Case {
        const char* what;
        std::function<void(ChunkImage&)> patch;
    };
    // The vertex blob's place in the file, from the entry.
    const auto vertexBlob = [](const ChunkImage& im) { return im.Word(im.Entry(0) + 32); };
    // Each case overwrites one word of a valid image, and the text must appear in the error.
    // Several values would slip through bounds arithmetic done in 32 bits: 0xFFFFFFF0 + 16 and
    // 0x40000000 * 4 both wrap to 0.
    const Case cases[] = {
        {"uniform table", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 8, 0x7FFFFFFF); }},
        {"uniform table", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 32, 0xFFFFFF00u); }},
        {"bytecode", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 24, 0x10000000); }},
        {"bytecode", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 24, 0xFFFFFFFFu); }},
        {"uniform name", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 52 + 20, 0x7FFFFF00u); }},
        {"constant buffer", [&](ChunkImage& im) { im.Patch(vertexBlob(im) + 52 + 16, 0x7FFFFFFF); }},
        {"entry count", [&](ChunkImage& im) { im.Patch(im.payload, 1000); }},
        {"attribute list", [&](ChunkImage& im) { im.Patch(im.Entry(0) + 40, 0x40000000); }},
        {"shader entry", [&](ChunkImage& im) { im.Patch(im.payload + 4, 0xFFFFFFF0u); }},
    };
    for (const Case& c : cases) {
        // A new image for each case, since a patch changes the bytes in place and damage would
        // otherwise add up.
        ChunkImage image = build([](datafile::ShaderEntry&) {});
        c.patch(image);
        std::string error;
        EXPECT_FALSE(Load(image, &error)) << c.what;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // A refused chunk leaves no partly loaded table behind.
        EXPECT_EQ(Shader_Count(), 0);
    }
}

TEST_F(ShaderTableTest, AUniformOutsideItsBufferTakesNoHandle) {
    datafile::ShaderEntry e = InvertEntry();
    // Ends at byte 68 of a 64-byte buffer. The next two start before the buffer and name a buffer
    // index the pixel stage does not have.
    e.pixel->uniforms.push_back({"past", 0, 60, 8, datafile::kShaderTypeFloat, 2, 1, 0});
    e.pixel->uniforms.push_back({"negative", 0, -4, 4, datafile::kShaderTypeFloat, 1, 1, 0});
    e.pixel->uniforms.push_back({"no_buffer", 3, 0, 4, datafile::kShaderTypeFloat, 1, 1, 0});
    const ChunkImage image = Image({{e}});
    std::string error;
    Console_BeginCapture();
    ASSERT_TRUE(Load(image, &error)) << error;
    Console_EndCapture();
    for (const char* name : {"past", "negative", "no_buffer"})
        EXPECT_EQ(Shader_GetUniform(Shader_Get(0), name), -1);
    // Just kw_Matrices, tint and offsets remain: a dropped uniform takes no place in the list, and
    // the load itself still succeeds.
    EXPECT_EQ(ShaderProgram_Get(0)->uniforms.size(), 3u);
}

TEST_F(ShaderTableTest, HandlesAndValuesSurviveANewDevice) {
    const ChunkImage image = Image({{InvertEntry()}});
    std::string error;
    ASSERT_TRUE(Load(image, &error)) << error;
    Shader_SetCurrent(0);
    const int32_t tint = Shader_GetUniform(Shader_Get(0), "tint");
    ASSERT_TRUE(Shader_SetUniformF(tint, 4, 0.25, 0.5, 0.75, 1.0));
    ShaderProgram& p = Program(0);
    // Cleared by hand, because the write above set it. The later check then proves that the new
    // device marked the buffer for upload.
    p.cbuffers[1].dirty = false;
    GR_D3D_Shutdown();
    EXPECT_EQ(p.vs, 0u);
    // Shutdown drops the device objects and the uniform list, but the program object and its CPU
    // values stay, so the reference p remains usable.
    EXPECT_TRUE(p.uniforms.empty());
    auto fresh = std::make_unique<GpuFakeDevice>(64, 48);
    GpuFakeDevice* device = fresh.get();
    ASSERT_TRUE(GR_D3D_Init(std::move(fresh), 64, 48, 0));
    // The scope must follow the new device, as the pointer it held belongs to the one shut down.
    gpu_.device = device;
    EXPECT_NE(p.vs, 0u);
    // The chunk is not loaded again: starting the device rebuilds the program, and the uniforms
    // come back in the same order, so handles held by callers stay good.
    EXPECT_EQ(Shader_GetUniform(Shader_Get(0), "tint"), tint);
    EXPECT_TRUE(p.cbuffers[1].dirty);
    EXPECT_EQ(Floats(p, tint)[2], 0.75f);
    ShaderProgram_ApplyConstantBuffers(p);
    EXPECT_FALSE(p.cbuffers[1].dirty);
}

}  // namespace

}  // namespace shader_table_test
