// The least the post-process chain can cost on this device: the same frame drawn with
// hand-made GL, none of the runner. It runs the game's own fragment shaders (their source
// files) with the values the chain hands them, over textures of the picture's size, with the
// engine's default blending on every draw, in exactly the draws the passes are defined by:
//
//   the overlay's copy of the scene into S                                          1
//   brightness and saturation, chromatic aberration, lookup grading, radial blur:
//     T := S (a copy), S through the shader over T, T drawn back into S              3 each
//   bloom: T := S, the bright pass S -> T, the blur across T -> S and down S -> T,
//     the composite T -> S sampling T as the glow                                    5
//   field of view: A := S, the chromatic aberration of A (through T, 3 draws),
//     T := S, the blur A -> T, the light T -> S                                      7
//   S drawn into the screen, then a one-pixel read-back                             1
//
// 26 full-target draws. A copy is a draw here as in the runner: a surface copy blends into
// every surface but surface 0, so a copy of a translucent picture is a blended textured
// quad, not a blit. Each draw samples what the one before drew, so none can be merged with it;
// the blur samples point-wise where every tap falls on a texel centre (the picture's own
// size at window scale 1), which gives the interpolated taps' values. Uniform buffers are
// filled once, since the values do not change from frame to frame.
//
// Bloom is drawn with the two surfaces alone, as the pass is defined; the game keeps the
// scene beside them in a third surface (one more draw, the copy back), so on bloom the
// floor's pixels are not the game's. The other passes draw the game's pixels, but for
// samples that fall between texels (the radial blur's), which the floor's quad, given in
// clip space rather than through view matrices, may round to the neighbouring texel: each
// case prints both pictures' hashes and how many pixels differ.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "graphics_api/gr_frame.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"
#include "raw_gl_target.h"

namespace floor_gl {

// A program of the vertex shader below and a game fragment shader, with its one uniform
// block (if any) in buffers of its own, one per set of values.
struct Program {
    GLuint name = 0;
    GLint blockSize = 0;
    std::vector<GLuint> buffers;
};

// A full-target quad whose corners are its texture coordinates; the colour is the white the
// chain draws with (draw alpha 1).
constexpr const char* kVertex =
    "#version 330 core\nin vec2 corner; out vec4 v_colour; out vec2 v_uv;\n"
    "void main() { gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); v_colour = vec4(1.0); v_uv = corner; "
    "}\n";

inline std::string ReadShader(const char* file) {
    std::ifstream in(std::string(GAME_SHADER_DIR) + "/" + file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline GLuint Compile(GLenum type, const std::string& source, const char* what) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) std::fprintf(stderr, "floor: %s does not compile\n", what);
    return s;
}

// Writes floats at the offset of the block member name (array elements at their stride).
inline void Put(std::vector<uint8_t>& block, GLuint program, const std::string& name,
                const std::vector<float>& values) {
    const char* text = name.c_str();
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &text, &index);
    if (index == GL_INVALID_INDEX) {
        std::fprintf(stderr, "floor: no uniform %s\n", text);
        return;
    }
    GLint offset = 0, stride = 0;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &stride);
    size_t at = static_cast<size_t>(offset);
    for (float v : values) {
        std::memcpy(block.data() + at, &v, 4);
        at += stride > 0 ? static_cast<size_t>(stride) : 4;
    }
}

// A uniform buffer of the program's block with the members given, filled once.
struct Member {
    std::string name;
    std::vector<float> values;
};
inline GLuint Buffer(const Program& p, std::initializer_list<Member> members) {
    std::vector<uint8_t> block(static_cast<size_t>(p.blockSize));
    for (const Member& m : members) Put(block, p.name, m.name, m.values);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block.size()), block.data(), GL_STATIC_DRAW);
    return buffer;
}

}  // namespace floor_gl

class PostChainFloor {
public:
    enum Surface { kScene, kS, kT, kA, kScreen, kSurfaceCount };

    // The targets of w x h, the scene's pixels (RGBA words, row 0 first) in kScene.
    PostChainFloor(int w, int h, const uint32_t* scene) : width_(w), height_(h) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao_);
        GLint bindings = 0;
        glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
        // The device's own blocks take the bindings 0 to 29.
        binding_ = static_cast<GLuint>(bindings - 1);
        MakeTargets(scene);
        MakePrograms();
        const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        GiveBack();
    }
    ~PostChainFloor() {
        for (floor_gl::Program* p : AllPrograms()) {
            glDeleteBuffers(static_cast<GLsizei>(p->buffers.size()), p->buffers.data());
            glDeleteProgram(p->name);
        }
        glDeleteFramebuffers(kSurfaceCount, fbo_);
        glDeleteTextures(kSurfaceCount, tex_);
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
    }
    PostChainFloor(const PostChainFloor&) = delete;
    PostChainFloor& operator=(const PostChainFloor&) = delete;

    // One frame: the passes in the overlay's order (only the one numbered `only` when it is
    // 0 to 5), S into the screen, the read-back; the device's context given back after.
    void Frame(int only) {
        Take();
        Draw(kS, plain_, 0, kScene);
        const auto on = [&](int pass) { return only < 0 || only == pass; };
        if (on(0)) Filter(brightSat_, 0);
        if (on(1)) Filter(chroma_, 0);
        if (on(2)) Bloom();
        if (on(3)) FieldOfView();
        if (on(4)) Filter(lut_, 0);
        if (on(5)) Filter(radial_, 0);
        Draw(kScreen, plain_, 0, kS);
        uint32_t pixel = 0;
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        benchmark::DoNotOptimize(pixel);
        GiveBack();
    }

    // The pixels of S, row 0 first.
    std::vector<uint8_t> Picture() {
        std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_[kS]);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        GiveBack();
        return pixels;
    }

private:
    void MakeTargets(const uint32_t* scene) {
        glGenTextures(kSurfaceCount, tex_);
        glGenFramebuffers(kSurfaceCount, fbo_);
        const std::vector<uint32_t> clear(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u);
        for (int i = 0; i < kSurfaceCount; ++i) {
            glBindTexture(GL_TEXTURE_2D, tex_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         i == kScene ? scene : clear.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo_[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_[i], 0);
        }
    }

    floor_gl::Program Make(const char* file, const char* second = nullptr) {
        floor_gl::Program p;
        p.name = glCreateProgram();
        GLuint vs = floor_gl::Compile(GL_VERTEX_SHADER, floor_gl::kVertex, "the vertex shader");
        GLuint fs = floor_gl::Compile(GL_FRAGMENT_SHADER, floor_gl::ReadShader(file), file);
        glAttachShader(p.name, vs);
        glAttachShader(p.name, fs);
        glBindAttribLocation(p.name, 0, "corner");
        glLinkProgram(p.name);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(p.name, GL_LINK_STATUS, &linked);
        if (!linked) std::fprintf(stderr, "floor: %s does not link\n", file);
        glUseProgram(p.name);
        glUniform1i(glGetUniformLocation(p.name, "kw_BaseTexture"), 0);
        if (second != nullptr) glUniform1i(glGetUniformLocation(p.name, second), 1);
        GLint blocks = 0;
        glGetProgramiv(p.name, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        if (blocks > 0) {
            glUniformBlockBinding(p.name, 0, binding_);
            glGetActiveUniformBlockiv(p.name, 0, GL_UNIFORM_BLOCK_DATA_SIZE, &p.blockSize);
        }
        return p;
    }

    // The values of the benchmark's frame: the overlay's (brightness 0, saturation 1.1;
    // distance 2; bloom's defaults with ROOM_BLOOM 0.6; the field of view's distance 3 at
    // ROOM_DARK 0.5 and its light at the centre; lookup strength 0.5 with no texture; radial
    // blur about the centre, strength 0.1, zoom 1) at window scale 1.
    void MakePrograms() {
        using floor_gl::Buffer;
        plain_ = Make("passthrough.fsh");
        brightSat_ = Make("sh_bright_sat.fsh");
        brightSat_.buffers = {Buffer(
            brightSat_, {{"BrightSat_ps.u_brightness", {0.0f}}, {"BrightSat_ps.u_saturation", {1.1f}}})};
        chroma_ = Make("sh_chromatic_aberration.fsh");
        chroma_.buffers = {Buffer(chroma_, {{"Chroma_ps.u_Distance", {2.0f}}}),
                           Buffer(chroma_, {{"Chroma_ps.u_Distance", {3.0f}}})};
        bright_ = Make("sh_bloom_bright.fsh");
        bright_.buffers = {Buffer(bright_, {{"BloomBright_ps.bloom_threshold", {0.05f}},
                                            {"BloomBright_ps.bloom_range", {0.025f}}})};
        blur_ = Make("sh_blur.fsh");
        const float tx = 1.0f / 384, ty = 1.0f / 216;
        for (const float across : {1.0f, 0.0f})
            blur_.buffers.push_back(Buffer(blur_, {{"Blur_ps.blur_steps", {3.0f}},
                                                   {"Blur_ps.sigma", {0.13f}},
                                                   {"Blur_ps.texel_size", {tx, ty}},
                                                   {"Blur_ps.blur_vector", {across, 1.0f - across}}}));
        composite_ = Make("sh_bloom_composite.fsh", "bloom_texture");
        composite_.buffers = {Buffer(composite_, {{"BloomComposite_ps.bloom_intensity", {0.6f}},
                                                  {"BloomComposite_ps.bloom_darken", {0.0f}},
                                                  {"BloomComposite_ps.bloom_saturation", {0.5f}}})};
        fovBlur_ = Make("sh_fov_blur.fsh");
        fovBlur_.buffers = {Buffer(fovBlur_, {{"FovBlur_ps.u_size[0]", {384.0f, 216.0f, 1.25f}}})};
        fovLight_ = Make("sh_fov_light.fsh");
        fovLight_.buffers = {Buffer(fovLight_, {{"FovLight_ps.u_posX", {192.0f}},
                                                {"FovLight_ps.u_posY", {108.0f}},
                                                {"FovLight_ps.u_rad", {0.16f}}})};
        lut_ = Make("sh_lut.fsh", "lut_tex");
        lut_.buffers = {Buffer(lut_, {{"Lut_ps.strength", {0.5f}}})};
        radial_ = Make("sh_radial_blur.fsh");
        radial_.buffers = {Buffer(radial_, {{"RadialBlur_ps.u_pos", {0.5f, 0.5f}},
                                            {"RadialBlur_ps.u_strong", {0.1f}},
                                            {"RadialBlur_ps.u_zoom", {1.0f}}})};
    }
    std::vector<floor_gl::Program*> AllPrograms() {
        return {&plain_,     &brightSat_, &chroma_,   &bright_, &blur_,
                &composite_, &fovBlur_,   &fovLight_, &lut_,    &radial_};
    }

    // The states every draw shares: no depth, stencil, culling or scissor, the default
    // blending, nearest sampling from the textures' own settings, the quad.
    void Take() {
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glViewport(0, 0, width_, height_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindSampler(0, 0);
        glBindSampler(1, 0);
        glBindVertexArray(vao_);
        bound_ = -1;
    }
    // The device's vertex array, origin, viewport, render target and every state object.
    void GiveBack() { RawGLTarget::GiveBackToDevice(deviceVao_, false); }

    // target := source (and the second sampler's texture, none when -1) through the program
    // with its uniform buffer number `values`, blended over the target.
    void Draw(Surface target, const floor_gl::Program& p, size_t values, Surface source, int second = -1) {
        if (bound_ != target) glBindFramebuffer(GL_FRAMEBUFFER, fbo_[target]);
        bound_ = target;
        glUseProgram(p.name);
        if (!p.buffers.empty()) glBindBufferBase(GL_UNIFORM_BUFFER, binding_, p.buffers[values]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, second >= 0 ? tex_[second] : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex_[source]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Filter in place on s with the scratch t: t := s, s through the shader over t, t into s.
    void Filter(const floor_gl::Program& p, size_t values, Surface s = kS, Surface t = kT) {
        Draw(t, plain_, 0, s);
        Draw(t, p, values, s);
        Draw(s, plain_, 0, t);
    }
    void Bloom() {
        Draw(kT, plain_, 0, kS);
        Draw(kT, bright_, 0, kS);
        Draw(kS, blur_, 0, kT);
        Draw(kT, blur_, 1, kS);
        Draw(kS, composite_, 0, kT, kT);
    }
    void FieldOfView() {
        Draw(kA, plain_, 0, kS);
        Filter(chroma_, 1, kA, kT);
        Draw(kT, plain_, 0, kS);
        Draw(kT, fovBlur_, 0, kA);
        Draw(kS, fovLight_, 0, kT);
    }

    int width_, height_;
    GLint deviceVao_ = 0;
    GLuint binding_ = 0;
    GLuint vao_ = 0, vbo_ = 0;
    GLuint tex_[kSurfaceCount] = {}, fbo_[kSurfaceCount] = {};
    int bound_ = -1;
    floor_gl::Program plain_, brightSat_, chroma_, bright_, blur_, composite_, fovBlur_, fovLight_, lut_,
        radial_;
};
