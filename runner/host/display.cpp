/*
 * Reads the desktop's display count and rectangles from SDL, with any index refused before SDL's
 * video runs or when counting fails.
 */
#include "host/display.h"

#include <SDL.h>

int32_t HostDisplay_Count() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

bool HostDisplay_Bounds(int32_t index, HostRect* out) {
    if (index < 0 || index >= HostDisplay_Count()) return false;
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(index, &r) != 0) return false;
    *out = HostRect{r.x, r.y, r.w, r.h};
    return true;
}
