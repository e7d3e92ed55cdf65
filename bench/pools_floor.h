// The hand-made GL floor of the pools benchmark: what the device needs at least to draw four
// pools with their scrolling texture and their reflection on, with nothing of the runner in
// the timed calls. It draws the pools the game draws, from the same values (position, bob,
// timers, camera, surface sizes) and copies of the same textures, into targets of the same
// sizes, with the same blending, the same two sprite shaders (texture times colour, colour
// alone) and the same reflection pixel shader.
//
// Per pool, in the game's order, each step only where the pool's drawing asks for it:
//   into the scene (additive): the two texture layers (one draw: both sample the pool's
//   texture surface), the surface row and the body (one draw: both sample the sprite's page);
//   into the pool's strip (normal blending): a clear, the strip of the scene above the
//   surface line (one draw sampling the scene), the overlay (one draw sampling its page);
//   back into the scene: the strip mirrored through the reflection shader (one draw, additive,
//   its two uniforms set), then the surface band and the depth gradient (one draw, untextured).
// That is six draws, one clear and two target switches a pool, and the pool's texture surface
// and strip surface as the game keeps them (the texture is painted once, outside the timing, as
// the game paints it once). Why it is the least: draws are merged wherever the state is the same
// (texture, shader, blending, target) and nowhere else; the pools keep the game's order because
// each pool's strip reads the scene as the pools before it left it (and its own surface row
// reaches into its strip), and a strip read of what was just drawn is what the mirror is (on a
// software rasteriser each read waits for the queued draws, the scene's and the strip's: two
// waits a pool that no GL call avoids while the mirror reads the picture it is part of; a copy
// instead of the strip's blended draw would not draw the same pixels where the scene is not
// opaque, and would still wait for the pixels it copies); the gradients are drawn untextured (colour alone, the same pixels as
// colour times a white texel, without a texture to bind); one vertex format and one vertex array
// serve every draw; the frame's vertices go to the device in one upload; the reflection's two
// values are plain uniforms, the cheapest way GL takes them; state is set only where it changes.
// With RUNNER_BENCH_POOLS_CHECK=1 the benchmark compares the floor's pictures with the game's.
//
// The scene the pools are drawn over is a copy of the game's application surface, put back
// before each frame and waited for outside the timing, as the game benchmark waits for the
// room's earlier drawing.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"
#include "raw_gl_target.h"

namespace pools_floor {

// A picture: width x height RGBA words, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// A sprite frame on its page: the page's pixel rectangle and where it lies in the frame.
struct Frame {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates on the page
    float left = 0, top = 0, width = 0, height = 0;  // in frame pixels, the origin taken off
};

// What one pool's drawing reads on one frame.
struct Pool {
    double x = 0, y = 0, yOff = 0, yTime = 0, waveT = 0, xscale = 0, yscale = 0;
    int stripW = 0, stripH = 0;  // its reflection surface's size (taken when it was made)
    double rw = 0, rh = 0;       // the strip copied now: min(w, room width) x min(h, 32)
    Picture texture;             // its texture surface, (w + 32) x (h + 64)
};

struct Frame4 {
    double cameraX = 0, cameraY = 0;
    std::vector<Pool> pools;
};

// A vertex: position on the target in clip units, texture coordinates, packed colour.
struct Vertex {
    float x, y, u, v;
    uint32_t colour;
};

// A colour (red in the low byte) with alpha 0..1, cut to whole steps as the runner's drawing does.
inline uint32_t Packed(uint32_t bgr, double alpha) {
    const uint32_t a = static_cast<uint32_t>(std::clamp(static_cast<float>(alpha) * 255.0f, 0.0f, 255.0f));
    return (bgr & 0xFFFFFFu) | (a << 24);
}

class Floor {
public:
    // scene: the picture the pools are drawn over (the application surface's size); page and
    // overlayPage: the pages of the pool sprite's frames and of the overlay sprite's frame;
    // linear: textures are sampled with linear filtering (the game's interpolation setting).
    Floor(const Picture& scene, const Picture& page, Frame surfaceRow, Frame body, const Picture& overlayPage,
          Frame overlay, const std::vector<Pool>& pools, bool linear)
        : sceneW_(scene.width), sceneH_(scene.height), surfaceRow_(surfaceRow), body_(body), overlay_(overlay) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao_);
        sprite_ = Program(kVertex, kTextured);
        flat_ = Program(kVertex, kFlat);
        mirror_ = Program(kVertex, kMirror);
        time_ = glGetUniformLocation(mirror_, "Time");
        size_ = glGetUniformLocation(mirror_, "Size");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(16));
        glGenSamplers(1, &sampler_);
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        Target(scene.width, scene.height, &sceneCopy_, &sceneCopyFbo_, &scene);
        Target(scene.width, scene.height, &app_, &appFbo_, nullptr);
        page_ = Texture(page);
        overlayPage_ = Texture(overlayPage);
        for (const Pool& p : pools) {
            PoolTargets t;
            t.texture = Texture(p.texture);
            Target(p.stripW, p.stripH, &t.strip, &t.stripFbo, nullptr);
            targets_.push_back(t);
        }
        GiveBack();
    }
    ~Floor() {
        for (const PoolTargets& t : targets_) {
            glDeleteTextures(1, &t.texture);
            glDeleteTextures(1, &t.strip);
            glDeleteFramebuffers(1, &t.stripFbo);
        }
        const GLuint textures[] = {sceneCopy_, app_, page_, overlayPage_};
        glDeleteTextures(4, textures);
        const GLuint fbos[] = {sceneCopyFbo_, appFbo_};
        glDeleteFramebuffers(2, fbos);
        glDeleteSamplers(1, &sampler_);
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
        for (GLuint p : {sprite_, flat_, mirror_}) glDeleteProgram(p);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // The scene the next frames are drawn over (the scene's size, rows from the top).
    void SetScene(const std::vector<uint8_t>& pixels) const {
        if (pixels.size() != static_cast<size_t>(sceneW_) * sceneH_ * 4) return;
        glBindTexture(GL_TEXTURE_2D, sceneCopy_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sceneW_, sceneH_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Untimed: the scene put back and waited for, and the frame's vertices made on the CPU.
    void Prepare(const Frame4& frame) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneCopyFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, appFbo_);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, sceneW_, sceneH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, appFbo_);
        RawGLTarget::Sync();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        Build(frame);
    }

    // Timed: the four pools, as the game's Draw events leave them queued (no wait at the end).
    // With reads false the strip copy and the mirror sample a texture nothing draws into
    // instead of the scene and the strip: other pixels, no wait; what the waits cost.
    void Draw(bool reads = true) {
        reads_ = reads;
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                     vertices_.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, sampler_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        BindScene();
        for (size_t i = 0; i < targets_.size(); ++i) DrawPool(i);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Waits for what Draw queued (a one-pixel read-back of the scene).
    void Finish() const {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, appFbo_);
        RawGLTarget::Sync();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    // The scene as the last Draw left it (RGBA, rows from the top).
    std::vector<uint8_t> ScenePixels() const {
        std::vector<uint8_t> out(static_cast<size_t>(sceneW_) * sceneH_ * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, appFbo_);
        glReadPixels(0, 0, sceneW_, sceneH_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    }

    // The device's context as the device left it: its vertex array, viewport, scissor and
    // targets; its bound textures and every state object it believes bound are set again.
    void GiveBack() const {
        glBindVertexArray(static_cast<GLuint>(deviceVao_));
        glBindSampler(0, 0);
        glEnable(GL_SCISSOR_TEST);
        const ViewportRect& vp = GR_D3D_GetDeviceViewport();
        GR_D3D_ApplyViewport(vp.x, vp.y, vp.w, vp.h);
        GR_D3D_ApplyRenderTargets();
        GR_D3D_UnbindAllTextures();
        D3DStateManager_Get().dirty = 0xFFFFFFFFu;
    }

private:
    struct PoolTargets {
        GLuint texture = 0, strip = 0, stripFbo = 0;
    };
    // Where each pool's draws start in the frame's vertices.
    struct PoolRange {
        GLint layers, sprites, strip, overlay, mirror, gradients;
        float time, sizeW, sizeH;  // the reflection shader's two values
        GLsizei stripW, stripH;     // the strip surface's size
    };

    static constexpr const char* kVertex =
        "#version 330 core\nlayout(location = 0) in vec2 p; layout(location = 1) in vec2 t;\n"
        "layout(location = 2) in vec4 c; out vec4 v_colour; out vec2 v_uv;\n"
        "void main() { gl_Position = vec4(p, 0.5, 1.0); v_colour = c; v_uv = t; }\n";
    static constexpr const char* kTextured =
        "#version 330 core\nuniform sampler2D s; in vec4 v_colour; in vec2 v_uv; out vec4 o_colour;\n"
        "void main() { o_colour = v_colour * texture(s, v_uv); }\n";
    static constexpr const char* kFlat =
        "#version 330 core\nin vec4 v_colour; in vec2 v_uv; out vec4 o_colour;\n"
        "void main() { o_colour = v_colour; }\n";
    // The game's reflection shader, its two values as plain uniforms.
    static constexpr const char* kMirror =
        "#version 330 core\nuniform float Time; uniform vec2 Size; uniform sampler2D s;\n"
        "in vec4 v_colour; in vec2 v_uv; out vec4 o_colour;\n"
        "void main() {\n"
        "    vec2 size = max(Size, vec2(1.0));\n"
        "    float depth = 1.0 - v_uv.y;\n"
        "    float shift = sin(Time * 0.5 + v_uv.y * size.y * 0.6) * (0.5 + depth * 1.5) / size.x;\n"
        "    vec4 c = texture(s, vec2(v_uv.x + shift, v_uv.y));\n"
        "    o_colour = vec4(c.rgb, c.a * (0.35 + 0.65 * v_uv.y)) * v_colour;\n"
        "}\n";

    static GLuint Program(const char* vs, const char* fs) { return RawGL_LinkProgram(vs, fs, {}); }
    static GLuint Texture(const Picture& p) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     p.pixels.empty() ? nullptr : p.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return name;
    }
    static void Target(int w, int h, GLuint* texture, GLuint* fbo, const Picture* content) {
        Picture empty{w, h, {}};
        *texture = Texture(content != nullptr ? *content : empty);
        glGenFramebuffers(1, fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    }

    void BindScene() const {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, appFbo_);
        glViewport(0, 0, sceneW_, sceneH_);
        glScissor(0, 0, sceneW_, sceneH_);
    }

    void DrawPool(size_t i) const {
        const PoolRange& r = ranges_[i];
        const PoolTargets& t = targets_[i];
        glUseProgram(sprite_);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        glDrawArrays(GL_TRIANGLES, r.layers, 12);
        glBindTexture(GL_TEXTURE_2D, page_);
        glDrawArrays(GL_TRIANGLES, r.sprites, 12);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.stripFbo);
        glViewport(0, 0, r.stripW, r.stripH);
        glScissor(0, 0, r.stripW, r.stripH);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, reads_ ? app_ : sceneCopy_);
        glDrawArrays(GL_TRIANGLES, r.strip, 6);
        glBindTexture(GL_TEXTURE_2D, overlayPage_);
        glDrawArrays(GL_TRIANGLES, r.overlay, 6);
        BindScene();
        glUseProgram(mirror_);
        glUniform1f(time_, r.time);
        glUniform2f(size_, r.sizeW, r.sizeH);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBindTexture(GL_TEXTURE_2D, reads_ ? t.strip : t.texture);
        glDrawArrays(GL_TRIANGLES, r.mirror, 6);
        glUseProgram(flat_);
        glDrawArrays(GL_TRIANGLES, r.gradients, 12);
    }

    // A quad of pixels (x0, y0)-(x1, y1) on a w x h target (rows from the top), texture
    // coordinates (u0, v0)-(u1, v1), corner colours top-left, top-right, bottom-right,
    // bottom-left.
    void Quad(double w, double h, double x0, double y0, double x1, double y1, float u0, float v0, float u1, float v1,
              const uint32_t (&c)[4]) {
        auto X = [&](double x) { return static_cast<float>(x / w * 2.0 - 1.0); };
        auto Y = [&](double y) { return static_cast<float>(1.0 - y / h * 2.0); };
        const Vertex tl{X(x0), Y(y0), u0, v0, c[0]}, tr{X(x1), Y(y0), u1, v0, c[1]}, br{X(x1), Y(y1), u1, v1, c[2]},
            bl{X(x0), Y(y1), u0, v1, c[3]};
        for (const Vertex& v : {tl, tr, br, tl, br, bl}) vertices_.push_back(v);
    }
    void Quad(double w, double h, double x0, double y0, double x1, double y1, float u0, float v0, float u1, float v1,
              uint32_t colour) {
        Quad(w, h, x0, y0, x1, y1, u0, v0, u1, v1, {colour, colour, colour, colour});
    }
    void SpriteQuad(const Frame& f, double x, double y, double xscale, double yscale, uint32_t colour) {
        const double x0 = x + f.left * xscale, y0 = y + f.top * yscale;
        Quad(sceneW_, sceneH_, x0, y0, x0 + f.width * xscale, y0 + f.height * yscale, f.u0, f.v0, f.u1, f.v1, colour);
    }

    // The frame's vertices, pool by pool, in the order DrawPool draws them.
    void Build(const Frame4& frame) {
        vertices_.clear();
        ranges_.clear();
        constexpr uint32_t kWhite = 0xFFFFFF, kTeal = 8421376, kBlue = 16711680, kBlack = 0;
        for (const Pool& p : frame.pools) {
            PoolRange r{};
            const double w = p.xscale * 16, h = p.yscale * 16;
            const double px = p.x - frame.cameraX, py = p.y - frame.cameraY;
            const double tw = p.texture.width, th = p.texture.height;
            // The two texture layers.
            r.layers = static_cast<GLint>(vertices_.size());
            const double ox = std::cos(p.yTime / 2 * M_PI / 180) * 16, oy = std::fmod(p.yTime / 8, 32.0);
            const double top = 4 + p.yOff;
            for (const double sx : {16 + ox, 16 - ox / 2}) {
                const double sy = sx == 16 + ox ? 32 - oy : 32 + oy;
                Quad(sceneW_, sceneH_, px, py + top, px + w, py + top + h, static_cast<float>(sx / tw),
                     static_cast<float>(sy / th), static_cast<float>((sx + w) / tw), static_cast<float>((sy + h) / th),
                     Packed(kWhite, 0.066));
            }
            // The surface row and the body.
            r.sprites = static_cast<GLint>(vertices_.size());
            SpriteQuad(surfaceRow_, px, py + p.yOff, p.xscale, 1, Packed(kWhite, 0.75));
            SpriteQuad(body_, px, py + 16 + p.yOff, p.xscale, p.yscale, Packed(kWhite, 0.75));
            // The strip of the scene above the surface line, and the overlay, in the strip.
            const double rw = p.rw, rh = p.rh, s = p.yOff + 4, sw = p.stripW, sh = p.stripH;
            r.strip = static_cast<GLint>(vertices_.size());
            const double sx = px, sy = py - rh + s;
            Quad(sw, sh, 0, 0, rw, rh, static_cast<float>(sx / sceneW_), static_cast<float>(sy / sceneH_),
                 static_cast<float>((sx + rw) / sceneW_), static_cast<float>((sy + rh) / sceneH_), Packed(kWhite, 1));
            r.overlay = static_cast<GLint>(vertices_.size());
            Quad(sw, sh, overlay_.left * rw / 16, overlay_.top, (overlay_.left + overlay_.width) * rw / 16,
                 overlay_.top + overlay_.height, overlay_.u0, overlay_.v0, overlay_.u1, overlay_.v1, Packed(kWhite, 1));
            // The strip surface upside down, its bottom row on the line rh below the surface line.
            r.mirror = static_cast<GLint>(vertices_.size());
            Quad(sceneW_, sceneH_, px, py + s + rh - sh, px + sw, py + s + rh, 0, 1, 1, 0, Packed(kWhite, 0.33));
            // The surface band and the depth gradient (right and bottom edges inclusive).
            r.gradients = static_cast<GLint>(vertices_.size());
            Quad(sceneW_, sceneH_, px, py + 4 + p.yOff, px + w, py + 17 + p.yOff, 0, 0, 0, 0,
                 {Packed(kTeal, 0.45), Packed(kTeal, 0.45), Packed(kBlue, 0.45), Packed(kBlue, 0.45)});
            Quad(sceneW_, sceneH_, px, py + 17 + p.yOff, px + w, py + 18 + h + p.yOff, 0, 0, 0, 0,
                 {Packed(kBlue, 0.45), Packed(kBlue, 0.45), Packed(kBlack, 0.45), Packed(kBlack, 0.45)});
            r.time = static_cast<float>(p.waveT);
            r.sizeW = static_cast<float>(rw);
            r.sizeH = static_cast<float>(rh);
            r.stripW = p.stripW;
            r.stripH = p.stripH;
            ranges_.push_back(r);
        }
    }

    bool reads_ = true;
    int sceneW_, sceneH_;
    Frame surfaceRow_, body_, overlay_;
    GLint deviceVao_ = 0;
    GLuint sprite_ = 0, flat_ = 0, mirror_ = 0, vao_ = 0, vbo_ = 0, sampler_ = 0;
    GLint time_ = -1, size_ = -1;
    GLuint sceneCopy_ = 0, sceneCopyFbo_ = 0, app_ = 0, appFbo_ = 0, page_ = 0, overlayPage_ = 0;
    std::vector<PoolTargets> targets_;
    std::vector<PoolRange> ranges_;
    std::vector<Vertex> vertices_;
};

}  // namespace pools_floor
