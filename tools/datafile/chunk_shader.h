// Encoder of shaders: the SHDR chunk (one entry per shader: name, kind word, six
// other-target references, the vertex and pixel stage blobs of this back end, attribute
// names) and the stage blob (a 52-byte header of counts and blob-relative offsets, then
// the constant-buffer, uniform, sampler and vertex-input records, their names, and the
// GLSL text as bytecode). A shader whose stage failed to compile carries that stage's
// error text in place of its blob and no blob for the other stage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// Type codes of uniform records.
constexpr int32_t kShaderTypeBool = 1;
constexpr int32_t kShaderTypeInt = 2;
constexpr int32_t kShaderTypeFloat = 3;
constexpr int32_t kShaderTypeUInt = 4;
constexpr int32_t kShaderTypeMatrix = 5;

struct ShaderBlobCBuffer {
    std::string name;
    int32_t reg = 0;
    int32_t size = 0;
};
struct ShaderBlobUniform {
    std::string name;
    int32_t cbuffer = 0;
    int32_t offset = 0;
    int32_t size = 0;
    int32_t type = kShaderTypeFloat;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t elements = 0;
};
struct ShaderBlobSampler {
    std::string name;
    int32_t reg = 0;
};
struct ShaderBlobInput {
    std::string semantic;
    int32_t index = 0;
};
struct ShaderBlob {
    std::vector<ShaderBlobCBuffer> cbuffers;
    std::vector<ShaderBlobUniform> uniforms;
    std::vector<ShaderBlobSampler> samplers;
    std::vector<ShaderBlobInput> inputs;
    std::string code;
};

struct ShaderEntry {
    std::string name;
    int32_t kind = 2;
    std::optional<ShaderBlob> vertex, pixel;
    // A failed stage: its compiler's text is written in place of its blob (the other
    // stage's reference is then 0).
    std::optional<std::string> vertexError, pixelError;
    std::vector<std::string> attributes;
};

struct ShaderChunk {
    std::vector<std::optional<ShaderEntry>> shaders;  // absent: entry offset 0
};

// The bytes of one stage blob (offsets relative to its first byte).
std::vector<uint8_t> ShaderBlob_Bytes(const ShaderBlob& blob);
// Appends an SHDR chunk.
ChunkWriter& Shdr_Encode(ImageBuilder& builder, const ShaderChunk& shaders);

}  // namespace datafile
