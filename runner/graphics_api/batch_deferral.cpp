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
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    const double halfW = viewport.w * 0.5, halfH = viewport.h * 0.5;
    for (int32_t i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(i) * static_cast<size_t>(stride) + positionOffset,
                    sizeof p);
        double clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = p[0] * double(matrix[c]) + p[1] * double(matrix[4 + c]) + p[2] * double(matrix[8 + c]) +
                      double(matrix[12 + c]);
        if (!(clip[3] > 0.0) || !std::isfinite(clip[0]) || !std::isfinite(clip[1]) || !std::isfinite(clip[3]))
            return false;
        const double px = viewport.x + (clip[0] / clip[3] + 1.0) * halfW;
        const double py = viewport.y + (1.0 - clip[1] / clip[3]) * halfH;
        if (!std::isfinite(px) || !std::isfinite(py)) return false;
        x0 = std::min(x0, px), x1 = std::max(x1, px);
        y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    if (count == 0 || viewport.w <= 0 || viewport.h <= 0) return true;  // no pixel at all
    // Held within the viewport (and a pixel or two round it) before they become integers.
    auto hold = [](double v, int32_t lo, int32_t hi) { return std::clamp(v, lo - 2.0, hi + 2.0); };
    const int32_t right = viewport.x + viewport.w, bottom = viewport.y + viewport.h;
    // Pixel i has its centre at i + 0.5.
    PixelBox box{Ceil(hold(x0, viewport.x, right) - kDeferralSlack - 0.5),
                 Ceil(hold(y0, viewport.y, bottom) - kDeferralSlack - 0.5),
                 Floor(hold(x1, viewport.x, right) + kDeferralSlack - 0.5),
                 Floor(hold(y1, viewport.y, bottom) + kDeferralSlack - 0.5)};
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
