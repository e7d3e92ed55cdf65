// The hand-made GL floor of the corrupted-scenery benchmark: what any code must send a
// software rasteriser to draw the six corruption patches and four light shafts, with nothing
// of the runner's drawing in it.
//
// What it draws, frame by frame, as the game's objects do:
// - A patch repaints every 4th frame (the first frame repaints all): its own 88 x 72 colour
//   target is cleared to transparent, then 48 pieces are drawn in order with normal blending,
//   each with chance 0.75 a filled block (0 to 12 pixels a side, a random hue at full
//   saturation and half value), with chance 0.66 one or two characters of "0123456789ABCDEF?"
//   centred in font role 0 or 4, white, black or the hue, and with chance 0.33 a cut of up to
//   36 x 36 pixels from a random frame of a random sprite id 0 to 257 (ids that name no sprite
//   and nine-slice sprites skipped), unscaled. The fonts' glyphs, the sprites' frames and their
//   texture pages are the game's own: the pages are copied into textures of the floor's own.
// - Every frame, onto a 384 x 216 target with additive blending: each patch's target as one
//   textured quad at its alpha pulse, then the four shafts as one list of 48 coloured
//   vertices (four triangles each, per-vertex colour) through an untextured program.
// - A one-pixel read-back ends the frame, as the runner's benchmark frame ends.
//
// Batched as far as GL allows in that order: the pieces' geometry of 16 repaints per patch is
// made once, in one static buffer, and a repaint is one draw for every run of pieces on the
// same texture; a block joins the run in hand by sampling an opaque white texel of its page
// (a page without one, or a block before any page, takes a 1 x 1 white texture of its own).
// The texture changes left are the ones the pieces' order forces (font page, sprite page,
// font page ...): sorting pieces by page would change which piece lies on top.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font/font.h"
#include "font/font_table.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"
#include "raw_gl_target.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace corruption_floor {

constexpr int kPatchW = 88, kPatchH = 72;  // (64 + 24) x (48 + 24)
constexpr int kScreenW = 384, kScreenH = 216;
constexpr int kPieces = 48;    // round(qty 2 x 6 x image_xscale 4)
constexpr int kVariants = 16;  // repaints made ahead per patch
constexpr const char* kChars = "0123456789ABCDEF?";

// A page of the game copied into a texture of the floor's own, with the centre of an opaque
// white texel (u < 0: none).
struct Page {
    GLuint texture = 0;
    int w = 0, h = 0;
    float whiteU = -1, whiteV = -1;
};

struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // texels on the page
    int w = 0, h = 0, offset = 0, shift = 0;
};
struct FontData {
    int page = -1;
    int lineHeight = 0;
    std::array<Glyph, 17> glyphs{};
};
struct Frame {
    int page = -1;
    int sx = 0, sy = 0, sw = 0, sh = 0, tx = 0, ty = 0, tw = 0, th = 0;
};
struct SpriteData {
    int width = 0, height = 0;
    std::vector<Frame> frames;  // empty: the id is skipped
};

// A run of one repaint: vertices [first, first + count) of the static buffer on one texture.
struct Run {
    GLuint texture = 0;
    GLint first = 0;
    GLsizei count = 0;
};

struct Patch {
    GLuint fbo = 0, colour = 0;
    float x = 0, y = 0;
    double alphaT = 0;
    int t = 0;
    std::vector<std::vector<Run>> variants;
    int next = 0;
};

constexpr const char* kTexturedVS =
    "#version 330 core\nuniform vec2 size; in vec2 p; in vec2 t; in vec4 c; out vec2 vt; out vec4 vc;\n"
    "void main() { gl_Position = vec4(p.x / size.x * 2.0 - 1.0, 1.0 - p.y / size.y * 2.0, 0.5, 1.0);"
    " vt = t; vc = c; }\n";
constexpr const char* kTexturedFS =
    "#version 330 core\nuniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o;\n"
    "void main() { o = texture(s, vt) * vc; }\n";
constexpr const char* kColouredVS =
    "#version 330 core\nuniform vec2 size; in vec2 p; in vec2 t; in vec4 c; out vec4 vc;\n"
    "void main() { gl_Position = vec4(p.x / size.x * 2.0 - 1.0, 1.0 - p.y / size.y * 2.0, 0.5, 1.0);"
    " vc = c; }\n";
constexpr const char* kColouredFS = "#version 330 core\nin vec4 vc; out vec4 o;\nvoid main() { o = vc; }\n";

inline uint32_t Pack(double r, double g, double b, double a) {
    auto byte = [](double v) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255));
    };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// Hue h (0-255) at full saturation and value 128, as the patches colour their pieces.
inline uint32_t Hue(int h) {
    const double v = 128.0 / 255.0, hh = h / 255.0 * 6.0;
    const int i = static_cast<int>(hh) % 6;
    const double f = hh - std::floor(hh), q = v * (1 - f), t = v * f;
    const double rgb[6][3] = {{v, t, 0}, {q, v, 0}, {0, v, t}, {0, q, v}, {t, 0, v}, {v, 0, q}};
    return Pack(rgb[i][0], rgb[i][1], rgb[i][2], 1);
}

class Floor {
public:
    // The game's fonts of roles 0 and 4 (font asset indices) and sprites 0 to 257, read from
    // the loaded data; patch positions as the benchmark places its patches; the shafts'
    // x positions (y 0).
    Floor(const int32_t (&fontIndex)[2], const std::vector<std::pair<float, float>>& patches,
          const std::vector<float>& shaftXs)
        : shaftXs_(shaftXs) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao_);
        textured_ = RawGL_LinkProgram(kTexturedVS, kTexturedFS, {"p", "t", "c"});
        coloured_ = RawGL_LinkProgram(kColouredVS, kColouredFS, {"p", "t", "c"});
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture_ = MakeTexture(white, 1, 1);
        for (int i = 0; i < 2; ++i) fonts_[i] = ReadFont(fontIndex[i]);
        for (int id = 0; id <= 257; ++id) sprites_.push_back(ReadSprite(id));
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &pieces_);
        glGenBuffers(1, &screenBuffer_);
        glGenFramebuffers(1, &screenFbo_);
        screenColour_ = MakeTexture(nullptr, kScreenW, kScreenH);
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenColour_, 0);
        std::mt19937 random(90);
        std::vector<RawTexturedVertex> vertices;
        for (auto [x, y] : patches) {
            Patch p;
            p.x = x - 12, p.y = y - 12;
            p.alphaT = std::uniform_real_distribution<double>(0, 1000)(random);
            p.colour = MakeTexture(nullptr, kPatchW, kPatchH);
            glGenFramebuffers(1, &p.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.colour, 0);
            for (int v = 0; v < kVariants; ++v) p.variants.push_back(Repaint(random, &vertices));
            patches_.push_back(std::move(p));
        }
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, pieces_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(RawTexturedVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        GiveBack();
    }
    ~Floor() {
        for (Patch& p : patches_) {
            glDeleteFramebuffers(1, &p.fbo);
            glDeleteTextures(1, &p.colour);
        }
        for (Page& page : pages_) glDeleteTextures(1, &page.texture);
        glDeleteTextures(1, &whiteTexture_);
        glDeleteTextures(1, &screenColour_);
        glDeleteFramebuffers(1, &screenFbo_);
        glDeleteBuffers(1, &pieces_);
        glDeleteBuffers(1, &screenBuffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(textured_);
        glDeleteProgram(coloured_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // One frame at game time nowMs (the alpha pulse and the breathing follow it). Kept out of
    // line so that a profiler can count its instructions alone
    // (valgrind --tool=callgrind --toggle-collect='*Floor::DrawFrame*').
    [[gnu::noinline]] void DrawFrame(double nowMs) {
        BeginTextured();
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform2f(glGetUniformLocation(textured_, "size"), kPatchW, kPatchH);
        glClearColor(0, 0, 0, 0);
        repainted_ = false;
        for (Patch& p : patches_) {
            // The threshold is room_speed / 16 = 3.75 frames at 60 frames a second.
            if (frame_ != 0 && ++p.t < 4) continue;
            p.t = 0;
            repainted_ = true;
            glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
            glViewport(0, 0, kPatchW, kPatchH);
            glClear(GL_COLOR_BUFFER_BIT);
            for (const Run& run : p.variants[static_cast<size_t>(p.next)]) {
                glBindTexture(GL_TEXTURE_2D, run.texture);
                glDrawArrays(GL_TRIANGLES, run.first, run.count);
            }
            p.next = (p.next + 1) % kVariants;
        }
        ++frame_;
        DrawScreen(nowMs);
        RawGLTarget::Sync();
        GiveBack();
    }

    // The least frame of this device: one textured quad (a patch's target, additive) onto the
    // screen target, the same wait and the same hand-back. What every frame pays whatever it
    // draws.
    [[gnu::noinline]] void DrawLeast() {
        BeginTextured();
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        glViewport(0, 0, kScreenW, kScreenH);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
        glUniform2f(glGetUniformLocation(textured_, "size"), kScreenW, kScreenH);
        glBindTexture(GL_TEXTURE_2D, patches_.front().colour);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        RawGLTarget::Sync();
        GiveBack();
    }

    // Whether the last frame repainted the patches.
    bool Repainted() const { return repainted_; }

    // Draws per repaint, over every variant made.
    double DrawsARepaint() const {
        size_t runs = 0, repaints = 0;
        for (const Patch& p : patches_)
            for (const auto& v : p.variants) runs += v.size(), ++repaints;
        return repaints > 0 ? double(runs) / double(repaints) : 0;
    }

private:
    static GLuint MakeTexture(const void* pixels, int w, int h) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return t;
    }

    // The floor's copy of the game's texture id, by index in pages_ (-1 when it cannot be read).
    int PageOf(int32_t textureId) {
        for (size_t i = 0; i < pageIds_.size(); ++i)
            if (pageIds_[i] == textureId) return static_cast<int>(i);
        const TextureEntry* entry = Texture_GetRecord(textureId);
        if (entry == nullptr || entry->deviceTexture == nullptr || !SetupD3DTexture(entry->deviceTexture))
            return -1;
        const DeviceTexture* d = entry->deviceTexture;
        std::unique_ptr<uint8_t[]> pixels = GR_Texture_ReadRect(d, 0, 0, d->width, d->height);
        if (pixels == nullptr) return -1;
        Page page;
        page.w = d->width, page.h = d->height;
        page.texture = MakeTexture(pixels.get(), page.w, page.h);
        const auto* words = reinterpret_cast<const uint32_t*>(pixels.get());
        for (int i = 0; i < page.w * page.h; ++i) {
            if (words[i] != 0xFFFFFFFFu) continue;
            page.whiteU = (float(i % page.w) + 0.5f) / float(page.w);
            page.whiteV = (float(i / page.w) + 0.5f) / float(page.h);
            break;
        }
        pages_.push_back(page);
        pageIds_.push_back(textureId);
        return static_cast<int>(pages_.size()) - 1;
    }

    FontData ReadFont(int32_t index) {
        FontData out;
        CFontKW* font = Font_ByIndex(index);
        if (font == nullptr || !font->page) return out;
        out.page = PageOf(font->page->texture);
        out.lineHeight = font->lineHeight;
        for (int i = 0; i < 17; ++i) {
            const FontGlyph* g = font->GetGlyph(static_cast<uint8_t>(kChars[i]));
            if (g == nullptr) continue;
            const float sx = font->page->sourceX, sy = font->page->sourceY;
            out.glyphs[size_t(i)] = {
                sx + g->x, sy + g->y, sx + g->x + g->width, sy + g->y + g->height, g->width, g->height,
                g->offset, g->shift};
        }
        return out;
    }

    SpriteData ReadSprite(int32_t id) {
        SpriteData out;
        if (!Sprite_Exists(id)) return out;
        const CSprite* s = Sprite_Get(id);
        if (s == nullptr || s->HasEnabledNineSlice()) return out;
        out.width = s->width, out.height = s->height;
        for (int f = 0; f < s->frameCount; ++f) {
            const uint8_t* e = s->GetPageEntry(f);
            if (e == nullptr) continue;
            int16_t w[11];
            std::memcpy(w, e, sizeof w);
            const int page = PageOf(w[10]);
            if (page >= 0) out.frames.push_back({page, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
        }
        return out;
    }

    // One repaint's pieces appended to vertices, as runs on their textures.
    std::vector<Run> Repaint(std::mt19937& random, std::vector<RawTexturedVertex>* vertices) {
        auto real = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
        auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
        std::vector<Run> runs;
        GLuint texture = 0;
        float wu = -1, wv = -1;
        auto quad = [&](GLuint t, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                        float v1, uint32_t c) {
            if (runs.empty() || t != texture) {
                runs.push_back({t, GLint(vertices->size()), 0});
                texture = t;
            }
            const RawTexturedVertex q[6] = {{x0, y0, u0, v0, c}, {x1, y0, u1, v0, c}, {x1, y1, u1, v1, c},
                                            {x0, y0, u0, v0, c}, {x1, y1, u1, v1, c}, {x0, y1, u0, v1, c}};
            vertices->insert(vertices->end(), std::begin(q), std::end(q));
            runs.back().count += 6;
        };
        auto sampled = [&](int page) {
            const Page& p = pages_[size_t(page)];
            wu = p.whiteU, wv = p.whiteV;
            return p.texture;
        };
        for (int i = 0; i < kPieces; ++i) {
            const float px = float(real(0, 64 + 12)), py = float(real(0, 48 + 12));
            const int pw = whole(0, 12), ph = whole(0, 12);
            const uint32_t col = Hue(whole(0, 255));
            if (real(0, 1) < 0.75) {
                if (texture != 0 && wu >= 0) {
                    quad(texture, px, py, px + float(pw), py + float(ph), wu, wv, wu, wv, col);
                } else {
                    quad(whiteTexture_, px, py, px + float(pw), py + float(ph), 0.5f, 0.5f, 0.5f, 0.5f, col);
                    wu = wv = 0.5f;
                }
            }
            if (real(0, 1) < 0.66)
                Text(random, whole(1, 2), px + whole(0, 12), py + whole(0, 12), col, quad, sampled);
            if (real(0, 1) < 0.33) {
                const SpriteData& s = sprites_[size_t(whole(0, 257))];
                if (s.frames.empty()) continue;
                const Frame& f = s.frames[size_t(whole(0, int(s.frames.size()))) % s.frames.size()];
                const int left = whole(0, std::max(0, s.width - pw)),
                          top = whole(0, std::max(0, s.height - ph));
                const int w = pw + whole(0, 24), h = ph + whole(0, 24);
                // The cut inside the frame's stored rectangle, placed where its pixels fall.
                const int l = std::max(left, f.tx), t = std::max(top, f.ty);
                const int r = std::min(left + w, f.tx + f.tw), b = std::min(top + h, f.ty + f.th);
                if (r <= l || b <= t) continue;
                const Page& p = pages_[size_t(f.page)];
                const float x = px + whole(0, 12) + float(l - left), y = py + whole(0, 12) + float(t - top);
                const float u0 = float(f.sx + l - f.tx) / p.w, v0 = float(f.sy + t - f.ty) / p.h;
                quad(sampled(f.page), x, y, x + float(r - l), y + float(b - t), u0, v0,
                     u0 + float(r - l) / p.w, v0 + float(b - t) / p.h, 0xFFFFFFFFu);
            }
        }
        return runs;
    }

    template <typename Quad, typename Sampled>
    void Text(std::mt19937& random, int count, float x, float y, uint32_t col, Quad& quad, Sampled& sampled) {
        auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
        const FontData& font = fonts_[size_t(whole(0, 1))];
        const int chars[2] = {std::max(0, whole(0, 17) - 1), std::max(0, whole(0, 17) - 1)};
        const double pick = std::uniform_real_distribution<double>(0, 1)(random);
        const uint32_t colour = pick < 0.33 ? 0xFFFFFFFFu : pick < 0.66 ? 0xFF000000u : col;
        if (font.page < 0) return;
        int width = 0;
        for (int i = 0; i < count; ++i) width += font.glyphs[size_t(chars[i])].shift;
        float pen = std::floor(x - float(width) / 2);
        const float top = std::floor(y - float(font.lineHeight) / 2);
        const Page& p = pages_[size_t(font.page)];
        for (int i = 0; i < count; ++i) {
            const Glyph& g = font.glyphs[size_t(chars[i])];
            const float l = pen + float(g.offset);
            quad(sampled(font.page), l, top, l + float(g.w), top + float(g.h), g.x0 / p.w, g.y0 / p.h,
                 g.x1 / p.w, g.y1 / p.h, colour);
            pen += float(g.shift);
        }
    }

    // The state every frame of the floor starts from: its vertex array and pieces, no sampler
    // object, depth, culling or scissor, blending on, the textured program.
    void BeginTextured() const {
        glBindVertexArray(vao_);
        glBindSampler(0, 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(textured_);
        Attributes(pieces_);
    }

    void DrawScreen(double nowMs) {
        std::vector<RawTexturedVertex> v;
        for (const Patch& p : patches_) {
            const double alpha = std::fabs(0.33 * std::cos((p.alphaT + nowMs) / 250 * M_PI / 180)) + 0.66;
            const uint32_t c = Pack(1, 1, 1, alpha);
            const float x0 = p.x, y0 = p.y, x1 = p.x + kPatchW, y1 = p.y + kPatchH;
            const RawTexturedVertex q[6] = {{x0, y0, 0, 0, c}, {x1, y0, 1, 0, c}, {x1, y1, 1, 1, c},
                                            {x0, y0, 0, 0, c}, {x1, y1, 1, 1, c}, {x0, y1, 0, 1, c}};
            v.insert(v.end(), std::begin(q), std::end(q));
        }
        for (size_t i = 0; i < shaftXs_.size() && i < 4; ++i) Shaft(shaftXs_[i], nowMs + double(i) * 900, &v);
        glBindBuffer(GL_ARRAY_BUFFER, screenBuffer_);
        // A fresh store each frame: the rasteriser need not keep last frame's vertices.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(RawTexturedVertex)), v.data(),
                     GL_STREAM_DRAW);
        Attributes(screenBuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
        glViewport(0, 0, kScreenW, kScreenH);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
        glUniform2f(glGetUniformLocation(textured_, "size"), kScreenW, kScreenH);
        for (size_t i = 0; i < patches_.size(); ++i) {
            glBindTexture(GL_TEXTURE_2D, patches_[i].colour);
            glDrawArrays(GL_TRIANGLES, GLint(i * 6), 6);
        }
        glUseProgram(coloured_);
        glUniform2f(glGetUniformLocation(coloured_, "size"), kScreenW, kScreenH);
        glDrawArrays(GL_TRIANGLES, GLint(patches_.size() * 6), GLsizei(v.size() - patches_.size() * 6));
    }

    // A shaft of the presets at x (16 wide at the top, 48 at the bottom, 216 long, orange
    // fading to black), breathing by its phase: the body and its two soft edges.
    static void Shaft(float x, double phase, std::vector<RawTexturedVertex>* v) {
        const double offset = 0.3 * std::sin(phase / 1000 * M_PI / 180 * 60);
        const float o = float(8 * offset);
        const uint32_t top = Pack(1, 172 / 255.0, 0, 0.25 + offset / 3),
                       bottom = Pack(0, 0, 0, 0.25 + offset / 3);
        const float tl = x - 8 - o, tr = x + 8 + o, bl = x - 24 - o, br = x + 24 + o, yb = 216 + o;
        const RawTexturedVertex s[12] = {
            {tl, 0, 0, 0, top}, {tr, 0, 0, 0, top},        {bl, yb, 0, 0, bottom},
            {tr, 0, 0, 0, top}, {bl, yb, 0, 0, bottom},    {br, yb, 0, 0, bottom},
            {tl, 0, 0, 0, top}, {tl - 8, 0, 0, 0, bottom}, {bl, yb, 0, 0, bottom},
            {tr, 0, 0, 0, top}, {tr + 8, 0, 0, 0, bottom}, {br, yb, 0, 0, bottom}};
        v->insert(v->end(), std::begin(s), std::end(s));
    }

    static void Attributes(GLuint buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
    }

    // The context back to the device as it had it: its vertex array, origin, viewport, render
    // target, every state object, and no texture bound in its stage records.
    void GiveBack() const {
        glBindVertexArray(static_cast<GLuint>(deviceVao_));
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        const ViewportRect& vp = GR_D3D_GetDeviceViewport();
        GR_D3D_ApplyViewport(vp.x, vp.y, vp.w, vp.h);
        GR_D3D_SetRenderTarget(GR_D3D_GetRenderTarget());
        GR_D3D_UnbindAllTextures();
        D3DStateManager_Get().dirty = 0xFFFFFFFFu;
    }

    GLint deviceVao_ = 0;
    GLuint textured_ = 0, coloured_ = 0, whiteTexture_ = 0, vao_ = 0, pieces_ = 0, screenBuffer_ = 0;
    GLuint screenFbo_ = 0, screenColour_ = 0;
    std::array<FontData, 2> fonts_{};
    std::vector<SpriteData> sprites_;
    std::vector<Page> pages_;
    std::vector<int32_t> pageIds_;
    std::vector<Patch> patches_;
    std::vector<float> shaftXs_;
    int64_t frame_ = 0;
    bool repainted_ = false;
};

}  // namespace corruption_floor
