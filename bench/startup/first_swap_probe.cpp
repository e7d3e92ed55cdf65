// Preloaded by bench/startup.py into the runner and into the floor program: marks the moment
// the first frame has been handed to the window. It stands in for SDL_GL_SwapWindow, calls
// the real one, and after the first call prints "first frame presented" straight to the
// output (unbuffered) and stops the process, so the driver reads the peak memory of exactly
// that moment before it ends the process. Later calls only pass through.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

struct SDL_Window;

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real != nullptr) real(window);
    static bool presented = false;
    if (presented) return;
    presented = true;
    static const char kLine[] = "first frame presented\n";
    if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) return;
    raise(SIGSTOP);
}
