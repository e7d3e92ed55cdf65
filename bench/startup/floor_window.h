// The window both start-up floors open and close: an SDL window of the given size with a GL
// 3.3 core context, and, after the floor's first frame is drawn, the swap, the "first frame"
// line and the wait for the input to close (so the benchmark reads the peak memory at the
// same point it reads the runner's).
#pragma once

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace startup_floor {

struct FloorWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// The size from the command line (800 x 450 without one); false, with a message, when it is
// not a size or no GL window can be made.
inline bool OpenFloorWindow(int argc, char** argv, const char* usage, int* w, int* h, FloorWindow* out) {
    *w = argc > 2 ? std::atoi(argv[1]) : 800;
    *h = argc > 2 ? std::atoi(argv[2]) : 450;
    if (*w <= 0 || *h <= 0) {
        std::fprintf(stderr, "usage: %s <width> <height>\n", usage);
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    out->window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, *w, *h,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    out->context = out->window != nullptr ? SDL_GL_CreateContext(out->window) : nullptr;
    if (out->context == nullptr) {
        std::fprintf(stderr, "no GL window: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// Swaps the drawn frame to the window, says so, waits for the input to close and closes.
inline int PresentAndClose(FloorWindow& f) {
    SDL_GL_SwapWindow(f.window);
    std::printf("first frame\n");
    std::fflush(stdout);
    std::getchar();
    SDL_GL_DeleteContext(f.context);
    SDL_DestroyWindow(f.window);
    SDL_Quit();
    return 0;
}

}  // namespace startup_floor
