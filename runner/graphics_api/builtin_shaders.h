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

// The parts of the fixed pipeline a pixel stage variant carries (bits). The draw picks the
// variant of the committed state: a part that is switched off is left out of the program
// instead of being skipped by a branch on its uniform for every pixel.
enum BuiltinPixelVariant : int32_t {
    BUILTIN_PIXEL_PLAIN = 0,
    BUILTIN_PIXEL_ALPHA_TEST = 1,
    BUILTIN_PIXEL_FOG = 2,
    BUILTIN_PIXEL_VARIANTS = 4,
};

// Source of a pair's vertex stage, and of one variant of its pixel stage ("" when out of
// range).
const char* BuiltinShader_VertexSource(BuiltinPair pair);
const char* BuiltinShader_PixelSource(BuiltinPair pair, int32_t variant);
// Where the built-in blocks and sampler bind (for CreateShader).
const GpuShaderBinding* BuiltinShader_Bindings(GpuStage stage, int32_t* count);
