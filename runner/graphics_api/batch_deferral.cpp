#include "graphics_api/batch_deferral.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics_api/vertex_builder.h"

namespace {

// A pixel index for a coordinate already held within a few pixels of the viewport.
int32_t Floor(double v) {
    return static_cast<int32_t>(std::floor(v));
}
int32_t Ceil(double v) {
    return static_cast<int32_t>(std::ceil(v));
}

// Neither infinite nor NaN (cheaper than std::isfinite, which is not inlined everywhere).
bool Finite(double v) {
    return v - v == 0.0;
}

PixelBox Hull(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool Contains(const PixelBox& outer, const PixelBox& inner) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

}  // namespace

bool PixelBox_Meet(const PixelBox& a, const PixelBox& b) {
    if (a.Empty() || b.Empty()) return false;
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool Deferral_TriangleBox(const uint8_t* vertices, int32_t count, int32_t stride, int32_t positionOffset,
                          const float matrix[16], const DeferralViewport& viewport, PixelBox* out) {
    *out = PixelBox{};
    if (vertices == nullptr || count < 0 || stride < 12 || positionOffset < 0 || positionOffset + 12 > stride)
        return false;
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = matrix[i];
    // With no term of x, y or z in w (every 2D view), w is the same for every vertex.
    const bool flat = m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0;
    if (flat && !(m[15] > 0.0 && Finite(m[15]))) return false;
    // The box in normalised coordinates first; any vertex not finite makes it unknown.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    bool finite = true;
    for (int32_t i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(i) * static_cast<size_t>(stride) + positionOffset,
                    sizeof p);
        const double x = p[0], y = p[1], z = p[2];
        const double w = flat ? m[15] : x * m[3] + y * m[7] + z * m[11] + m[15];
        if (!(w > 0.0) || !Finite(w)) return false;
        const double nx = (x * m[0] + y * m[4] + z * m[8] + m[12]) / w;
        const double ny = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w;
        finite = finite && Finite(nx) && Finite(ny);
        x0 = std::min(x0, nx), x1 = std::max(x1, nx);
        y0 = std::min(y0, ny), y1 = std::max(y1, ny);
    }
    if (!finite) return false;
    if (count == 0 || viewport.w <= 0 || viewport.h <= 0) return true;  // no pixel at all
    const double halfW = viewport.w * 0.5, halfH = viewport.h * 0.5;
    const int32_t right = viewport.x + viewport.w, bottom = viewport.y + viewport.h;
    // Onto the viewport (row 0 at the top, so the top of the box is the largest y), held within
    // a pixel or two round it before the ends become integers.
    auto hold = [](double v, int32_t lo, int32_t hi) { return std::clamp(v, lo - 2.0, hi + 2.0); };
    const double left = hold(viewport.x + (x0 + 1.0) * halfW, viewport.x, right);
    const double rightEdge = hold(viewport.x + (x1 + 1.0) * halfW, viewport.x, right);
    const double top = hold(viewport.y + (1.0 - y1) * halfH, viewport.y, bottom);
    const double bottomEdge = hold(viewport.y + (1.0 - y0) * halfH, viewport.y, bottom);
    // Pixel i has its centre at i + 0.5.
    PixelBox box{Ceil(left - kDeferralSlack - 0.5), Ceil(top - kDeferralSlack - 0.5),
                 Floor(rightEdge + kDeferralSlack - 0.5), Floor(bottomEdge + kDeferralSlack - 0.5)};
    box.x0 = std::max(box.x0, viewport.x), box.y0 = std::max(box.y0, viewport.y);
    box.x1 = std::min(box.x1, right - 1), box.y1 = std::min(box.y1, bottom - 1);
    *out = box;
    return true;
}

void DeferredArea::Clear() {
    boxes_.clear();
    hull_ = PixelBox{};
}

void DeferredArea::Add(const PixelBox& box) {
    if (box.Empty()) return;
    if (!boxes_.empty() && Contains(boxes_.back(), box)) return;
    hull_ = boxes_.empty() ? box : Hull(hull_, box);
    boxes_.push_back(box);
}

bool DeferredArea::Meets(const PixelBox& box) const {
    if (!PixelBox_Meet(hull_, box)) return false;
    return std::any_of(boxes_.begin(), boxes_.end(),
                       [&](const PixelBox& b) { return PixelBox_Meet(b, box); });
}

bool Deferral_MayPark(const ParkRequest& r) {
    const bool unlitFormat = r.format == VERTEX_FORMAT_COLOURED || r.format == VERTEX_FORMAT_TEXTURED;
    return r.type == PRIMITIVE_TRIANGLE_LIST && unlitFormat && r.inMemory && r.solidFill && r.singleSampled &&
           !r.readsTarget && r.boundsKnown;
}

DeferralStep Deferral_Step(const DeferredArea& parked, const DeferralSetting& parkedSetting,
                           const PassRequest& draw) {
    const bool known = draw.plainVertexStage && draw.triangles && draw.solidFill && draw.boundsKnown;
    if (!known || draw.readsParkedOrTarget || !(draw.setting == parkedSetting))
        return DeferralStep::DrawParkedFirst;
    return parked.Meets(draw.box) ? DeferralStep::DrawParkedFirst : DeferralStep::Pass;
}

bool Deferral_Joins(const BatchKind& parked, const DeferralSetting& parkedSetting, const BatchKind& draw,
                    const DeferralSetting& setting, bool statePending, bool room) {
    return parked == draw && parkedSetting == setting && !statePending && room;
}
