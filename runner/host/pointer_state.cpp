/*
 * Asks SDL for the desktop-wide pointer position, provided its video subsystem is running.
 */
#include "host/pointer_state.h"

#include <SDL.h>

bool HostPointer_ScreenPosition(int32_t* x, int32_t* y) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    int sx = 0, sy = 0;
    SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
    return true;
}
