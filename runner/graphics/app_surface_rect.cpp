/*
 * Computes where the surface lands in the window, purely from the layout passed in. Both functions
 * rely on the same Letterboxed test and aspect comparison, so the offset matches the rectangle's
 * top-left corner; a change to one needs the same change in the other.
 */
#include "graphics/app_surface_rect.h"

#include <cmath>

namespace {

bool Letterboxed(const AppSurfaceLayout& l) {
    // The size tests also keep zero out of the divisions in both callers.
    return l.keepAspect && l.surfaceEnabled && l.surfaceWidth > 0 && l.surfaceHeight > 0;
}

}  // namespace

AppSurfaceRect AppSurface_GetDrawRect(const AppSurfaceLayout& l) {
    const float w = l.windowWidth, h = l.windowHeight;
    if (!Letterboxed(l)) return {0, 0, int32_t(w), int32_t(h)};
    const float aspect = l.surfaceWidth / l.surfaceHeight;
    if (h > w / aspect) {  // bars above and below
        // A 320 x 240 surface in a 640 x 640 window gives e = 480, top 80 and bottom 560.
        const float e = l.surfaceHeight / l.surfaceWidth * w;
        const float top = std::trunc((h - e) * 0.5f);
        return {0, int32_t(top), int32_t(w), int32_t(std::trunc(e + top))};
    }
    const float e = aspect * h;  // bars left and right
    const float left = std::trunc((w - e) * 0.5f);
    return {int32_t(left), 0, int32_t(std::trunc(e + left)), int32_t(h)};
}

void AppSurface_LetterboxOffset(const AppSurfaceLayout& l, float* ox, float* oy) {
    *ox = *oy = 0;
    if (!Letterboxed(l)) return;
    const float aspect = l.surfaceWidth / l.surfaceHeight;
    if (l.windowHeight <= l.windowWidth / aspect)
        *ox = std::trunc((l.windowWidth - aspect * l.windowHeight) * 0.5f);
    else
        *oy = std::trunc((l.windowHeight - l.surfaceHeight / l.surfaceWidth * l.windowWidth) * 0.5f);
}
