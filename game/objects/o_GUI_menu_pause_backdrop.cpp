// The pause menu's backdrop: the frozen frame multiplied by its darkness copy, then the two
// colour bands and the gradient between them. Nothing of it moves once the menu has faded
// in, yet drawn plainly it costs four passes over the whole target every frame; so it is
// drawn once into a surface of the target's size, with the target's own transform, and that
// surface is copied over the target (one pass) while nothing that feeds it changes: the two
// copies, the darkness and band alphas, the band colours and size, the transform, the target
// size. Any change, or the surface lost with the display, draws it again.
//
// The copy replaces what the plain drawing gives only where the frozen frame covers the whole
// target with opaque pixels: a see-through pixel, or a part of the target outside the frame
// (a window with bars beside the picture), shows the live screen under it, which changes from
// frame to frame. Then, and under a shader, a blend mode other than the normal one, texture
// filtering, or while the menu fades, the backdrop is drawn plainly as before.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "function/function_registry.h"
#include "objects/o_GUI_menu_pause.h"

namespace {

constexpr double kBlendZero = 1, kBlendSourceColour = 3;
constexpr double kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2;
constexpr double kBufferFixed = 0, kBlack = 0;

// Built-ins the game's name table does not bind, bound by name on first use (-1: the runner
// has none, and the backdrop is drawn plainly).
struct LateBuiltin {
    SlotRef ref;
    bool looked = false;
};
LateBuiltin g_matrixGet{{"matrix_get"}}, g_matrixSet{{"matrix_set"}}, g_getSurface{{"buffer_get_surface"}},
    g_md5{{"buffer_md5"}}, g_getFilter{{"gpu_get_tex_filter"}}, g_getBlendMode{{"gpu_get_blendmode"}},
    g_getBlendEnable{{"gpu_get_blendenable"}};

const SlotRef* Bound(LateBuiltin& b) {
    if (!b.looked) {
        b.looked = true;
        if (!Function_Find(b.ref.name, &b.ref.id)) b.ref.id = -1;
    }
    return b.ref.id >= 0 ? &b.ref : nullptr;
}

bool AllBound() {
    for (LateBuiltin* b : {&g_matrixGet, &g_matrixSet, &g_getSurface, &g_md5, &g_getFilter, &g_getBlendMode,
                           &g_getBlendEnable})
        if (Bound(*b) == nullptr) return false;
    return true;
}

bool Exists(CompiledFrame& f, const RValue& surface) {
    Local e;
    Builtin(f, bi::surface_exists, &e.v, surface);
    return e.Truthy();
}

void Alpha(CompiledFrame& f, double a) { Builtin(f, bi::draw_set_alpha, nullptr, a); }

// The number a built-in of no arguments gives (a truth value as 1 or 0).
double Number(CompiledFrame& f, const SlotRef& fn) {
    Local out;
    Builtin(f, fn, &out.v);
    return out.Real();
}

// The frozen frame and its darkness, multiplied.
void Frozen(CompiledFrame& f) {
    Local screen, dark;
    Member_Get(f.self, mv::screen_surface, screen);
    Member_Get(f.self, mv::darkness_surface, dark);
    if (!Exists(f, screen) || !Exists(f, dark)) return;
    Builtin(f, bi::draw_surface, nullptr, screen, 0.0, 0.0);
    Alpha(f, MemberReal(f.self, mv::bg_dark_alpha));
    Builtin(f, bi::gpu_set_blendmode_ext, nullptr, kBlendZero, kBlendSourceColour);
    Builtin(f, bi::draw_surface, nullptr, dark, 0.0, 0.0);
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendNormal);
}

void Bands(CompiledFrame& f) {
    Local colours, upper, lower;
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 0, upper);
    Element_Get(colours, 1, lower);
    const double w = MemberReal(f.self, mv::vw_w), h = MemberReal(f.self, mv::vw_h);
    Alpha(f, MemberReal(f.self, mv::bg_alpha));
    Builtin(f, bi::draw_set_colour, nullptr, upper);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, w, h / 2, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, h / 2 + 1, w, h * 0.75, upper, upper, lower, lower, false);
    Builtin(f, bi::draw_set_colour, nullptr, lower);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, h * 0.75 + 1, w, h, false);
}

void Plain(CompiledFrame& f) {
    Frozen(f);
    Bands(f);
}

// The 16 numbers of a matrix the device holds.
bool Matrix(CompiledFrame& f, double type, double* out) {
    Local m, e;
    Builtin(f, *Bound(g_matrixGet), &m.v, type);
    if (Value_Kind(&m.v) != VALUE_ARRAY || pausemenu::Length(m.v) != 16) return false;
    for (int32_t i = 0; i < 16; ++i) out[i] = Element_Get(m, i, e.v) != nullptr ? e.Real() : 0;
    return true;
}

// A matrix that only scales and moves (row vectors: x' = x m[0] + m[12], y' = y m[5] + m[13]).
bool OnlyScalesAndMoves(const double* m) {
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) {
        if (m[i] != 0) return false;
    }
    return m[15] == 1;
}

// Everything the backdrop's picture depends on, and what makes it fit the target.
struct Key {
    std::vector<double> values;
    int32_t width = 0, height = 0;  // the target, in pixels
    double frameW = 0, frameH = 0;  // the frozen frame, in GUI units
    bool operator==(const Key& o) const { return values == o.values; }
};

// The target's pixel size. The projection of a whole-target view maps the target's pixels
// onto -1 .. 1 on each axis: the GUI's view of the screen does, and so does a surface's own
// view, whose size is checked against the surface (a view scaled onto another port is not
// copied pixel for pixel).
bool TargetSize(CompiledFrame& f, const double* projection, int32_t& w, int32_t& h) {
    if (projection[0] == 0 || projection[5] == 0) return false;
    const double x = 2 / std::fabs(projection[0]), y = 2 / std::fabs(projection[5]);
    w = static_cast<int32_t>(std::lround(x));
    h = static_cast<int32_t>(std::lround(y));
    if (w <= 0 || h <= 0 || std::fabs(x - w) > 1e-3 || std::fabs(y - h) > 1e-3) return false;
    Local target, tw, th;
    Builtin(f, bi::surface_get_target, &target.v);
    if (target.Real() < 0) return true;  // the screen
    Builtin(f, bi::surface_get_width, &tw.v, target);
    Builtin(f, bi::surface_get_height, &th.v, target);
    return tw.Real() == w && th.Real() == h;
}

// True when world, view and projection put the frame's corners on the target's corners.
bool FrameCoversTarget(const double* world, const double* view, const double* projection, double fw, double fh) {
    for (int a = 0; a < 2; ++a) {
        const double far = a == 0 ? fw : fh;
        double lo = 0, hi = far;
        for (const double* m : {world, view, projection}) {
            lo = lo * m[a * 5] + m[12 + a];
            hi = hi * m[a * 5] + m[12 + a];
        }
        if (std::fabs(std::fabs(lo) - 1) > 1e-4 || std::fabs(std::fabs(hi) - 1) > 1e-4 || lo * hi > 0)
            return false;
    }
    return true;
}

// The key of the backdrop as it would be drawn now; false when it cannot be copied.
bool ReadKey(CompiledFrame& f, Key& k) {
    Local screen, dark, w, h, colours, upper, lower;
    Member_Get(f.self, mv::screen_surface, screen);
    Member_Get(f.self, mv::darkness_surface, dark);
    if (!Exists(f, screen) || !Exists(f, dark)) return false;  // the bands would lie over the live screen
    if (Number(f, bi::shader_current) != -1) return false;
    if (Number(f, *Bound(g_getBlendMode)) != pausemenu::kBlendNormal || Number(f, *Bound(g_getBlendEnable)) == 0)
        return false;
    // Point sampling only: the copies are read texel for texel.
    if (Number(f, *Bound(g_getFilter)) != 0) return false;
    double world[16], view[16], projection[16];
    if (!Matrix(f, kMatrixWorld, world) || !Matrix(f, kMatrixView, view) || !Matrix(f, kMatrixProjection, projection))
        return false;
    if (!OnlyScalesAndMoves(world) || !OnlyScalesAndMoves(view) || !OnlyScalesAndMoves(projection)) return false;
    Builtin(f, bi::surface_get_width, &w.v, screen);
    Builtin(f, bi::surface_get_height, &h.v, screen);
    k.frameW = w.Real();
    k.frameH = h.Real();
    if (!TargetSize(f, projection, k.width, k.height)) return false;
    if (!FrameCoversTarget(world, view, projection, k.frameW, k.frameH)) return false;
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 0, upper);
    Element_Get(colours, 1, lower);
    k.values.assign(world, world + 16);
    k.values.insert(k.values.end(), view, view + 16);
    k.values.insert(k.values.end(), projection, projection + 16);
    k.values.insert(k.values.end(), {screen.Real(), dark.Real(), k.frameW, k.frameH, upper.Real(), lower.Real(),
                                     MemberReal(f.self, mv::bg_dark_alpha), MemberReal(f.self, mv::bg_alpha),
                                     MemberReal(f.self, mv::vw_w), MemberReal(f.self, mv::vw_h)});
    return true;
}

// out := the MD5 of the surface's pixels.
void Digest(CompiledFrame& f, const RValue& surface, double bytes, Local& out) {
    Local buffer;
    Builtin(f, bi::buffer_create, &buffer.v, bytes, kBufferFixed, 1.0);
    Builtin(f, *Bound(g_getSurface), nullptr, buffer, surface, 0.0);
    Builtin(f, *Bound(g_md5), &out.v, buffer, 0.0, bytes);
    Builtin(f, bi::buffer_delete, nullptr, buffer);
}

// out := a new surface of the frozen frame's size holding its colours over opaque black
// (alpha left opaque); -1 when none could be made or set.
void ColoursOfFrozen(CompiledFrame& f, const Key& k, const RValue& screen, Local& out) {
    Local set;
    Builtin(f, bi::surface_create, &out.v, k.frameW, k.frameH);
    if (!Exists(f, out) || !Builtin(f, bi::surface_set_target, &set.v, out) || !set.Truthy()) {
        if (Exists(f, out)) Builtin(f, bi::surface_free, nullptr, out);
        out = -1.0;
        return;
    }
    Builtin(f, bi::draw_clear_alpha, nullptr, kBlack, 1.0);
    Builtin(f, bi::gpu_set_blendenable, nullptr, false);
    Builtin(f, bi::gpu_set_colorwriteenable, nullptr, true, true, true, false);
    Alpha(f, 1);
    Builtin(f, bi::draw_surface, nullptr, screen, 0.0, 0.0);
    Builtin(f, bi::gpu_set_colorwriteenable, nullptr, true, true, true, true);
    Builtin(f, bi::gpu_set_blendenable, nullptr, true);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// True when every pixel of the frozen frame is opaque: it reads the same as its colours
// alone over opaque black.
bool Opaque(CompiledFrame& f, const Key& k) {
    Local screen, colours, a, b;
    Member_Get(f.self, mv::screen_surface, screen);
    ColoursOfFrozen(f, k, screen, colours);
    if (!Exists(f, colours)) return false;
    const double bytes = k.frameW * k.frameH * 4;
    Digest(f, screen, bytes, a);
    Digest(f, colours, bytes, b);
    Builtin(f, bi::surface_free, nullptr, colours);
    return Value_Kind(&a.v) == VALUE_STRING && Value_Equals(&a.v, &b.v);
}

// The cached backdrop of one menu: its surface and what it was drawn from.
struct Cache {
    Local surface{-1.0};
    Key key;
    bool usable = false;  // the surface holds the backdrop of key
};
std::unordered_map<QBObjectBase*, Cache>& Caches() {
    static std::unordered_map<QBObjectBase*, Cache> caches;
    return caches;
}

// Draws the backdrop into the cache's surface (made at the target's size) with the target's
// transform; false when no surface could be made or set.
bool Fill(CompiledFrame& f, Cache& c) {
    Local w, h, set;
    if (Exists(f, c.surface)) {
        Builtin(f, bi::surface_get_width, &w.v, c.surface);
        Builtin(f, bi::surface_get_height, &h.v, c.surface);
        if (w.Real() != c.key.width || h.Real() != c.key.height) Builtin(f, bi::surface_free, nullptr, c.surface);
    }
    if (!Exists(f, c.surface)) Builtin(f, bi::surface_create, &c.surface.v, double(c.key.width), double(c.key.height));
    if (!Exists(f, c.surface)) return false;
    Local view, projection;
    Builtin(f, *Bound(g_matrixGet), &view.v, kMatrixView);
    Builtin(f, *Bound(g_matrixGet), &projection.v, kMatrixProjection);
    Builtin(f, bi::surface_set_target, &set.v, c.surface);
    if (!set.Truthy()) return false;
    Builtin(f, *Bound(g_matrixSet), nullptr, kMatrixView, view);
    Builtin(f, *Bound(g_matrixSet), nullptr, kMatrixProjection, projection);
    Builtin(f, bi::draw_clear_alpha, nullptr, kBlack, 0.0);
    Alpha(f, 1);
    Plain(f);
    Builtin(f, bi::surface_reset_target, nullptr);
    return true;
}

// The cached backdrop over the target, pixel for pixel (no blending), leaving the drawing
// state as the plain drawing leaves it.
void Copy(CompiledFrame& f, const Cache& c) {
    Local colours, lower;
    Builtin(f, bi::gpu_set_blendenable, nullptr, false);
    Alpha(f, 1);
    Builtin(f, bi::draw_surface_stretched, nullptr, c.surface, 0.0, 0.0, c.key.frameW, c.key.frameH);
    Builtin(f, bi::gpu_set_blendenable, nullptr, true);
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 1, lower);
    Alpha(f, MemberReal(f.self, mv::bg_alpha));
    Builtin(f, bi::draw_set_colour, nullptr, lower);
}

bool DrawCached(CompiledFrame& f) {
    const int state = pausemenu::State(f.self);
    if (state == pausemenu::kOpening || state == pausemenu::kClosing) return false;  // the bands fade
    if (!AllBound()) return false;
    Key key;
    if (!ReadKey(f, key)) return false;
    Cache& c = Caches()[f.self];
    if (!(key == c.key) || (c.usable && !Exists(f, c.surface))) {
        c.key = std::move(key);
        c.usable = Opaque(f, c.key) && Fill(f, c);
    }
    if (!c.usable) return false;
    Copy(f, c);
    return true;
}

}  // namespace

void pausemenu::DrawBackdrop(CompiledFrame& f) {
    if (!DrawCached(f)) Plain(f);
}

void pausemenu::FreeBackdrop(CompiledFrame& f) {
    auto it = Caches().find(f.self);
    if (it == Caches().end()) return;
    if (Exists(f, it->second.surface)) Builtin(f, bi::surface_free, nullptr, it->second.surface);
    Caches().erase(it);
}
