// Fonts and shaders on the headless GL context:
// - the glyph cache filled (a glyph added to a cell and its texture uploaded) against raw
//   FT_Load_Glyph + FT_Render_Glyph of the same characters on the same face;
// - draw_text of 2,000 glyphs a frame with the built-in font and with a DejaVu file font;
// - uniform sets (a float4 through Shader_SetUniformF, uploaded at the next draw) against
//   direct glBufferSubData of the same 16 bytes.
// Frames end with a one-pixel read-back, so GPU work is inside the time.
#include <benchmark/benchmark.h>

#include "headless_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_table.h"
#include "font/glyph_cache.h"
#include "graphics/text.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_gl.h"

namespace {

constexpr int kWidth = 800, kHeight = 450;
const char* kFace = "DejaVuSans.ttf";

bool StartDevice() {
    static const bool ready = [] {
        if (!bench::StartHeadlessDevice(kWidth, kHeight)) return false;
        Font_InitFreeType();
        return true;
    }();
    return ready;
}

// The 94 printable ASCII characters cycled through a cache of fewer cells, so every add renders.
void BM_GlyphCacheFill(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    Font_SetTexturePageSize(128);
    const int32_t id = Font_Add(kFace, 16, false, false, 32, 127);
    Font_SetTexturePageSize(FONT_TEXTURE_PAGE_SIZE_DEFAULT);
    CFontKW& font = *Font_ByIndex(id);
    uint32_t c = 0;
    for (auto _ : state) {
        FontGlyph* g = font.GetGlyph(0x21 + (c++ % 94));
        benchmark::DoNotOptimize(g);
        SetupD3DTexture(font.cache->texture);  // the upload of the changed texture
    }
    Font_Delete(id);
}
BENCHMARK(BM_GlyphCacheFill);

void BM_RawFreeTypeRender(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
        return state.SkipWithError("no face");
    }
    FT_Set_Char_Size(face, 0, 16 * 64, 96, 96);
    uint32_t c = 0x21;
    for (auto _ : state) {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, 0x21 + (c++ % 94)), FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_RawFreeTypeRender);

// 2,000 glyphs a frame: 40 lines of 50 characters.
void DrawTextFrame(benchmark::State& state, int32_t font) {
    std::string line;
    for (int i = 0; i < 50; ++i) line += static_cast<char>('a' + i % 26);
    Font_SetCurrent(font);
    for (auto _ : state) {
        Start_Frame();
        for (int i = 0; i < 40; ++i) GR_Text_Draw(0, static_cast<float>(i * 11), line.c_str(), -1, -1);
        VertexBuilder_Flush();
        bench::SyncScreen();
        End_Frame(false);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_DrawText2000BuiltIn(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    DrawTextFrame(state, -1);
}
BENCHMARK(BM_DrawText2000BuiltIn)->Unit(benchmark::kMicrosecond);

void BM_DrawText2000FileFont(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    const int32_t id = Font_Add(kFace, 10, false, false, 32, 127);
    DrawTextFrame(state, id);
    Font_Delete(id);
}
BENCHMARK(BM_DrawText2000FileFont)->Unit(benchmark::kMicrosecond);

// One 16-byte uniform set and its upload at the draw, 1,000 times; against 1,000 direct
// glBufferSubData calls of the same size.
const char* kVertex = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec3 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0, 1.0) * kw_Globals.kw_Matrices[4]; }
)";
const char* kPixel = R"(#version 330 core
layout(std140) uniform Params_ps { vec4 tint; } Params;
out vec4 o;
void main() { o = Params.tint; }
)";

void BM_UniformSets(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    ShaderStageInfo vs, ps;
    vs.cbuffers = {{"kw_Globals", 0, {}, 320}};
    vs.uniforms = {{"kw_Matrices", 0, 0, 320, 5, 4, 4, 5}};
    vs.inputs = {{"POSITION", 0, {}}};
    vs.bytecode = kVertex;
    ps.cbuffers = {{"Params", 0, {}, 16}};
    ps.uniforms = {{"tint", 0, 0, 16, 3, 4, 1, 0}};
    ps.bytecode = kPixel;
    ShaderProgram& p = *ShaderProgram_Get(ShaderProgram_Create(vs, ps));
    const int32_t tint = ShaderProgram_FindUniform(p, "tint");
    float value[4] = {1, 0.5f, 0.25f, 1};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            value[0] = static_cast<float>(i);
            ShaderProgram_SetUniformData(p, tint, value, 16, 2);
            ShaderProgram_ApplyConstantBuffers(p);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UniformSets)->Unit(benchmark::kMicrosecond);

void BM_DirectBufferSubData(benchmark::State& state) {
    if (!StartDevice()) return state.SkipWithError("no GL context");
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    float value[4] = {1, 0.5f, 0.25f, 1};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            value[0] = static_cast<float>(i);
            glBindBuffer(GL_UNIFORM_BUFFER, buffer);
            glBufferSubData(GL_UNIFORM_BUFFER, 0, 16, value);
            glBindBufferBase(GL_UNIFORM_BUFFER, 16, buffer);
        }
        glFinish();
    }
    glDeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DirectBufferSubData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
