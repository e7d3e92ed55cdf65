// The least the device needs for a frame of fading trail copies, in hand-made GL: the same
// copies the game's trail controller and its copies make (one per due trail whose instance
// moved, with the instance's frame, place, scales and angle; the fade, clamp, removal and
// tint of every copy each frame), kept in plain arrays, and drawn as one buffer upload and one
// draw per run of copies of the same blend mode, in the game's order, from a texture of the
// sprite's own page, leaving out the quads that lie wholly outside the target. Nothing of
// the runner is called while it runs: the trails and the sprite's frames are read from the
// game once, beforehand, and the instances' moves are handed in frame by frame
// (TrailSource), so both draw the same pixels, which the read-backs' hashes show.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raw_gl_target.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace bench {

// One registered trail, as its record holds it.
struct FloorTrail {
    uint32_t colour0 = 0xFFFFFF, colour1 = 0;
    double alpha0 = 1, alpha1 = 0, decay = 0.95, interval = 1;
    bool additive = false;
};

// What a trail's instance shows at the controller's step: where it is, whether it moved, its
// sprite and frame (wrapped to the sprite's frames), scales, angle in degrees and opacity.
struct TrailSource {
    float x = 0, y = 0;
    bool moved = false;
    int32_t sprite = -1, frame = 0;
    float xscale = 1, yscale = 1, angle = 0, alpha = 1;
};

// A sprite frame as the quad needs it: the cropped rectangle's offset from the origin, its
// size, and its texture coordinates.
struct FloorFrame {
    float left = 0, top = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// The frames of a sprite (all on one page) and that page's pixels, read from the game.
struct FloorSprite {
    int32_t index = -1;
    std::vector<FloorFrame> frames;
    std::vector<uint32_t> page;
    int pageW = 0, pageH = 0;
};

// False (with nothing filled) when the sprite has no frames or they lie on several pages.
inline bool ReadFloorSprite(int32_t spriteIndex, FloorSprite* out) {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->frameCount <= 0) return false;
    int32_t page = -1;
    FloorSprite s;
    s.index = spriteIndex;
    for (int32_t f = 0; f < sprite->frameCount; ++f) {
        const auto* e = reinterpret_cast<const TexturePageEntry*>(sprite->GetPageEntry(f));
        if (e == nullptr || (page != -1 && e->texturePage != page)) return false;
        page = e->texturePage;
        const TextureEntry* t = Texture_GetRecord(page);
        if (t == nullptr || t->deviceTexture == nullptr) return false;
        s.frames.push_back({float(e->targetX - sprite->xOrigin), float(e->targetY - sprite->yOrigin),
                            float(e->targetWidth), float(e->targetHeight), e->sourceX * t->texelWidth,
                            e->sourceY * t->texelHeight, (e->sourceX + e->sourceWidth) * t->texelWidth,
                            (e->sourceY + e->sourceHeight) * t->texelHeight});
    }
    const TextureEntry* t = Texture_GetRecord(page);
    s.pageW = t->deviceWidth;
    s.pageH = t->deviceHeight;
    s.page.resize(static_cast<size_t>(s.pageW) * s.pageH);
    GR_D3D_Device()->ReadPixels(t->deviceTexture->handle, 0, 0, s.pageW, s.pageH, s.page.data());
    *out = std::move(s);
    return true;
}

// Tinted quads sampling one page (nearest), their positions taken through the view's matrix
// as the device's own shader takes them (a row vector times the matrix, stored by rows), at one
// depth.
struct FloorGL : RawGLTarget {
    GLuint texture = 0;
    GLint matrixAt = -1, depthAt = -1;
    FloorGL(const FloorSprite& sprite, int w, int h)
        : RawGLTarget(
              "#version 330 core\nuniform mat4 m; uniform float z; in vec2 p; in vec2 t; in vec4 c;\n"
              "out vec2 vt; out vec4 vc;\n"
              "void main() { gl_Position = vec4(p, z, 1.0) * m; vt = t; vc = c; }\n",
              "#version 330 core\nuniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o;\n"
              "void main() { o = vc * texture(s, vt); }\n",
              {"p", "t", "c"}, w, h) {
        matrixAt = glGetUniformLocation(program, "m");
        depthAt = glGetUniformLocation(program, "z");
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite.pageW, sprite.pageH, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     sprite.page.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~FloorGL() { glDeleteTextures(1, &texture); }
    FloorGL(const FloorGL&) = delete;
    FloorGL& operator=(const FloorGL&) = delete;

    void Bind(const float* matrix, float depth) const {
        BindTarget();
        glUniformMatrix4fv(matrixAt, 1, GL_TRUE, matrix);
        glUniform1f(depthAt, depth);
        RawGL_BindTexturedInputs(texture);
    }
};

// The view the copies are drawn through: the device's world-view-projection matrix as stored
// (16 floats) and the depth its sprite quads are written at.
struct FloorView {
    float matrix[16] = {};
    float depth = 0;
};

// The copies and their drawing. epsilon is the game's comparison tolerance.
class TrailCopiesFloor {
public:
    TrailCopiesFloor(const FloorSprite& sprite, std::vector<FloorTrail> trails, const FloorView& view,
                     double epsilon, int w, int h)
        : sprite_(sprite), trails_(std::move(trails)), view_(view), epsilon_(epsilon), gl_(sprite, w, h) {}

    // The controller's step for one frame of sources (one per trail, in the trails' order):
    // a copy for each trail due whose instance moved.
    void Spawn(const std::vector<TrailSource>& sources) {
        ++steps_;
        for (size_t i = 0; i < trails_.size() && i < sources.size(); ++i) {
            const FloorTrail& t = trails_[i];
            const double every = std::round(t.interval);
            if (!std::isfinite(every) || every < 1 || std::fmod(double(steps_), every) != 0) continue;
            const TrailSource& s = sources[i];
            if (!s.moved) continue;
            if (s.sprite != sprite_.index) {  // a copy of another sprite: not drawn here
                ++foreign_;
                continue;
            }
            copies_.push_back({s, std::min<double>(s.alpha, t.alpha0), t.alpha1, t.decay, t.colour0,
                               t.colour1, static_cast<float>(t.alpha0), t.additive});
        }
    }

    // Every copy's fade and quad, in order; then the upload and the draws (one per run of a
    // blend mode); the faded copies leave after their last draw.
    void Draw() {
        vertices_.clear();
        runs_.clear();
        for (Copy& c : copies_) {
            double a = static_cast<double>(c.imageAlpha) * c.decay;
            a = std::clamp(a, c.alphaEnd, c.alphaInit);
            c.imageAlpha = static_cast<float>(a);
            c.gone = AtLeast(a, c.alphaEnd - 0.01) && AtLeast(c.alphaEnd + 0.01, a);
            const uint32_t tint = Merge(c.colour1, c.colour0, static_cast<float>(a / c.alphaInit));
            if (!Quad(c, tint)) continue;
            if (runs_.empty() || runs_.back().additive != c.additive) runs_.push_back({c.additive, 0});
            runs_.back().count += 6;
        }
        copies_.erase(std::remove_if(copies_.begin(), copies_.end(), [](const Copy& c) { return c.gone; }),
                      copies_.end());
        gl_.Bind(view_.matrix, view_.depth);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(RawTexturedVertex)),
                     vertices_.data(), GL_STREAM_DRAW);
        GLint first = 0;
        for (const Run& r : runs_) {
            glBlendFunc(GL_SRC_ALPHA, r.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            glDrawArrays(GL_TRIANGLES, first, r.count);
            first += r.count;
        }
    }

    // The one-pixel read-back that waits for the drawing.
    void Sync() const {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_.fbo);
        RawGLTarget::Sync();
    }
    // The device gets its context back as it had it.
    void GiveBack() const { gl_.GiveBack(); }

    void Clear() const {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_.fbo);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The target's pixels, top row first (the device's order).
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(gl_.width) * gl_.height);
        glBindFramebuffer(GL_FRAMEBUFFER, gl_.fbo);
        glReadPixels(0, 0, gl_.width, gl_.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    size_t Copies() const { return copies_.size(); }
    // Copies asked of a sprite other than the floor's (left out; the comparison then fails).
    int64_t Foreign() const { return foreign_; }

private:
    struct Copy {
        TrailSource at;
        double alphaInit, alphaEnd, decay;
        uint32_t colour0, colour1;
        float imageAlpha;
        bool additive;
        bool gone = false;
    };
    struct Run {
        bool additive;
        GLsizei count;
    };

    // a >= b within the game's tolerance.
    bool AtLeast(double a, double b) const { return a > b || std::fabs(a - b) <= epsilon_; }

    // The tint between two colours, each channel rounded half to even.
    static uint32_t Merge(uint32_t a, uint32_t b, float amount) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const float mixed =
                float((a >> shift) & 0xFF) * (1.0f - amount) + float((b >> shift) & 0xFF) * amount;
            out |= (static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(mixed))) & 0xFF) << shift;
        }
        return out;
    }

    // Whether the corners lie wholly beyond one side of the target; never for a view that
    // divides by w (only an affine one is tested).
    bool Outside(const float* px, const float* py) const {
        const float* m = view_.matrix;
        if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
        float lo[2] = {2, 2}, hi[2] = {-2, -2};
        for (int i = 0; i < 4; ++i) {
            const float at[2] = {px[i] * m[0] + py[i] * m[4] + view_.depth * m[8] + m[12],
                                 px[i] * m[1] + py[i] * m[5] + view_.depth * m[9] + m[13]};
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], at[k]), hi[k] = std::max(hi[k], at[k]);
        }
        return hi[0] < -1 || lo[0] > 1 || hi[1] < -1 || lo[1] > 1;
    }

    // The frame's quad at the copy's place, scaled about the origin and turned by its angle
    // (no turn within a thousandth of a radian), as two triangles; nothing when it lies
    // wholly outside the target (it would cover no pixel).
    bool Quad(const Copy& c, uint32_t tint) {
        const FloorFrame& f = sprite_.frames[static_cast<size_t>(c.at.frame)];
        const float l = f.left * c.at.xscale, t = f.top * c.at.yscale;
        const float r = l + f.width * c.at.xscale, b = t + f.height * c.at.yscale;
        const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
        const float angle = c.at.angle * (3.1415927f / 180.0f);
        float px[4], py[4];
        if (std::fabs(angle) < 0.001f) {
            for (int i = 0; i < 4; ++i) px[i] = c.at.x + dx[i], py[i] = c.at.y + dy[i];
        } else {
            const float co = std::cos(angle), si = std::sin(angle);
            for (int i = 0; i < 4; ++i) {
                px[i] = c.at.x + dx[i] * co + dy[i] * si;
                py[i] = c.at.y - dx[i] * si + dy[i] * co;
            }
        }
        const uint32_t colour =
            static_cast<uint32_t>(std::clamp(c.imageAlpha, 0.0f, 1.0f) * 255.0f) << 24 | (tint & 0xFFFFFFu);
        const float u[4] = {f.u0, f.u1, f.u1, f.u0}, v[4] = {f.v0, f.v0, f.v1, f.v1};
        if (Outside(px, py)) return false;
        for (int i : {0, 1, 2, 2, 3, 0}) vertices_.push_back({px[i], py[i], u[i], v[i], colour});
        return true;
    }

    const FloorSprite& sprite_;
    std::vector<FloorTrail> trails_;
    FloorView view_;
    double epsilon_;
    FloorGL gl_;
    std::vector<Copy> copies_;
    std::vector<RawTexturedVertex> vertices_;
    std::vector<Run> runs_;
    int64_t steps_ = 0, foreign_ = 0;
};

// FNV-1a over a frame's pixels.
inline uint64_t Hash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

}  // namespace bench
