#include "host/gpu_gl.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/gl_program_cache.h"
#include "host/gpu_gl_context.h"
#include "host/gpu_present.h"

namespace {

// The largest side of a texture or back buffer made here.
constexpr int32_t kLargestSide = 16384;

// The vertices drawn into a window's frame after which the driver is asked to start on them
// (glFlush). A software driver rasterises on its worker threads only once asked (a flush or
// the swap), and the swap waits for the whole frame: asked every few thousand vertices, the
// workers draw the frame's first sprites while its later ones are still written and set up,
// instead of all of them after the last. Offscreen presents wait for nothing, so the workers
// already draw one frame while the next is written, and more pieces would only cost more.
constexpr uint32_t kStartDriverVertices = 6 * 1024;

GLenum BlendFactor(int32_t code) {
    switch (code) {
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 14:
            return GL_CONSTANT_COLOR;
        case 15:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ZERO;
    }
}

GLenum Comparison(int32_t code) {
    static const GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return code >= 1 && code <= 7 ? table[code - 1] : GL_ALWAYS;
}

GLenum StencilOp(int32_t code) {
    static const GLenum table[] = {GL_ZERO,   GL_REPLACE,   GL_INCR,     GL_DECR,
                                   GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return code >= 2 && code <= 8 ? table[code - 2] : GL_KEEP;
}

GLenum Topology(GpuTopology t) {
    switch (t) {
        case GpuTopology::LineList:
            return GL_LINES;
        case GpuTopology::LineStrip:
            return GL_LINE_STRIP;
        case GpuTopology::TriangleList:
            return GL_TRIANGLES;
        case GpuTopology::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_POINTS;
    }
}

void SetCapability(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

enum class Kind : uint8_t { Buffer, Texture, Blend, DepthStencil, Rasterizer, Sampler, Shader, Layout };

struct Shader {
    GpuStage stage = GpuStage::Vertex;
    GLuint name = 0;
    // Compiled yet: a shader the program cache knows to compile waits until a program that
    // has no binary needs it (source kept till then).
    bool compiled = false;
    std::string source;
    GLCacheKey key;
    std::vector<std::pair<std::string, int32_t>> blocks;    // block name with suffix, binding
    std::vector<std::pair<std::string, int32_t>> samplers;  // uniform name, texture unit
    std::vector<std::string> inputs;                        // active "in_*" attributes (vertex stage)
};

struct Object {
    Kind kind = Kind::Buffer;
    GLuint name = 0;  // buffer, texture or sampler
    GLuint framebuffer = 0, depth = 0;
    GLuint msFramebuffer = 0, msColour = 0, msDepth = 0;  // a multisampled render target's twin
    // A clear of the depth and stencil buffer not made yet: most frames never test either, and
    // a full clear is a pass over the buffer. Made before anything reads or writes them.
    bool depthClearPending = false;
    float clearDepth = 1.0f;
    uint8_t clearStencil = 0;
    // depth holds a stencil buffer alone (a quarter of the size): made so while only stencil
    // has been used, and widened to depth and stencil at the first use of depth. Until then
    // no draw has tested or written depth, so its depth is the last depth clear's, if any.
    bool stencilOnly = false;
    bool depthCleared = false;
    float clearedDepth = 1.0f;
    GpuBufferDesc buffer;
    GpuTextureDesc texture;
    GpuBlendDesc blend;
    GpuDepthStencilDesc depthStencil;
    GpuRasterizerDesc rasterizer;
    Shader shader;
    std::vector<GpuInputElement> layout;
    std::vector<std::string> layoutNames;  // "in_<SEMANTIC><index>"
};

// How a texel format is stored and passed on this device.
struct GLTexelFormat {
    GLenum internal, format, type;
};
GLTexelFormat TexelFormat(GpuTextureFormat f) {
    switch (f) {
        case GpuTextureFormat::BGRA4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case GpuTextureFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case GpuTextureFormat::RG8:
            return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case GpuTextureFormat::R16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT};
        case GpuTextureFormat::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT};
        case GpuTextureFormat::RGBA16F:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
        case GpuTextureFormat::RGBA32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case GpuTextureFormat::WhiteA8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case GpuTextureFormat::RGBA8:
            break;
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// A WhiteA8 texture keeps its alpha alone, in the red channel, and samples as white with
// that alpha; it is passed in and read back as RGBA8.
void SampleRedAsWhiteAlpha() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
}

// The alpha bytes of count RGBA8 texels.
std::vector<uint8_t> AlphaOf(const void* rgba, size_t count) {
    std::vector<uint8_t> alpha(count);
    const auto* texel = static_cast<const uint8_t*>(rgba);
    for (size_t i = 0; i < count; ++i) alpha[i] = texel[i * 4 + 3];
    return alpha;
}

// The count alpha bytes at the start of out spread, in place, into white RGBA8 texels.
void WhiteFromAlpha(uint8_t* out, size_t count) {
    for (size_t i = count; i-- > 0;) {
        const uint8_t a = out[i];
        out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 255;
        out[i * 4 + 3] = a;
    }
}

// Puts back the texture bound on the active unit when it goes: making or filling a texture
// binds it there, and the drawing state above believes the unit still holds the texture it
// bound last (a surface made mid-frame was sampled in place of the texture drawn next).
struct KeepBoundTexture {
    GLint name = 0;
    KeepBoundTexture() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &name); }
    ~KeepBoundTexture() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name)); }
    KeepBoundTexture(const KeepBoundTexture&) = delete;
    KeepBoundTexture& operator=(const KeepBoundTexture&) = delete;
};

// One enabled vertex attribute: the location a program reads it at and where each vertex
// holds it.
struct AttributePointer {
    GLuint location = 0;
    GpuElementFormat format = GpuElementFormat::Float1;
    uint32_t offset = 0;
    bool operator==(const AttributePointer&) const = default;
};

struct Program {
    GLuint name = 0;
    std::unordered_map<std::string, GLint> attributes;
    // The attributes each input layout feeds this program, worked out at its first draw.
    std::unordered_map<GpuHandle, std::vector<AttributePointer>> pointers;
};

class GLDevice : public GpuDevice, public GpuTexturePresenter {
public:
    GLDevice(std::unique_ptr<GpuGLContext> context, int32_t w, int32_t h, const std::string& programFolder)
        : context_(std::move(context)), programCache_(programFolder, DriverName()) {
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glFrontFace(GL_CW);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ResizeBuffers(w, h);
    }
    ~GLDevice() override {
        std::vector<GpuHandle> handles;
        for (auto& entry : objects_) handles.push_back(entry.first);
        for (GpuHandle h : handles) Release(h);
        if (backBufferObject_.name != 0) DestroyTextureObject(backBufferObject_);
        if (compositeFramebuffer_ != 0) glDeleteFramebuffers(1, &compositeFramebuffer_);
        glDeleteVertexArrays(1, &vao_);
    }

    std::string Describe() const override {
        return std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " on " +
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + " (" + context_->Kind() + ")";
    }

    HResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuHandle* out) override {
        *out = 0;
        if (desc.size == 0) return HR_E_INVALIDARG;
        Object o;
        o.kind = Kind::Buffer;
        o.buffer = desc;
        glGenBuffers(1, &o.name);
        const GLenum target = Target(desc);
        glBindBuffer(target, o.name);
        // Constant buffers are refilled whenever their values change, so they are made for
        // dynamic use: Mesa formats a performance warning at every refill of a buffer made for
        // static use, whether or not anything reads its debug output.
        const GLenum usage = desc.dynamic                           ? GL_STREAM_DRAW
                             : desc.kind == GpuBufferKind::Constant ? GL_DYNAMIC_DRAW
                                                                    : GL_STATIC_DRAW;
        glBufferData(target, desc.size, initial, usage);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            glDeleteBuffers(1, &o.name);
            return HR_E_OUTOFMEMORY;
        }
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    HResult Map(GpuHandle buffer, GpuMapMode mode, void** out) override {
        *out = nullptr;
        Object* o = Find(buffer, Kind::Buffer);
        if (o == nullptr || !o->buffer.dynamic) return HR_E_INVALIDARG;
        const GLenum target = Target(o->buffer);
        glBindBuffer(target, o->name);
        const GLbitfield access =
            GL_MAP_WRITE_BIT |
            (mode == GpuMapMode::WriteDiscard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
        *out = glMapBufferRange(target, 0, o->buffer.size, access);
        return *out != nullptr ? HR_S_OK : HR_E_FAIL;
    }

    void Unmap(GpuHandle buffer) override {
        Object* o = Find(buffer, Kind::Buffer);
        if (o == nullptr) return;
        glBindBuffer(Target(o->buffer), o->name);
        glUnmapBuffer(Target(o->buffer));
    }

    void UpdateSubresource(GpuHandle buffer, uint32_t offset, const void* data, uint32_t size) override {
        Object* o = Find(buffer, Kind::Buffer);
        if (o == nullptr || offset > o->buffer.size || size > o->buffer.size - offset) return;
        glBindBuffer(Target(o->buffer), o->name);
        glBufferSubData(Target(o->buffer), offset, size, data);
    }

    HResult CreateTexture2D(const GpuTextureDesc& desc, const void* pixels, GpuHandle* out) override {
        *out = 0;
        Object o;
        if (!MakeTextureObject(desc, pixels, &o, desc.presented && context_->HasWindow()))
            return HR_E_INVALIDARG;
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    HResult ReadPixels(GpuHandle texture, int32_t x, int32_t y, int32_t w, int32_t h, void* out) override {
        if (texture == 0 && !MakeBackBuffer()) return HR_E_OUTOFMEMORY;
        const Object* o = texture == 0 ? &backBufferObject_ : Find(texture, Kind::Texture);
        if (o == nullptr || x < 0 || y < 0 || w <= 0 || h <= 0 || x > o->texture.width - w ||
            y > o->texture.height - h) {
            return HR_E_INVALIDARG;
        }
        GLuint fb = o->framebuffer;
        GLuint scratch = 0;
        if (fb == 0) {
            glGenFramebuffers(1, &scratch);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o->name, 0);
        } else {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        }
        const GLTexelFormat f = TexelFormat(o->texture.format);
        glReadPixels(x, y, w, h, f.format, f.type, out);
        if (o->texture.format == GpuTextureFormat::WhiteA8)
            WhiteFromAlpha(static_cast<uint8_t*>(out), static_cast<size_t>(w) * static_cast<size_t>(h));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (scratch != 0) glDeleteFramebuffers(1, &scratch);
        return HR_S_OK;
    }

    HResult UpdateTexture(GpuHandle texture, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h,
                          const void* pixels) override {
        const Object* o = Find(texture, Kind::Texture);
        if (o == nullptr || pixels == nullptr || level < 0 || level >= o->texture.mipLevels)
            return HR_E_INVALIDARG;
        const int32_t levelW = std::max(1, o->texture.width >> level),
                      levelH = std::max(1, o->texture.height >> level);
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > levelW - w || y > levelH - h) return HR_E_INVALIDARG;
        // Row 0 of a texture is its first row in memory, as CreateTexture2D stores it.
        const KeepBoundTexture keep;
        glBindTexture(GL_TEXTURE_2D, o->name);
        const GLTexelFormat f = TexelFormat(o->texture.format);
        std::vector<uint8_t> alpha;
        if (o->texture.format == GpuTextureFormat::WhiteA8)
            alpha = AlphaOf(pixels, static_cast<size_t>(w) * static_cast<size_t>(h));
        glTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, f.format, f.type,
                        alpha.empty() ? pixels : alpha.data());
        return HR_S_OK;
    }

    bool FormatSupported(GpuTextureFormat format) const override {
        // Every format here is one a 3.3 core context must be able to sample and draw into;
        // a newer context is asked whether it also blends into it.
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major < 4 || (major == 4 && minor < 2)) return true;
        const GLenum internal = TexelFormat(format).internal;
        for (GLenum query : {GL_INTERNALFORMAT_SUPPORTED, GL_FRAGMENT_TEXTURE, GL_FRAMEBUFFER_RENDERABLE,
                             GL_FRAMEBUFFER_BLEND}) {
            GLint answer = 0;
            glGetInternalformativ(GL_TEXTURE_2D, internal, query, 1, &answer);
            if (answer != GL_TRUE && answer != GL_FULL_SUPPORT && answer != GL_CAVEAT_SUPPORT) return false;
        }
        return true;
    }

    int32_t MaxTextureSize() const override {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        return size;
    }

    // State objects are their descriptions, applied when bound.
    HResult CreateBlendState(const GpuBlendDesc& desc, GpuHandle* out) override {
        return AddState(Kind::Blend, &Object::blend, desc, out);
    }
    HResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuHandle* out) override {
        return AddState(Kind::DepthStencil, &Object::depthStencil, desc, out);
    }
    HResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuHandle* out) override {
        return AddState(Kind::Rasterizer, &Object::rasterizer, desc, out);
    }
    HResult CreateSamplerState(const GpuSamplerDesc& d, GpuHandle* out) override {
        Object o;
        o.kind = Kind::Sampler;
        glGenSamplers(1, &o.name);
        const GLenum minFilter = d.linearMin
                                     ? (d.linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (d.linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(o.name, GL_TEXTURE_MIN_FILTER,
                            d.anisotropic ? GL_LINEAR_MIPMAP_LINEAR : minFilter);
        glSamplerParameteri(o.name, GL_TEXTURE_MAG_FILTER,
                            d.linearMag || d.anisotropic ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(o.name, GL_TEXTURE_WRAP_S, d.wrapU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glSamplerParameteri(o.name, GL_TEXTURE_WRAP_T, d.wrapV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glSamplerParameterf(o.name, GL_TEXTURE_MIN_LOD, d.minLod);
        glSamplerParameterf(o.name, GL_TEXTURE_MAX_LOD, d.maxLod);
        glSamplerParameterf(o.name, GL_TEXTURE_LOD_BIAS, d.lodBias);
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    HResult CreateShader(GpuStage stage, const char* source, const GpuShaderBinding* bindings, int32_t count,
                         GpuHandle* out) override {
        *out = 0;
        if (source == nullptr || std::strncmp(source, "#version", 8) != 0) return HR_E_INVALIDARG;
        Object o;
        o.kind = Kind::Shader;
        o.shader.stage = stage;
        o.shader.name = glCreateShader(stage == GpuStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        o.shader.key = programCache_.ShaderKey(stage == GpuStage::Vertex ? 0 : 1, source);
        if (std::optional<std::vector<std::string>> known = programCache_.FindShader(o.shader.key)) {
            o.shader.source = source;
            o.shader.inputs = std::move(*known);
        } else {
            if (!Compile(o.shader, source)) {
                glDeleteShader(o.shader.name);
                return HR_E_INVALIDARG;
            }
            if (stage == GpuStage::Vertex) o.shader.inputs = ActiveInputs(o.shader.name);
            programCache_.KeepShader(o.shader.key, o.shader.inputs);
        }
        const char* suffix = stage == GpuStage::Vertex ? "_vs" : "_ps";
        const int32_t base = stage == GpuStage::Vertex ? 0 : 16;
        for (int32_t i = 0; i < count; ++i) {
            if (bindings[i].sampler) {
                o.shader.samplers.emplace_back(bindings[i].name, bindings[i].slot);
            } else {
                o.shader.blocks.emplace_back(std::string(bindings[i].name) + suffix, base + bindings[i].slot);
            }
        }
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    HResult CreateInputLayout(const GpuInputElement* elements, int32_t count, GpuHandle vertexShader,
                              GpuHandle* out) override {
        *out = 0;
        const Object* vs = Find(vertexShader, Kind::Shader);
        if (count <= 0 || vs == nullptr) return HR_E_INVALIDARG;
        Object o;
        o.kind = Kind::Layout;
        for (int32_t i = 0; i < count; ++i) {
            o.layout.push_back(elements[i]);
            o.layoutNames.push_back("in_" + std::string(elements[i].semantic) +
                                    std::to_string(elements[i].index));
        }
        // Like Direct3D, a layout must feed every input the vertex shader reads.
        for (const std::string& input : vs->shader.inputs) {
            if (std::find(o.layoutNames.begin(), o.layoutNames.end(), input) == o.layoutNames.end()) {
                return HR_E_INVALIDARG;
            }
        }
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    void Release(GpuHandle handle) override {
        auto it = objects_.find(handle);
        if (it == objects_.end()) return;
        Object& o = it->second;
        switch (o.kind) {
            case Kind::Buffer:
                glDeleteBuffers(1, &o.name);
                break;
            case Kind::Texture:
                DestroyTextureObject(o);
                break;
            case Kind::Sampler:
                glDeleteSamplers(1, &o.name);
                break;
            case Kind::Shader:
                ForgetPrograms(handle);
                glDeleteShader(o.shader.name);
                break;
            default:
                break;
        }
        if (target_ == handle || (composite_ && InComposite(handle))) SetRenderTarget(0);
        objects_.erase(it);
    }

    void SetBlendState(GpuHandle state) override {
        const Object* o = Find(state, Kind::Blend);
        const GpuBlendDesc d = o != nullptr ? o->blend : GpuBlendDesc{};
        SetCapability(GL_BLEND, d.enable);
        glBlendFuncSeparate(BlendFactor(d.srcColour), BlendFactor(d.destColour), BlendFactor(d.srcAlpha),
                            BlendFactor(d.destAlpha));
        glBlendEquation(GL_FUNC_ADD);
        glBlendColor(0, 0, 0, 0);
        glColorMask(d.writeMask & 1, (d.writeMask >> 1) & 1, (d.writeMask >> 2) & 1, (d.writeMask >> 3) & 1);
    }

    void SetDepthStencilState(GpuHandle state, uint32_t ref) override {
        const Object* o = Find(state, Kind::DepthStencil);
        const GpuDepthStencilDesc d = o != nullptr ? o->depthStencil : GpuDepthStencilDesc{};
        SetCapability(GL_DEPTH_TEST, d.depthEnable);
        depthStencilUsed_ = d.depthEnable || d.stencilEnable;
        depthUsed_ = d.depthEnable;
        glDepthFunc(Comparison(d.depthFunc));
        glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
        SetCapability(GL_STENCIL_TEST, d.stencilEnable);
        glStencilFunc(Comparison(d.stencilFunc), static_cast<GLint>(ref & 0xFF), d.readMask);
        glStencilMask(d.writeMask);
        glStencilOp(StencilOp(d.failOp), StencilOp(d.depthFailOp), StencilOp(d.passOp));
    }

    void SetRasterizerState(GpuHandle state) override {
        const Object* o = Find(state, Kind::Rasterizer);
        const GpuRasterizerDesc d = o != nullptr ? o->rasterizer : GpuRasterizerDesc{};
        glPolygonMode(GL_FRONT_AND_BACK, d.wireframe ? GL_LINE : GL_FILL);
        if (d.cull == 2 || d.cull == 3) {
            glEnable(GL_CULL_FACE);
            glCullFace(d.cull == 2 ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }

    void SetSampler(int32_t stage, GpuHandle sampler) override {
        if (stage < 0 || stage >= 8) return;
        const Object* o = Find(sampler, Kind::Sampler);
        glBindSampler(static_cast<GLuint>(stage), o != nullptr ? o->name : 0);
    }

    void SetTexture(int32_t stage, GpuHandle texture) override {
        if (stage < 0 || stage >= 8) return;
        const Object* o = Find(texture, Kind::Texture);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
        glBindTexture(GL_TEXTURE_2D, o != nullptr ? o->name : 0);
    }

    void SetConstantBuffer(GpuStage stage, int32_t slot, GpuHandle buffer) override {
        if (slot < 0 || slot >= 14) return;
        const Object* o = Find(buffer, Kind::Buffer);
        const GLuint index = static_cast<GLuint>((stage == GpuStage::Vertex ? 0 : 16) + slot);
        glBindBufferBase(GL_UNIFORM_BUFFER, index, o != nullptr ? o->name : 0);
    }

    void SetVertexBuffer(GpuHandle buffer, uint32_t stride, uint32_t offset) override {
        vertexBuffer_ = buffer;
        stride_ = stride;
        offset_ = offset;
    }
    void SetInputLayout(GpuHandle layout) override { layout_ = layout; }
    void SetShaders(GpuHandle vs, GpuHandle ps) override {
        vs_ = vs;
        ps_ = ps;
    }
    void SetTopology(GpuTopology topology) override { topology_ = topology; }

    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override {
        glViewport(x, y, w, h);
        glDepthRange(0.0, 1.0);
    }
    void SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        glScissor(left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0);
    }

    void SetRenderTarget(GpuHandle texture) override {
        Object* o = texture == 0 ? &backBufferObject_ : Find(texture, Kind::Texture);
        if (o == nullptr || !o->texture.renderTarget) o = &backBufferObject_, texture = 0;
        target_ = texture;
        composite_ = false;
        // A back buffer without storage yet is bound when it is made (MakeBackBuffer).
        if (o == &backBufferObject_ && o->name == 0) return;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, o->msFramebuffer != 0 ? o->msFramebuffer : o->framebuffer);
    }

    void SetRenderTargets(const GpuHandle* colours, int32_t count, GpuHandle depth) override {
        GpuHandle slots[kGpuMaxRenderTargets] = {};
        int32_t used = 0;
        for (int32_t i = 0; i < std::clamp(count, 0, kGpuMaxRenderTargets); ++i) {
            const Object* o = Find(colours[i], Kind::Texture);
            if (o != nullptr && o->texture.renderTarget) slots[i] = colours[i], ++used;
        }
        const Object* d = Find(depth, Kind::Texture);
        if (d != nullptr && !d->texture.renderTarget) d = nullptr;
        // One target with its own depth buffer, or nothing: the target's own framebuffer.
        if ((used == 1 && slots[0] != 0 && depth == slots[0]) || (used == 0 && d == nullptr)) {
            SetRenderTarget(slots[0]);
            return;
        }
        // The set's depth buffer is made whole, and cleared as asked, before it joins the set.
        if (Object* o = Find(depth, Kind::Texture)) UseDepthBuffer(*o, true);
        if (!BindComposite(slots, d)) {
            SetRenderTarget(slots[0]);
            return;
        }
        std::copy(std::begin(slots), std::end(slots), compositeTargets_);
        compositeDepth_ = d != nullptr ? depth : 0;
        target_ = slots[0];
        composite_ = true;
    }

    void ResolveTexture(GpuHandle texture) override {
        const Object* o = Find(texture, Kind::Texture);
        if (o == nullptr || o->msFramebuffer == 0) return;
        GLint draw = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        ScopedClearState keep;  // the blit obeys the scissor test
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, o->msFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, o->framebuffer);
        glBlitFramebuffer(0, 0, o->texture.width, o->texture.height, 0, 0, o->texture.width,
                          o->texture.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    }

    void ClearRenderTarget(const float rgba[4]) override {
        // The whole of a back buffer not made yet: it is made with this clear.
        if (BackBufferWaiting()) {
            std::copy(rgba, rgba + 4, backBufferClear_);
            backBufferClearPending_ = true;
            return;
        }
        ScopedClearState keep;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void ClearDepthStencil(float depth, uint8_t stencil) override {
        if (BackBufferWaiting()) return;  // the back buffer has neither buffer

        // A single target's own buffer waits until a draw tests or writes it (and is made then
        // when it does not exist yet).
        Object* o = composite_ || target_ == 0 ? nullptr : Find(target_, Kind::Texture);
        if (o != nullptr && o->texture.depth && o->msFramebuffer == 0) {
            o->depthClearPending = true;
            o->clearDepth = depth;
            o->clearStencil = stencil;
            return;
        }
        ClearBoundDepthStencil(depth, stencil);
    }

    void Draw(uint32_t count, uint32_t start) override {
        const Object* buffer = Find(vertexBuffer_, Kind::Buffer);
        const Object* layout = Find(layout_, Kind::Layout);
        Program* program = ProgramFor(vs_, ps_);
        if (buffer == nullptr || layout == nullptr || program == nullptr || count == 0) return;
        if (BackBufferWaiting() && !MakeBackBuffer()) return;
        if (depthStencilUsed_ && !composite_) {
            if (Object* target = Find(target_, Kind::Texture)) UseDepthBuffer(*target, depthUsed_);
        }
        glUseProgram(program->name);
        // An offset of whole vertices becomes the first vertex drawn, so the attributes point
        // at the buffer's start and draws one after another from one buffer keep the same
        // vertex arrays: GL then has no vertex set-up to validate again.
        // Draws whose programs read the same elements at the same locations share the arrays
        // too (the built-in pairs and the game's shaders get one location each for position,
        // colour and texture coordinates), so a shader switch between draws from one buffer
        // sets no vertex state either.
        const bool whole = stride_ != 0 && offset_ % stride_ == 0;
        const VertexArrays wanted{vertexBuffer_, stride_, whole ? 0 : offset_};
        const std::vector<AttributePointer>& pointers = PointersFor(*program, layout_, *layout);
        if (!(wanted == arrays_) || pointers != pointers_) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
            for (GLuint i = 0; i < enabledAttributes_; ++i) glDisableVertexAttribArray(i);
            enabledAttributes_ = 0;
            for (const AttributePointer& a : pointers) Point(a, wanted.base);
            arrays_ = wanted;
            pointers_ = pointers;
        }
        const uint32_t first = start + (whole ? offset_ / stride_ : 0);
        glDrawArrays(Topology(topology_), static_cast<GLint>(first), static_cast<GLsizei>(count));
        verticesUnflushed_ += count;
        if (verticesUnflushed_ >= kStartDriverVertices && context_->HasWindow()) {
            glFlush();
            verticesUnflushed_ = 0;
        }
    }

    // Each set draws one triangle of three equal vertices, which covers no pixel, into a
    // scratch target through a vertex array of its own: llvmpipe builds its code for the
    // program (vertex stage, triangle set-up, pixel stage) while validating the draw, so the
    // frame's first draw with the set finds it made. Every binding is put back.
    void PrepareDraws(const GpuPreparedDraw* draws, int32_t count) override {
        if (draws == nullptr || count <= 0) return;
        GLint drawFramebuffer = 0, arrayBuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        // Plain RGBA8, as the surfaces most drawing goes into are stored.
        Object target;
        GpuTextureDesc desc{1, 1, true, false};
        if (!MakeTextureObject(desc, nullptr, &target)) return;
        GLuint array = 0, buffer = 0;
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        for (int32_t i = 0; i < count; ++i) PrepareDraw(draws[i]);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &array);
        DestroyTextureObject(target);
    }

    int32_t MaxSamples() const override {
        GLint samples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        return samples;
    }

    void BackBufferSize(int32_t* w, int32_t* h) const override {
        *w = backBufferObject_.texture.width;
        *h = backBufferObject_.texture.height;
    }

    // The new back buffer's storage is made at its first use (MakeBackBuffer), not here: the
    // driver writes every byte of a texture it makes, and frames that reach the window
    // straight from their screen texture (PresentTexture) never use the back buffer at all.
    HResult ResizeBuffers(int32_t w, int32_t h) override {
        if (w <= 0 || h <= 0) return HR_E_INVALIDARG;
        if (w > kLargestSide || h > kLargestSide) return HR_E_OUTOFMEMORY;
        if (backBufferObject_.name != 0) DestroyTextureObject(backBufferObject_);
        backBufferObject_ = Object{};
        backBufferObject_.kind = Kind::Texture;
        backBufferObject_.texture = GpuTextureDesc{w, h, true, false};
        backBufferClearPending_ = false;
        if (target_ == 0 && !composite_) SetRenderTarget(0);
        return HR_S_OK;
    }

    HResult Present(int32_t interval) override {
        if (context_->HasWindow()) {
            if (!MakeBackBuffer()) return HR_E_OUTOFMEMORY;
            int ww = 0, wh = 0;
            context_->WindowSize(&ww, &wh);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, backBufferObject_.framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDisable(GL_SCISSOR_TEST);
            // The back buffer's row 0 is the top; the window's is the bottom.
            glBlitFramebuffer(0, 0, backBufferObject_.texture.width, backBufferObject_.texture.height, 0, wh,
                              ww, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glEnable(GL_SCISSOR_TEST);
            context_->Swap(interval);
            RebindTargets();
        } else {
            glFlush();
        }
        verticesUnflushed_ = 0;
        return glGetError() == GL_OUT_OF_MEMORY ? HR_E_OUTOFMEMORY : HR_S_OK;
    }

    bool CanPresentTexture(GpuHandle texture) const override {
        const auto it = objects_.find(texture);
        if (it == objects_.end() || it->second.kind != Kind::Texture) return false;
        const Object& o = it->second;
        // A multisampled target's picture is in its twin until resolved: drawn with a quad.
        return o.framebuffer != 0 && o.msFramebuffer == 0 && o.texture.format == GpuTextureFormat::RGBA8 &&
               o.texture.width == backBufferObject_.texture.width &&
               o.texture.height == backBufferObject_.texture.height;
    }

    HResult PresentTexture(GpuHandle texture, int32_t interval) override {
        if (!CanPresentTexture(texture)) return HR_E_NOTIMPL;
        const Object& o = *Find(texture, Kind::Texture);
        {
            ScopedClearState keep;  // the copy obeys neither the scissor box nor the masks
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, o.framebuffer);
            const int32_t w = o.texture.width, h = o.texture.height;
            if (context_->HasWindow()) {
                int ww = 0, wh = 0;
                context_->WindowSize(&ww, &wh);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                // The texture's row 0 is the top; the window's is the bottom. At the window's
                // own size no pixel needs filtering, and a texture stored in the window's byte
                // order (WindowOrderLevel) is then copied as it is.
                glBlitFramebuffer(0, 0, w, h, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT,
                                  ww == w && wh == h ? GL_NEAREST : GL_LINEAR);
            } else if (MakeBackBuffer()) {
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferObject_.framebuffer);
                glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
        if (context_->HasWindow()) {
            context_->Swap(interval);
        } else {
            glFlush();
        }
        verticesUnflushed_ = 0;
        RebindTargets();
        return glGetError() == GL_OUT_OF_MEMORY ? HR_E_OUTOFMEMORY : HR_S_OK;
    }

private:
    // The back buffer is the current target and has no storage yet.
    bool BackBufferWaiting() const { return target_ == 0 && !composite_ && backBufferObject_.name == 0; }

    // Makes the back buffer's storage if it has none, gives it the clear made while it had
    // none (a fresh texture's contents otherwise, as one made at ResizeBuffers), and binds it
    // for drawing when it is the current target. False when it cannot be made.
    bool MakeBackBuffer() {
        if (backBufferObject_.name != 0) return true;
        Object fresh;
        if (!MakeTextureObject(backBufferObject_.texture, nullptr, &fresh)) return false;
        backBufferObject_ = std::move(fresh);
        if (backBufferClearPending_) {
            GLint draw = 0;
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferObject_.framebuffer);
            {
                ScopedClearState keep;
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glClearColor(backBufferClear_[0], backBufferClear_[1], backBufferClear_[2], backBufferClear_[3]);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            backBufferClearPending_ = false;
        }
        if (target_ == 0 && !composite_) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBufferObject_.framebuffer);
        return true;
    }

    // One set of PrepareDraws, into the bound scratch target, vertex array and buffer.
    void PrepareDraw(const GpuPreparedDraw& d) {
        const Object* layout = Find(d.layout, Kind::Layout);
        Program* program = ProgramFor(d.vertexShader, d.pixelShader);
        if (layout == nullptr || program == nullptr || d.stride == 0) return;
        const std::vector<uint8_t> zeros(3 * static_cast<size_t>(d.stride), 0);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STREAM_DRAW);
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
        for (const AttributePointer& a : PointersFor(*program, d.layout, *layout))
            PointAt(a, static_cast<GLsizei>(d.stride), 0);
        glUseProgram(program->name);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    void ClearBoundDepthStencil(float depth, uint8_t stencil) {
        ScopedClearState keep;
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepth(depth);
        glClearStencil(stencil);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // Readies a target's depth and stencil buffer for a draw or a set of targets that uses it
    // (depth: whether depth is used too, or only stencil).
    void UseDepthBuffer(Object& o, bool depth) {
        MakeDepthBuffer(o, depth);
        MakePendingClear(o);
    }

    // Makes a target's waiting depth and stencil clear, in its own framebuffer.
    void MakePendingClear(Object& o) {
        if (!o.depthClearPending) return;
        o.depthClearPending = false;
        GLint draw = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, o.framebuffer);
        ClearBoundDepthStencil(o.clearDepth, o.clearStencil);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        o.depthCleared = true;
        o.clearedDepth = o.clearDepth;
    }

    // Clears ignore the scissor box, as a device clear does; the masks come back after.
    struct ScopedClearState {
        GLboolean colour[4], depth;
        GLint stencil = 0;
        ScopedClearState() {
            glGetBooleanv(GL_COLOR_WRITEMASK, colour);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
            glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil);
            glDisable(GL_SCISSOR_TEST);
        }
        ~ScopedClearState() {
            glEnable(GL_SCISSOR_TEST);
            glColorMask(colour[0], colour[1], colour[2], colour[3]);
            glDepthMask(depth);
            glStencilMask(static_cast<GLuint>(stencil));
        }
    };

    static GLenum Target(const GpuBufferDesc& d) {
        return d.kind == GpuBufferKind::Constant ? GL_UNIFORM_BUFFER : GL_ARRAY_BUFFER;
    }

    template <typename Desc>
    HResult AddState(Kind kind, Desc Object::*field, const Desc& desc, GpuHandle* out) {
        Object o;
        o.kind = kind;
        o.*field = desc;
        *out = Add(std::move(o));
        return HR_S_OK;
    }

    GpuHandle Add(Object&& o) {
        const GpuHandle h = next_++;
        objects_.emplace(h, std::move(o));
        return h;
    }
    Object* Find(GpuHandle h, Kind kind) {
        auto it = objects_.find(h);
        return it != objects_.end() && it->second.kind == kind ? &it->second : nullptr;
    }

    // windowOrder: a texture shown in the window is stored in the window's byte order where it
    // can be (WindowOrderLevel).
    static bool MakeTextureObject(const GpuTextureDesc& desc, const void* pixels, Object* o,
                                  bool windowOrder = false) {
        if (desc.width <= 0 || desc.height <= 0 || desc.width > kLargestSide || desc.height > kLargestSide)
            return false;
        const bool whiteAlpha = desc.format == GpuTextureFormat::WhiteA8;
        if (whiteAlpha && desc.renderTarget) return false;
        const KeepBoundTexture keep;
        o->kind = Kind::Texture;
        o->texture = desc;
        glGenTextures(1, &o->name);
        glBindTexture(GL_TEXTURE_2D, o->name);
        const GLTexelFormat f = TexelFormat(desc.format);
        std::vector<uint8_t> alpha;
        if (whiteAlpha) {
            SampleRedAsWhiteAlpha();
            if (pixels != nullptr)
                alpha = AlphaOf(pixels, static_cast<size_t>(desc.width) * static_cast<size_t>(desc.height));
        }
        if (!(windowOrder && pixels == nullptr && WindowOrderLevel(desc)))
            glTexImage2D(GL_TEXTURE_2D, 0, f.internal, desc.width, desc.height, 0, f.format, f.type,
                         alpha.empty() ? pixels : alpha.data());
        const int32_t levels = std::clamp(desc.mipLevels, 1, 15);
        o->texture.mipLevels = levels;
        for (int32_t level = 1; level < levels; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, f.internal, std::max(1, desc.width >> level),
                         std::max(1, desc.height >> level), 0, f.format, f.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (!desc.renderTarget) return true;
        // A target made while another is drawn into (a surface created mid-frame) leaves the
        // drawing where it was.
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGenFramebuffers(1, &o->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, o->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o->name, 0);
        // A single-sampled target's depth and stencil buffer is made at its first use
        // (MakeDepthBuffer): most targets are never drawn with either test, and each buffer
        // is four bytes a pixel.
        if (desc.depth && desc.samples > 1) AttachDepthBuffer(desc, o);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete && desc.samples > 1) complete = MakeMultisampledTwin(desc, o);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        if (!complete) DestroyTextureObject(*o);
        return complete;
    }

    // Gives the bound texture an empty first level of 8-bit channels in blue, green, red, alpha
    // order, the order of the window's own pixels, when the desc allows it: one level, not
    // multisampled (a resolve needs the twin's format), RGBA8. The driver then shows it at the
    // window's size with a plain copy where it would otherwise draw a converting pass. The
    // channels keep their 8 bits and every read and write converts as for RGBA8, so no pixel
    // changes; false (nothing made) when the driver would not give 8 bits a channel.
    static bool WindowOrderLevel(const GpuTextureDesc& desc) {
        if (desc.format != GpuTextureFormat::RGBA8 || desc.samples > 1 || desc.mipLevels > 1 ||
            !desc.renderTarget)
            return false;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, desc.width, desc.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        for (GLenum channel :
             {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
            GLint bits = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &bits);
            if (bits != 8) return false;
        }
        return true;
    }

    // Attaches the colour slots and the depth buffer to the framebuffer shared by every set of
    // several targets (multisampled ones through their twins) and binds it for drawing.
    // False when the set cannot be drawn into together (sizes or sample counts differ).
    bool BindComposite(const GpuHandle* slots, const Object* depth) {
        if (compositeFramebuffer_ == 0) glGenFramebuffers(1, &compositeFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, compositeFramebuffer_);
        GLenum buffers[kGpuMaxRenderTargets];
        bool multisampled = depth != nullptr && depth->msFramebuffer != 0;
        for (int32_t i = 0; i < kGpuMaxRenderTargets; ++i) {
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            const Object* o = Find(slots[i], Kind::Texture);
            buffers[i] = o != nullptr ? attachment : GL_NONE;
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            if (o == nullptr) continue;
            if (o->msColour != 0) {
                multisampled = true;
                glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, o->msColour);
            } else {
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, o->name, 0);
            }
        }
        const GLuint depthBuffer = depth == nullptr ? 0 : multisampled ? depth->msDepth : depth->depth;
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        glDrawBuffers(kGpuMaxRenderTargets, buffers);
        return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool InComposite(GpuHandle handle) const {
        return handle == compositeDepth_ ||
               std::find(std::begin(compositeTargets_), std::end(compositeTargets_), handle) !=
                   std::end(compositeTargets_);
    }

    // Binds the current targets again (after the window's framebuffer was drawn into).
    void RebindTargets() {
        if (composite_) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, compositeFramebuffer_);
        } else {
            SetRenderTarget(target_);
        }
    }

    // Makes the depth and stencil buffer of o's framebuffer (bound as GL_FRAMEBUFFER).
    static void AttachDepthBuffer(const GpuTextureDesc& desc, Object* o) {
        glGenRenderbuffers(1, &o->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, o->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, desc.width, desc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o->depth);
    }

    // Makes a target's depth and stencil buffer when it has none yet, or widens a stencil-only
    // one when depth is used (depth); the framebuffers bound stay bound. Nothing can have
    // tested or written the buffer before it is made, so a buffer made now holds what one
    // made with the target would. While only stencil is used, a stencil buffer alone is made
    // where the driver can widen it exactly (StencilWidens).
    void MakeDepthBuffer(Object& o, bool depth) {
        if (!o.texture.depth || o.framebuffer == 0 || (o.depth != 0 && (!o.stencilOnly || !depth))) return;
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        if (o.depth != 0) {
            WidenStencilBuffer(o);
        } else if (!depth && StencilWidens()) {
            MakeStencilBuffer(o);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
            AttachDepthBuffer(o.texture, &o);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    }

    // Attaches a stencil buffer alone to o's framebuffer, or (where the framebuffer would not
    // be complete with it) the whole depth and stencil buffer.
    static void MakeStencilBuffer(Object& o) {
        glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
        glGenRenderbuffers(1, &o.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, o.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, o.texture.width, o.texture.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, o.depth);
        o.stencilOnly = true;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &o.depth);
        o.depth = 0;
        o.stencilOnly = false;
        AttachDepthBuffer(o.texture, &o);
    }

    // Replaces o's stencil-only buffer by a depth and stencil buffer holding the same stencil
    // and the depth of the last depth clear (none: as made).
    static void WidenStencilBuffer(Object& o) {
        GLuint wide = 0, framebuffer = 0;
        glGenRenderbuffers(1, &wide);
        glBindRenderbuffer(GL_RENDERBUFFER, wide);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, o.texture.width, o.texture.height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, wide);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, o.framebuffer);
        CopyStencil(o.texture.width, o.texture.height, o.depthCleared, o.clearedDepth);
        glDeleteFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, wide);
        glDeleteRenderbuffers(1, &o.depth);
        o.depth = wide;
        o.stencilOnly = false;
    }

    // Into the bound draw framebuffer's depth and stencil buffer: the depth cleared to depth
    // (when clear), then the read framebuffer's stencil, whole (no scissor, every bit).
    static void CopyStencil(int32_t w, int32_t h, bool clear, float depth) {
        ScopedClearState keep;
        glStencilMask(0xFF);
        if (clear) {
            glDepthMask(GL_TRUE);
            glClearDepth(depth);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    }

    // Whether stencil-only buffers are made: on llvmpipe, whose blit copies stencil from a
    // stencil buffer into a depth-stencil one exactly (GL leaves a copy between the two
    // formats to the driver), and whose buffers are the process's own memory. Elsewhere a
    // target's buffer is always made with depth and stencil.
    bool StencilWidens() {
        if (stencilWidens_ == 0) {
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            stencilWidens_ = renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr ? 1 : -1;
        }
        return stencilWidens_ > 0;
    }

    // The multisampled colour (and depth) buffers a render target is drawn into.
    static bool MakeMultisampledTwin(const GpuTextureDesc& desc, Object* o) {
        glGenFramebuffers(1, &o->msFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, o->msFramebuffer);
        glGenRenderbuffers(1, &o->msColour);
        glBindRenderbuffer(GL_RENDERBUFFER, o->msColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, TexelFormat(desc.format).internal,
                                         desc.width, desc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o->msColour);
        if (desc.depth) {
            glGenRenderbuffers(1, &o->msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, o->msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, GL_DEPTH24_STENCIL8, desc.width,
                                             desc.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      o->msDepth);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    static void DestroyTextureObject(Object& o) {
        if (o.framebuffer != 0) glDeleteFramebuffers(1, &o.framebuffer);
        if (o.depth != 0) glDeleteRenderbuffers(1, &o.depth);
        if (o.msFramebuffer != 0) glDeleteFramebuffers(1, &o.msFramebuffer);
        if (o.msColour != 0) glDeleteRenderbuffers(1, &o.msColour);
        if (o.msDepth != 0) glDeleteRenderbuffers(1, &o.msDepth);
        o.msFramebuffer = o.msColour = o.msDepth = 0;
        glDeleteTextures(1, &o.name);
        o.framebuffer = o.depth = o.name = 0;
    }

    Program* ProgramFor(GpuHandle vs, GpuHandle ps) {
        const uint64_t key = (static_cast<uint64_t>(vs) << 32) | ps;
        auto it = programs_.find(key);
        if (it != programs_.end()) return it->second.name != 0 ? &it->second : nullptr;
        Program& p = programs_[key];
        Object* v = Find(vs, Kind::Shader);
        Object* f = Find(ps, Kind::Shader);
        if (v == nullptr || f == nullptr) return nullptr;
        p.name = glCreateProgram();
        const GLCacheKey cached = GLProgramCache::ProgramKey(v->shader.key, f->shader.key);
        if (!programCache_.LoadProgram(cached, p.name) && !Link(p.name, v->shader, f->shader, cached)) {
            glDeleteProgram(p.name);
            p.name = 0;
            return nullptr;
        }
        BindProgramSlots(p, v->shader);
        BindProgramSlots(p, f->shader);
        GLint attributes = 0;
        glGetProgramiv(p.name, GL_ACTIVE_ATTRIBUTES, &attributes);
        for (GLint i = 0; i < attributes; ++i) {
            char name[64];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(p.name, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            p.attributes[name] = glGetAttribLocation(p.name, name);
        }
        return &p;
    }

    // Compiles the shader from source; false when it does not compile.
    static bool Compile(Shader& shader, const char* source) {
        glShaderSource(shader.name, 1, &source, nullptr);
        glCompileShader(shader.name);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader.name, GL_COMPILE_STATUS, &ok);
        shader.compiled = ok == GL_TRUE;
        shader.source.clear();
        shader.source.shrink_to_fit();
        return shader.compiled;
    }

    // Links program from the two shaders (compiling those the cache let wait) and keeps its
    // binary under key; false when a shader does not compile or the program does not link.
    bool Link(GLuint program, Shader& vertex, Shader& pixel, const GLCacheKey& key) {
        for (Shader* s : {&vertex, &pixel}) {
            if (!s->compiled && !Compile(*s, s->source.c_str())) return false;
        }
        glAttachShader(program, vertex.name);
        glAttachShader(program, pixel.name);
        if (programCache_.Enabled()) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) return false;
        programCache_.KeepProgram(key, program);
        return true;
    }

    // The driver the program cache's records hold for.
    static std::string DriverName() {
        std::string name;
        for (GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
            const auto* text = reinterpret_cast<const char*>(glGetString(what));
            name += text != nullptr ? text : "";
            name += '\n';
        }
        return name;
    }

    // The attributes a vertex shader reads, from a separable program of that stage alone
    // (none when it does not link on its own).
    static std::vector<std::string> ActiveInputs(GLuint shader) {
        std::vector<std::string> out;
        const GLuint program = glCreateProgram();
        // Separable, so the stage's outputs (and the inputs they read) are kept although
        // no pixel stage consumes them.
        glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        glAttachShader(program, shader);
        glLinkProgram(program);
        GLint ok = GL_FALSE, count = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok == GL_TRUE) glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[64];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            if (std::strncmp(name, "in_", 3) == 0) out.emplace_back(name);
        }
        glDetachShader(program, shader);
        glDeleteProgram(program);
        return out;
    }

    static void BindProgramSlots(Program& p, const Shader& s) {
        for (const auto& [block, binding] : s.blocks) {
            const GLuint index = glGetUniformBlockIndex(p.name, block.c_str());
            if (index != GL_INVALID_INDEX) glUniformBlockBinding(p.name, index, static_cast<GLuint>(binding));
        }
        glUseProgram(p.name);
        for (const auto& [sampler, unit] : s.samplers) {
            const GLint location = glGetUniformLocation(p.name, sampler.c_str());
            if (location >= 0) glUniform1i(location, unit);
        }
    }

    void ForgetPrograms(GpuHandle shader) {
        for (auto it = programs_.begin(); it != programs_.end();) {
            if ((it->first >> 32) == shader || (it->first & 0xFFFFFFFFu) == shader) {
                if (it->second.name != 0) glDeleteProgram(it->second.name);
                it = programs_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // What the layout (handle, object) feeds the program: its elements that the program reads.
    static const std::vector<AttributePointer>& PointersFor(Program& program, GpuHandle handle,
                                                            const Object& layout) {
        auto [it, made] = program.pointers.try_emplace(handle);
        if (!made) return it->second;
        for (size_t i = 0; i < layout.layout.size(); ++i) {
            auto found = program.attributes.find(layout.layoutNames[i]);
            if (found == program.attributes.end() || found->second < 0) continue;
            it->second.push_back(
                {static_cast<GLuint>(found->second), layout.layout[i].format, layout.layout[i].offset});
        }
        // By location, so layouts that list the same elements in another order compare equal.
        std::sort(it->second.begin(), it->second.end(),
                  [](const AttributePointer& x, const AttributePointer& y) { return x.location < y.location; });
        return it->second;
    }

    void Point(const AttributePointer& a, uint32_t base) {
        PointAt(a, static_cast<GLsizei>(stride_), base);
        if (a.location + 1 > enabledAttributes_) enabledAttributes_ = a.location + 1;
    }

    // Points and enables one attribute of the bound vertex array at the bound buffer.
    static void PointAt(const AttributePointer& a, GLsizei stride, uint32_t base) {
        const GLuint location = a.location;
        const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(base + a.offset));
        switch (a.format) {
            case GpuElementFormat::Float2:
                glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, stride, at);
                break;
            case GpuElementFormat::Float3:
                glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride, at);
                break;
            case GpuElementFormat::Float4:
                glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride, at);
                break;
            case GpuElementFormat::UByte4Norm:
                glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
                break;
            case GpuElementFormat::Float1:
                glVertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, stride, at);
                break;
            case GpuElementFormat::UByte4:
                glVertexAttribIPointer(location, 4, GL_UNSIGNED_BYTE, stride, at);
                break;
        }
        glEnableVertexAttribArray(location);
    }

    std::unique_ptr<GpuGLContext> context_;
    GLProgramCache programCache_;
    std::unordered_map<GpuHandle, Object> objects_;
    std::unordered_map<uint64_t, Program> programs_;
    GpuHandle next_ = 1;
    // The back buffer: its desc from ResizeBuffers, its GL objects once made (name != 0), and
    // the clear made while it had none.
    Object backBufferObject_;
    bool backBufferClearPending_ = false;
    float backBufferClear_[4] = {};
    GLuint vao_ = 0;
    // The framebuffer of several targets at once, what it holds, and whether it is bound.
    GLuint compositeFramebuffer_ = 0;
    GpuHandle compositeTargets_[kGpuMaxRenderTargets] = {};
    GpuHandle compositeDepth_ = 0;
    bool composite_ = false;
    bool depthStencilUsed_ = false;  // the bound depth-stencil state tests depth or stencil
    bool depthUsed_ = false;         // ... tests depth
    int32_t stencilWidens_ = 0;      // StencilWidens: 0 not asked yet, 1 yes, -1 no
    uint32_t verticesUnflushed_ = 0;  // drawn since the driver was last asked to start on them
    GLuint enabledAttributes_ = 0;
    // What the enabled vertex attributes were last pointed at (all zero: nothing yet): the
    // buffer, its stride and base, and each attribute. Handles are never given out twice, so a
    // released buffer cannot match.
    struct VertexArrays {
        GpuHandle buffer = 0;
        uint32_t stride = 0, base = 0;
        bool operator==(const VertexArrays&) const = default;
    };
    VertexArrays arrays_;
    std::vector<AttributePointer> pointers_;
    GpuHandle target_ = 0, vertexBuffer_ = 0, layout_ = 0, vs_ = 0, ps_ = 0;
    uint32_t stride_ = 0, offset_ = 0;
    GpuTopology topology_ = GpuTopology::TriangleList;
};

}  // namespace

std::unique_ptr<GpuDevice> GpuDevice_CreateGL(bool useWindow, int32_t width, int32_t height,
                                              std::string* where, std::string* error,
                                              const std::string& programFolder) {
    std::string why;
    std::unique_ptr<GpuGLContext> context = GpuGLContext_Create(useWindow, &why);
    if (context == nullptr) {
        if (error != nullptr) *error = why;
        return nullptr;
    }
    if (where != nullptr) *where = context->Kind();
    return std::make_unique<GLDevice>(std::move(context), width > 0 ? width : 1, height > 0 ? height : 1,
                                      programFolder);
}
