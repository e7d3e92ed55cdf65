/*
 * Parses the SHDR chunk into the table of CShader entries and turns each pair of stage blobs into
 * a device program. Loading takes two passes: the whole chunk is read and checked first, and table
 * entries and programs are made only when that succeeds, so a damaged chunk leaves an empty table,
 * not a partial one. A shader that cannot be used still takes its index and carries an error text,
 * which Shader_Apply raises when the shader is selected. Uniform and sampler lookups go from the
 * entry through its program index to the program table, so both tables are emptied together.
 */
#include "graphics_api/shader_table.h"

#include <memory>

#include "code/console.h"
#include "function/function_shader_query.h"
#include "graphics_api/shader_program.h"
#include "platform/installed_services.h"

namespace {

// Entries are held by unique_ptr so that a CShader keeps its address while the vector grows; the
// selection keeps raw pointers to them.
std::vector<std::unique_ptr<CShader>>& Table() {
    static std::vector<std::unique_ptr<CShader>> table;
    return table;
}

// Reads one entry at offset into s; false on a damaged entry.
bool ReadEntry(ImageReader& r, uint32_t at, CShader* s) {
    uint32_t w[10] = {};
    // Ten words open an entry: name, kind, six forms for other targets, then the vertex and pixel
    // blob offsets.
    for (uint32_t i = 0; i < 10; ++i) {
        if (!r.RecordWord(at, i, &w[i], "shader entry")) return false;
    }
    if (!r.Text(w[0], &s->name, "shader name")) return false;
    if (s->name == nullptr) s->name = "";
    // The top bit of this word is not part of the kind: it says that an extension follows the
    // attributes. 0x80000001 is kind 1 with an extension.
    s->kind = static_cast<int32_t>(w[1] & 0x7FFFFFFFu);
    for (int i = 0; i < 6; ++i) s->otherTargets[i] = w[2 + i];
    s->vertexBlob = w[8];
    s->pixelBlob = w[9];
    uint32_t count = 0;
    if (!r.List(at + 40, 1u << 16, &count, "attribute list")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (!r.RecordText(at + 44, i, &name, "attribute name")) return false;
        s->attributes.push_back(name);
    }
    if ((w[1] & 0x80000000u) == 0) return true;
    // The extension starts after the ten words, the count and one word per attribute: with 3
    // attributes it lies at at + 56.
    const uint32_t ext = at + 44 + 4 * count;
    uint32_t version = 0;
    if (!r.Word(ext, &version, "extension version")) return false;
    // Versions add up: a version 2 extension holds the version 1 part too. That part is four
    // offset and size pairs, 32 bytes after the version word, which is why the next part starts at
    // ext + 36.
    if (version >= 1) {
        for (uint32_t i = 0; i < 4; ++i) {
            if (!r.RecordWord(ext + 4, 2 * i, &s->extension[i], "extension form") ||
                !r.RecordWord(ext + 4, 2 * i + 1, &s->extensionSize[i], "extension form")) {
                return false;
            }
        }
    }
    if (version >= 2) {
        for (uint32_t i = 0; i < 2; ++i) {
            // Only the first word of each pair is kept; extensionSize has four slots and none for
            // these two.
            if (!r.RecordWord(ext + 36, 2 * i, &s->extension[4 + i], "extension form")) return false;
        }
    }
    return true;
}

// A shader's stage blobs read and checked before any program is made.
struct StageBlobs {
    ShaderStageInfo vs, ps;
};

}  // namespace

// shader_is_compiled reads the table through this query; an emptied table reads as empty.
void Shader_InstallTableQuery() {
    InstalledServices_Note(__func__);
    ShaderTableQuery query;
    query.count = Shader_Count;
    // An index outside the table counts as not compiled, like a shader with an error.
    query.compiled = [](int32_t index) {
        const CShader* shader = Shader_Get(index);
        return shader != nullptr && !shader->hasError;
    };
    ShaderQuery_Install(query);
}

bool Shader_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    // The old shaders go before the new chunk is looked at, so they are lost even when this load
    // fails.
    Shader_FreeAll();
    ImageReader r(image, payloadOffset, payloadSize, "SHDR");
    uint32_t n = 0;
    r.PayloadWord(0, &n, "entry count");
    // The count takes one word itself, so a 40-byte payload has room for 9 offsets. The zero case
    // keeps the unsigned subtraction from wrapping when the payload is shorter than a word.
    if (!r.Failed() && uint64_t{n} > (payloadSize / 4 == 0 ? 0 : payloadSize / 4 - 1)) {
        r.Fail("count " + std::to_string(n) + " does not fit the chunk", "entry count");
    }
    std::vector<std::pair<std::unique_ptr<CShader>, StageBlobs>> read;
    for (uint32_t i = 0; i < n && !r.Failed(); ++i) {
        uint32_t at = 0;
        if (!r.PayloadWord(1 + uint64_t{i}, &at, "entry offset")) break;
        // A zero offset is an empty slot and uses up no index: offsets A, 0, B become shaders 0
        // and 1.
        if (at == 0) continue;
        r.SetContext("shader " + std::to_string(read.size()));
        auto s = std::make_unique<CShader>();
        StageBlobs blobs;
        if (!ReadEntry(r, at, s.get())) break;
        r.SetContext(std::string("shader ") + s->name);
        // An entry with neither blob passes here without an error and is marked "Invalid shader"
        // in the second pass.
        if (s->vertexBlob != 0 && s->pixelBlob != 0) {
            if (!ShaderStage_Read(image, r, s->vertexBlob, &blobs.vs) ||
                !ShaderStage_Read(image, r, s->pixelBlob, &blobs.ps)) {
                break;
            }
        } else if (s->vertexBlob != 0 || s->pixelBlob != 0) {
            // One stage only: what is there is the failed compilation's error text.
            const char* text = nullptr;
            if (!r.Text(s->vertexBlob != 0 ? s->vertexBlob : s->pixelBlob, &text, "error text")) break;
            s->errorText = text != nullptr ? text : "";
            s->hasError = true;
            s->failingStage = s->vertexBlob != 0 ? 0 : 1;
        }
        read.emplace_back(std::move(s), std::move(blobs));
    }
    if (r.Failed()) {
        if (error != nullptr) *error = "damaged data file: " + r.Error();
        return false;
    }
    for (auto& [shader, blobs] : read) {
        shader->index = static_cast<int32_t>(Table().size());
        CShader* s = shader.get();
        // The entry joins the table before its program is made, so a failure below does not shift
        // later indices. The raw pointer is taken first because the move empties shader.
        Table().push_back(std::move(shader));
        bool made = false;
        if (!s->hasError && s->vertexBlob != 0 && s->pixelBlob != 0) {
            const int32_t program = ShaderProgram_Create(blobs.vs, blobs.ps);
            if (program == -1 || program == -2) {
                s->errorText = program == -1 ? "Vertex shader not compatible with this device"
                                             : "Pixel shader not compatible with this device";
                s->hasError = true;
                s->failingStage = program == -1 ? 0 : 1;
            } else {
                s->program = program;
                made = Shader_CreateProgram(s);
            }
        }
        // Reached with no blobs at all or with a program that cannot be looked up; shaders that
        // already have an error keep their own text.
        if (!made && !s->hasError) {
            DebugConsole_Printf(
                "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", s->name);
            s->errorText = "Invalid shader";
            s->hasError = true;
        }
    }
    Shader_InstallTableQuery();
    return true;
}

// Needs s->program set beforehand, since every lookup here goes through it. Engine uniforms the
// shader does not declare stay at -1, and WriteEngineUniforms skips those.
bool Shader_CreateProgram(CShader* s) {
    const ShaderProgram* p = ShaderProgram_Get(s->program);
    if (p == nullptr) {
        s->program = -1;
        return false;
    }
    s->baseTexture = -1;
    for (const ShaderSampler& smp : p->samplers) {
        if (smp.name == "kw_BaseTexture" || smp.name == "sampler__kw_BaseTexture") {
            s->baseTexture = smp.reg;
            break;
        }
    }
    s->matrices = Shader_GetUniform(s, "kw_Matrices");
    s->lightsDirection = Shader_GetUniform(s, "kw_Lights_Direction");
    s->lightsPosRange = Shader_GetUniform(s, "kw_Lights_PosRange");
    s->lightsColour = Shader_GetUniform(s, "kw_Lights_Colour");
    s->ambientColour = Shader_GetUniform(s, "kw_AmbientColour");
    s->lightingEnabled = Shader_GetUniform(s, "kw_LightingEnabled");
    return true;
}

// The table keeps ownership; the pointer is good until the next Shader_FreeAll, which each load
// also calls.
CShader* Shader_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(Table().size())) return nullptr;
    return Table()[static_cast<size_t>(index)].get();
}

bool Shader_Exists(int32_t index) {
    return Shader_Get(index) != nullptr;
}

int32_t Shader_Find(const char* name) {
    if (name == nullptr) return -1;
    for (const auto& s : Table()) {
        if (std::string(s->name) == name) return s->index;
    }
    return -1;
}

const char* Shader_GetName(int32_t index) {
    const CShader* s = Shader_Get(index);
    return s != nullptr ? s->name : "<undefined>";
}

int32_t Shader_Count() {
    return static_cast<int32_t>(Table().size());
}

int32_t Shader_GetUniform(const CShader* shader, const char* name) {
    if (shader == nullptr || name == nullptr) return -1;
    const ShaderProgram* p = ShaderProgram_Get(shader->program);
    return p != nullptr ? ShaderProgram_FindUniform(*p, name) : -1;
}

int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name) {
    if (shader == nullptr || name == nullptr) return -1;
    const ShaderProgram* p = ShaderProgram_Get(shader->program);
    return p != nullptr ? ShaderProgram_FindSampler(*p, name) : -1;
}

// The selection points into the table, so it is cleared before the entries are destroyed.
void Shader_FreeAll() {
    Shader_ForgetSelection();
    Table().clear();
    ShaderPrograms_FreeAll();
}
