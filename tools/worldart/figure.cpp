#include "worldart/figure.h"

#include <algorithm>

namespace worldart {

namespace {

constexpr uint32_t kSkin = Rgba(238, 196, 158);
constexpr uint32_t kHair = Rgba(92, 58, 44);
constexpr uint32_t kTrousers = Rgba(64, 52, 56);
constexpr uint32_t kBoots = Rgba(44, 32, 30);
constexpr uint32_t kEye = Rgba(24, 20, 28);
constexpr uint32_t kFigureOutline = Rgba(18, 14, 22);

// A leg two pixels thick from the hip to the foot, with a boot.
void Leg(Canvas& c, int32_t hx, int32_t hy, int32_t fx, int32_t fy, uint32_t shade) {
    c.Line(hx, hy, fx, fy - 1, Shade(kTrousers, shade, 8));
    c.Line(hx + 1, hy, fx + 1, fy - 1, Shade(kTrousers, shade, 8));
    c.Rect(fx, fy - 1, 3, 2, kBoots);
}

}  // namespace

Canvas Figure_Draw(const FigurePose& p) {
    Canvas c(kFigureSide, kFigureSide);
    const int32_t down = std::clamp(p.crouch + p.bob, 0, 14);
    const int32_t lx = p.lean;
    const int32_t hipY = 21 + down, groundY = p.air ? 27 : 31;
    // The back leg first, the front leg over it.
    if (p.air) {
        Leg(c, 14 + lx, hipY, 12 + lx - p.stride / 2, std::min(groundY, hipY + 6), 6);
        Leg(c, 16 + lx, hipY, 17 + lx + p.stride / 2, std::min(groundY - 1, hipY + 5), 8);
    } else {
        const int32_t bend = std::min(p.crouch, 6);
        Leg(c, 14 + lx, hipY, std::max(8, 13 - p.stride - bend / 2), groundY, 6);
        Leg(c, 16 + lx, hipY, std::min(22, 16 + p.stride + bend / 2), groundY, 8);
    }
    // The cape behind the body: the darkest cloak colour, swaying back.
    const int32_t capeTop = 12 + down, capeBottom = std::min(29, 24 + down);
    for (int32_t y = capeTop; y <= capeBottom; ++y) {
        const int32_t spread = (y - capeTop) / 3 + p.cape * (y - capeTop) / 12;
        c.Rect(11 + lx - spread, y, 3 + spread, 1, kCloakColours[2]);
    }
    // The body: cloak in the middle colour, its front edge in the light one.
    const int32_t bodyTop = 12 + down, bodyH = std::max(5, hipY - bodyTop + 2);
    c.Rect(12 + lx, bodyTop, 7, bodyH, kCloakColours[1]);
    c.Rect(18 + lx, bodyTop + 1, 1, bodyH - 1, kCloakColours[0]);
    c.Rect(13 + lx, bodyTop + bodyH - 2, 5, 1, kCloakColours[2]);  // the belt's shadow
    // The head: face, hair on the crown and the back, one eye looking ahead.
    const int32_t headX = 13 + lx, headY = 5 + down;
    c.Rect(headX, headY, 6, 7, kSkin);
    c.Rect(headX - 1, headY - 1, 7, 2, kHair);
    c.Rect(headX - 1, headY, 2, 5, kHair);
    c.Set(headX + 4, headY + 3, kEye);
    // The hood's rim around the neck in the light cloak colour.
    c.Rect(headX - 1, headY + 6, 8, 1, kCloakColours[0]);
    // The front arm: a sleeve from the shoulder to the hand.
    const int32_t sx = 17 + lx, sy = bodyTop + 1;
    const int32_t hx = sx + p.arm, hy = sy + 6 - p.armUp;
    c.Line(sx, sy, hx, hy, kCloakColours[0]);
    c.Line(sx - 1, sy + 1, hx - 1, hy, kCloakColours[1]);
    c.Rect(hx - 1, hy, 2, 2, kSkin);
    c.Outline(kFigureOutline);
    if (p.mirrored) {
        Canvas m(kFigureSide, kFigureSide);
        for (int32_t y = 0; y < kFigureSide; ++y)
            for (int32_t x = 0; x < kFigureSide; ++x) m.Set(kFigureSide - 1 - x, y, c.At(x, y));
        return m;
    }
    return c;
}

Canvas Figure_Strip(const std::vector<FigurePose>& poses) {
    Canvas strip(kFigureSide * static_cast<int32_t>(poses.size()), kFigureSide);
    for (size_t i = 0; i < poses.size(); ++i)
        strip.Blit(Figure_Draw(poses[i]), kFigureSide * static_cast<int32_t>(i), 0);
    return strip;
}

}  // namespace worldart
