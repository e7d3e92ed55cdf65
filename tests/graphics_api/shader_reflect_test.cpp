// Blob tables built from the GL compiler's reflection (what the data-file tool stores):
// the invert pair gives the tables written by hand for it, and a stage that does not
// compile gives the error-text form.
#include <gtest/gtest.h>

#include <cstdlib>

#include "datafile/project_json_shader.h"
#include "shader_test_support.h"

namespace shader_reflect_test {

namespace {

using namespace shadertest;

// Compares two blobs entry by entry, so the order within each table counts too. The sizes are
// asserted before the loops because the same index is used on both sides; a failed assertion
// leaves only this helper, and the calling test goes on.
void ExpectSameTables(const datafile::ShaderBlob& got, const datafile::ShaderBlob& want) {
    ASSERT_EQ(got.cbuffers.size(), want.cbuffers.size());
    for (size_t i = 0; i < want.cbuffers.size(); ++i) {
        EXPECT_EQ(got.cbuffers[i].name, want.cbuffers[i].name);
        EXPECT_EQ(got.cbuffers[i].reg, want.cbuffers[i].reg);
        EXPECT_EQ(got.cbuffers[i].size, want.cbuffers[i].size) << want.cbuffers[i].name;
    }
    ASSERT_EQ(got.uniforms.size(), want.uniforms.size());
    for (size_t i = 0; i < want.uniforms.size(); ++i) {
        const auto &g = got.uniforms[i], &w = want.uniforms[i];
        EXPECT_EQ(g.name, w.name);
        EXPECT_EQ(g.cbuffer, w.cbuffer) << w.name;
        EXPECT_EQ(g.offset, w.offset) << w.name;
        EXPECT_EQ(g.size, w.size) << w.name;
        EXPECT_EQ(g.type, w.type) << w.name;
        EXPECT_EQ(g.columns, w.columns) << w.name;
        EXPECT_EQ(g.rows, w.rows) << w.name;
        EXPECT_EQ(g.elements, w.elements) << w.name;
    }
    ASSERT_EQ(got.inputs.size(), want.inputs.size());
    for (size_t i = 0; i < want.inputs.size(); ++i) {
        EXPECT_EQ(got.inputs[i].semantic, want.inputs[i].semantic);
        EXPECT_EQ(got.inputs[i].index, want.inputs[i].index);
    }
}

TEST(ShaderReflectTest, TheInvertPairReflectsToItsHandWrittenTables) {
    // Limits the threads of Mesa's llvmpipe software renderer. The final 0 keeps a value already
    // set in the environment, and the call comes before the compile so that the driver can see it.
    setenv("LP_NUM_THREADS", "2", 0);
    datafile::ShaderEntry entry;
    std::string error;
    ASSERT_TRUE(
        datafile::ShaderEntry_FromSources("sh_invert", 2, kInvertVertex, kInvertPixel, &entry, &error))
        << error;
    ASSERT_TRUE(entry.vertex && entry.pixel)
        << entry.vertexError.value_or("") << entry.pixelError.value_or("");
    ExpectSameTables(*entry.vertex, InvertVertexBlob());
    ExpectSameTables(*entry.pixel, InvertPixelBlob());
    // The stored code is the GLSL source itself, unchanged.
    EXPECT_EQ(entry.vertex->code, kInvertVertex);
    EXPECT_EQ(entry.attributes, (std::vector<std::string>{"in_POSITION0", "in_COLOR0"}));
}

TEST(ShaderReflectTest, SamplersAreNumberedWithTheBaseTextureFirst) {
    // a_noise comes first both in the source and in the alphabet, so neither order alone would
    // give kw_BaseTexture register 0.
    const char* pixel = R"(#version 330 core
uniform sampler2D a_noise;
uniform sampler2D kw_BaseTexture;
in vec2 v_uv;
out vec4 o;
void main() { o = texture(kw_BaseTexture, v_uv) + texture(a_noise, v_uv); }
)";
    datafile::ShaderEntry entry;
    std::string error;
    ASSERT_TRUE(datafile::ShaderEntry_FromSources("s", 2, kInvertVertex, pixel, &entry, &error)) << error;
    // The blob is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(entry.pixel);
    ASSERT_EQ(entry.pixel->samplers.size(), 2u);
    EXPECT_EQ(entry.pixel->samplers[0].name, "kw_BaseTexture");
    EXPECT_EQ(entry.pixel->samplers[0].reg, 0);
    EXPECT_EQ(entry.pixel->samplers[1].name, "a_noise");
    EXPECT_EQ(entry.pixel->samplers[1].reg, 1);
}

TEST(ShaderReflectTest, AStageThatDoesNotCompileIsStoredAsItsLog) {
    datafile::ShaderEntry entry;
    std::string error;
    // The call returns true although the pixel stage fails: a compile error is a result stored in
    // the entry. The vertex source is good, yet no vertex blob is kept, so one failing stage
    // leaves the entry without either.
    ASSERT_TRUE(datafile::ShaderEntry_FromSources(
        "bad", 2, kInvertVertex, "#version 330 core\nvoid main() { x = 1; }\n", &entry, &error));
    EXPECT_FALSE(entry.vertex);
    EXPECT_FALSE(entry.pixel);
    ASSERT_TRUE(entry.pixelError);
    // Compilers word their messages differently, so only the name of the undeclared variable is
    // looked for.
    EXPECT_NE(entry.pixelError->find("x"), std::string::npos) << *entry.pixelError;
    // The same entry is used again, so the missing pixel error below also shows that the earlier
    // result was cleared.
    ASSERT_TRUE(datafile::ShaderEntry_FromSources("bad", 2, "not glsl", kInvertPixel, &entry, &error));
    ASSERT_TRUE(entry.vertexError);
    EXPECT_FALSE(entry.pixelError);

    // Loaded, the log becomes the shader's error text for its stage.
    const ChunkImage image = Image({{entry}});
    ASSERT_TRUE(Load(image, &error)) << error;
    EXPECT_TRUE(Shader_Get(0)->hasError);
    // Stage 0 is the vertex stage, the one that failed in the second call.
    EXPECT_EQ(Shader_Get(0)->failingStage, 0);
    EXPECT_EQ(Shader_Get(0)->errorText, *entry.vertexError);
    // Loaded shaders stay in a global table, so they are freed for the tests that follow.
    Shader_FreeAll();
}

}  // namespace

}  // namespace shader_reflect_test
