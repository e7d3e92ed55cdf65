// Device programs made from a shader asset's two stage blobs: the device shaders, a CPU
// copy of every constant buffer (uploaded only when dirty, just before a draw), the
// uniform and sampler lists that script handles index, the vertex inputs, and one input
// layout per vertex format, cached. The kept blobs let a program be rebuilt on a new
// device with the same handles and the last values written.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics_api/shader_blob.h"
#include "host/gpu.h"

struct ShaderConstantBuffer {
    int32_t reg = 0;
    int32_t size = 0;
    int32_t stage = 0;  // 0 vertex, 1 pixel
    std::vector<uint8_t> cpu;
    // What the device buffer holds: refilling it with the same bytes is skipped, since a
    // software device copies the buffer for every refill while draws that read it are queued.
    std::vector<uint8_t> written;
    GpuHandle buffer = 0;
    bool dirty = false;
};
struct ShaderSampler {
    std::string name;
    int32_t reg = 0;
    int32_t stage = 0;
};
// Its data lies in cbuffers[cbuffer].cpu at offset; offset + size always fits there.
struct ShaderUniform {
    std::string name;
    int32_t cbuffer = 0;
    int32_t offset = 0;
    int32_t size = 0;
    int32_t type = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t elements = 0;
};
struct ShaderVertexInput {
    int32_t usage = 0;
    int32_t index = 0;
};
struct InputLayoutCacheEntry {
    int32_t format = -1;
    GpuHandle layout = 0;  // 0: this format does not fit the shader (not retried)
};

struct ShaderProgram {
    GpuHandle vs = 0, ps = 0;
    ShaderStageInfo vsInfo, psInfo;
    std::vector<ShaderConstantBuffer> cbuffers;  // vertex stage first
    std::vector<ShaderSampler> samplers;         // vertex stage first
    std::vector<ShaderUniform> uniforms;         // vertex stage first; a handle is the index
    std::vector<ShaderVertexInput> inputs;       // of the vertex stage
    std::vector<InputLayoutCacheEntry> layouts;
    int32_t lastLayout = -1;
    // With the plain vertex stage (plain_vertex_stage.h): the constant buffer its block reads,
    // which holds the matrix it transforms by; -1 for any other vertex stage.
    int32_t plainMatrixBuffer = -1;
};

// The usage code of a vertex-input semantic name (case-insensitive; unknown names are 4).
int32_t Shader_UsageOfSemantic(const char* name);

// Builds a program on the current device: its index in the program table, or -1 (the
// vertex shader failed), -2 (the pixel shader failed).
int32_t ShaderProgram_Create(const ShaderStageInfo& vs, const ShaderStageInfo& ps);
// The program at index, or null.
ShaderProgram* ShaderProgram_Get(int32_t index);
// Handle of the uniform called name or "_" + name (first in list order), -1 for none.
int32_t ShaderProgram_FindUniform(const ShaderProgram& p, const char* name);
// Register of the sampler called name or "sampler__" + name, -1 for none.
int32_t ShaderProgram_FindSampler(const ShaderProgram& p, const char* name);
// Writes bytes of data into a uniform by its layout (short-vector arrays in 16-byte slots,
// kind-1 matrices transposed, else a plain copy), never past the uniform; false for a
// handle out of range.
bool ShaderProgram_SetUniformData(ShaderProgram& p, int32_t handle, const void* data, int32_t bytes,
                                  int32_t shaderKind);
// Uploads the dirty constant buffers and binds all of them at their registers.
void ShaderProgram_ApplyConstantBuffers(ShaderProgram& p);
// The input layout of this program for a vertex format id, made once and cached (0 when
// the format does not fit the shader).
GpuHandle ShaderProgram_GetInputLayout(ShaderProgram& p, int32_t format);
// Whether every input of the program's vertex stage is an element of the built-in vertex
// format (16, 24 or 36), so that a layout of that format feeds it.
bool ShaderProgram_FitsBuiltinFormat(const ShaderProgram& p, int32_t format);
// The matching and caching routine behind it, for any vertex shader and input list.
GpuHandle InputLayout_Get(int32_t format, int32_t* last, std::vector<InputLayoutCacheEntry>* cache,
                          const std::vector<ShaderVertexInput>& inputs, GpuHandle vertexShader);

// Device loss and re-creation of every program (handles and CPU copies stay).
void ShaderPrograms_ReleaseDevice();
void ShaderPrograms_RecreateDevice();
// Frees every program (shutdown, a new shader table).
void ShaderPrograms_FreeAll();
int32_t ShaderProgram_Count();
