// The shaders of a project: each a GLSL 330 core pair in two files beside the project,
// compiled when the data file is written (in a headless GL context) and stored with blob
// tables built from the compiler's own reflection: constant buffers sorted by name and
// numbered in that order, uniforms sorted by buffer and offset, samplers numbered from 0
// with kw_BaseTexture first, vertex inputs from the "in_<SEMANTIC><index>" attributes in
// location order.
// A stage that does not compile is stored as its compiler log (the error-text form).
//
//   "shaders": [{"name", "vertex": file, "pixel": file, "kind" (default 2)}]
//
// A shader's index is its position in the array; names are identifiers and unique.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/chunk_shader.h"
#include "datafile/image_builder.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectShader {
    std::string name;
    std::string vertexFile, pixelFile;  // relative to the project's folder unless absolute
    int32_t kind = 2;
};

// Reads the "shaders" array n.
std::vector<ProjectShader> ProjectShaders_Read(const Node& n);
// The entry of a shader pair from its two sources (compiled and reflected here). False
// with *error only when no GL context can be made; a stage that does not compile gives
// the error-text form.
bool ShaderEntry_FromSources(const std::string& name, int32_t kind, const std::string& vertex,
                             const std::string& pixel, ShaderEntry* out, std::string* error);
// Appends the SHDR chunk; false with *error on an unreadable file or no GL context.
bool ProjectShaders_Encode(ImageBuilder& builder, const std::vector<ProjectShader>& shaders,
                           const std::string& baseDir, std::string* error);

}  // namespace datafile
