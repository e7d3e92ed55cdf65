// The game's shaders: the SHDR chunk read into the shader table (one CShader per asset,
// its index the script-visible handle), each asset's two stage blobs turned into a device
// program, the engine's own uniform handles resolved, and the two-stage selection of the
// shader that draws (requested, then applied when the batch is flushed).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu.h"
#include "script/image_reader.h"

struct CShader {
    int32_t index = -1;
    const char* name = "";  // in the data file
    int32_t kind = 0;
    uint32_t otherTargets[6] = {};  // forms for other targets: kept, not used here
    uint32_t vertexBlob = 0, pixelBlob = 0;
    uint32_t extension[6] = {};
    uint32_t extensionSize[4] = {};
    std::string errorText;  // empty when the shader is usable
    bool hasError = false;
    uint8_t failingStage = 0;  // 0 vertex, 1 pixel
    std::vector<const char*> attributes;
    int32_t program = -1;
    int32_t baseTexture = -1;
    int32_t matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1,
            lightingEnabled = -1;
};

// The SHDR reader (the loader's reader form): replaces the table. false with *error for a
// damaged chunk (an offset, count or text outside the data file).
bool Shader_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Lets shader_is_compiled read the shader table (start-up, and again by each load).
void Shader_InstallTableQuery();
// The shader at index, or null.
CShader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
// Index of the first shader whose name is exactly name, -1 for none.
int32_t Shader_Find(const char* name);
// The name, or "<undefined>" outside the table.
const char* Shader_GetName(int32_t index);
int32_t Shader_Count();
// Builds the device program of a shader and its engine handles; false (with the error
// text set where there is one) when it has none.
bool Shader_CreateProgram(CShader* shader);
// Frees the table and every program (shutdown).
void Shader_FreeAll();

// Uniform handle (name or "_" + name) / sampler register (name or "sampler__" + name) of a
// shader, -1 for a null shader or name, no program or no match.
int32_t Shader_GetUniform(const CShader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name);

// Selection.
void Shader_Request(CShader* shader);
// -1 requests none; an index outside the table raises "Illegal shader handle".
void Shader_SetCurrent(int32_t index);
// Flushes the batch, applies the requested shader and writes its engine uniforms; a
// shader with error text raises its text as a shader-compilation script error.
void Shader_Apply();
CShader* Shader_Requested();
// Clears the requested and applied shader without applying (the table is going away).
void Shader_ForgetSelection();
CShader* Shader_Applied();
bool Shader_Dirty();
// The texture stage that receives the batch's texture (0 without a shader, -1 for a
// shader without a base texture).
int32_t Shader_BaseTextureStage();
// For the draw call: the applied shader's program stages and its input layout for format
// (0 when the format does not fit); false when no program is applied (built-in shaders).
bool Shader_ProgramForDraw(int32_t format, GpuHandle* vs, GpuHandle* ps, GpuHandle* layout);
// Uploads and binds the applied program's constant buffers (after the engine's own).
void Shader_ApplyProgramBuffers();
// The applied shader's program, or null (built-in shaders, or a shader without one).
struct ShaderProgram;
const ShaderProgram* Shader_AppliedProgram();

// Uniform setters on the applied shader's program; false for a bad handle or no program.
// count is 1..4 (more uses four); I truncates to integers, F converts to floats.
bool Shader_SetUniformI(int32_t handle, int32_t count, double a, double b, double c, double d);
bool Shader_SetUniformF(int32_t handle, int32_t count, double a, double b, double c, double d);
bool Shader_SetUniformArray(int32_t handle, int32_t count, const void* values);
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices);
