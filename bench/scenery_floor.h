// The least GL work that draws the living scenery of the room as its objects draw it: the same
// sprites (the runner's own texture pages, sampled in place), the same quads, blending, shader
// code and per-instance uniform values, into a target the size of the application surface,
// with hand-written GL and none of the runner. Each frame's vertices go into one buffer with
// one upload; each draw is one glDrawArrays from it.
//
// What a frame of the events' draws holds (in the room's draw order, farthest first):
// - the haze tints of the background instances that have one: the plain sprite stretched from
//   the view's corner, alpha 0.1, normal blending; one draw (nothing of theirs lies between
//   them once the layers are left out);
// - the background mist bands: every copy of the band sprite across the room, additive; one draw;
// - the fireflies: their rotated, tinted sprites; one draw;
// - the grass: every tuft's foot strip (16 x 2) without a shader, and every tuft's top (16 x 6)
//   through the sway program with its own "Time": one glUniform1f and one draw per tuft. The
//   feet go in one draw before the tops when no foot overlaps the top of a tuft drawn before it
//   (then the order makes no difference to a pixel); otherwise each foot is drawn in its place.
//   Two more orders are timed beside it: the game's own (a tuft's foot after its top every
//   other tuft, so two feet share a draw: top, two feet, top, top, two feet, ...) and each
//   foot in its place (foot, top, foot, top, ...), a program switch before every draw;
// - the foreground mist bands, as the background ones;
// - the caps' outlines: per glowing cap, its colour and alpha set (glUniform3f, glUniform1f) and
//   its four copies drawn through the flat-colour program, additive; one draw per cap.
// The whole scenery adds what the runner draws for it outside the events: each parallax layer
// cleared and drawn into a surface of its own (its background sprite tiled across the view,
// coverage kept as premultiplied alpha) and then composited through the layer blur at its
// radius, the layers farthest first with each background's tint after its layer; and the caps'
// own sprites (one draw). All six surfaces are drawn before the first is read, so the main
// thread waits for the rasteriser to finish them once, not once a layer.
//
// Whole sprites that lie wholly outside the view are left out: they make no pixel, and the
// runner culls the same. The tufts are all drawn, in view or not: their part draws are not
// culled, so the runner hands every one to the device, each with its own "Time".
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "code/struct.h"
#include "function/function_registry.h"
#include "game_assets.h"
#include "graphics/texture_argument.h"
#include "graphics_api/device_texture.h"
#include "object/instance.h"
#include "objects/member_numbers.h"
#include "qvl.h"
#include "raw_gl_target.h"
#include "room/camera.h"
#include "room/room.h"

namespace bench {

namespace scenery_floor {

constexpr int kViewW = 384, kViewH = 216;

// The vertex stage of every program: room pixels less the view's corner, onto the target.
inline const char* kVertex =
    "#version 330 core\nuniform vec2 u_view; in vec2 p; in vec2 t; in vec4 c; out vec2 vt; out vec4 vc;\n"
    "void main() { vec2 q = p - u_view; gl_Position = vec4(q.x / 192.0 - 1.0, 1.0 - q.y / 108.0, 0.5, 1.0);"
    " vt = t; vc = c; }\n";
inline const char* kPlain =
    "#version 330 core\nuniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o;\n"
    "void main() { o = texture(s, vt) * vc; }\n";
// The grass's sway, with its "Time" as a plain uniform.
inline const char* kSway =
    "#version 330 core\nuniform sampler2D s; uniform float Time; in vec2 vt; in vec4 vc; out vec4 o;\n"
    "void main() { vec2 texel = 1.0 / vec2(textureSize(s, 0)); float row = vt.y / texel.y;\n"
    " float shift = sin(Time * 2.0 + row * 0.15) * texel.x * 1.5;\n"
    " o = texture(s, vt + vec2(shift, 0.0)) * vc; }\n";
inline const char* kFlat =
    "#version 330 core\nuniform sampler2D s; uniform vec3 u_newColour; uniform float f_newColour_alpha;\n"
    "in vec2 vt; in vec4 vc; out vec4 o;\n"
    "void main() { o = vec4(u_newColour, texture(s, vt).a * vc.a * f_newColour_alpha); }\n";
// The layer blur for the radii the layers use (all under 3): the texel itself under half a
// pixel, else the 3 x 3 Gaussian of sigma radius / 2 read with texelFetch, edges repeated.
inline const char* kBlur =
    "#version 330 core\nuniform sampler2D s; uniform float g_Radius; in vec2 vt; in vec4 vc; out vec4 o;\n"
    "void main() { ivec2 last = textureSize(s, 0) - 1;\n"
    " ivec2 c = clamp(ivec2(floor(vt * vec2(last + 1))), ivec2(0), last);\n"
    " if (!(g_Radius >= 0.5)) { o = texelFetch(s, c, 0) * vc; return; }\n"
    " float sigma = g_Radius * 0.5; float k = -0.5 / (sigma * sigma);\n"
    " float w[3] = float[3](1.0, exp(k), exp(k * 2.0)); vec4 sum = vec4(0.0); float total = 0.0;\n"
    " for (int y = -1; y <= 1; ++y) for (int x = -1; x <= 1; ++x) { float weight = w[x * x + y * y];\n"
    "  sum += texelFetch(s, clamp(c + ivec2(x, y), ivec2(0), last), 0) * weight; total += weight; }\n"
    " o = sum / total * vc; }\n";

// A built-in called by name with numbers.
inline void Call(const char* name, RValue* out, std::initializer_list<double> numbers) {
    Local values[4];
    RValue* argv[4] = {};
    int argc = 0;
    for (double n : numbers) {
        if (argc == 4) break;
        Value_SetReal(&values[argc].v, n);
        argv[argc] = &values[argc].v;
        ++argc;
    }
    int32_t id = 0;
    Function_Find(name, &id);
    Builtin_CallByIndex(nullptr, nullptr, out, argc, id, argv);
}

inline double CallReal(const char* name, std::initializer_list<double> numbers) {
    Local out;
    Call(name, &out.v, numbers);
    return out.Real();
}

// Where a sprite frame lies on its page, and the page's GL texture.
struct Frame {
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the page rectangle of the frame's kept pixels
    float trimX = 0, trimY = 0;            // where those pixels start in the frame
    float keptW = 0, keptH = 0;            // their size
    float width = 0, height = 0, xOrigin = 0, yOrigin = 0;
};

// The GL name of a device texture: bound through the runner, then asked of GL.
inline GLuint GLName(const DeviceTexture* texture) {
    if (texture == nullptr) return 0;
    GR_D3D_BindTexture(0, texture, true);
    GLint name = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}

inline Frame FrameOf(double sprite, double frame) {
    Frame f;
    Local uvs, texture;
    Call("sprite_get_uvs", &uvs.v, {sprite, frame});
    Call("sprite_get_texture", &texture.v, {sprite, frame});
    f.texture = GLName(Texture_DeviceFromArgument(&texture.v));
    Local e[8];
    for (int i = 0; i < 8; ++i) Element_Get(uvs, i, e[i]);
    f.u0 = float(e[0].Real()), f.v0 = float(e[1].Real()), f.u1 = float(e[2].Real()), f.v1 = float(e[3].Real());
    f.width = float(CallReal("sprite_get_width", {sprite}));
    f.height = float(CallReal("sprite_get_height", {sprite}));
    f.xOrigin = float(CallReal("sprite_get_xoffset", {sprite}));
    f.yOrigin = float(CallReal("sprite_get_yoffset", {sprite}));
    f.trimX = float(e[4].Real()), f.trimY = float(e[5].Real());
    f.keptW = float(e[6].Real()) * f.width, f.keptH = float(e[7].Real()) * f.height;
    return f;
}

struct Vertex {
    float x, y, u, v;
    uint32_t colour;
};

// A colour (0xBBGGRR) and alpha as the vertex's RGBA bytes.
inline uint32_t Packed(double colour, double alpha) {
    const uint32_t c = static_cast<uint32_t>(static_cast<int64_t>(colour)) & 0xFFFFFFu;
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    return c | (a << 24);
}

// The frame part (left, top, w, h in frame pixels) clipped to the kept pixels, placed with its
// corner at (x, y) in the room, scaled by (sx, sy) and turned by angle degrees about (ax, ay):
// two triangles appended to out. False when nothing of the part is kept.
inline bool AddPart(std::vector<Vertex>& out, const Frame& f, float left, float top, float w, float h, float x,
                    float y, float sx, float sy, float angle, float ax, float ay, uint32_t colour) {
    const float l = std::max(left, f.trimX), t = std::max(top, f.trimY);
    const float r = std::min(left + w, f.trimX + f.keptW), b = std::min(top + h, f.trimY + f.keptH);
    if (r <= l || b <= t || f.keptW <= 0 || f.keptH <= 0) return false;
    auto u = [&](float px) { return f.u0 + (px - f.trimX) / f.keptW * (f.u1 - f.u0); };
    auto v = [&](float py) { return f.v0 + (py - f.trimY) / f.keptH * (f.v1 - f.v0); };
    const float radians = angle * 3.14159265f / 180.0f, cs = std::cos(radians), sn = std::sin(radians);
    auto at = [&](float px, float py, float pu, float pv) {
        const float dx = x + (px - left) * sx - ax, dy = y + (py - top) * sy - ay;
        return Vertex{ax + dx * cs + dy * sn, ay - dx * sn + dy * cs, u(pu), v(pv), colour};
    };
    const Vertex a = at(l, t, l, t), bq = at(r, t, r, t), c = at(r, b, r, b), d = at(l, b, l, b);
    for (const Vertex& q : {a, bq, c, a, c, d}) out.push_back(q);
    return true;
}

// Whether the last quad appended lies wholly outside the view (left, top).
inline bool OutsideView(const std::vector<Vertex>& out, float left, float top) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = out.size() - 6; i < out.size(); ++i) {
        x0 = std::min(x0, out[i].x), x1 = std::max(x1, out[i].x);
        y0 = std::min(y0, out[i].y), y1 = std::max(y1, out[i].y);
    }
    return x1 <= left || y1 <= top || x0 >= left + kViewW || y0 >= top + kViewH;
}

// The sprite drawn whole as draw_sprite_ext draws it (origin, scales, angle): kept unless it
// lies outside the view. Its quad's vertices are appended; true when kept.
inline bool AddSprite(std::vector<Vertex>& out, const Frame& f, float x, float y, float sx, float sy, float angle,
                      uint32_t colour, float viewX, float viewY) {
    if (!AddPart(out, f, 0, 0, f.width, f.height, x - f.xOrigin * sx, y - f.yOrigin * sy, sx, sy, angle, x, y,
                 colour))
        return false;
    if (!OutsideView(out, viewX, viewY)) return true;
    out.resize(out.size() - 6);
    return false;
}

// A run of vertices drawn by one call, with the values a program takes for it.
struct Draw {
    GLuint texture = 0;
    int first = 0, count = 0;
    float uniform[4] = {};
};

struct Layer {
    GLuint fbo = 0, colour = 0;
    Draw background;  // into its surface
    Draw tint;        // its instance's tint, after it (none: count 0)
    float radius = 0;
};

struct Scene {
    float viewX = 0, viewY = 0;
    std::vector<Vertex> vertices;
    Draw tints, mistBack, fireflies, feet, mistFront, caps;
    std::vector<Draw> tops, footEach, footPairs, outlines;  // footPairs[k]: feet 2k and 2k + 1
    bool feetFirst = true;  // no foot overlaps an earlier tuft's top
    std::vector<Layer> layers;  // farthest first
    int tufts = 0, tuftsInView = 0, outlinedInView = 0, mistCopies = 0, firefliesInView = 0;
};

inline double Real(CInstance* i, const SlotRef& var) {
    return MemberReal(i, var);
}
inline bool Truthy(CInstance* i, const SlotRef& var) {
    Local v;
    Member_Get(i, var, v);
    return v.Truthy();
}
inline bool Live(const CInstance* i) {
    return (i->instanceFlags & INSTANCE_FLAG_DELETED) == 0;
}

template <typename Each>
void ForEach(int32_t object, Each each) {
    for (CInstance* i = g_CurrentRoom->activeList.first; i != nullptr; i = i->next)
        if (i->objectIndex == object && Live(i)) each(i);
}

// Starts a draw at the end of the vertices.
inline Draw Begin(const Scene& s, GLuint texture) {
    Draw d;
    d.texture = texture;
    d.first = static_cast<int>(s.vertices.size());
    return d;
}
inline void End(const Scene& s, Draw& d) {
    d.count = static_cast<int>(s.vertices.size()) - d.first;
}

struct Rect {
    float x0, y0, x1, y1;
};
inline Rect Bounds(const std::vector<Vertex>& v, int first) {
    Rect r{1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = first; i < first + 6; ++i) {
        r.x0 = std::min(r.x0, v[size_t(i)].x), r.x1 = std::max(r.x1, v[size_t(i)].x);
        r.y0 = std::min(r.y0, v[size_t(i)].y), r.y1 = std::max(r.y1, v[size_t(i)].y);
    }
    return r;
}
inline bool Overlap(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The grass: every tuft's foot and top, as its Draw event places them.
inline void AddGrass(Scene& s) {
    std::vector<int> footAt, topAt;
    ForEach(game_asset::object_o_env_Grass, [&](CInstance* t) {
        if (Truthy(t, mv::die)) return;
        const Frame f = FrameOf(Real(t, mv::sprite_index), Real(t, mv::image_index));
        const float scale = float(Real(t, mv::image_xscale)), x = float(Real(t, mv::x)), y = float(Real(t, mv::y));
        const float left = x - 8 * scale;
        const uint32_t white = 0xFFFFFFFFu;
        Draw foot = Begin(s, f.texture);
        if (!AddPart(s.vertices, f, 0, 6, 16, 2, left, y + 6, scale, 1, 0, 0, 0, white)) return;
        End(s, foot);
        Draw top = Begin(s, f.texture);
        if (!AddPart(s.vertices, f, 0, 0, 16, 6, left, y, scale, 1, 0, 0, 0, white)) return;
        End(s, top);
        top.uniform[0] = float(Real(t, mv::wave_t));
        s.footEach.push_back(foot);
        s.tops.push_back(top);
        ++s.tufts;
        if (!OutsideView(s.vertices, s.viewX, s.viewY)) ++s.tuftsInView;
    });
    // The feet in one draw: only when every foot's page is the first's and no foot meets the
    // top of a tuft drawn before it.
    s.feetFirst = !s.footEach.empty();
    for (size_t j = 0; j < s.footEach.size() && s.feetFirst; ++j) {
        if (s.footEach[j].texture != s.footEach[0].texture) s.feetFirst = false;
        const Rect foot = Bounds(s.vertices, s.footEach[j].first);
        for (size_t i = 0; i < j && s.feetFirst; ++i)
            if (Overlap(foot, Bounds(s.vertices, s.tops[i].first))) s.feetFirst = false;
    }
    // The feet two by two, as the game's tufts pair them (the pairs keep the pixels: a foot
    // and its own tuft's top never meet).
    for (size_t k = 0; k < s.footEach.size(); k += 2) {
        Draw pair = Begin(s, s.footEach[k].texture);
        for (size_t j = k; j < std::min(k + 2, s.footEach.size()); ++j)
            for (int i = s.footEach[j].first; i < s.footEach[j].first + s.footEach[j].count; ++i)
                s.vertices.push_back(s.vertices[size_t(i)]);
        End(s, pair);
        s.footPairs.push_back(pair);
    }
    if (!s.feetFirst) return;
    // The feet again, one after another, so one draw takes them all.
    s.feet = Begin(s, s.footEach[0].texture);
    for (const Draw& d : s.footEach)
        for (int i = d.first; i < d.first + d.count; ++i) s.vertices.push_back(s.vertices[size_t(i)]);
    End(s, s.feet);
}

// The mist bands of one side (foreground or not), as their Draw events lay them, after the
// drift their next Draw applies.
inline void AddMist(Scene& s, bool foreground, Draw& d) {
    const Frame f = FrameOf(85, 0);
    d = Begin(s, f.texture);
    const double roomW = g_CurrentRoom->width;
    ForEach(game_asset::object_o_evn_Mist, [&](CInstance* m) {
        if (Truthy(m, mv::is_foreground) != foreground) return;
        const double w = Real(m, mv::sprite_width);
        if (w == 0) return;
        const double x = std::fmod(Real(m, mv::x) + Real(m, mv::spd), w), y = Real(m, mv::y);
        const uint32_t colour = Packed(0xFFFFFF, Real(m, mv::mist_alpha));
        for (double i = -1; i < roomW / w + 1; ++i)
            if (AddSprite(s.vertices, f, float(x + i * w), float(y), 1, 1, 0, colour, s.viewX, s.viewY))
                ++s.mistCopies;
    });
    End(s, d);
}

inline void AddFireflies(Scene& s) {
    bool started = false;
    ForEach(game_asset::object_o_env_Firefly_00, [&](CInstance* i) {
        const Frame f = FrameOf(Real(i, mv::sprite_index), Real(i, mv::image_index));
        if (!started) s.fireflies = Begin(s, f.texture), started = true;
        if (AddSprite(s.vertices, f, float(Real(i, mv::x)), float(Real(i, mv::y)), float(Real(i, mv::image_xscale)),
                      float(Real(i, mv::image_yscale)), float(Real(i, mv::image_angle)),
                      Packed(Real(i, mv::image_blend), Real(i, mv::image_alpha)), s.viewX, s.viewY))
            ++s.firefliesInView;
    });
    End(s, s.fireflies);
}

// The caps' own sprites, and the outline of each glowing one (its four copies one pixel off).
inline void AddCaps(Scene& s) {
    bool started = false;
    ForEach(game_asset::object_o_Mushroom, [&](CInstance* m) {
        const Frame f = FrameOf(Real(m, mv::sprite_index), Real(m, mv::image_index));
        if (!started) s.caps = Begin(s, f.texture), started = true;
        AddSprite(s.vertices, f, float(Real(m, mv::x)), float(Real(m, mv::y)), float(Real(m, mv::image_xscale)),
                  float(Real(m, mv::image_yscale)), 0, Packed(Real(m, mv::image_blend), Real(m, mv::image_alpha)),
                  s.viewX, s.viewY);
    });
    End(s, s.caps);
    bool glow = false;
    ForEach(game_asset::object_o_rm_generator_mushroom_glow, [&](CInstance* g) { glow = glow || Truthy(g, mv::glow); });
    if (!glow) return;
    ForEach(game_asset::object_o_Mushroom, [&](CInstance* m) {
        if (!Truthy(m, mv::is_glowing)) return;
        const Frame f = FrameOf(Real(m, mv::sprite_index), Real(m, mv::image_index));
        Draw d = Begin(s, f.texture);
        const float x = float(Real(m, mv::x)), y = float(Real(m, mv::y));
        const float sx = float(Real(m, mv::image_xscale)), sy = float(Real(m, mv::image_yscale));
        const uint32_t colour = Packed(Real(m, mv::image_blend), Real(m, mv::image_alpha));
        for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}})
            AddSprite(s.vertices, f, x - dx, y - dy, sx, sy, 0, colour, s.viewX, s.viewY);
        End(s, d);
        if (d.count == 0) return;
        Local c, e;
        Member_Get(m, mv::glow_col, c);
        for (int k = 0; k < 3; ++k) d.uniform[k] = float(Element_Get(c, k, e)->real);
        const double t = Real(m, mv::glow_t) + 1.5;
        d.uniform[3] = float(std::clamp(0.16 * std::cos(t * 3.14159265358979 / 180.0), 0.0, 1.0));
        s.outlines.push_back(d);
        ++s.outlinedInView;
    });
}

// The backgrounds: each layer's sprite tiled across the view at the layer's position, its
// blur radius, and its instance's tint when it has one.
inline void AddLayers(Scene& s) {
    const Frame fill = FrameOf(30, 0);
    std::vector<CInstance*> backgrounds;
    ForEach(game_asset::object_o_rm_background, [&](CInstance* b) { backgrounds.push_back(b); });
    std::sort(backgrounds.begin(), backgrounds.end(),
              [](CInstance* a, CInstance* b) { return Real(a, mv::depth) > Real(b, mv::depth); });
    // The tints first, one after another (the events' frame draws them as one), then each
    // layer's background.
    std::vector<Draw> tintOf(backgrounds.size());
    s.tints = Begin(s, fill.texture);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        CInstance* b = backgrounds[i];
        Local tint;
        if (Truthy(b, mv::is_foreground) || !Object_GetVar(b, mv::_col_top.id, ARRAY_NO_INDEX, &tint.v) ||
            IsUndefined(tint.v))
            continue;
        tintOf[i] = Begin(s, fill.texture);
        AddPart(s.vertices, fill, 0, 0, fill.width, fill.height, s.viewX, s.viewY, (s.viewX + kViewW) / fill.width,
                (s.viewY + kViewH) / fill.height, 0, 0, 0, Packed(tint.Real(), 0.1));
        End(s, tintOf[i]);
    }
    End(s, s.tints);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        CInstance* b = backgrounds[i];
        Layer l;
        const double depth = Real(b, mv::depth) + 1;  // the layer's, one behind its instance
        l.radius = float(std::abs(depth - 100) * 0.1 + 0.33);
        l.tint = tintOf[i];
        const Frame f = FrameOf(Real(b, mv::bg_name), 0);
        if (f.width <= 0) continue;
        l.background = Begin(s, f.texture);
        const float x = float(Real(b, mv::x)), y = float(Real(b, mv::y));
        const float first = x - std::ceil((x - s.viewX) / f.width) * f.width;
        for (float at = first; at < s.viewX + kViewW; at += f.width)
            AddPart(s.vertices, f, 0, 0, f.width, f.height, at, y, 1, 1, 0, 0, 0, 0xFFFFFFFFu);
        End(s, l.background);
        s.layers.push_back(l);
    }
}

// The scene as the room holds it now.
inline Scene Capture() {
    Scene s;
    const RoomView& view = g_CurrentRoom->views[0];
    CCamera* camera = CameraManager().GetCamera(view.cameraId);
    s.viewX = camera != nullptr ? camera->GetViewX() : view.viewX;
    s.viewY = camera != nullptr ? camera->GetViewY() : view.viewY;
    AddLayers(s);
    AddMist(s, false, s.mistBack);
    AddFireflies(s);
    AddGrass(s);
    AddCaps(s);
    AddMist(s, true, s.mistFront);
    return s;
}

// Where the tufts' feet go among their tops (see the top of the file).
enum class FeetOrder { Batched, Paired, InOrder };

struct Program {
    GLuint name = 0;
    GLint view = -1, a = -1, b = -1;
    bool viewSet = false;
};

// The programs, buffer, sampler, target and layer surfaces of the floor.
class Floor {
public:
    explicit Floor(Scene scene)
        : s_(std::move(scene)), target_(kVertex, kPlain, {"p", "t", "c"}, kViewW, kViewH) {
        plain_ = {target_.program, glGetUniformLocation(target_.program, "u_view")};
        sway_ = Make(kSway, "Time", nullptr);
        flat_ = Make(kFlat, "u_newColour", "f_newColour_alpha");
        blur_ = Make(kBlur, "g_Radius", nullptr);
        glGenSamplers(1, &sampler_);
        for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) glSamplerParameteri(sampler_, p, GL_NEAREST);
        for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) glSamplerParameteri(sampler_, p, GL_CLAMP_TO_EDGE);
        for (Layer& l : s_.layers) {
            glGenTextures(1, &l.colour);
            glBindTexture(GL_TEXTURE_2D, l.colour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kViewW, kViewH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenFramebuffers(1, &l.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, l.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, l.colour, 0);
        }
        // The layers' quads cover the target one to one: the whole target.
        const float w = kViewW, h = kViewH, x = s_.viewX, y = s_.viewY;
        const uint32_t white = 0xFFFFFFFFu;
        cover_.first = static_cast<int>(s_.vertices.size());
        for (const Vertex& v : {Vertex{x, y, 0, 0, white}, Vertex{x + w, y, 1, 0, white},
                                Vertex{x + w, y + h, 1, 1, white}, Vertex{x, y, 0, 0, white},
                                Vertex{x + w, y + h, 1, 1, white}, Vertex{x, y + h, 0, 1, white}})
            s_.vertices.push_back(v);
        cover_.count = 6;
        GiveBack();
    }
    ~Floor() {
        for (Layer& l : s_.layers) {
            glDeleteFramebuffers(1, &l.fbo);
            glDeleteTextures(1, &l.colour);
        }
        glDeleteSamplers(1, &sampler_);
        for (const Program* p : {&sway_, &flat_, &blur_}) glDeleteProgram(p->name);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    const Scene& scene() const { return s_; }

    // A frame of the events' draws with the feet in the given order, the tufts' "Time"
    // advanced by phase. Finish ends it.
    void EventsFrame(FeetOrder order, double phase) {
        Start();
        EventDraws(order, phase, false);
    }
    // The frame waited for with the same one-pixel read-back as the game's, and the device's
    // state given back.
    void Finish() {
        RawGLTarget::Sync();
        GiveBack();
    }
    // A frame of the whole scenery: the layers, the events' draws and the caps.
    void AllFrame(double phase) {
        Start();
        for (Layer& l : s_.layers) {
            glBindFramebuffer(GL_FRAMEBUFFER, l.fbo);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            Use(plain_);
            Issue(l.background);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
        for (Layer& l : s_.layers) {
            Use(blur_);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform1f(blur_.a, l.radius);
            Draw d = cover_;
            d.texture = l.colour;
            Issue(d);
            if (l.tint.count == 0) continue;
            Use(plain_);
            Normal();
            Issue(l.tint);
        }
        EventDraws(FeetOrder::Batched, phase, true);
    }

private:
    static Program Make(const char* fragment, const char* a, const char* b) {
        Program p;
        p.name = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, fragment}}) {
            GLuint sh = glCreateShader(type);
            glShaderSource(sh, 1, &source, nullptr);
            glCompileShader(sh);
            glAttachShader(p.name, sh);
            glDeleteShader(sh);
        }
        GLuint index = 0;
        for (const char* name : {"p", "t", "c"}) glBindAttribLocation(p.name, index++, name);
        glLinkProgram(p.name);
        GLint ok = GL_FALSE;
        glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) std::fprintf(stderr, "a floor program did not link\n");
        p.view = glGetUniformLocation(p.name, "u_view");
        p.a = a != nullptr ? glGetUniformLocation(p.name, a) : -1;
        p.b = b != nullptr ? glGetUniformLocation(p.name, b) : -1;
        return p;
    }

    // The frame's vertices in one upload, the target and the states every draw shares.
    void Start() {
        target_.BindTarget();
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s_.vertices.size() * sizeof(Vertex)), s_.vertices.data(),
                     GL_STREAM_DRAW);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(16));
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, sampler_);
        bound_ = 0;
        current_ = nullptr;
    }

    void Use(Program& p) {
        if (current_ == &p) return;
        glUseProgram(p.name);
        if (!p.viewSet) {
            glUniform2f(p.view, s_.viewX, s_.viewY);
            p.viewSet = true;
        }
        current_ = &p;
    }
    static void Normal() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }
    static void Additive() { glBlendFunc(GL_SRC_ALPHA, GL_ONE); }

    void Issue(const Draw& d) {
        if (d.count <= 0) return;
        if (d.texture != bound_) glBindTexture(GL_TEXTURE_2D, bound_ = d.texture);
        glDrawArrays(GL_TRIANGLES, d.first, d.count);
    }

    // The events' draws; with whole, the caps' sprites as well and not the tints (drawn
    // between the layers then).
    void EventDraws(FeetOrder order, double phase, bool whole) {
        Use(plain_);
        Normal();
        if (!whole) Issue(s_.tints);
        Additive();
        Issue(s_.mistBack);
        Normal();
        Issue(s_.fireflies);
        if (order == FeetOrder::Batched && !s_.feetFirst) order = FeetOrder::Paired;
        if (order == FeetOrder::Batched) Issue(s_.feet);
        for (size_t i = 0; i < s_.tops.size(); ++i) {
            if (order == FeetOrder::InOrder) {
                Use(plain_);
                Issue(s_.footEach[i]);
            }
            Use(sway_);
            glUniform1f(sway_.a, s_.tops[i].uniform[0] + float(phase));
            Issue(s_.tops[i]);
            if (order == FeetOrder::Paired && i % 2 == 0) {
                Use(plain_);
                Issue(s_.footPairs[i / 2]);
            }
        }
        Use(plain_);
        Normal();
        if (whole) Issue(s_.caps);
        Additive();
        Issue(s_.mistFront);
        Use(flat_);
        for (const Draw& d : s_.outlines) {
            glUniform3f(flat_.a, d.uniform[0], d.uniform[1], d.uniform[2]);
            glUniform1f(flat_.b, d.uniform[3]);
            Issue(d);
        }
        Normal();
    }

    // The device's context as the runner left it: its vertex array, targets, viewport, every
    // state object and sampler, and the textures of its stages.
    void GiveBack() {
        glBindSampler(0, 0);
        RawGLTarget::GiveBackToDevice(target_.deviceVao);
    }

    Scene s_;
    RawGLTarget target_;
    Program plain_, sway_, flat_, blur_;
    Program* current_ = nullptr;
    GLuint sampler_ = 0, bound_ = 0;
    Draw cover_;
};

}  // namespace scenery_floor

}  // namespace bench
