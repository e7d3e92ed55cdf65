/*
 * Loads pairs of vertex and pixel shader sources, has both stages compiled and reflected, and
 * stores the results in a shader chunk. Reading the JSON keeps just the file paths; the files are
 * opened when the chunk is encoded. Encoding takes one pair at a time and writes the chunk once,
 * after the last pair. Two kinds of failure are kept apart: a compile error becomes data inside
 * the entry, while an unreadable file or a missing GL context ends the encode with false.
 */
#include "datafile/project_json_shader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/gpu_reflect.h"

namespace datafile {

namespace {

ProjectShader ReadShader(const Node& n) {
    n.ExpectObject({"name", "vertex", "pixel", "kind"});
    ProjectShader s;
    s.name = AssetName(n);
    s.vertexFile = n.Require("vertex").Text();
    s.pixelFile = n.Require("pixel").Text();
    // The upper limit is the largest int32_t, so the cast cannot change the value.
    if (auto kind = n.Get("kind")) s.kind = static_cast<int32_t>(kind->Integer(0, 0x7FFFFFFF));
    return s;
}

bool ReadText(const std::string& baseDir, const std::string& file, std::string* out, std::string* error) {
    const std::filesystem::path path(file);
    // An absolute path, or an empty baseDir, leaves the path as given. Otherwise baseDir "game"
    // and file "a.vert" open "game/a.vert".
    const std::filesystem::path full =
        path.is_absolute() || baseDir.empty() ? path : std::filesystem::path(baseDir) / path;
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        *error = full.string() + ": cannot open the shader source";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

ShaderBlob Blob(const GpuReflectStage& r, const std::string& code) {
    ShaderBlob b;
    b.code = code;
    // A block's position in the reflection list becomes its slot number, so reordering r.blocks
    // would renumber the constant buffers.
    for (size_t i = 0; i < r.blocks.size(); ++i)
        b.cbuffers.push_back({r.blocks[i].name, static_cast<int32_t>(i), r.blocks[i].size});
    for (const GpuReflectMember& m : r.members) {
        b.uniforms.push_back({m.name, m.block, m.offset, m.size, m.type, m.columns, m.rows, m.elements});
    }
    std::vector<std::string> samplers = r.samplers;
    // The partition is stable so the other samplers keep their relative order: {"a",
    // "kw_BaseTexture", "b"} becomes {"kw_BaseTexture", "a", "b"} with slots 0, 1 and 2.
    std::stable_partition(samplers.begin(), samplers.end(),
                          [](const std::string& s) { return s == "kw_BaseTexture"; });
    for (size_t i = 0; i < samplers.size(); ++i) b.samplers.push_back({samplers[i], static_cast<int32_t>(i)});
    for (const GpuReflectInput& in : r.inputs) b.inputs.push_back({in.semantic, in.index});
    return b;
}

bool IsContextFailure(const std::string& error) {
    // Only the start of the message is compared. The text must stay in step with what
    // GpuReflect_Stage writes to its log, or a missing context would be stored as a compile error.
    return error.rfind("no GL context", 0) == 0;
}

}  // namespace

std::vector<ProjectShader> ProjectShaders_Read(const Node& n) {
    std::vector<ProjectShader> out;
    std::set<std::string> names;
    for (const Node& e : n.Elements()) {
        out.push_back(ReadShader(e));
        if (!names.insert(out.back().name).second)
            e.Fail("a second shader named \"" + out.back().name + "\"");
    }
    return out;
}

bool ShaderEntry_FromSources(const std::string& name, int32_t kind, const std::string& vertex,
                             const std::string& pixel, ShaderEntry* out, std::string* error) {
    *out = ShaderEntry{};
    out->name = name;
    out->kind = kind;
    GpuReflectStage vs, ps;
    std::string log;
    if (!GpuReflect_Stage(GpuStage::Vertex, vertex, &vs, &log)) {
        if (IsContextFailure(log)) return *error = log, false;
        // A compile error still returns true. The pixel stage is then not tried, and neither blob
        // is filled.
        out->vertexError = log;
        return true;
    }
    if (!GpuReflect_Stage(GpuStage::Pixel, pixel, &ps, &log)) {
        if (IsContextFailure(log)) return *error = log, false;
        out->pixelError = log;
        return true;
    }
    // Blobs are built once both stages have passed, so an entry with a pixel error holds no vertex
    // blob either.
    out->vertex = Blob(vs, vertex);
    out->pixel = Blob(ps, pixel);
    // The attribute name is put together again from its parts: semantic "TEXCOORD" with index 1
    // gives "in_TEXCOORD1".
    for (const GpuReflectInput& in : vs.inputs)
        out->attributes.push_back("in_" + in.semantic + std::to_string(in.index));
    return true;
}

bool ProjectShaders_Encode(ImageBuilder& builder, const std::vector<ProjectShader>& shaders,
                           const std::string& baseDir, std::string* error) {
    ShaderChunk chunk;
    for (const ProjectShader& s : shaders) {
        std::string vertex, pixel;
        if (!ReadText(baseDir, s.vertexFile, &vertex, error) ||
            !ReadText(baseDir, s.pixelFile, &pixel, error))
            return false;
        ShaderEntry entry;
        if (!ShaderEntry_FromSources(s.name, s.kind, vertex, pixel, &entry, error)) {
            *error = s.name + ": " + *error;
            return false;
        }
        chunk.shaders.emplace_back(std::move(entry));
    }
    // Reached only when each pair gave an entry, so a failure above leaves the builder without a
    // shader chunk.
    Shdr_Encode(builder, chunk);
    return true;
}

}  // namespace datafile
