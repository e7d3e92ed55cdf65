// The engine's own shader pairs, GLSL 330 core: unlit textured (format 36), lit textured
// (format 36 with lighting), untextured (format 16) and textured (format 24). Their
// constant blocks have std140 offsets equal to the buffers state_manager.h writes.
#pragma once

#include <cstdint>

#include "host/gpu.h"

enum BuiltinPair : int32_t {
    BUILTIN_UNLIT_TEXTURED = 0,
    BUILTIN_LIT_TEXTURED = 1,
    BUILTIN_UNTEXTURED = 2,
    BUILTIN_TEXTURED = 3,
    BUILTIN_PAIRS = 4,
};

// Source of a pair's vertex or pixel stage.
const char* BuiltinShader_Source(BuiltinPair pair, GpuStage stage);
// Where the built-in blocks and sampler bind (for CreateShader).
const GpuShaderBinding* BuiltinShader_Bindings(GpuStage stage, int32_t* count);
