// Shader fixtures: an invert pair in GLSL with the blob tables the data-file tool would
// reflect from it, and a loader of an SHDR chunk built by the writer.
#pragma once

#include <string>
#include <vector>

#include "chunk_image_support.h"
#include "datafile/chunk_shader.h"
#include "graphics_api/shader_table.h"

namespace shadertest {

// Transforms by the world-view-projection matrix (the fifth of kw_Matrices, row vectors
// on the left) and passes the vertex colour.
inline const char* kInvertVertex = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * kw_Globals.kw_Matrices[4];
    v_colour = in_COLOR0;
}
)";
// Inverts the colour and multiplies by a tint.
inline const char* kInvertPixel = R"(#version 330 core
layout(std140) uniform Params_ps { vec4 tint; vec2 offsets[3]; } Params;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = vec4(1.0 - v_colour.rgb, v_colour.a) * Params.tint + vec4(Params.offsets[2], 0.0, 0.0); }
)";

inline datafile::ShaderBlob InvertVertexBlob() {
    datafile::ShaderBlob b;
    b.cbuffers = {{"kw_Globals", 0, 320}};
    b.uniforms = {{"kw_Matrices", 0, 0, 320, datafile::kShaderTypeMatrix, 4, 4, 5}};
    b.inputs = {{"POSITION", 0}, {"COLOR", 0}};
    b.code = kInvertVertex;
    return b;
}
inline datafile::ShaderBlob InvertPixelBlob() {
    datafile::ShaderBlob b;
    b.cbuffers = {{"Params", 0, 64}};
    b.uniforms = {{"tint", 0, 0, 16, datafile::kShaderTypeFloat, 4, 1, 0},
                  {"offsets", 0, 16, 40, datafile::kShaderTypeFloat, 2, 1, 3}};
    b.code = kInvertPixel;
    return b;
}
inline datafile::ShaderEntry InvertEntry(const char* name = "sh_invert", int32_t kind = 2) {
    datafile::ShaderEntry e;
    e.name = name;
    e.kind = kind;
    e.vertex = InvertVertexBlob();
    e.pixel = InvertPixelBlob();
    e.attributes = {"in_Position", "in_Colour"};
    return e;
}

inline ChunkImage Image(const datafile::ShaderChunk& chunk) {
    datafile::ImageBuilder b;
    datafile::Shdr_Encode(b, chunk);
    return ChunkImage_Build(b, "SHDR");
}

// Loads the chunk; the image must outlive the shaders (names point into it).
inline bool Load(const ChunkImage& image, std::string* error) {
    return Shader_Load(image.Span(), image.payload, image.payloadSize, error);
}

}  // namespace shadertest
