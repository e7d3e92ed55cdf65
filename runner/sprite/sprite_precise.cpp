// The per-pixel collision tests of a sprite frame placed by an instance: against another
// instance's frame (two forms, chosen by the integer collision mode), a point, a
// rectangle, an ellipse and a line. Each reads only the area where the shapes can meet
// and stops at the first solid pixel.
#include <cmath>

#include "code/operators.h"
#include "debug/profiler.h"
#include "sprite/sprite.h"

namespace {

constexpr double kDegToRad = 3.141592653589793 / 180.0;

// v truncated toward zero, held inside +-2^30 (NaN gives a value outside every frame), so
// a far-away point never overflows the conversion.
int32_t SafeTrunc(float v) {
    if (!(v > -1073741824.0f)) return -1073741824;
    if (v > 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(v);
}

// A region of local frame coordinates: [left, right) x [top, bottom).
struct Area {
    float left;
    float top;
    float right;
    float bottom;
    bool Contains(float u, float v) const { return u >= left && u < right && v >= top && v < bottom; }
};

// One side of an instance-instance test: the sprite, its pose and what it reads.
struct Side {
    const CSprite* sprite;
    const MaskPose* pose;
    const uint8_t* mask;
    Area area;
    bool rotated;
    float sinT;
    float cosT;
};

// The area local coordinates may take: the sprite's box [l, r + 1) x [t, b + 1), held
// inside the frame for a precise sprite and whenever a mask is read (a box wider than the
// frame must not reach bits the mask does not have).
Area AllowedArea(const CSprite& s, const uint8_t* mask) {
    Area a{s.bbox.left, s.bbox.top, s.bbox.right + 1.0f, s.bbox.bottom + 1.0f};
    if (s.precise || mask != nullptr) {
        a.left = std::fmax(a.left, 0.0f);
        a.top = std::fmax(a.top, 0.0f);
        a.right = std::fmin(a.right, static_cast<float>(s.width));
        a.bottom = std::fmin(a.bottom, static_cast<float>(s.height));
    }
    return a;
}

Side MakeSide(const CSprite& sprite, const MaskPose& pose) {
    const uint8_t* mask = sprite.GetMask(pose.frame);
    Side s{&sprite, &pose, mask, AllowedArea(sprite, mask), false, 0.0f, 1.0f};
    s.rotated = std::fabs(pose.angle) > MathEpsilon;
    const double theta = -static_cast<double>(pose.angle) * kDegToRad;
    s.sinT = static_cast<float>(std::sin(theta));
    s.cosT = static_cast<float>(std::cos(theta));
    return s;
}

// The local frame point of room point (X, Y) for one side.
void LocalPoint(const Side& s, float X, float Y, float* u, float* v) {
    const MaskPose& p = *s.pose;
    const float dx = X - p.x;
    const float dy = Y - p.y;
    const auto ox = static_cast<float>(s.sprite->xOrigin);
    const auto oy = static_cast<float>(s.sprite->yOrigin);
    if (!s.rotated) {
        *u = dx / p.xscale + ox;
        *v = dy / p.yscale + oy;
        return;
    }
    *u = (dy * s.sinT + dx * s.cosT) / p.xscale + ox;
    *v = (dy * s.cosT - dx * s.sinT) / p.yscale + oy;
}

// Whether one side is solid at room point (X, Y); without a mask the area counts as solid.
bool SideSolid(const Side& s, float X, float Y, bool xOnly) {
    float u;
    float v;
    LocalPoint(s, X, Y, &u, &v);
    if (xOnly && s.mask == nullptr) return u >= s.area.left && u < s.area.right;
    if (!s.area.Contains(u, v)) return false;
    return s.sprite->MaskPixel(SafeTrunc(u), SafeTrunc(v), s.mask);
}

bool AllFinite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Room point to local frame pixel, relative to the pixel centre (x - 0.5, y - 0.5):
// the point test's transform, always in its rotated form when rotated is set.
void PixelOf(const CSprite& s, const MaskPose& p, float X, float Y, bool rotated, int32_t* u, int32_t* v) {
    const float dx = X - (p.x - 0.5f);
    const float dy = Y - (p.y - 0.5f);
    const auto ox = static_cast<float>(s.xOrigin);
    const auto oy = static_cast<float>(s.yOrigin);
    if (!rotated) {
        *u = SafeTrunc(std::floor(dx / p.xscale + ox));
        *v = SafeTrunc(std::floor(dy / p.yscale + oy));
        return;
    }
    const double theta = -static_cast<double>(p.angle) * kDegToRad;
    const auto c = static_cast<float>(std::cos(theta));
    const auto sn = static_cast<float>(std::sin(theta));
    const float dyr = (dy * c - dx * sn) / p.yscale;
    const float dxr = dy * sn + dx * c;
    *u = SafeTrunc(std::floor(dxr / p.xscale + ox));
    *v = SafeTrunc(std::floor(oy + dyr));
}

// Whether local pixel (u, v) lies in the frame and is solid.
bool PixelSolid(const CSprite& s, const uint8_t* mask, int32_t u, int32_t v) {
    if (u < 0 || v < 0 || u >= s.width || v >= s.height) return false;
    return s.MaskPixel(u, v, mask);
}

// The whole pixels from the one holding a to the one holding b (both floored); false when
// empty or not finite.
bool IntegerSpan(float a, float b, int64_t* first, int64_t* last) {
    if (!std::isfinite(a) || !std::isfinite(b) || a > b) return false;
    constexpr double kLimit = 2147483648.0;  // no room point lies beyond this
    *first = static_cast<int64_t>(std::fmax(std::floor(static_cast<double>(a)), -kLimit));
    *last = static_cast<int64_t>(std::fmin(std::floor(static_cast<double>(b)), kLimit));
    return *first <= *last;
}

}  // namespace

bool CSprite::PreciseCollision(const MaskPose& a, const CSprite& other, const MaskPose& b) const {
    if (a.xscale == 0.0f || a.yscale == 0.0f || b.xscale == 0.0f || b.yscale == 0.0f) return false;
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_PreciseCollision);
    const Side sa = MakeSide(*this, a);
    const Side sb = MakeSide(other, b);
    const bool xOnly = !sa.rotated && !sb.rotated;
    const float left = std::floor(std::fmax(a.box.left, b.box.left)) + 0.5f;
    const float right = std::ceil(std::fmin(a.box.right, b.box.right));
    const float top = std::floor(std::fmax(a.box.top, b.box.top)) + 0.5f;
    const float bottom = std::ceil(std::fmin(a.box.bottom, b.box.bottom));
    if (!AllFinite(left, right, top, bottom)) return false;
    for (float Y = top; Y < bottom; Y += 1.0f) {
        for (float X = left; X < right; X += 1.0f) {
            if (SideSolid(sa, X, Y, xOnly) && SideSolid(sb, X, Y, xOnly)) return true;
        }
    }
    return false;
}

// One side of the legacy test: the position it uses and whether it maps pixels directly.
static void LegacyPosition(const MaskPose& p, bool direct, float* x, float* y) {
    if (direct) {
        *x = std::nearbyint(p.x);
        *y = std::nearbyint(p.y);
        return;
    }
    *x = 1.0f / p.xscale < 0.0f ? p.x - 1.0f : p.x;
    *y = 1.0f / p.yscale < 0.0f ? p.y - 1.0f : p.y;
}

// Whether a side of the legacy test is solid at integer room point (X, Y).
static bool LegacySolid(const CSprite& s, const MaskPose& p, bool direct, float X, float Y) {
    float px;
    float py;
    LegacyPosition(p, direct, &px, &py);
    int32_t u;
    int32_t v;
    if (direct) {
        u = SafeTrunc(X - px + static_cast<float>(s.xOrigin));
        v = SafeTrunc(Y - py + static_cast<float>(s.yOrigin));
    } else {
        MaskPose shifted = p;
        shifted.x = px;
        shifted.y = py;
        Side side = MakeSide(s, shifted);
        float fu;
        float fv;
        LocalPoint(side, X, Y, &fu, &fv);
        u = SafeTrunc(fu);
        v = SafeTrunc(fv);
    }
    return PixelSolid(s, s.GetMask(p.frame), u, v);
}

static bool NearOne(float v) {
    return std::fabs(v - 1.0) <= MathEpsilon;
}

bool CSprite::PreciseCollisionLegacy(const MaskPose& a, const CSprite& other, const MaskPose& b) const {
    if (frameCount <= 0 || other.frameCount <= 0) return false;
    if (a.xscale == 0.0f || a.yscale == 0.0f || b.xscale == 0.0f || b.yscale == 0.0f) return false;
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_PreciseCollision);
    const bool direct = NearOne(a.xscale) && NearOne(a.yscale) && NearOne(b.xscale) && NearOne(b.yscale) &&
                        std::fabs(a.angle) <= MathEpsilon && std::fabs(b.angle) <= MathEpsilon;
    int64_t x0;
    int64_t x1;
    int64_t y0;
    int64_t y1;
    if (!IntegerSpan(std::trunc(std::fmax(a.box.left, b.box.left)),
                     std::trunc(std::fmin(a.box.right, b.box.right)), &x0, &x1) ||
        !IntegerSpan(std::trunc(std::fmax(a.box.top, b.box.top)),
                     std::trunc(std::fmin(a.box.bottom, b.box.bottom)), &y0, &y1))
        return false;
    for (int64_t Y = y0; Y <= y1; ++Y) {
        for (int64_t X = x0; X <= x1; ++X) {
            const auto fx = static_cast<float>(X);
            const auto fy = static_cast<float>(Y);
            if (LegacySolid(*this, a, direct, fx, fy) && LegacySolid(other, b, direct, fx, fy)) return true;
        }
    }
    return false;
}

bool CSprite::PrecisePoint(const MaskPose& pose, float px, float py) const {
    if (frameCount <= 0 || pose.xscale == 0.0f || pose.yscale == 0.0f) return false;
    int32_t u;
    int32_t v;
    PixelOf(*this, pose, px, py, std::fabs(pose.angle) >= 0.0001f, &u, &v);
    return PixelSolid(*this, GetMask(pose.frame), u, v);
}

// Walks the integer room points of the box met with [x1, x2] x [y1, y2]; inEllipse filters
// the points; true at the first solid pixel.
template <class FILTER>
static bool ScanArea(const CSprite& s, const MaskPose& p, float x1, float y1, float x2, float y2,
                     FILTER&& keep) {
    int64_t xa;
    int64_t xb;
    int64_t ya;
    int64_t yb;
    if (!IntegerSpan(std::fmax(p.box.left, std::fmin(x1, x2)), std::fmin(p.box.right, std::fmax(x1, x2)), &xa,
                     &xb) ||
        !IntegerSpan(std::fmax(p.box.top, std::fmin(y1, y2)), std::fmin(p.box.bottom, std::fmax(y1, y2)), &ya,
                     &yb))
        return false;
    if (p.xscale == 0.0f || p.yscale == 0.0f) return false;
    const uint8_t* mask = s.GetMask(p.frame);
    const bool direct = p.xscale == 1.0f && p.yscale == 1.0f && std::fabs(p.angle) < 0.0001f;
    for (int64_t Y = ya; Y <= yb; ++Y) {
        for (int64_t X = xa; X <= xb; ++X) {
            const auto fx = static_cast<float>(X);
            const auto fy = static_cast<float>(Y);
            if (!keep(fx, fy)) continue;
            int32_t u;
            int32_t v;
            if (direct) {
                u = SafeTrunc(fx - (p.x - 0.5f) + static_cast<float>(s.xOrigin));
                v = SafeTrunc(fy - (p.y - 0.5f) + static_cast<float>(s.yOrigin));
            } else {
                PixelOf(s, p, fx, fy, true, &u, &v);
            }
            if (PixelSolid(s, mask, u, v)) return true;
        }
    }
    return false;
}

bool CSprite::PreciseRectangle(const MaskPose& pose, float x1, float y1, float x2, float y2) const {
    if (frameCount <= 0) return false;
    if (GetMask(pose.frame) == nullptr) return true;
    return ScanArea(*this, pose, x1, y1, x2, y2, [](float, float) { return true; });
}

bool CSprite::PreciseEllipse(const MaskPose& pose, float x1, float y1, float x2, float y2) const {
    if (frameCount <= 0) return false;
    if (GetMask(pose.frame) == nullptr) return true;
    const double cx = (static_cast<double>(x1) + x2) / 2.0;
    const double cy = (static_cast<double>(y1) + y2) / 2.0;
    const double rx = std::fabs(static_cast<double>(x2) - x1) / 2.0;
    const double ry = std::fabs(static_cast<double>(y2) - y1) / 2.0;
    // A flat ellipse has no inside to divide by: it is tested as its rectangle.
    if (!(rx > 0.0) || !(ry > 0.0)) return PreciseRectangle(pose, x1, y1, x2, y2);
    return ScanArea(*this, pose, x1, y1, x2, y2, [&](float X, float Y) {
        const double dx = (X - cx) / rx;
        const double dy = (Y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    });
}

bool CSprite::PreciseLine(const MaskPose& pose, float x1, float y1, float x2, float y2) const {
    if (frameCount <= 0) return false;
    const uint8_t* mask = GetMask(pose.frame);
    if (mask == nullptr) return true;
    if (x1 == x2 || y1 == y2) return PreciseRectangle(pose, x1, std::fmin(y1, y2), x2, std::fmax(y1, y2));
    if (pose.xscale == 0.0f || pose.yscale == 0.0f) return false;
    const bool alongY = std::fabs(x2 - x1) < std::fabs(y2 - y1);
    const float lo =
        alongY ? std::fmax(pose.box.top, std::fmin(y1, y2)) : std::fmax(pose.box.left, std::fmin(x1, x2));
    const float hi =
        alongY ? std::fmin(pose.box.bottom, std::fmax(y1, y2)) : std::fmin(pose.box.right, std::fmax(x1, x2));
    int64_t first;
    int64_t last;
    if (!IntegerSpan(lo, hi, &first, &last)) return false;
    for (int64_t i = first; i <= last; ++i) {
        const auto t = static_cast<float>(i);
        const float X = alongY ? x1 + (t - y1) * (x2 - x1) / (y2 - y1) : t;
        const float Y = alongY ? t : y1 + (t - x1) * (y2 - y1) / (x2 - x1);
        int32_t u;
        int32_t v;
        PixelOf(*this, pose, X, Y, true, &u, &v);
        if (PixelSolid(*this, mask, u, v)) return true;
    }
    return false;
}
