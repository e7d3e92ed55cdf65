// What a GLSL 330 core stage declares, as the GL compiler reports it: its uniform blocks
// (the "_vs" / "_ps" suffix taken off), their members with std140 offsets and sizes (the
// block prefix taken off), its samplers and its "in_<SEMANTIC><index>" vertex inputs. The
// data-file tool builds shader blob tables from this, so tables and source cannot drift.
// Each call compiles in a headless GL context of its own making.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu.h"

// Type codes of reflected members.
constexpr int32_t GPU_REFLECT_BOOL = 1;
constexpr int32_t GPU_REFLECT_INT = 2;
constexpr int32_t GPU_REFLECT_FLOAT = 3;
constexpr int32_t GPU_REFLECT_UINT = 4;
constexpr int32_t GPU_REFLECT_MATRIX = 5;

struct GpuReflectBlock {
    std::string name;  // without the stage suffix
    int32_t size = 0;  // bytes
};
struct GpuReflectMember {
    std::string name;  // without the block prefix and without "[0]"
    int32_t block = 0;
    int32_t offset = 0;
    int32_t size = 0;  // bytes from the first element's start to the last one's end
    int32_t type = GPU_REFLECT_FLOAT;
    int32_t columns = 1;
    int32_t rows = 1;
    int32_t elements = 0;  // 0 = not an array
};
struct GpuReflectInput {
    std::string semantic;
    int32_t index = 0;
};
struct GpuReflectStage {
    std::vector<GpuReflectBlock> blocks;    // sorted by name
    std::vector<GpuReflectMember> members;  // sorted by block, then offset
    std::vector<std::string> samplers;      // sorted by name
    std::vector<GpuReflectInput> inputs;    // vertex stage only, by attribute location
};

// Compiles source as a stage and reflects it. false with *error holding the compiler's
// log when it does not compile, or why no GL context could be made.
bool GpuReflect_Stage(GpuStage stage, const std::string& source, GpuReflectStage* out, std::string* error);
