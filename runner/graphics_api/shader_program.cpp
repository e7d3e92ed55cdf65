/*
 * Keeps the process's shader programs and carries their uniform values to the device. Creating a
 * program copies both stage records, makes the device objects and builds the lookup lists from
 * those records. Uniform writes change a CPU copy and mark it dirty;
 * ShaderProgram_ApplyConstantBuffers later uploads what changed and binds the buffers. Input
 * layouts are made on first use and cached by vertex format. Around a device reset,
 * ShaderPrograms_ReleaseDevice must run before ShaderPrograms_RecreateDevice, which rebuilds from
 * the kept records so that program indices stay the same.
 */
#include "graphics_api/shader_program.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "code/console.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/plain_vertex_stage.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/vertex_format.h"

namespace {

// A program's index is its position here, so single programs are not removed. Holding them by
// unique_ptr keeps a pointer from ShaderProgram_Get valid when the vector grows, until
// ShaderPrograms_FreeAll.
std::vector<std::unique_ptr<ShaderProgram>>& Programs() {
    static std::vector<std::unique_ptr<ShaderProgram>> programs;
    return programs;
}

// Makes a stage's device shader with its blocks and samplers bound at their registers.
GpuHandle MakeShader(GpuStage stage, const ShaderStageInfo& info) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return 0;
    // The bindings point at the name strings inside info, so info must stay unchanged until
    // CreateShader has returned.
    std::vector<GpuShaderBinding> bindings;
    for (const ShaderCBufferInfo& c : info.cbuffers) bindings.push_back({c.name.c_str(), c.reg, false});
    for (const ShaderSamplerInfo& s : info.samplers) bindings.push_back({s.name.c_str(), s.reg, true});
    GpuHandle out = 0;
    if (HR_Failed(device->CreateShader(stage, info.bytecode.c_str(), bindings.data(),
                                       static_cast<int32_t>(bindings.size()), &out))) {
        return 0;
    }
    return out;
}

// Gives each constant buffer its device buffer. Clearing written makes it differ from the CPU
// copy, so the next ShaderProgram_ApplyConstantBuffers fills the new buffer, also with values set
// before a device reset. Buffers of size 0 get none and keep handle 0.
void MakeBuffers(ShaderProgram& p) {
    GpuDevice* device = GR_D3D_Device();
    for (ShaderConstantBuffer& c : p.cbuffers) {
        c.dirty = true;
        c.written.clear();
        if (device == nullptr || c.size <= 0) continue;
        const HResult hr = device->CreateBuffer(
            {GpuBufferKind::Constant, static_cast<uint32_t>(c.size), false}, nullptr, &c.buffer);
        // A failure is not reported while the device counts as lost.
        if (!GR_D3D_DeviceLost()) GR_CHECK(hr, "GR_D3D_Device->CreateBuffer");
    }
}

// The vertex-stage buffer the plain stage's one block is bound to, when it is the plain stage
// and its block is all there (a buffer the device would read past the end of is not trusted).
int32_t PlainMatrixBuffer(const ShaderProgram& p) {
    // The result is an index into p.cbuffers: 0, since vertex-stage buffers come first there, or
    // -1 when the stage does not qualify.
    if (!PlainVertexStage_Is(p.vsInfo.bytecode) || p.vsInfo.cbuffers.size() != 1) return -1;
    const ShaderCBufferInfo& c = p.vsInfo.cbuffers[0];
    if (c.name != kPlainVertexBlock || c.size < kPlainVertexBlockSize || p.cbuffers.empty()) return -1;
    return p.cbuffers[0].size >= kPlainVertexBlockSize ? 0 : -1;
}

// The sampler, uniform and vertex-input lists from the kept stage records.
void BuildLists(ShaderProgram& p) {
    // The lists are emptied first because this runs again after a device reset. The same records
    // and buffer sizes give the same order, so uniform handles found earlier still fit.
    p.samplers.clear();
    p.uniforms.clear();
    p.inputs.clear();
    const ShaderStageInfo* stages[2] = {&p.vsInfo, &p.psInfo};
    for (int32_t s = 0; s < 2; ++s) {
        for (const ShaderSamplerInfo& smp : stages[s]->samplers) p.samplers.push_back({smp.name, smp.reg, s});
    }
    // Records number buffers within their stage, while p.cbuffers holds the vertex buffers and
    // then the pixel buffers. With 2 vertex buffers, buffer 0 of the pixel stage is entry 2.
    const int32_t vertexBuffers = static_cast<int32_t>(p.vsInfo.cbuffers.size());
    for (int32_t s = 0; s < 2; ++s) {
        for (const ShaderUniformInfo& u : stages[s]->uniforms) {
            const int32_t cb = u.cbuffer + (s == 1 ? vertexBuffers : 0);
            if (u.cbuffer < 0 || cb >= static_cast<int32_t>(p.cbuffers.size())) continue;
            // A uniform that would reach past its buffer's CPU copy is dropped: every write
            // goes through offset and size, so this check keeps all of them inside.
            const int32_t room = p.cbuffers[static_cast<size_t>(cb)].size;
            // Comparing offset with room first keeps the subtraction from going negative. In a
            // 64-byte buffer, offset 48 with size 16 fits, and size 20 is dropped.
            if (u.offset < 0 || u.size < 0 || u.offset > room || u.size > room - u.offset) {
                DebugConsole_Printf("Shader uniform %s lies outside its constant buffer\n", u.name.c_str());
                continue;
            }
            p.uniforms.push_back({u.name, cb, u.offset, u.size, u.type, u.columns, u.rows, u.elements});
        }
    }
    for (const ShaderInputInfo& in : p.vsInfo.inputs) {
        p.inputs.push_back({Shader_UsageOfSemantic(in.semantic.c_str()), in.index});
    }
    p.plainMatrixBuffer = PlainMatrixBuffer(p);
}

// Releases the device side only: the CPU copies and stage records stay for a rebuild. Handles are
// zeroed, so a second call releases nothing twice. lastLayout has to go back to -1 together with
// the cleared cache, because InputLayout_Get uses it as an index without a range check.
void ReleaseDeviceObjects(ShaderProgram& p) {
    GpuDevice* device = GR_D3D_Device();
    auto release = [device](GpuHandle& h) {
        if (device != nullptr && h != 0) device->Release(h);
        h = 0;
    };
    release(p.vs);
    release(p.ps);
    for (ShaderConstantBuffer& c : p.cbuffers) release(c.buffer);
    for (InputLayoutCacheEntry& e : p.layouts) release(e.layout);
    p.layouts.clear();
    p.lastLayout = -1;
}

// The element a built-in format gives a usage: false for none.
bool BuiltinElement(int32_t format, int32_t usage, GpuElementFormat* f, uint32_t* offset) {
    struct Row {
        int32_t format, usage;
        GpuElementFormat f;
        uint32_t offset;
    };
    // Usages are the numbers Shader_UsageOfSemantic returns. In each format the last element ends
    // at the format number: for 36, Float2 at 28 takes 8 bytes, which makes 36.
    static constexpr Row kRows[] = {
        {16, 1, GpuElementFormat::Float3, 0},  {16, 2, GpuElementFormat::UByte4Norm, 12},
        {24, 4, GpuElementFormat::Float2, 0},  {24, 2, GpuElementFormat::UByte4Norm, 8},
        {24, 1, GpuElementFormat::Float3, 12}, {36, 1, GpuElementFormat::Float3, 0},
        {36, 3, GpuElementFormat::Float3, 12}, {36, 2, GpuElementFormat::UByte4Norm, 24},
        {36, 4, GpuElementFormat::Float2, 28},
    };
    for (const Row& r : kRows) {
        if (r.format == format && r.usage == usage) {
            *f = r.f;
            *offset = r.offset;
            return true;
        }
    }
    return false;
}

// Pairs each shader input with the vertex element that feeds it. An input without a match is left
// out, and a custom format that is not found gives an empty list. Custom formats match on usage
// and semantic index; built-in ones match on usage alone, so two texture-coordinate inputs would
// read the same bytes.
std::vector<GpuInputElement> Describe(int32_t format, const std::vector<ShaderVertexInput>& inputs) {
    std::vector<GpuInputElement> out;
    const VertexFormat* custom =
        (format & VERTEX_FORMAT_CUSTOM_BIT) != 0 ? VertexFormat_Find(format) : nullptr;
    for (const ShaderVertexInput& in : inputs) {
        const char* semantic = VertexUsage_Name(static_cast<uint32_t>(in.usage));
        if (custom != nullptr) {
            for (const VertexInputDesc& d : custom->descs) {
                if (static_cast<int32_t>(d.usage) == in.usage && d.semanticIndex == in.index) {
                    out.push_back({semantic, in.index, d.format, d.offset});
                    break;
                }
            }
            continue;
        }
        GpuElementFormat f{};
        uint32_t offset = 0;
        if ((format & VERTEX_FORMAT_CUSTOM_BIT) == 0 && BuiltinElement(format, in.usage, &f, &offset)) {
            out.push_back({semantic, in.index, f, offset});
        }
    }
    return out;
}

}  // namespace

// Usages count from 1 in the order of kNames and case is ignored, so "color" gives 2. A null or
// unknown name falls back to 4, the number of TEXCOORD.
int32_t Shader_UsageOfSemantic(const char* name) {
    static constexpr const char* kNames[] = {"POSITION",    "COLOR",        "NORMAL",    "TEXCOORD",
                                             "BLENDWEIGHT", "BLENDINDICES", "PSIZE",     "TANGENT",
                                             "BINORMAL",    "TESSFACTOR",   "POSITIONT", "FOG"};
    for (int32_t i = 0; i < 12; ++i) {
        if (name != nullptr && strcasecmp(name, kNames[i]) == 0) return i + 1;
    }
    return 4;
}

// Returns the new program's index, -1 when the vertex shader fails or -2 when the pixel shader
// does. A failed program is not added to the list, so it uses up no index.
int32_t ShaderProgram_Create(const ShaderStageInfo& vs, const ShaderStageInfo& ps) {
    auto p = std::make_unique<ShaderProgram>();
    p->vsInfo = vs;
    p->psInfo = ps;
    // Vertex buffers must go in before pixel buffers: BuildLists and PlainMatrixBuffer count on
    // that order.
    for (int32_t s = 0; s < 2; ++s) {
        for (const ShaderCBufferInfo& c : (s == 0 ? vs : ps).cbuffers) {
            ShaderConstantBuffer b;
            b.reg = c.reg;
            b.size = c.size;
            b.stage = s;
            // The size must not be negative here; ShaderStage_Read lets through 0 to 65536.
            // Uniforms start out as zero bytes.
            b.cpu.assign(static_cast<size_t>(c.size), 0);
            p->cbuffers.push_back(std::move(b));
        }
    }
    p->vs = MakeShader(GpuStage::Vertex, vs);
    if (p->vs == 0) return -1;
    p->ps = MakeShader(GpuStage::Pixel, ps);
    if (p->ps == 0) {
        // The vertex shader already exists at this point and has to be released before the program
        // is dropped.
        ReleaseDeviceObjects(*p);
        return -2;
    }
    // BuildLists checks uniforms against the sizes in p->cbuffers, so the buffer entries have to
    // be complete before it runs.
    MakeBuffers(*p);
    BuildLists(*p);
    Programs().push_back(std::move(p));
    return static_cast<int32_t>(Programs().size()) - 1;
}

ShaderProgram* ShaderProgram_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(Programs().size())) return nullptr;
    return Programs()[static_cast<size_t>(index)].get();
}

int32_t ShaderProgram_Count() {
    return static_cast<int32_t>(Programs().size());
}

// Returns the handle that ShaderProgram_SetUniformData takes, or -1. Asking for "tint" finds
// "tint" or "_tint", whichever is listed first, and vertex-stage uniforms are listed before
// pixel-stage ones.
int32_t ShaderProgram_FindUniform(const ShaderProgram& p, const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < p.uniforms.size(); ++i) {
        const std::string& n = p.uniforms[i].name;
        if (n == name || (n.size() > 1 && n[0] == '_' && n.compare(1, std::string::npos, name) == 0)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Unlike the uniform lookup, this returns the sampler's register and not its place in the list.
// "base" also finds "sampler__base".
int32_t ShaderProgram_FindSampler(const ShaderProgram& p, const char* name) {
    if (name == nullptr) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const ShaderSampler& s : p.samplers) {
        if (s.name == name || s.name == prefixed) return s.reg;
    }
    return -1;
}

bool ShaderProgram_SetUniformData(ShaderProgram& p, int32_t handle, const void* data, int32_t bytes,
                                  int32_t shaderKind) {
    // False is returned just for a bad handle or a negative byte count. Too little or too much
    // vector data prints a message, changes nothing and still returns true.
    if (handle < 0 || handle >= static_cast<int32_t>(p.uniforms.size()) || bytes < 0) return false;
    const ShaderUniform& u = p.uniforms[static_cast<size_t>(handle)];
    ShaderConstantBuffer& cb = p.cbuffers[static_cast<size_t>(u.cbuffer)];
    uint8_t* at = cb.cpu.data() + u.offset;
    const auto* in = static_cast<const uint8_t*>(data);
    // Vectors of fewer than four columns are packed one to a 16-byte slot. The column count
    // comes from the data file's description: one past 4 is not a vector, and is copied
    // plainly, clipped to the uniform, below.
    if (u.columns > 0 && u.columns < 4 && u.elements != 0 && u.rows == 1) {
        // For a three-column array an element is 12 bytes, so 30 bytes of input make 2 whole
        // elements, written at 0 and 16, and 6 bytes left over for offset 32.
        const int32_t element = u.columns * 4;
        const int32_t n = bytes / element;
        if (n < 1) {
            OutputConsole_Printf("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        // The last element needs only its own bytes, not a full slot. Three columns by 3 elements
        // take 2 * 16 + 12 = 44 bytes, so a uniform of that size accepts 3 elements and refuses 4,
        // which need 60.
        if (int64_t{n} * 16 - 16 + element > u.size) {
            OutputConsole_Printf("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        for (int32_t k = 0; k < n; ++k)
            std::memcpy(at + k * 16, in + k * element, static_cast<size_t>(element));
        // A partial element left over goes to the next slot, clipped to the uniform.
        const int32_t rest = bytes - n * element;
        // This can be negative when the last slot is not padded: 44 - 3 * 16 = -4. The test for
        // room > 0 then skips the copy.
        const int32_t room = u.size - n * 16;
        if (rest > 0 && room > 0)
            std::memcpy(at + n * 16, in + n * element, static_cast<size_t>(std::min(rest, room)));
    } else if (shaderKind == 1 && u.columns == 4 && u.rows == 4 && u.type == 5) {
        // Only whole matrices that fit both the input and the uniform are written: 100 bytes of
        // input give one.
        const int32_t count = std::min(bytes / 64, u.size / 64);
        for (int32_t m = 0; m < count; ++m) {
            // Each matrix is transposed on its way in, so source[1] lands in out[4]. Going through
            // local arrays means the caller's bytes need no float alignment.
            float source[16], out[16];
            std::memcpy(source, in + m * 64, 64);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) out[r * 4 + c] = source[c * 4 + r];
            std::memcpy(at + m * 64, out, 64);
        }
    } else {
        std::memcpy(at, in, static_cast<size_t>(std::min(bytes, u.size)));
    }
    // The device sees the new bytes at the next ShaderProgram_ApplyConstantBuffers, so that must
    // run between setting uniforms and drawing.
    cb.dirty = true;
    return true;
}

void ShaderProgram_ApplyConstantBuffers(ShaderProgram& p) {
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    for (ShaderConstantBuffer& c : p.cbuffers) {
        if (c.dirty && c.buffer != 0) {
            // written holds the bytes last uploaded. Setting a uniform to the value it already had
            // marks the buffer dirty but costs no upload.
            if (c.written != c.cpu) {
                device->UpdateSubresource(c.buffer, 0, c.cpu.data(), static_cast<uint32_t>(c.size));
                c.written = c.cpu;
            }
            c.dirty = false;
        }
        // Binding is done for clean buffers too, since another program may have bound its own at
        // the same register.
        device->SetConstantBuffer(c.stage == 0 ? GpuStage::Vertex : GpuStage::Pixel, c.reg, c.buffer);
    }
}

// Looks at the layout used last, then through the cache, and makes a new one on a miss. The key is
// the format alone, so a cache must serve one vertex shader and its inputs, and last must be reset
// to -1 whenever the cache is cleared.
GpuHandle InputLayout_Get(int32_t format, int32_t* last, std::vector<InputLayoutCacheEntry>* cache,
                          const std::vector<ShaderVertexInput>& inputs, GpuHandle vertexShader) {
    if (*last != -1 && (*cache)[static_cast<size_t>(*last)].format == format) {
        return (*cache)[static_cast<size_t>(*last)].layout;
    }
    for (size_t i = 0; i < cache->size(); ++i) {
        if ((*cache)[i].format == format) {
            *last = static_cast<int32_t>(i);
            return (*cache)[i].layout;
        }
    }
    InputLayoutCacheEntry entry;
    entry.format = format;
    const std::vector<GpuInputElement> elements = Describe(format, inputs);
    GpuDevice* device = GR_D3D_Device();
    if (!elements.empty() && device != nullptr) {
        if (HR_Failed(device->CreateInputLayout(elements.data(), static_cast<int32_t>(elements.size()),
                                                vertexShader, &entry.layout))) {
            entry.layout = 0;
            DebugConsole_Printf(
                "Could not generate input layout (is there a mismatch between your shader and vertex "
                "format?)\n");
        }
    }
    // A layout that could not be made is cached as 0 as well, so the attempt and its message are
    // not repeated for that format while the cache lasts.
    cache->push_back(entry);
    *last = static_cast<int32_t>(cache->size()) - 1;
    return entry.layout;
}

GpuHandle ShaderProgram_GetInputLayout(ShaderProgram& p, int32_t format) {
    return InputLayout_Get(format, &p.lastLayout, &p.layouts, p.inputs, p.vs);
}

// Stricter than Describe, which leaves out inputs it cannot match: here one missing input is
// enough for false. Position and colour fit format 16, but adding a texture coordinate does not. A
// program without inputs fits any format lacking the custom bit.
bool ShaderProgram_FitsBuiltinFormat(const ShaderProgram& p, int32_t format) {
    if ((format & VERTEX_FORMAT_CUSTOM_BIT) != 0) return false;
    GpuElementFormat f{};
    uint32_t offset = 0;
    for (const ShaderVertexInput& in : p.inputs)
        if (!BuiltinElement(format, in.usage, &f, &offset)) return false;
    return true;
}

// With the lists empty, name lookups return -1 and uniform writes are refused until the rebuild.
// Constant buffer entries stay, and with them the values set so far.
void ShaderPrograms_ReleaseDevice() {
    for (auto& p : Programs()) {
        ReleaseDeviceObjects(*p);
        p->samplers.clear();
        p->uniforms.clear();
        p->inputs.clear();
    }
}

void ShaderPrograms_RecreateDevice() {
    for (auto& p : Programs()) {
        p->vs = MakeShader(GpuStage::Vertex, p->vsInfo);
        p->ps = p->vs != 0 ? MakeShader(GpuStage::Pixel, p->psInfo) : 0;
        // A program that fails to rebuild stays in its place with no shaders and empty lists, so
        // the indices of the others do not shift.
        if (p->vs == 0 || p->ps == 0) {
            ReleaseDeviceObjects(*p);
            continue;
        }
        MakeBuffers(*p);
        BuildLists(*p);
    }
}

// Device objects are released explicitly before the programs go. Indices and pointers handed out
// earlier are invalid afterwards.
void ShaderPrograms_FreeAll() {
    for (auto& p : Programs()) ReleaseDeviceObjects(*p);
    Programs().clear();
}
