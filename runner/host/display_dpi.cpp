#include "host/display_dpi.h"

#include <SDL.h>

#include <cmath>

bool HostDisplay_Dpi(float* dpiX, float* dpiY) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0) return false;
    // Some drivers answer with zeros or nonsense rather than an error.
    if (!std::isfinite(horizontal) || !std::isfinite(vertical) || horizontal <= 0.0f || vertical <= 0.0f)
        return false;
    *dpiX = horizontal;
    *dpiY = vertical;
    return true;
}
