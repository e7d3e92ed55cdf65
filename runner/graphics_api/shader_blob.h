// A compiled shader stage as the data file carries it: a header of counts and offsets
// (relative to the blob's first byte) followed by reflection tables (constant buffers,
// uniforms, samplers, vertex inputs) and the bytecode. On this device the bytecode is the
// stage's GLSL 330 core text. Every count, offset and name is checked against the data
// file before a byte is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

// Records in one table of a blob at most; more is a damaged file.
constexpr int32_t SHADER_BLOB_MOST_RECORDS = 4096;
// The header's size in bytes.
constexpr uint32_t SHADER_BLOB_HEADER_SIZE = 52;
// Bytes of each record.
constexpr uint32_t SHADER_CBUFFER_RECORD = 20;
constexpr uint32_t SHADER_UNIFORM_RECORD = 32;
constexpr uint32_t SHADER_SAMPLER_RECORD = 12;
constexpr uint32_t SHADER_INPUT_RECORD = 20;

struct ShaderCBufferInfo {
    std::string name;
    int32_t reg = 0;
    int32_t unused[2] = {};
    int32_t size = 0;
};
struct ShaderUniformInfo {
    std::string name;
    int32_t cbuffer = 0;  // index within its stage
    int32_t offset = 0;
    int32_t size = 0;
    int32_t type = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t elements = 0;  // 0 = not an array
};
struct ShaderSamplerInfo {
    std::string name;
    int32_t reg = 0;
    int32_t unused = 0;
};
struct ShaderInputInfo {
    std::string semantic;
    int32_t index = 0;
    int32_t unused[3] = {};
};

struct ShaderStageInfo {
    uint32_t header = 0;
    std::vector<ShaderCBufferInfo> cbuffers;
    std::vector<ShaderUniformInfo> uniforms;
    std::vector<ShaderSamplerInfo> samplers;
    std::vector<ShaderInputInfo> inputs;
    std::string bytecode;  // the stage's source text (size bytes as stored)
};

// Reads the blob at blobOffset of the image; false with the reader's message on a count,
// offset or name that does not fit the data file. context names the shader and stage.
bool ShaderStage_Read(ImageSpan image, ImageReader& reader, uint32_t blobOffset, ShaderStageInfo* out);
