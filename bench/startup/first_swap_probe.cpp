// Preloaded by bench/startup.py into the runner and into the floor programs: marks the moment
// the first frame has been handed to the window. It stands in for SDL_GL_SwapWindow, calls
// the real one, and after the first call prints "first frame presented" straight to the
// output (unbuffered) and stops the process, so the driver reads the peak memory of exactly
// that moment before it ends the process. Later calls only pass through.
// With STARTUP_FRAME_HASH set it first reads the window's back buffer and prints
// "first frame hash <64-bit FNV-1a of its RGBA bytes>", so two builds can be shown to present
// the same first frame (the reading costs time: timed runs leave it unset).
// With STARTUP_PROBE_EXIT set it ends the process (exit code 0, no exit handlers) instead of
// stopping it, so a tool that reports at process end (callgrind) sees exactly the start-up.
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

struct SDL_Window;

namespace {

constexpr unsigned kReadFramebufferBinding = 0x8CAA, kReadFramebuffer = 0x8CA8, kBack = 0x0405,
                   kReadBuffer = 0x0C02, kRgba = 0x1908, kUnsignedByte = 0x1401, kPackAlignment = 0x0D05;

template <typename F>
F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// The back buffer's hash, or 0 when GL or SDL cannot be reached.
uint64_t BackBufferHash(SDL_Window* window) {
    const auto size = Find<void (*)(SDL_Window*, int*, int*)>("SDL_GL_GetDrawableSize");
    const auto getInteger = Find<void (*)(unsigned, int*)>("glGetIntegerv");
    const auto bind = Find<void (*)(unsigned, unsigned)>("glBindFramebuffer");
    const auto readBuffer = Find<void (*)(unsigned)>("glReadBuffer");
    const auto store = Find<void (*)(unsigned, int)>("glPixelStorei");
    const auto read = Find<void (*)(int, int, int, int, unsigned, unsigned, void*)>("glReadPixels");
    if (!size || !getInteger || !bind || !readBuffer || !store || !read) return 0;
    int w = 0, h = 0, boundRead = 0, buffer = 0, alignment = 4;
    size(window, &w, &h);
    if (w <= 0 || h <= 0) return 0;
    getInteger(kReadFramebufferBinding, &boundRead);
    bind(kReadFramebuffer, 0);
    getInteger(kReadBuffer, &buffer);
    getInteger(kPackAlignment, &alignment);
    readBuffer(kBack);
    store(kPackAlignment, 1);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    read(0, 0, w, h, kRgba, kUnsignedByte, pixels.data());
    store(kPackAlignment, alignment);
    readBuffer(static_cast<unsigned>(buffer));
    bind(kReadFramebuffer, static_cast<unsigned>(boundRead));
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : pixels) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static bool presented = false;
    if (!presented && getenv("STARTUP_FRAME_HASH") != nullptr) {
        char line[64];
        const int n = snprintf(line, sizeof line, "first frame hash %016llx\n",
                               static_cast<unsigned long long>(BackBufferHash(window)));
        if (n > 0 && write(STDOUT_FILENO, line, static_cast<size_t>(n)) < 0) return;
    }
    if (real != nullptr) real(window);
    if (presented) return;
    presented = true;
    static const char kLine[] = "first frame presented\n";
    if (write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0) return;
    if (getenv("STARTUP_PROBE_EXIT") != nullptr) _exit(0);
    raise(SIGSTOP);
}
